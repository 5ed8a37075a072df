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
using PopupButtonBind = Bind<CWPopupButton>;
using MenuListBind = Bind<CWMenuList>;
using MenuPopupBind = Bind<CWMenuPopup>;
using WMenuItemBind = Bind<CWMenuItem>;
using MenuSeparatorBind = Bind<CWMenuSeparator>;
using ListBoxBind = Bind<CWListBox>;
using ListItemBind = Bind<CWListItem>;

void menuListSetPopup(CWMenuList& list, TPtr<CNode> popup) {
    if (!popup || popup->ParentPtr() == &list) list.SetMenuPopup(std::move(popup));
}

int32_t MenuPopupItemLabel(aVar*& sp) {
    Arg<uint16_t> size;
    anOutBuffer label;
    Arg<int32_t> item;
    size.Pop(sp);
    label.Pop(sp);
    item.Pop(sp);
    anObject self;
    CWMenuPopup* popup = nullptr;
    if (const int32_t answer = popReceiver<CWMenuPopup>(sp, self, popup)) return answer;
    const uint16_t room = size.Get();
    pushBool(sp, popup->MenuItemLabel(item.Get(), label.Get(room), room));
    return 0;
}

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

const aSlot kWRadioSlots[] = {
    WRadioBind::Make<&NewWidgetOf<CWRadio>>(),
    WRadioBind::Ima(),
    WRadioBind::IAm(),
    WRadioBind::Isa(),
};

const aSlot kPopupButtonSlots[] = {
    PopupButtonBind::Make<&NewWidgetOf<CWPopupButton>>(),
    PopupButtonBind::Ima(),
    PopupButtonBind::IAm(),
    PopupButtonBind::Isa(),
    PopupButtonBind::Via<&PaintWidget<CWPopupButton>>("paint"),
};

const aSlot kMenuListSlots[] = {
    MenuListBind::Make<&NewWidgetOf<CWMenuList>>(),
    MenuListBind::Ima(),
    MenuListBind::IAm(),
    MenuListBind::Isa(),
    MenuListBind::Fn<&CWMenuList::Open>("Open"),
    MenuListBind::Fn<&CWMenuList::Close>("Close"),
    MenuListBind::Fn<&CWMenuList::ValidateForm>("ValidateForm"),
    MenuListBind::Via<&menuListSetPopup>("SetMenuPopup"),
    MenuListBind::Fn<&CWMenuList::HandleEvent>("HandleEvent"),
    MenuListBind::Fn<&CWMenuList::GetSelectedIndex>("GetSelectedIndex"),
    MenuListBind::Fn<&CWMenuList::GetSelectedItem>("GetSelectedItem"),
    MenuListBind::Via<&PaintWidget<CWMenuList>>("paint"),
};

const aSlot kMenuPopupSlots[] = {
    MenuPopupBind::Make<&NewWidgetOf<CWMenuPopup>>(),
    MenuPopupBind::Ima(),
    MenuPopupBind::IAm(),
    MenuPopupBind::Isa(),
    MenuPopupBind::Fn<&CWMenuPopup::ValidateForm>("ValidateForm"),
    MenuPopupBind::Fn<&CWMenuPopup::MenuPopup>("MenuPopup"),
    MenuPopupBind::Fn<&CWMenuPopup::MenuItem>("MenuItem"),
    MenuPopupBind::Own<Ret<bool>, Arg<int32_t>, anOutBuffer, Arg<uint16_t>>(MenuPopupItemLabel,
                                                                           "MenuItemLabel"),
};

const aSlot kWMenuItemSlots[] = {
    WMenuItemBind::Make<&NewWidgetOf<CWMenuItem>>(),
    WMenuItemBind::Ima(),
    WMenuItemBind::IAm(),
    WMenuItemBind::Isa(),
};

const aSlot kMenuSeparatorSlots[] = {
    MenuSeparatorBind::Make<&NewWidgetOf<CWMenuSeparator>>(),
    MenuSeparatorBind::Ima(),
    MenuSeparatorBind::IAm(),
    MenuSeparatorBind::Isa(),
};

const aSlot kListBoxSlots[] = {
    ListBoxBind::Make<&NewWidgetOf<CWListBox>>(),
    ListBoxBind::Ima(),
    ListBoxBind::IAm(),
    ListBoxBind::Isa(),
    ListBoxBind::Fn<&CWListBox::Open>("Open"),
    ListBoxBind::Fn<&CWListBox::HideScrollers>("HideScrollers"),
    ListBoxBind::Fn<&CWListBox::SetMinSize>("SetMinSize"),
    ListBoxBind::Via<&SizeWidget<CWListBox>>("SetSize"),
    ListBoxBind::Fn<&CWListBox::GetChanged>("GetChanged"),
    ListBoxBind::Fn<&CWListBox::GetHitIndex>("GetHitIndex"),
    ListBoxBind::Fn<&CWListBox::GetSelected>("GetSelected"),
    ListBoxBind::Fn<&CWListBox::GetSelection>("GetSelection"),
    ListBoxBind::Via<&PaintWidget<CWListBox>>("paint"),
    ListBoxBind::Fn<&CWListBox::inBounds>("inBounds"),
};

const aSlot kListItemSlots[] = {
    ListItemBind::Make<&NewWidgetOf<CWListItem>>(),
    ListItemBind::Ima(),
    ListItemBind::IAm(),
    ListItemBind::Isa(),
    ListItemBind::Fn<&CWListItem::Open>("Open"),
    ListItemBind::Fn<&CWListItem::Select>("Select"),
    ListItemBind::Via<&PaintWidget<CWListItem>>("paint"),
};

}  // namespace

const aTable kWButtonTable = WButtonBind::Table(kWButtonSlots);
const aTable kWCheckBoxTable = WCheckBoxBind::Table(kWCheckBoxSlots);
const aTable kWRadioTable = WRadioBind::Table(kWRadioSlots);
const aTable kWPopupButtonTable = PopupButtonBind::Table(kPopupButtonSlots);
const aTable kWMenuListTable = MenuListBind::Table(kMenuListSlots);
const aTable kWMenuPopupTable = MenuPopupBind::Table(kMenuPopupSlots);
const aTable kWMenuItemTable = WMenuItemBind::Table(kWMenuItemSlots);
const aTable kWMenuSeparatorTable = MenuSeparatorBind::Table(kMenuSeparatorSlots);
const aTable kWListBoxTable = ListBoxBind::Table(kListBoxSlots);
const aTable kWListItemTable = ListItemBind::Table(kListItemSlots);
