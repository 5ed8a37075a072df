// XUL menu definitions kept in the preferences (see menus.h).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "base/dom/element.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/menus/menus.h"

namespace {

// Both paths stop at the "=": the callers add the name as an XPath literal and the closing "]".
constexpr const char* barPath = "/preferences/menus/menubar[@name=";
constexpr const char* popupPath = "/preferences/menus/menupopup[@name=";

// The system object's preferences.
CPreferences* menuPreferences() {
    CSystem* system = CSystem::GetInstance();
    return system ? static_cast<CPreferences*>(system->Preferences()) : nullptr;
}

// Null passes through as null, so the result of a selection that found nothing can be handed in
// directly.
CElement* asElement(CNode* node) {
    return node && node->NodeType() == ELEMENT_NODE ? static_cast<CElement*>(node) : nullptr;
}

// A missing attribute reads the same as an empty one; a caller that must tell them apart asks for
// the attribute node, as bar does.
std::string attributeOf(CElement& element, const char* name) {
    return element.GetAttribute(name).value_or("");
}

// Only the word "true", in any case, counts; "1", "yes" and a missing attribute are false.
bool isTrue(CElement& element, const char* name) {
    return EqualNoCase(attributeOf(element, name), "true");
}

// Builds menus from the elements. A popup that names itself, directly or through others, as
// the submenu of one of its entries would never end: that entry is left out.
class XulMenuBuilder {
public:
    // Takes no lock itself, because it is reached again from commandEntry while an outer popup is
    // being built; the caller holds the preferences.
    TPtr<CMenu> popupNamed(const std::string& name) {
        CPreferences* prefs = menuPreferences();
        CElement* root = prefs ? prefs->DocumentElementPtr() : nullptr;
        if (!root || isBuilding(name)) return TPtr<CMenu>();
        const std::string path = popupPath + XPathLiteral(name) + "]";
        TPtr<CNode> element = xpath_->SelectSingleNode(root, path.c_str());
        if (!asElement(element.Ptr())) return TPtr<CMenu>();
        // The name is on the stack only while its entries are built. If popup a names b and b
        // names a, the stack is a, b when a is asked for again, and that entry is dropped. Two
        // entries side by side may still name the same popup, and each gets its own menu.
        building_.push_back(name);
        TPtr<CMenu> menu = popup(*asElement(element.Ptr()));
        building_.pop_back();
        return menu;
    }

    TPtr<CMenu> popup(CElement& element) {
        TPtr<CMenu> menu(new CMenu(attributeOf(element, "label").c_str(), WDM_POPUP, 0));
        entries(*menu, element);
        return menu;
    }

    TPtr<CMenus> bar(CElement& element) {
        TPtr<CMenus> menus(new CMenus);
        // The relative path selects direct children only, so a menu nested deeper does not become
        // a pulldown of the bar.
        TPtr<CNodeList> pulldowns = xpath_->SelectNodes(&element, "menu");
        for (uint32_t i = 0; i < pulldowns->Length(); ++i) {
            CElement* pulldown = asElement(pulldowns->ItemPtr(i));
            // A pulldown needs the label attribute, though it may be empty. One without a
            // "menupopup" child is still inserted, as a menu with no entries.
            if (!pulldown || !pulldown->GetAttributeNode("label")) continue;
            TPtr<CMenu> menu(
                new CMenu(attributeOf(*pulldown, "label").c_str(), WDM_PULLDOWN, 0));
            TPtr<CNode> list = xpath_->SelectSingleNode(pulldown, "menupopup");
            if (CElement* items = asElement(list.Ptr())) entries(*menu, *items);
            menus->MenuInsert(menu, atTail);
        }
        return menus;
    }

private:
    bool isBuilding(const std::string& name) const {
        return std::find(building_.begin(), building_.end(), name) != building_.end();
    }

    void entries(CMenu& menu, CElement& element) {
        for (CNode* child = element.FirstChildPtr(); child; child = child->NextSiblingPtr()) {
            // Text and comments between the elements are children too and are passed over here.
            if (CElement* entry = asElement(child)) {
                if (TPtr<CMenuItem> item = entryOf(*entry)) menu.Append(item);
            }
        }
    }

    // An empty result means that the element gives no entry, and entries goes on with the next
    // one. So a bad element costs only itself, unlike a text definition, which stops at its first
    // bad item.
    TPtr<CMenuItem> entryOf(CElement& entry) {
        const std::string kind = entry.NodeName();
        if (EqualNoCase(kind, "menuseparator")) {
            return new CMenuItem(0, "-", uintptr_t(0), efEnabled, cfUnchecked);
        }
        const EnableFlag enable = isTrue(entry, "disabled") ? efGrayed : efEnabled;
        const std::string label = attributeOf(entry, "label");
        if (EqualNoCase(kind, "menu")) {
            // The popup is built from this element's own children, with no "menupopup" between as
            // in a bar. It needs no guard against endless nesting, since the elements of a
            // document cannot contain themselves.
            return new CMenuItem(WDE_MENU, label.c_str(), popup(entry), enable, cfUnchecked);
        }
        if (!EqualNoCase(kind, "menuitem")) return TPtr<CMenuItem>();
        return commandEntry(entry, label, enable);
    }

    TPtr<CMenuItem> commandEntry(CElement& entry, const std::string& label, EnableFlag enable) {
        const uint32_t command = CCommand::Translate(attributeOf(entry, "command").c_str());
        if (!command) return TPtr<CMenuItem>();
        const CheckFlag check = isTrue(entry, "check") ? cfChecked : cfUnchecked;
        const std::string value = attributeOf(entry, "value");
        // A menuitem whose command is the menu command takes its submenu from the preferences,
        // with the value as the popup's name. Without a value, or when that popup is missing or
        // already being built, the entry is left out.
        if (command == WDE_MENU) {
            TPtr<CMenu> submenu = value.empty() ? TPtr<CMenu>() : popupNamed(value);
            if (!submenu) return TPtr<CMenuItem>();
            return new CMenuItem(WDE_MENU, label.c_str(), submenu, enable, check);
        }
        TPtr<CMenuItem> item = new CMenuItem(command, label.c_str(), 0, enable, check);
        if (!value.empty()) item->SetArgAddress(CMenus::StoreValue(value));
        return item;
    }

    TPtr<CXPath> xpath_{new CXPath};
    std::vector<std::string> building_;
};

}  // namespace

TPtr<CMenus> CMenus::XULMenuBar(const char* name) {
    CPreferences* prefs = menuPreferences();
    if (!prefs) return TPtr<CMenus>();
    // Taken before the document's root is read and held until the menus are built, because the
    // builder walks the elements through plain pointers.
    CPreferences::WriteLock hold(*prefs);
    CElement* root = prefs->DocumentElementPtr();
    if (!root) return TPtr<CMenus>();
    TPtr<CXPath> xpath(new CXPath);
    const std::string path = barPath + XPathLiteral(Trimmed(name ? name : "")) + "]";
    CElement* bar = asElement(xpath->SelectSingleNode(root, path.c_str()).Ptr());
    return bar ? XulMenuBuilder().bar(*bar) : TPtr<CMenus>();
}

// The element's own name is not checked. Entries that name a popup still look it up in the
// preferences, not below this node.
TPtr<CMenus> CMenus::XULMenuBar(TPtr<CNode> bar) {
    CElement* element = asElement(bar.Ptr());
    return element ? XulMenuBuilder().bar(*element) : TPtr<CMenus>();
}

TPtr<CMenu> CMenus::XULMenuPopup(const char* name) {
    CPreferences* prefs = menuPreferences();
    if (!prefs) return TPtr<CMenu>();
    CPreferences::WriteLock hold(*prefs);
    // Each call has a fresh builder, so the stack of names starts empty.
    return XulMenuBuilder().popupNamed(Trimmed(name ? name : ""));
}

TPtr<CMenu> CMenus::XULMenuPopup(TPtr<CNode> popup) {
    CElement* element = asElement(popup.Ptr());
    return element ? XulMenuBuilder().popup(*element) : TPtr<CMenu>();
}
