// Text menu definitions (see menus.h).
#include <string>
#include <string_view>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "window/system/events/codes.h"
#include "window/system/menus/menus.h"

namespace {

// Every byte up to and including the space is blank, so tabs, line ends and control characters go
// too. The cast matters where char is signed: without it bytes of 0x80 and above would be negative
// and be trimmed as blanks.
bool isBlank(char c) { return (unsigned char)c <= ' '; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Bytes of 0x80 and above are letters.
bool isNameChar(char c) {
    const unsigned char u = (unsigned char)c;
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool beginsWith(const std::string& key, const char* prefix) { return key.rfind(prefix, 0) == 0; }

struct TextAttributes {
    uint32_t command = 0;
    EnableFlag enable = efEnabled;
    CheckFlag check = cfUnchecked;
    std::string value;
};

// Fails only when "=" is missing or nothing stands before it; an unknown key passes and changes
// nothing. When a key is repeated, the later one wins.
bool readAttribute(std::string_view attribute, TextAttributes& read) {
    const size_t equals = attribute.find('=');
    if (equals == std::string_view::npos) return false;
    std::string key(trimmed(attribute.substr(0, equals)));
    if (key.empty()) return false;
    for (char& c : key) c = AsciiUpper(c);
    const std::string value(trimmed(attribute.substr(equals + 1)));
    const char first = value.empty() ? '\0' : value[0];
    if (beginsWith(key, "CO")) {
        read.command = CCommand::Translate(value.c_str());
    } else if (beginsWith(key, "D")) {
        // Any value without a leading F or f disables, even an empty one: "D=" disables, while
        // "CH=" leaves the item unchecked.
        read.enable = (first == 'F' || first == 'f') ? efEnabled : efDisabled;
    } else if (beginsWith(key, "CH")) {
        read.check = (first == 'T' || first == 't') ? cfChecked : cfUnchecked;
    } else if (beginsWith(key, "V")) {
        read.value = value;
    }
    return true;
}

// The list after "(": a known command is required.
bool readAttributes(std::string_view list, TextAttributes& read) {
    if (!list.empty() && list.back() == ')') list.remove_suffix(1);
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // At the last attribute comma is npos, and substr cuts the huge count off at the end of
        // the list. A trailing comma leaves an empty attribute, which has no "=" and fails the
        // whole list.
        const std::string_view attribute = list.substr(start, comma - start);
        if (!readAttribute(attribute, read)) return false;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return read.command != 0;
}

TPtr<CMenuItem> separatorItem() {
    return TPtr<CMenuItem>(new CMenuItem(0, "-", uintptr_t(0), efEnabled, cfUnchecked));
}

// The path is taken by value because textFindSubMenu cuts it down to its last name, which is then
// looked up in the holder.
bool removeNamed(TPtr<CMenu> menu, std::string path) {
    TPtr<CMenu> holder = CMenus::textFindSubMenu(menu, path);
    if (!holder) return false;
    TPtr<CMenuItem> item = holder->FindByName(path.c_str());
    if (!item || !holder->FindWhere(item)) return false;
    holder->Remove(atAfter, true);
    return true;
}

bool addNamed(TPtr<CMenu> menu, std::string_view definition) {
    const size_t open = definition.find('(');
    std::string name(trimmed(definition.substr(0, open)));
    TPtr<CMenu> holder = CMenus::textFindSubMenu(menu, name);
    // Blanks after the last delimiter are still in the name: "File. Open" leaves " Open", trimmed
    // here to "Open". Names on the way are looked up with their blanks.
    name = std::string(trimmed(name));
    if (!holder || name.empty()) return false;
    if (open == std::string_view::npos) {
        if (name[0] == '-') {
            holder->Append(separatorItem());
        } else {
            TPtr<CMenu> submenu(new CMenu(name.c_str(), WDM_POPUP, 0));
            holder->Append(new CMenuItem(WDE_MENU, name.c_str(), submenu, efEnabled, cfUnchecked));
        }
        return true;
    }
    TextAttributes read;
    // The attributes are read before anything is appended, so an item with a bad list leaves the
    // menu as it was.
    if (!readAttributes(definition.substr(open + 1), read)) return false;
    TPtr<CMenuItem> entry = new CMenuItem(read.command, name.c_str(), 0, read.enable, read.check);
    if (!read.value.empty()) entry->SetArgAddress(CMenus::StoreValue(read.value));
    holder->Append(entry);
    return true;
}

bool textItem(TPtr<CMenu> menu, std::string_view item) {
    if (item.empty()) return true;
    // The three tests must run from the exact "-" through "--" to a single leading "-"; in another
    // order "--" would be taken as the removal of an item named "-".
    if (item == "-") {
        menu->Append(separatorItem());
        return true;
    }
    if (item.substr(0, 2) == "--") {
        menu->Flush();
        return true;
    }
    if (item[0] == '-') return removeNamed(menu, std::string(item.substr(1)));
    return addNamed(menu, item);
}

}  // namespace

bool CMenus::TextMenuItems(TPtr<CMenu> menu, const char* text) {
    if (!menu || !text) return false;
    const std::string_view all(text);
    size_t start = 0;
    for (;;) {
        const size_t semicolon = all.find(';', start);
        // The text is split at semicolons before an item is looked at, so a value cannot contain
        // one. An empty text is one empty item and succeeds.
        if (!textItem(menu, trimmed(all.substr(start, semicolon - start)))) return false;
        if (semicolon == std::string_view::npos) return true;
        start = semicolon + 1;
    }
}

// For "File.Recent.Clear" the record is ".File.Recent.Clear": "File" and "Recent" are entered as
// submenus, then "Clear" ends the record, is left in path and the Recent menu is returned. A
// single name returns the given menu itself. On failure path keeps its old text.
TPtr<CMenu> CMenus::textFindSubMenu(TPtr<CMenu> menu, std::string& path) {
    if (!menu || path.empty()) return TPtr<CMenu>();
    // The path is a delimited record: its own first character delimits, unless that is part
    // of a name.
    const std::string record = isNameChar(path[0]) ? "." + path : path;
    TPtr<CMenu> current = menu;
    size_t start = 1;
    for (;;) {
        const size_t end = RecordFieldEnd(record, start);
        std::string name = record.substr(start, end - start);
        if (end >= record.size()) {
            path = std::move(name);
            return current;
        }
        TPtr<CMenuItem> item = current->FindByName(name.c_str());
        if (!item || item->GetCommand() != WDE_MENU || !item->GetSubMenu()) return TPtr<CMenu>();
        current = item->GetSubMenu();
        start = end + 1;
    }
}
