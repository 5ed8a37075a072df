// Modules "CWBUTTON", "CWCHECKBOX", "CWRADIO", "CWPOPUPBUTTON", "CWMENULIST", "CWMENUPOPUP",
// "CWMENUITEM", "CWMENUSEPARATOR", "CWLISTBOX" and "CWLISTITEM": the buttons of forms, the menu
// list with its popup and entries, and the list box with its items.
//
// Widgets are made in a window and paint on a canvas (xulguards.h). A menu list keeps its popup
// without a reference, so it takes only a popup among its own children; an entry's label goes
// into a buffer of the size the script gives (anOutBuffer), and goes with it: the script learns
// whether the entry is there and its label fits.
#include "window/xul/wmenulist.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/xulguards.h"
#include "window/xul/wbutton.h"
#include "window/xul/wlistbox.h"

using namespace binding;

namespace {

using WButtonBind = Bind<CWButton>;
using WCheckBoxBind = Bind<CWCheckBox>;
using WRadioBind = Bind<CWRadio>;
using WPopupButtonBind = Bind<CWPopupButton>;
using WMenuListBind = Bind<CWMenuList>;
using WMenuPopupBind = Bind<CWMenuPopup>;
using WMenuItemBind = Bind<CWMenuItem>;
using WMenuSeparatorBind = Bind<CWMenuSeparator>;
using WListBoxBind = Bind<CWListBox>;
using WListItemBind = Bind<CWListItem>;

// A popup that has another parent, or none, is ignored without an answer, and the list is left as
// it was. A nil popup skips the parent test and is handed on to SetMenuPopup.
void widgetMenuListSetPopup(CWMenuList& list, TPtr<CNode> popup) {
    // The null test must come first because ParentPtr is called through the pointer, and both
    // tests must come before the move, which gives the reference away. The parent is compared by
    // address, so only this very list counts.
    if (!popup || popup->ParentPtr() == &list) list.SetMenuPopup(std::move(popup));
}

// Written by hand against the script stack because the buffer can be fetched only once its size is
// known, and the size is a separate argument. A nonzero return is the code popReceiver gave; 0
// means that the answer was pushed.
int32_t WidgetMenuItemLabel(aVar*& sp) {
    Arg<uint16_t> size;
    anOutBuffer label;
    Arg<int32_t> item;
    // Arguments come off the stack last one first. For MenuItemLabel(3, buffer, 32) the 32 is
    // popped, then the buffer, then the 3, which leaves the receiver on top for popReceiver.
    // Changing this order would read each value as the wrong type.
    size.Pop(sp);
    label.Pop(sp);
    item.Pop(sp);
    anObject self;
    CWMenuPopup* popup = nullptr;
    // On a nonzero answer the function leaves at once, before popup is used and with no result
    // pushed.
    if (const int32_t answer = popReceiver<CWMenuPopup>(sp, self, popup)) return answer;
    // One value serves both as the size asked of the buffer and as the limit given to
    // MenuItemLabel, so the two cannot differ: with 32, both get 32. The 16-bit type caps it at
    // 65535.
    const uint16_t room = size.Get();
    pushBool(sp, popup->MenuItemLabel(item.Get(), label.Get(room), room));
    return 0;
}

// SetSize goes through SizeWidget, which clamps width and height separately before the button sees
// them. A size slot added here for another widget should take the same way.
const aSlot kWButtonSlots[] = {
    WButtonBind::Make<&NewWidgetOf<CWButton>>(),
    WButtonBind::Ima(),
    WButtonBind::IAm(),
    WButtonBind::Isa(),
    WButtonBind::Fn<&CWButton::ValidateForm>("ValidateForm"),
    WButtonBind::Fn<&CWButton::SetMinSize>("SetMinSize"),
    WButtonBind::Via<&SizeWidget<CWButton>>("SetSize"),
};

const aSlot kWCheckBoxSlots[] = {
    WCheckBoxBind::Make<&NewWidgetOf<CWCheckBox>>(),
    WCheckBoxBind::Ima(),
    WCheckBoxBind::IAm(),
    WCheckBoxBind::Isa(),
    WCheckBoxBind::Fn<&CWCheckBox::ValidateForm>("ValidateForm"),
    WCheckBoxBind::Fn<&CWCheckBox::SetMinSize>("SetMinSize"),
    WCheckBoxBind::Via<&SizeWidget<CWCheckBox>>("SetSize"),
    WCheckBoxBind::Fn<&CWCheckBox::GetMinWide>("GetMinWide"),
    WCheckBoxBind::Fn<&CWCheckBox::GetMinHigh>("GetMinHigh"),
};

// Besides its maker, this table has just the three identity slots that every table in this file
// carries, and no named method.
const aSlot kWRadioSlots[] = {
    WRadioBind::Make<&NewWidgetOf<CWRadio>>(),
    WRadioBind::Ima(),
    WRadioBind::IAm(),
    WRadioBind::Isa(),
};

// The paint slot answers false when the canvas is nil, and otherwise whatever the widget's own
// paint answers.
const aSlot kWPopupButtonSlots[] = {
    WPopupButtonBind::Make<&NewWidgetOf<CWPopupButton>>(),
    WPopupButtonBind::Ima(),
    WPopupButtonBind::IAm(),
    WPopupButtonBind::Isa(),
    WPopupButtonBind::Via<&PaintWidget<CWPopupButton>>("paint"),
};

// SetMenuPopup is bound with Via to the checking function above. Binding the member directly would
// let a script hand over a popup that is not a child of the list, which could then be freed while
// the list still points at it.
const aSlot kWMenuListSlots[] = {
    WMenuListBind::Make<&NewWidgetOf<CWMenuList>>(),
    WMenuListBind::Ima(),
    WMenuListBind::IAm(),
    WMenuListBind::Isa(),
    WMenuListBind::Fn<&CWMenuList::Open>("Open"),
    WMenuListBind::Fn<&CWMenuList::Close>("Close"),
    WMenuListBind::Fn<&CWMenuList::ValidateForm>("ValidateForm"),
    WMenuListBind::Via<&widgetMenuListSetPopup>("SetMenuPopup"),
    WMenuListBind::Fn<&CWMenuList::HandleEvent>("HandleEvent"),
    WMenuListBind::Fn<&CWMenuList::GetSelectedIndex>("GetSelectedIndex"),
    WMenuListBind::Fn<&CWMenuList::GetSelectedItem>("GetSelectedItem"),
    WMenuListBind::Via<&PaintWidget<CWMenuList>>("paint"),
};

// Own pairs the hand-written function with a signature that is spelled out beside it. The types
// stand in the script's order, item, buffer, size, which is the reverse of the order in which
// WidgetMenuItemLabel pops them, so a change to one must be made in the other.
const aSlot kWMenuPopupSlots[] = {
    WMenuPopupBind::Make<&NewWidgetOf<CWMenuPopup>>(),
    WMenuPopupBind::Ima(),
    WMenuPopupBind::IAm(),
    WMenuPopupBind::Isa(),
    WMenuPopupBind::Fn<&CWMenuPopup::ValidateForm>("ValidateForm"),
    WMenuPopupBind::Fn<&CWMenuPopup::MenuPopup>("MenuPopup"),
    WMenuPopupBind::Fn<&CWMenuPopup::MenuItem>("MenuItem"),
    WMenuPopupBind::Own<Ret<bool>, Arg<int32_t>, anOutBuffer, Arg<uint16_t>>(
        WidgetMenuItemLabel, "MenuItemLabel"),
};

const aSlot kWMenuItemSlots[] = {
    WMenuItemBind::Make<&NewWidgetOf<CWMenuItem>>(),
    WMenuItemBind::Ima(),
    WMenuItemBind::IAm(),
    WMenuItemBind::Isa(),
};

const aSlot kWMenuSeparatorSlots[] = {
    WMenuSeparatorBind::Make<&NewWidgetOf<CWMenuSeparator>>(),
    WMenuSeparatorBind::Ima(),
    WMenuSeparatorBind::IAm(),
    WMenuSeparatorBind::Isa(),
};

// SetSize and paint pass through the shared guards, while the remaining named slots call the list
// box's members directly.
const aSlot kWListBoxSlots[] = {
    WListBoxBind::Make<&NewWidgetOf<CWListBox>>(),
    WListBoxBind::Ima(),
    WListBoxBind::IAm(),
    WListBoxBind::Isa(),
    WListBoxBind::Fn<&CWListBox::Open>("Open"),
    WListBoxBind::Fn<&CWListBox::HideScrollers>("HideScrollers"),
    WListBoxBind::Fn<&CWListBox::SetMinSize>("SetMinSize"),
    WListBoxBind::Via<&SizeWidget<CWListBox>>("SetSize"),
    WListBoxBind::Fn<&CWListBox::GetChanged>("GetChanged"),
    WListBoxBind::Fn<&CWListBox::GetHitIndex>("GetHitIndex"),
    WListBoxBind::Fn<&CWListBox::GetSelected>("GetSelected"),
    WListBoxBind::Fn<&CWListBox::GetSelection>("GetSelection"),
    WListBoxBind::Via<&PaintWidget<CWListBox>>("paint"),
    WListBoxBind::Fn<&CWListBox::inBounds>("inBounds"),
};

const aSlot kWListItemSlots[] = {
    WListItemBind::Make<&NewWidgetOf<CWListItem>>(),
    WListItemBind::Ima(),
    WListItemBind::IAm(),
    WListItemBind::Isa(),
    WListItemBind::Fn<&CWListItem::Open>("Open"),
    WListItemBind::Fn<&CWListItem::Select>("Select"),
    WListItemBind::Via<&PaintWidget<CWListItem>>("paint"),
};

}  // namespace

// The slot arrays stay private to this file, but the tables stand outside the unnamed namespace. A
// const at this level is still local to its file unless an earlier declaration makes it extern, so
// a new table needs one too if other files are to name it.
const aTable kWButtonTable = WButtonBind::Table(kWButtonSlots);
const aTable kWCheckBoxTable = WCheckBoxBind::Table(kWCheckBoxSlots);
const aTable kWRadioTable = WRadioBind::Table(kWRadioSlots);
const aTable kWPopupButtonTable = WPopupButtonBind::Table(kWPopupButtonSlots);
const aTable kWMenuListTable = WMenuListBind::Table(kWMenuListSlots);
const aTable kWMenuPopupTable = WMenuPopupBind::Table(kWMenuPopupSlots);
const aTable kWMenuItemTable = WMenuItemBind::Table(kWMenuItemSlots);
const aTable kWMenuSeparatorTable = WMenuSeparatorBind::Table(kWMenuSeparatorSlots);
const aTable kWListBoxTable = WListBoxBind::Table(kWListBoxSlots);
const aTable kWListItemTable = WListItemBind::Table(kWListItemSlots);
