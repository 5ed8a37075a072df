// The two small windows a tree window opens over a row: CMyEdit edits a node's label in
// place, CLabel shows a row's whole label when the pointer rests on it.
#pragma once
#include <cstdint>

#include "base/core/ptr.h"
#include "window/editing/editwin.h"
#include "window/system/windows/simple.h"
#include "window/system/windows/wincanvas.h"

class CTreeWindow;

// Typed characters edit the label; every command key, Return included, goes on to the tree
// window, and Return first tells the tree window (WDE_ENDLABELEDIT) to end the edit. The tree
// may end the edit while the editor is still handling a key: the editor then stays alive, and
// in the tree, until that handling has returned.
class CMyEdit : public CEditWindow {
public:
    // Up to 255 characters of the node's text.
    CMyEdit(CTreeWindow* tree, TPtr<CRect> place, const char* text);
    ~CMyEdit() override;

    bool unEvent(CEvent* event) override;
    bool onCmdKey(CEvent* event) override;

    // Ends the editor's part in the tree: at once, or when its own handling has returned.
    void Leave();

private:
    int32_t handling_ = 0;
    bool leaving_ = false;
};

// Black on light yellow in a bordered pop-up kept on the screen, in the font of the node's
// rendition. The pointer goes through it to the tree window beneath: the tip opens under a
// pointer at rest, between the two clicks of a double click too, and the second click is the
// tree's. Mouse buttons that reach it all the same pass on to the tree window, which may close
// the tip meanwhile.
class CLabel : public CBasicWindow {
public:
    // The place is in screen coordinates; a size of 0 takes the text's.
    CLabel(CReceiver* parent, TPtr<CRect> place, const CRender& render, const char* text);
    ~CLabel() override;

    bool Open() override;
    bool unEvent(CEvent* event) override;
    bool onLMBDown(CEvent*) override { return false; }
    bool onRMBDown(CEvent*) override { return false; }
    bool onLMBUp(CEvent*) override { return false; }
    bool onRMBUp(CEvent*) override { return false; }
    bool onLMBDblClk(CEvent*) override { return false; }

private:
    CRender render_;
};
