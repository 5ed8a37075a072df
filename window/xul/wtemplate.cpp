// Template and rule elements.
#include "window/xul/wtemplate.h"

#include <string_view>

#include "window/system/windows/window.h"

CWTemplate::CWTemplate(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}

bool CWTemplate::SetAttribute(const char* name, const char* value) {
    const bool set = CElement::SetAttribute(name, value);
    CNode* parent = ParentPtr();
    if (!name || std::string_view(name) != "expr" || !parent || !parent->Isa(iWBox)) return set;
    auto* box = static_cast<CWBox*>(parent);
    box->InitTemplates();
    box->ValidateForm();
    // The box's new content changes the room it asks for: the whole form is laid out again,
    // from its root at the root's size.
    CWidget* root = box;
    for (CNode* up = root->ParentPtr(); up && up->Isa(iWidget); up = up->ParentPtr()) {
        root = static_cast<CWidget*>(up);
    }
    root->SetMinSize();
    root->SetSize(root->Wide(), root->High());
    window->Invalidate(root->GetRect(), true);
    return set;
}

CWRule::CWRule(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}
