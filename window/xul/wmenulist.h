// The drop-down choice of forms and the popup menus it opens.
//
// CWMenuList ("xul:menulist"): a text box that shows the chosen entry, a popup button drawn at
// its right end, and a "xul:menupopup" child whose "xul:menuitem" and "xul:menuseparator"
// children describe the entries. A press on the button opens a native popup menu below the
// field; choosing an entry writes its label into the "value" attribute and remembers its number
// and element. The form window brings the choice back as a "menuitem" event to the menu list,
// which holds the menu focus while its menu is open.
//
// CWMenuPopup ("xul:menupopup") builds the native popup: an item whose "command" names a known
// system command sends that command to the form window ("disabled" and "check" apply to it);
// any other item sends the control notification (0x8210) with its number. Items are numbered
// by their place among the popup's items, from 1, whatever their kind. A menu popup outside a
// menu list is left alone (and logged). CWMenuItem and CWMenuSeparator only carry attributes.
// Labels are of any length. GUI thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "window/system/menus/menu.h"
#include "window/xul/wlistbox.h"
#include "window/xul/wtextbox.h"

class CWMenuList : public CWTextBox {
    TL_TYPE(WMenuList, CWTextBox)
public:
    CWMenuList(CWindow* window, const char* tag);

    // "menupopup" opens the menu, "menuitem" takes a choice; any other event leaves the menu
    // focus and goes the widget's way.
    void HandleEvent(CAtom* event) override;
    // Makes the popup button (once: opening again keeps it) and listens for the two events.
    bool Open() override;
    bool Close() override;
    void ValidateForm() override;
    bool paint(TPtr<CCanvas> canvas) override;
    // The text box's width and room for a square button.
    int32_t getMinWide() override;
    void onLMBDown(CMouseEvent* event) override;
    void onLMBUp(CMouseEvent* event) override;

    virtual int32_t GetSelectedIndex() { return selectedIndex; }
    virtual TPtr<CElement> GetSelectedItem() { return selectedItem; }
    virtual void onPopup(CDOMEvent* event);
    virtual void onItem(CDOMEvent* event);

    void SetMenuPopup(TPtr<CNode> popup) { menuPopup = popup.Ptr(); }
    CWPopupButton* GetPopupButton() const { return popupButton.Ptr(); }

private:
    // Whether the client x lies on the popup button.
    bool onButton(CMouseEvent* event) const;
    // The popup child, while it is one of the menu list's children.
    class CWMenuPopup* popup() const;

    TPtr<CWPopupButton> popupButton;
    CNode* menuPopup = nullptr;
    int32_t selectedIndex = 0;
    TPtr<CElement> selectedItem;
};

class CWMenuPopup : public CWidget {
    TL_TYPE(WMenuPopup, CWidget)
public:
    CWMenuPopup(CWindow* window, const char* tag);

    // Hands the popup to its menu list; a popup elsewhere is skipped with a log line.
    void ValidateForm() override;

    // The native popup of the children.
    TPtr<CMenu> MenuPopup();
    // The n-th "xul:menuitem" child, from 1; empty when there is none.
    TPtr<CElement> MenuItem(int32_t n);
    // The n-th item's "label"; nullopt when there is no such item.
    std::optional<std::string> MenuItemLabel(int32_t n);
    // The same into a buffer of the size given, with its terminating zero; false, with nothing
    // written, when there is no such item or the label does not fit.
    bool MenuItemLabel(int32_t n, char* buffer, uint16_t size);
};

class CWMenuItem : public CWidget {
    TL_TYPE(WMenuItem, CWidget)
public:
    CWMenuItem(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }
};

class CWMenuSeparator : public CWidget {
    TL_TYPE(WMenuSeparator, CWidget)
public:
    CWMenuSeparator(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }
};
