// A script's calls of bound classes: the input picks up to 16 calls of the procedures of the
// modules below, which stay inside the process (values, texts, lists, records, dates,
// rectangles, colours, DOM nodes, XPath, string expressions), with numbers, short texts, truth
// values, nil and objects that earlier calls made as arguments. The straight script (no loops)
// compiles with the real compiler over the build's language folder and runs in the sandbox;
// each run ends with the procedure's answer or a run-time error, and the process goes on.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/factory.h"
#include "fuzz/fuzzing.h"
#include "fuzz/sandbox.h"
#include "language/runtime/registry.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

namespace {

// The modules whose classes the scripts call, a name between spaces each.
constexpr std::string_view kAllowed =
    " CATOM CTIME CDATE CPOINT CURL CITEM "
    " CLIST CTREE CBLOCK CRECORD CREGX CSTRITEM "
    " CSTRLIST CHSHLIST CMAP CHASH CVAR CVARS "
    " CEVAL CSTEM CXPATHITEM CXPATH CRECT CCOLOR "
    " CCOLORPAIR CNAMESPACE CDOMEXCEPTION CDOMIMPLEMENTATION CNAMEDNODEMAP CNODE "
    " CNAMEDNODEMAPITEM CNODELIST CCHARACTERDATA CCOMMENT CTEXT CCDATASECTION "
    " CATTR CELEMENT CDOCUMENTFRAGMENT CDOCUMENT CPROCESSINGINSTRUCTION CDOCUMENTTYPE "
    " CNOTATION CENTITY CENTITYREFERENCE CWRAPCARET CWRAPITEM CWRAPTEXT "
    " CTPATHITEM ";
constexpr int kMaxCalls = 16;
constexpr const char* kModule = "Calls";

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool allowed(const std::string& module) {
    return kAllowed.find(" " + module + " ") != std::string_view::npos;
}

const std::vector<std::string>& allowedModules() {
    static const std::vector<std::string> modules = [] {
        std::vector<std::string> names;
        for (size_t at = kAllowed.find_first_not_of(' '); at != std::string_view::npos;) {
            const size_t end = kAllowed.find(' ', at);
            names.emplace_back(kAllowed.substr(at, end - at));
            at = kAllowed.find_first_not_of(' ', end);
        }
        return names;
    }();
    return modules;
}

// A module of the allowed ones, as the input picks it.
const aTable& pickTable(size_t pick) {
    const std::vector<std::string>& modules = allowedModules();
    return *FindBuiltIn(modules[pick % modules.size()].c_str())->table;
}

// The table of a class the scripts may use; null for any other.
const aTable* allowedTable(const std::string& className) {
    const std::string module = upper(className);
    const aBuiltIn* row = allowed(module) ? FindBuiltIn(module.c_str()) : nullptr;
    return row ? row->table : nullptr;
}

// The input read a byte at a time; zeros once it is used up.
class aReader {
public:
    aReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool More() const { return at_ < size_; }
    size_t Pick(size_t count) { return count ? Byte() % count : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct aVariable {
    std::string name;
    std::string className;
};

class aScriptWriter {
public:
    explicit aScriptWriter(aReader& in) : in_(in) {}

    std::string Script() {
        std::string body;
        for (int k = 0; k < kMaxCalls && in_.More(); ++k) body += "  " + statement() + "\n";
        return std::string("module ") + kModule + "\nproc start?\n  var out$ := ''\n" + body +
               "  return true\nendproc\nendmodule\n";
    }

private:
    std::string statement() {
        const uint8_t kind = in_.Byte() % 4;
        if (kind == 0 || vars_.empty()) return construct();
        if (kind == 1) return staticCall();
        return methodCall();
    }

    std::string construct() {
        const aTable& table = pickTable(in_.Byte());
        std::vector<const aSlot*> makers;
        for (int16_t k = 0; k < table.count; ++k) {
            if (std::string(table.slots[k].name) == table.className)
                makers.push_back(&table.slots[k]);
        }
        if (makers.empty()) return "";
        const aSlot& slot = *makers[in_.Pick(makers.size())];
        return result(slot, std::string(table.className) + arguments(slot, ""));
    }

    std::string staticCall() {
        const aTable& table = pickTable(in_.Byte());
        std::vector<const aSlot*> statics;
        for (int16_t k = 0; k < table.count; ++k) {
            if (table.slots[k].isStatic) statics.push_back(&table.slots[k]);
        }
        if (statics.empty()) return methodCall();
        const aSlot& slot = *statics[in_.Pick(statics.size())];
        return result(slot, std::string(table.className) + ":" + slot.name + arguments(slot, ""));
    }

    // A procedure of the object's class or one of its bound ancestors, called on the object.
    std::string methodCall() {
        const aVariable self = vars_[in_.Pick(vars_.size())];
        std::vector<const aSlot*> methods;
        for (const aTable* table : chain(self.className)) {
            for (int16_t k = 0; k < table->count; ++k) {
                const aSlot& slot = table->slots[k];
                if (!slot.isStatic && std::string(slot.name) != table->className) {
                    methods.push_back(&slot);
                }
            }
        }
        if (methods.empty()) return "";
        const aSlot& slot = *methods[in_.Pick(methods.size())];
        return result(slot, self.name + "." + slot.name + arguments(slot, self.name));
    }

    // The allowed tables of a class and its ancestors, the class's own first.
    static std::vector<const aTable*> chain(const std::string& className) {
        std::vector<const aTable*> tables;
        const aBuiltIn* row = FindBuiltIn(upper(className).c_str());
        if (!row) return tables;
        if (allowedTable(className)) tables.push_back(row->table);
        for (const char* const* up = row->table->ancestors; *up; ++up) {
            if (const aTable* table = allowedTable(*up)) tables.push_back(table);
        }
        return tables;
    }

    static bool descends(const std::string& className, const std::string& wanted) {
        if (className == wanted) return true;
        const aBuiltIn* row = FindBuiltIn(upper(className).c_str());
        if (!row) return false;
        for (const char* const* up = row->table->ancestors; *up; ++up) {
            if (wanted == *up) return true;
        }
        return false;
    }

    std::string result(const aSlot& slot, const std::string& call) {
        const std::string type = slot.result;
        if (type.empty()) return call;
        if (type == "#" || type == "$" || type == "?" || type == "%") {
            return "out := out + " + call;
        }
        const std::string name = "v" + std::to_string(vars_.size());
        vars_.push_back({name, type});
        return "var " + name + " : " + type + " := " + call;
    }

    // The receiver is never its own argument: an object holding itself is a cycle of counted
    // references that the script made, which no run ever frees.
    std::string arguments(const aSlot& slot, const std::string& self) {
        std::string text = "(";
        for (uint8_t p = 0; p < slot.paramCount; ++p) {
            if (p) text += ", ";
            text += argument(slot.params[p], self);
        }
        return text + ")";
    }

    std::string argument(const std::string& type, const std::string& self) {
        if (type == "#" || type == "%") return number();
        if (type == "$") return shortText();
        if (type == "?") return in_.Byte() & 1 ? "true" : "false";
        std::vector<const aVariable*> fitting;
        for (const aVariable& var : vars_) {
            if (var.name != self && descends(var.className, type)) fitting.push_back(&var);
        }
        const size_t pick = in_.Pick(fitting.size() + 1);
        return pick < fitting.size() ? fitting[pick]->name : "nil";
    }

    std::string number() {
        static const char* const kEdges[] = {"0",     "1",     "-1",         "2",
                                             "65535", "65536", "2147483647", "(-2147483647 - 1)"};
        const uint8_t byte = in_.Byte();
        if (byte >= 0xF8) return kEdges[byte - 0xF8];
        return std::to_string(int32_t(byte) - 8);
    }

    // Up to 15 printable characters of the input, without the quote that ends the literal.
    std::string shortText() {
        const size_t length = in_.Byte() % 16;
        std::string text = "'";
        for (size_t k = 0; k < length && in_.More(); ++k) {
            const char c = char(in_.Byte());
            if (c >= ' ' && c <= '~' && c != '\'') text += c;
        }
        return text + "'";
    }

    aReader& in_;
    std::vector<aVariable> vars_;
};

// The runtime over a copy of the build's language folder in the scratch folder, which is also
// where the script and its compiled module go.
CZintrel& runtime() {
    static const bool made = [] {
        for (const auto& entry : std::filesystem::directory_iterator(TL_KIVS)) {
            std::filesystem::copy_file(entry.path(),
                                       tlfuzz::ScratchFolder() / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // As both modes of the program do first: a list read from a file makes its items
        // through the factory.
        CSystem::CreateInstance();
        CFactory::CreateInstance();
        CSystem::GetInstance()->KivsPath(tlfuzz::ScratchFolder().c_str());
        CSystem::GetInstance()->BookPath(tlfuzz::ScratchFolder().c_str());
        return true;
    }();
    static CZintrel zintrel;
    (void)made;
    return zintrel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CZintrel& zintrel = runtime();
    static tlfuzz::Sandbox sandbox;
    aReader in(data, size);
    const std::string script = aScriptWriter(in).Script();
    const std::filesystem::path source = tlfuzz::ScratchFolder() / (std::string(kModule) + ".kiv");
    std::filesystem::remove(tlfuzz::ScratchFolder() / (std::string(kModule) + ".kob"));
    std::ofstream(source, std::ios::binary) << script;
    zintrel.Run(kModule, "start", "", false, false, nullptr);
    return 0;
}
