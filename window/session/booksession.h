// CBookSession: the integrated environment's window over one open book. It is never seen
// itself: it holds the book, the book's root topic and the language runtime, keeps the table of
// the topic windows it opened, and receives what its tree and text windows do not handle. What
// the user sees of it is its main tree window, the book's table of contents, on the root topic.
//
// Every session registers itself as the system's book session when it is made, and withdraws
// that registration when it goes. It announces itself to the application (WDE_REGISTERSESSION)
// once it is open, and withdraws (WDE_UNREGISTERSESSION, posted) when it closes. The first
// session of the process makes an unmapped top-level window of its own and answers its main
// tree window's native window as its own (so the application's main window is the visible
// tree); closing that tree ends the application. Later sessions make no native window of their
// own.
//
// The window table holds each window it lists, keyed by the window's address, from the moment
// the window is entered until the window closes: a closing window leaves the table.
//
// CTopicRef: one entry of the table.
#pragma once
#include <cstdint>
#include <string>

#include "base/book/book.h"
#include "base/book/ref.h"
#include "base/core/hshlist.h"
#include "base/core/ptr.h"
#include "base/core/zintra.h"
#include "window/session/sessioncodes.h"
#include "window/session/sessionerrors.h"
#include "window/system/events/notify.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"
#include "window/topics/topic.h"

class CApplication;
class CBookSessionTreeWindow;

class CTopicRef : public CItem {
    TL_TYPE(TopicRef, CItem)
public:
    // A window over a topic (a form window with its data as the list); the reference is copied.
    CTopicRef(TPtr<CWindow> window, TPtr<CList> list, TPtr<CTopic> topic, TPtr<CBook> book,
              TPtr<CRef> ref);
    // A tree window known by its topic's name (which a book may leave empty).
    CTopicRef(TPtr<CWindow> window, const char* name);

    // The key is a window's address.
    bool match(void* key) override { return key == window_.Ptr(); }

    CWindow* Window() const { return window_.Ptr(); }
    TPtr<CList> List() const { return list_; }
    TPtr<CTopic> Topic() const { return topic_; }
    TPtr<CBook> Book() const { return book_; }
    TPtr<CRef> Ref() const { return ref_; }
    const std::string& Name() const { return name_; }
    void Name(const char* name) { name_ = name ? name : ""; }
    uint8_t Mode() const { return mode_; }
    void Mode(uint8_t mode) { mode_ = mode; }
    bool Full() const { return full_; }

private:
    TPtr<CWindow> window_;
    TPtr<CList> list_;
    TPtr<CTopic> topic_;
    TPtr<CBook> book_;
    TPtr<CRef> ref_;
    std::string name_;
    uint8_t mode_ = 0;
    bool full_;
};

class CBookSession : public CWindow, public CSessionReports {
    TL_TYPE(BookSession, CWindow)
public:
    // A window place as the class keeps the last one initGUI computed for each kind of window.
    struct Place {
        int16_t x;
        int16_t y;
        int16_t w;
        int16_t h;
    };

    // Registers the session as the system's book session. The parent's application must be
    // the application (asserted) when it has one.
    CBookSession(CReceiver* parent, TPtr<CRect> place, uint32_t style, const char* bookName);
    ~CBookSession() override;

    void SetBook(TPtr<CBook> book) { book_ = book; }
    TPtr<CBook> GetBook() const { return book_; }
    // A null name is the empty name; an empty name opens the topic "root".
    void SetTopicName(const char* name) { topicName_ = name ? name : ""; }
    const std::string& GetTopicName() const { return topicName_; }
    const std::string& GetBookName() const { return bookName_; }

    // The main tree window's native window; none while there is no tree window.
    gui::HWND GetWindowPtr() const override;
    // Reads the root topic, loads the topics' script module and opens the main tree window.
    // True when the session is open; false, with the reason reported, when its window cannot
    // be made, the root topic cannot be read or the module cannot be loaded.
    bool Open() override;
    // Closes the windows of the session (its text windows before the tree whose native window
    // owns theirs); the application goes on.
    bool Close() override;
    // The session's own events; the rest goes to the parent receiver.
    bool OnEvent(CEvent* event) override;
    // The tree and text window places from the book's header or the preferences, kept inside
    // the screen; the text place becomes the application's default window rectangle.
    void initGUI();

    bool IsOpened() const { return opened_; }
    CBookSessionTreeWindow* GetTreeWindow() const { return treeWindow_.Ptr(); }
    TPtr<CTopic> GetRootTopic() const { return rootTopic_; }
    TPtr<CRect> GetTreePlace() const { return new CRect(treePlace_); }
    TPtr<CRect> GetTextPlace() const { return new CRect(textPlace_); }
    // The notify record the drop popup's items carry.
    TPtr<CNotify> GetNotify() const { return notify_; }

    // ---- the window table ----
    TPtr<CHshList> GetWindowTable() const { return windowTable_; }
    // Enters the entry at the tail of its window's bucket; the table holds the window.
    void AddWindow(TPtr<CTopicRef> entry);
    // Takes the window's entry out and lets the window go; false when it has none.
    bool ForgetWindow(CWindow* window);
    // One CPtrItem per entry of the table whose book is the given one, holding the entry's
    // window; buckets from the last to the first. Empty for an empty table or book.
    static TPtr<CList> getOpenWindows(TPtr<CHshList> table, TPtr<CBook> book);
    // A tree window on a copy of the topic at x + 20, y + 20 (w by h), its children read and
    // the window entered into the table.
    CBookSessionTreeWindow* openWindow(CTopic* topic, int16_t x, int16_t y, int16_t w, int16_t h);

    // ---- helpers of the handlers ----
    // The system object's plain pointers (window, topics, menu, payload) let go of an object
    // that goes, or of every node of a tree that goes.
    static void Forget(CAtom* object);
    static void ForgetTree(CTree* root);
    // A window made under a session is shown although the first session's own window never
    // is (a window under a hidden parent is made hidden); called by the session's windows.
    static void ShowChild(CWindow& window);
    // Moves a proposed place one step towards the middle of the screen and keeps it inside:
    // x at most W - w - 20, y at most H - h - 50, neither below 0.
    static void getPlace(int16_t step, int16_t& x, int16_t& y, int16_t w, int16_t h);
    // The place a window opens at again: the left and top of its frame and the size of its
    // client area, which is what a place asks for. Empty without a native window.
    static TPtr<CRect> placeOf(CWindow& window);
    // Every blank outside quotes (", ' or `, each closed by the same character) becomes op.
    static void insertOp(std::string& text, char op);
    // Gives the book its manifest template: the body of its "_manifest_" topic, else Root's
    // manifest with its values cleared; a book with neither keeps the one it has.
    static void setManifestTemplate(TPtr<CBook> book);

    // Class-wide: the next session to open is the first of the process, and the places initGUI
    // computed last (moved on in place by the callers of getPlace).
    static bool FirstSession() { return firstSession(); }
    static void FirstSession(bool first) { firstSession() = first; }
    static Place& TreeWindowPlace();
    static Place& TextWindowPlace();

    // A closing tree window (the notify's sender, else the system's current window) leaves
    // the table; the main tree's place is saved in the preferences and the book's header.
    bool onClosingWindow(CEvent* event);

private:
    static bool& firstSession();
    bool openRoot();
    bool loadTopicModule();
    void addAccelerators();
    void openTree(bool first);
    void savePlace(CWindow* tree);

    bool opened_ = false;
    // The first session's own unmapped window exists.
    bool ownWindow_ = false;
    TPtr<CRect> treePlace_;
    TPtr<CRect> textPlace_;
    TPtr<CBook> book_;
    std::string topicName_;
    std::string bookName_;
    CApplication* application_ = nullptr;
    TPtr<CBookSessionTreeWindow> treeWindow_;
    TPtr<CTopic> rootTopic_;
    TPtr<CHshList> windowTable_;
    TPtr<CZintra> runtime_;
    TPtr<CNotify> notify_;
};
