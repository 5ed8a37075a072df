// CBookSessionTextWindow: the body of one topic in a text window. It reads the body through the
// topic's Source, keeps the topic's node (or, for a topic without a book, the body file)
// locked while it may be edited, takes its menu bar, popup, colours, font, word wrap and
// position from the preferences and the topic's manifest, and saves the body and the window's
// manifest fields (Font, Wrap, Rect) when it closes (after asking) or on "UpdateBody".
//
// The lock is held from Open for as long as the window may be edited, until the window closes
// or goes; a window that could not take it, or found another window of the program holding it
// (bodywindow.h), opens read-only and never saves. The body is written back where it was read
// from; one that cannot be written keeps the window open with its text.
//
// Where a Source names a file: a local book's body file lies in the book's folder (or the
// shared book folder), as topic bodies do; a remote book's is read and written by its server,
// never on this machine.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/file.h"
#include "base/core/ptr.h"
#include "window/editing/textwin.h"
#include "window/session/bodywindow.h"
#include "window/session/sessioncodes.h"
#include "window/session/sessionerrors.h"
#include "window/system/typecodes.h"
#include "window/topics/topic.h"

class CBookSessionTextWindow : public CTextWindow, public CSessionReports, public CBodyWindow {
    TL_TYPE(BookSessionTextWindow, CTextWindow)
public:
    // The name is the window's title; the topic must be given (asserted).
    CBookSessionTextWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           TPtr<CTopic> topic, const char* name);
    // A lock still held goes with the window; the system object forgets the window.
    ~CBookSessionTextWindow() override;

    // True without opening when the topic has no manifest, its body cannot be read, or a script
    // takes the editing over; otherwise the text window's own answer.
    bool Open() override;
    // Saves (asking first when the text changed) and closes; true, the window left open, when
    // the user cancels, the manifest cannot be had or the body cannot be written. A close that
    // comes while the window asks leaves it to the answer (CWindow::IsAsking).
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    bool onRMBUp(CEvent* event) override;
    // Every item of the bar that follows the window's state, as the popup's do when it opens.
    bool onInitMenuPopup(CEvent* event) override;

    // Brings the manifest's Font, Wrap and Rect up to the window; true when one changed.
    bool setManifest(CManifest* manifest);

    bool onFont(CEvent* event);
    bool onSearch(CEvent* event);
    bool onAddAliasText(CEvent* event);
    bool onPrintBlock(CEvent* event);
    bool onPrintBody(CEvent* event);
    bool onUpdtBody(CEvent* event);
    bool onMakeTopic(CEvent* event);
    bool onMakeLink(CEvent* event);
    bool onMakeHilite(CEvent* event);

    TPtr<CTopic> GetTopic() const { return topic_; }
    bool IsEditable() const { return editable_; }
    // Whether the window holds the lock on the node or the body file.
    bool HoldsLock() const { return locked_; }

    bool ShowsNode(const CBook* book, uint32_t location) const override;
    bool HoldsNode(const CBook* book, uint32_t location) const override {
        return locked_ && ShowsNode(book, location);
    }
    // The caption keeps its status letters.
    void Retitle(const char* title) override;

private:
    // Steps of Open.
    // False when the window may not be edited.
    bool takeLock(const std::string& source);
    void readMenus();
    void applyFont(CManifest* manifest);
    void applyScrollBand();
    void applyWrap(CManifest* manifest);
    void applyColors();
    void applyWhere(CManifest* manifest);
    // The menu set's or popup's items that follow the mark, the clipboard and word wrap.
    void updateItems(TPtr<CMenus> menus, TPtr<CMenu> popup);
    // The body through the Source (see the header's note on files); empty when not read.
    TPtr<CAtom> readBody(const std::string& source);
    bool writeBody(TPtr<CStrList> lines);
    // Close's steps, while the window is asking.
    bool closeText();
    // Saving: the body when asked, the manifest when it changed. False when a write failed,
    // which is reported once.
    bool save(CManifest* manifest, bool body, bool manifestChanged);
    void reportWrite();
    void releaseLock();

    TPtr<CTopic> topic_;
    TPtr<CFile> file_;
    // Where the body was read from, and goes back to: a file's name, or empty for the node.
    std::string bodyName_;
    bool editable_ = true;
    bool locked_ = false;
};
