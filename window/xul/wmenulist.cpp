// The menu list and its popup menu.
#include "window/xul/wmenulist.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/events/codes.h"
#include "window/system/events/event.h"
#include "window/system/menus/menus.h"
#include "window/xul/formwind.h"

namespace {

// Runs a text box with an arrow button that opens a menu and takes the chosen label as its text.
// Open adds the button and the listeners, and validating the children lets the popup register with
// its list. A press on the button builds the menu anew from the popup's children and opens it
// below the list; the choice comes back as an event carrying a number. That number is the item's
// place, counted from 1, so MenuPopup and MenuItem must count alike.
constexpr const char* mlPopupType = "menupopup";
constexpr const char* mlItemType = "menuitem";

bool mlIsTrue(const char* value) { return value && EqualNoCase(value, "true"); }

}  // namespace

// ---- the menu list ----

CWMenuList::CWMenuList(CWindow* window, const char* tag) : CWTextBox(window, tag) {
    SetTypeCode(kType);
}

void CWMenuList::HandleEvent(CAtom* atom) {
    if (!atom || !atom->Isa(iDOMEvent)) return;
    auto* event = static_cast<CDOMEvent*>(atom);
    const char* type = event->TypePtr();
    if (type && EqualNoCase(type, mlPopupType)) return onPopup(event);
    if (type && EqualNoCase(type, mlItemType)) return onItem(event);
    // Reached by events other than the two menu types, which return above: such an event takes the
    // menu focus away, while onPopup sets it.
    if (CFormWindow* form = FormWindow()) form->SetMenuFocus(nullptr);
    CWidget::HandleEvent(atom);
}

bool CWMenuList::Open() {
    // Zero stands for no choice, as places start at 1.
    selectedIndex = 0;
    selectedItem = nullptr;
    CFormWindow* form = FormWindow();
    // The button is kept in popupButton, so opening the list again adds no second one. If the
    // document makes no popup button the pointer stays null, which the methods below check for.
    if (!popupButton && form && form->Document()) {
        TPtr<CElement> made = form->Document()->CreateElement("xul:popupbutton");
        if (made && made->Isa(iWPopupButton)) {
            popupButton = static_cast<CWPopupButton*>(made.Ptr());
            AppendChild(TPtr<CNode>(made.Ptr()));
        }
    }
    AddEventListener(mlPopupType, listener(), false);
    AddEventListener(mlItemType, listener(), false);
    return CWidget::Open();
}

bool CWMenuList::Close() {
    RemoveEventListener(mlPopupType, listener(), false);
    RemoveEventListener(mlItemType, listener(), false);
    return CWTextBox::Close();
}

void CWMenuList::ValidateForm() {
    CWTextBox::ValidateForm();
    // This is what makes the popup register through its own ValidateForm; before that popup()
    // finds nothing and a press opens no menu.
    eachChild([](CWidget* child) {
        child->ValidateForm();
        return true;
    });
}

// The height is added to the width to leave room for a square button at the right: a text box of
// 100 by 20 asks for 120.
int32_t CWMenuList::getMinWide() { return CWTextBox::getMinWide() + CWTextBox::getMinHigh(); }

bool CWMenuList::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    CWTextBox::paint(canvas);
    if (popupButton) {
        // With left 10, wide 120 and high 20 the button starts at 113 and is 14 wide, ending 3
        // pixels before the list's right end. A height below 6 gives it size 0. onButton reads the
        // position set here.
        popupButton->Place(left + wide - high + 3, top + 3, std::max(high - 6, 0),
                           std::max(high - 6, 0));
        popupButton->paint(canvas);
    }
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

bool CWMenuList::onButton(CMouseEvent* event) const {
    // Everything from the button's left side on counts, with the narrow strip to its right; the
    // vertical position is not tested.
    return popupButton && event->ClientX() >= popupButton->Left();
}

void CWMenuList::onLMBDown(CMouseEvent* event) {
    if (!onButton(event)) return CWTextBox::onLMBDown(event);
    // A press on the button reaches the button first and the menu list as it bubbles.
    if (event->Target().Ptr() != popupButton.Ptr()) popupButton->onLMBDown(event);
    onPopup(event);
}

void CWMenuList::onLMBUp(CMouseEvent* event) {
    if (!onButton(event)) return CWTextBox::onLMBUp(event);
    if (event->Target().Ptr() != popupButton.Ptr()) popupButton->onLMBUp(event);
}

CWMenuPopup* CWMenuList::popup() const {
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        // The registered node is looked for among the children, so a popup that has since been
        // removed from the list is no longer used.
        if (child == menuPopup && child->Isa(iWMenuPopup)) return static_cast<CWMenuPopup*>(child);
    }
    return nullptr;
}

void CWMenuList::onPopup(CDOMEvent*) {
    CFormWindow* form = FormWindow();
    CWMenuPopup* items = popup();
    if (!form || !items) return;
    // Set before the menu opens, so that the form already knows the list when a choice arrives.
    form->SetMenuFocus(this);
    TPtr<CMenu> menu = items->MenuPopup();
    TPtr<CPoint> below = new CPoint(left, top + high + 1);
    form->ClientToScreen(below);
    if (TPtr<CMenus> menus = form->GetMenus()) {
        // Clamped before the narrowing: a position of 40000 would otherwise turn into -25536.
        menus->Open(form, menu, int16_t(std::clamp(below->X(), -32768, 32767)),
                    int16_t(std::clamp(below->Y(), -32768, 32767)));
    }
}

void CWMenuList::onItem(CDOMEvent* event) {
    if (CFormWindow* form = FormWindow()) form->SetMenuFocus(nullptr);
    event->StopPropagation();
    CAtom* detail =
        event->Isa(iCustomEvent) ? static_cast<CCustomEvent*>(event)->Detail() : nullptr;
    // Without a wrapped event there is no number to read, and the earlier choice stays.
    if (!detail || !detail->Isa(iEvent)) return;
    selectedIndex = int32_t(static_cast<CEvent*>(detail)->GetArg());
    CWMenuPopup* items = popup();
    // A number that matches no item leaves selectedItem null; the missing label then ends the
    // method with the text unchanged, though selectedIndex already holds the number.
    selectedItem = items ? items->MenuItem(selectedIndex) : TPtr<CElement>();
    const std::optional<std::string> label =
        items ? items->MenuItemLabel(selectedIndex) : std::nullopt;
    if (!label) return;
    text = *label;
    // The text and the attribute are set together, so that scripts reading "value" get what the
    // list shows.
    SetAttribute("value", label->c_str());
    paintRect = GetRect();
    window->Invalidate(paintRect, true);
    if (popupButton) {
        // Ends the button's press begun in onLMBDown. CWPopupButton's onLMBUp does not look at the
        // event, so an empty one will do.
        TPtr<CMouseEvent> release = new CMouseEvent;
        popupButton->onLMBUp(release.Ptr());
    }
}

// ---- the popup ----

CWMenuPopup::CWMenuPopup(CWindow* window, const char* tag) : CWidget(window, tag) {
    SetTypeCode(kType);
}

void CWMenuPopup::ValidateForm() {
    CWidget::ValidateForm();
    CNode* parent = ParentPtr();
    if (!parent || !parent->Isa(iWMenuList)) {
        SysLog::Log('D',
                    "CWMenuPopup::ValidateForm: * a menu popup outside a menu list is skipped");
        return;
    }
    static_cast<CWMenuList*>(parent)->SetMenuPopup(TPtr<CNode>(this));
}

TPtr<CMenu> CWMenuPopup::MenuPopup() {
    TPtr<CMenu> menu = new CMenu("", WDM_POPUP, 0);
    uint32_t place = 0;
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->Isa(iWMenuSeparator)) {
            // A separator takes no place number, as MenuItem does not count it either.
            menu->Append(new CMenuItem(0, "-", 0, efEnabled, cfUnchecked));
            continue;
        }
        if (!child->Isa(iWMenuItem)) continue;
        // Raised for items with a command too: after one such item and a separator, the next plain
        // item has place 2, the number under which MenuItem finds it.
        ++place;
        auto* item = static_cast<CWidget*>(child);
        const std::string label = item->getLabelAttribute();
        const char* named = item->GetAttributePtr("command");
        // An item without "command" gets code 0, as does a command that translates to 0; both are
        // then added as a choice of the list.
        const uint32_t code = named ? CCommand::Translate(resolveVar(named).c_str()) : 0;
        if (code) {
            menu->Append(
                new CMenuItem(window, code, label.c_str(), 0,
                              mlIsTrue(item->GetAttributePtr("disabled")) ? efGrayed : efEnabled,
                              mlIsTrue(item->GetAttributePtr("check")) ? cfChecked : cfUnchecked));
        } else {
            // Plain items share one code and are told apart by their place, which onItem uses to
            // look up the item.
            menu->Append(
                new CMenuItem(window, WDE_CONTROL, label.c_str(), place, efEnabled, cfUnchecked));
        }
    }
    return menu;
}

TPtr<CElement> CWMenuPopup::MenuItem(int32_t n) {
    int32_t place = 0;
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        // The order of the test matters: place is raised for menu items alone. As the first has
        // place 1, an n of 0 or less finds nothing.
        if (child->Isa(iWMenuItem) && ++place == n)
            return TPtr<CElement>(static_cast<CElement*>(child));
    }
    return TPtr<CElement>();
}

std::optional<std::string> CWMenuPopup::MenuItemLabel(int32_t n) {
    TPtr<CElement> item = MenuItem(n);
    if (!item) return std::nullopt;
    const char* label = item->GetAttributePtr("label");
    // An item without a label gives an empty string, not nullopt, so choosing it empties the
    // list's text.
    return std::string(label ? label : "");
}

bool CWMenuPopup::MenuItemLabel(int32_t n, char* buffer, uint16_t size) {
    const std::optional<std::string> label = MenuItemLabel(n);
    // The size must leave room for the closing zero: a label of 7 characters needs a size of 8. On
    // failure the buffer is not touched.
    if (!label || !buffer || label->size() >= size) return false;
    std::memcpy(buffer, label->c_str(), label->size() + 1);
    return true;
}
