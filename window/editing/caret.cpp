/*
 * Passes caret and clipboard calls on to the platform, keeping track of who has the caret and
 * whether one was made. CreateCaret sets that state, DestroyCaret clears it, and the calls in
 * between check it first. Text from a string or a block goes through open, empty, set and close
 * within one call, while string lists, reading and clearing go through System.
 */
#include "window/editing/caret.h"

#include <cstring>

#include "base/core/assert.h"
#include "platform/gui/caret.h"
#include "platform/gui/clipboard.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/window.h"

TPtr<CCaret> CCaret::theCaret;

CCaret::CCaret() : CReceiver(nullptr, true) { theCaret = this; }

bool CCaret::CreateInstance() {
    if (theCaret) return false;
    // The result can be dropped because the constructor stores the object in theCaret.
    new CCaret();
    return true;
}

// The cast down to CWindow relies on CreateCaret having asserted iWindow before it stored the
// user.
gui::HWND CCaret::window() const {
    const auto* user = static_cast<CWindow*>(static_cast<CReceiver*>(user_));
    return user ? user->GetWindowPtr() : 0;
}

bool CCaret::CreateCaret(CReceiver* user, uint16_t width, uint16_t height) {
    DestroyCaret();
    TL_ASSERT_AS(user, "caret: user");
    TL_ASSERT_AS(user->Isa(iWindow), "caret: user->Isa(iWindow)");
    created_ = true;
    user_ = user;
    return gui::CreateCaret(window(), 0, width, height);
}

bool CCaret::DestroyCaret() {
    if (!created_) return true;
    created_ = false;
    user_ = nullptr;
    return gui::DestroyCaret();
}

bool CCaret::SetPos(uint16_t x, uint16_t y) { return !created_ || gui::SetCaretPos(x, y); }

bool CCaret::ShowCaret() {
    if (!created_) return true;
    // created_ stays true when the window goes, but user_ then reads null, so there is no window
    // to name to the platform.
    if (!user_) return false;
    return gui::ShowCaret(window());
}

bool CCaret::HideCaret() {
    if (!created_) return true;
    if (!user_) return false;
    return gui::HideCaret(window());
}

void CClipboard::ClearClipboard() { System::ClearClipboard(owner_); }

bool CClipboard::putText(std::unique_ptr<char[]> data, uint32_t size) {
    if (!gui::OpenClipboard(owner_)) return false;
    setOpen(std::move(data), size);
    return true;
}

// The caller must have opened the clipboard; it is closed on return, so nothing more can be added
// to it.
void CClipboard::setOpen(std::unique_ptr<char[]> data, uint32_t size) {
    gui::EmptyClipboard();
    gui::SetClipboardData(gui::CF_TEXT, std::move(data), size);
    gui::CloseClipboard();
}

bool CClipboard::PutClipboard(const char* text) {
    if (!text || !*text) return true;
    // The terminating zero is counted and copied too: "abc" takes 4 bytes.
    uint32_t size = uint32_t(std::strlen(text) + 1);
    auto data = std::make_unique<char[]>(size);
    std::memcpy(data.get(), text, size);
    return putText(std::move(data), size);
}

bool CClipboard::PutClipboard(TPtr<CBlock> block) {
    if (!block || block->Empty()) return true;
    // Opened first, so a refusal leaves the block as it was.
    if (!gui::OpenClipboard(owner_)) return false;
    uint32_t size = 0;
    std::unique_ptr<char[]> data = block->Lose(size);
    setOpen(std::move(data), size);
    return true;
}

bool CClipboard::PutClipboard(TPtr<CStrList> lines) { return System::PutClipboard(owner_, lines); }

TPtr<CStrList> CClipboard::GetClipboard() {
    TPtr<CStrList> lines = new CStrList();
    System::GetClipboard(owner_, lines);
    return lines;
}

bool CClipboard::ClipboardEmpty() { return System::ClipboardEmpty(owner_); }
