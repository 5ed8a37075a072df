// Key input of the widgets that edit text: the parent's notice and the key buffer.
#include <string>

#include "base/dom/events.h"
#include "window/editing/keybuffer.h"
#include "window/editing/textmeasure.h"
#include "window/system/graphics/keys.h"
#include "window/xul/widget.h"

// Turns a key event into input for the key buffer of a text widget. takeKey first sends the parent
// a notice carrying the event, then appends the key with the modifier bits from keyPrefix and
// answers what keybuffer::Translate makes of the buffer. A single wide character goes through
// TypeWide instead, without modifiers.
uint8_t CWidget::keyPrefix(CKeyboardEvent* key, bool typed) {
    uint8_t modifiers = 0;
    if (key->AltKey() || (typed && key->MetaKey())) modifiers |= 1;
    if (key->CtrlKey()) modifiers |= 2;
    if (key->MetaKey()) modifiers |= 4;
    // While typing, Shift alone gives 0, but Ctrl with Shift gives 2 | 8 = 10; a command key
    // reports Shift alone as 8.
    if (key->ShiftKey() && (modifiers || !typed)) modifiers |= 8;
    return modifiers;
}

void CWidget::notifyParent(CDOMEvent* event) {
    CNode* parent = ParentPtr();
    if (!parent) return;
    TPtr<CCustomEvent> notice = new CCustomEvent;
    notice->InitCustomEventNS("", evtWidgetNotify, true, true, event);
    parent->DispatchEvent(notice.Ptr());
}

bool CWidget::takeKey(CDOMEvent* event, std::span<char> keys, bool command) {
    notifyParent(event);
    auto* key = static_cast<CKeyboardEvent*>(event);
    const std::string identifier = key->KeyIdentifier().value_or("");
    // Modifiers count for the first key of a sequence: once keys[0] is set, later keys are
    // appended with prefix 0.
    const uint8_t prefix = keys[0] ? 0 : keyPrefix(key, !command);
    if (command) {
        if (identifier.empty()) return false;
        const auto code = char(CKey::TranslateCmdKey(uint8_t(identifier[0])));
        keybuffer::Append(keys, std::string(1, code), prefix);
        return keybuffer::Translate(keys);
    }
    if (textmeasure::OneWideChar(identifier)) {
        keybuffer::TypeWide(keys, identifier);
        return true;
    }
    // A key is one byte, or one character: any other identifier is no key.
    if (identifier.size() != 1) return false;
    keybuffer::Append(keys, identifier, prefix);
    return keybuffer::Translate(keys);
}
