// zintragen: writes what the compiler and the loader know of the built-in modules into the
// build's language folder, from the same tables the bindings are made of:
//   zintra.sym      the symbol file given, then a TYP record per class the tables name or
//                   descend from, with its parent, and a CLS record per bound class with an
//                   MTD record per procedure
//   NAME.kob        per bound module its interface module: built in, with its base module,
//                   its procedures in slot order
// Usage: zintragen SYMBOLS.src FOLDER
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "language/runtime/registry.h"

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool scalar(const std::string& type) {
    return type.empty() || type == "#" || type == "$" || type == "?" || type == "%";
}

// The module's base: the nearest ancestor of its class that a table binds, so that a class
// bound before the classes between it and the root still loads.
std::string boundBase(const aTable& table) {
    for (const char* const* name = table.ancestors; *name; ++name) {
        for (const aBuiltIn& row : BuiltInModules()) {
            if (row.table && std::string(row.table->className) == *name) return *name;
        }
    }
    return "";
}

// The classes the tables name that no table binds: the compiler knows them as types only.
std::set<std::string> namedClasses() {
    std::set<std::string> named;
    std::set<std::string> bound;
    for (const aBuiltIn& row : BuiltInModules()) {
        if (!row.table) continue;
        bound.insert(row.table->className);
        for (int16_t k = 0; k < row.table->count; ++k) {
            const aSlot& slot = row.table->slots[k];
            for (uint8_t p = 0; p < slot.paramCount; ++p) named.insert(slot.params[p]);
            named.insert(slot.result);
        }
    }
    std::set<std::string> unbound;
    for (const std::string& name : named) {
        if (!scalar(name) && !bound.count(name)) unbound.insert(name);
    }
    return unbound;
}

// Each class the tables bind, descend from or name, with its parent: an argument is taken where
// one of its ancestors is wanted, bound or not (a list of hits where a list is), while a bound
// class (CLS) inherits the procedures of bound classes only. Bound classes first.
std::vector<std::pair<std::string, std::string>> typeParents() {
    std::vector<std::pair<std::string, std::string>> types;
    std::set<std::string> listed;
    const auto add = [&](const std::string& name, const std::string& parent) {
        if (listed.insert(name).second) types.emplace_back(name, parent);
    };
    for (const aBuiltIn& row : BuiltInModules()) {
        if (!row.table) continue;
        const char* const* up = row.table->ancestors;
        add(row.table->className, *up ? *up : "");
    }
    for (const aBuiltIn& row : BuiltInModules()) {
        if (!row.table) continue;
        for (const char* const* up = row.table->ancestors; *up; ++up) add(*up, up[1] ? up[1] : "");
    }
    for (const std::string& name : namedClasses()) add(name, "");
    return types;
}

std::string symbols(const std::string& head) {
    std::ostringstream out;
    out << head;
    if (!head.empty() && head.back() != '\n') out << '\n';
    out << "-- The built-in modules' classes, written by the build from the binding tables.\n";
    for (const auto& [name, parent] : typeParents()) {
        out << "|TYP|" << name << '|' << parent << "||\n";
    }
    for (const aBuiltIn& row : BuiltInModules()) {
        if (!row.table) continue;
        const aTable& table = *row.table;
        out << "|CLS|" << table.className << '|' << boundBase(table) << "|C\n";
        for (int16_t k = 0; k < table.count; ++k) {
            const aSlot& slot = table.slots[k];
            out << "   |MTD|" << slot.Export() << '|' << slot.result << '|'
                << (slot.isStatic ? "static" : "") << '\n';
        }
    }
    return out.str();
}

bool interfaceModule(const std::string& folder, const aBuiltIn& row) {
    const aTable& table = *row.table;
    const std::string base = upper(boundBase(table));
    std::vector<std::string> imports;
    if (!base.empty()) imports.push_back(base);
    std::vector<modExport> exports;
    for (int16_t k = 0; k < table.count; ++k) {
        exports.push_back(modExport{table.slots[k].Export(), table.slots[k].result, 0, nullptr});
    }
    const std::string path = folder + "/" + row.name + ".kob";
    return WriteInterfaceModule(path.c_str(), modName{row.name, -1, base}, imports, exports);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zintragen SYMBOLS.src FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zintragen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream head;
    head << in.rdbuf();
    const std::string folder = argv[2];
    for (const aBuiltIn& row : BuiltInModules()) {
        if (!row.table) continue;
        if (row.table->count != row.count || !interfaceModule(folder, row)) {
            std::fprintf(stderr, "zintragen: module %s not written\n", row.name);
            return 1;
        }
    }
    std::ofstream out(folder + "/zintra.sym", std::ios::binary);
    out << symbols(head.str());
    return out ? 0 : 1;
}
