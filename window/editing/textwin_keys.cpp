// Keys in the text window: the key-down notice to the window's scripts or its owner, then the
// key with the prefix of its modifiers into the view's key buffer.
#include "base/core/strings.h"
#include "window/editing/keybuffer.h"
#include "window/editing/textwin.h"
#include "window/system/events/codes.h"
#include "window/system/events/notify.h"
#include "window/system/graphics/keys.h"

uint8_t CTextWindow::prefixOf(uint32_t modifiers, bool shiftAlways) const {
    uint8_t prefix = 0;
    if (modifiers & WDK_ALT) prefix |= 1;
    if (modifiers & WDK_CTRL) prefix |= 2;
    if (modifiers & WDK_META) prefix |= 4;
    if ((modifiers & WDK_SHIFT) && (prefix || shiftAlways)) prefix |= 8;
    return prefix;
}

// The key-down notice to the window's scripts, else to the owner; true when one handled it.
bool CTextWindow::notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode) {
    TPtr<CKeyDownNotify> notice =
        new CKeyDownNotify(this, event->GetPlace(), event->Key(), event->GetMods(), nullptr);
    const auto word = uintptr_t(notice.Ptr());
    if (HasProcedures()) return CEvent::Send(this, this, scriptCode, notice.Ptr(), word);
    return CEvent::Send(Owner(), this, ownerCode, notice.Ptr(), word);
}

// The prefix goes in only before the first key of a sequence.
void CTextWindow::typeKey(uint8_t key, uint8_t prefix) {
    keybuffer::Append(keyBuffer, std::string(1, char(key)), keyBuffer[0] ? 0 : prefix);
    translateKeys();
}

bool CTextWindow::onKeyDown(CEvent* event) {
    if (!wrapText) return true;
    if (notifyKey(event, WDS_KEYDOWN, WDE_NKEYDOWN)) return true;
    const uint32_t key = event->Key();
    if (key < 0x80) {
        typeKey(uint8_t(key), prefixOf(event->GetMods(), false));
    } else if (key <= 0x10FFFF && (key < 0xD800 || key > 0xDFFF)) {
        // A character beyond ASCII binds to nothing: it is typed, ending any pending sequence.
        keybuffer::TypeWide(keyBuffer, Utf8Of(key));
        onEdit();
    }
    return true;
}

bool CTextWindow::onCmdKey(CEvent* event) {
    if (!wrapText) return true;
    if (notifyKey(event, WDS_CMDKEY, WDE_NCMDKEY)) return true;
    if (event->Key() == WDE_ESCAPE) return false;
    typeKey(CKey::TranslateCmdKey(event->Key()), prefixOf(event->GetMods(), true));
    measure();
    showScrolls(topLine(), 1);
    return true;
}

bool CTextWindow::onFunKey(CEvent* event) {
    if (!wrapText) return true;
    typeFunKey(prefixOf(event->GetMods(), true), uint8_t(CKey::TranslateFunKey(event->Key())));
    return true;
}
