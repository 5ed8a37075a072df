// CCaret: the one owner of the system caret, shared by every text view. It remembers which
// window holds the caret; while no caret exists every call but CreateCaret answers true and
// does nothing. CClipboard: plain text on the clipboard in whole lines; the clipboard is opened
// and closed within each call. GUI thread.
#pragma once
#include <cstdint>

#include "base/core/block.h"
#include "base/core/strlist.h"
#include "platform/gui/types.h"
#include "window/system/events/receiver.h"
#include "window/system/typecodes.h"

class CCaret : public CReceiver {
    TL_TYPE(Caret, CReceiver)
public:
    // Becomes the singleton, replacing any other.
    CCaret();

    static CCaret* GetInstance() { return theCaret.Ptr(); }
    // False when a singleton exists already.
    static bool CreateInstance();
    static void DeleteInstance() { theCaret = TPtr<CCaret>(); }

    // Takes the caret over from whoever holds it; the user must be a window. Created hidden.
    bool CreateCaret(CReceiver* user, uint16_t width, uint16_t height);
    bool DestroyCaret();
    bool SetPos(uint16_t x, uint16_t y);
    bool ShowCaret();
    bool HideCaret();
    // The window holding the caret; null when none does, or it went.
    CReceiver* GetUser() const { return user_; }

private:
    static TPtr<CCaret> theCaret;

    gui::HWND window() const;

    // Reads null once the window went.
    TLink<CReceiver> user_;
    bool created_ = false;
};

class CClipboard : public CAtom {
    TL_TYPE(Clipboard, CAtom)
public:
    // A null owner opens the clipboard for the task.
    explicit CClipboard(gui::HWND owner = 0) : owner_(owner) {}

    void ClearClipboard();
    // Null or empty text, an empty block and an empty list change nothing and answer true;
    // false when the clipboard cannot be opened (its content stays).
    bool PutClipboard(const char* text);
    // The block's bytes as they are (the caller supplies the zero); the block is left empty.
    bool PutClipboard(TPtr<CBlock> block);
    // Lines joined by CR LF, without a break after the last.
    bool PutClipboard(TPtr<CStrList> lines);
    // A new list, empty when the clipboard cannot be opened or holds no text. Lines end at CR,
    // LF, CR LF or LF CR; from 512 characters on a line also ends at a blank (dropped), and
    // one of 1023 characters without a break is split there, so nothing is lost.
    TPtr<CStrList> GetClipboard();
    bool ClipboardEmpty();

private:
    bool putText(std::unique_ptr<char[]> data, uint32_t size);
    // Empties the open clipboard, sets the text and closes it.
    void setOpen(std::unique_ptr<char[]> data, uint32_t size);

    gui::HWND owner_;
};
