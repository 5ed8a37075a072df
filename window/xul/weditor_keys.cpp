// The editor widget's keys, taken from the form with the parent's notice into the view's key
// buffer while the editor has the focus and may be edited, and its commands as the form's
// scripts call them: find, word wrap and saving.
#include <string>

#include "window/system/graphics/keys.h"
#include "window/xul/weditor.h"

// ---- keys ----

void CWEditor::onKeyDown(CDOMEvent* event) {
    if (active && editable && wrapText && takeKey(event, keyBuffer, false)) onEdit();
}

void CWEditor::onCmdKey(CDOMEvent* event) {
    if (active && editable && wrapText && takeKey(event, keyBuffer, true)) onEdit();
}

// The key identifier's first character is the command key.
void CWEditor::onFunKey(CDOMEvent* event) {
    if (!active || !editable || !wrapText) return;
    notifyParent(event);
    auto* key = static_cast<CKeyboardEvent*>(event);
    const std::string identifier = key->KeyIdentifier().value_or("");
    if (identifier.empty()) return;
    typeFunKey(keyPrefix(key, false), CKey::TranslateCmdKey(uint8_t(identifier[0])));
}

// ---- commands ----

bool CWEditor::onFind(CDOMEvent*) { return CTextView::onFind(nullptr); }

bool CWEditor::onReplace(CDOMEvent*) { return CTextView::onReplace(nullptr); }

bool CWEditor::onAgain(CDOMEvent*) { return CTextView::onAgain(nullptr); }

bool CWEditor::onToggleWrap(CDOMEvent*) {
    toggleWrap();
    return true;
}

bool CWEditor::onSaveFile(CDOMEvent*) {
    saveFile();
    return false;
}
