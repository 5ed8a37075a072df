// The registry of built-in modules: for each, by its name in capitals, the type check and the
// native binding of each exported procedure, in the order of the module's export records.
// The table is fixed when the library is built; nothing is registered at run time.
#include "language/runtime/registry.h"
#include "base/core/syslog.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/moddesc.h"

std::string aSlot::Export() const {
    std::string text = name;
    for (uint8_t k = 0; k < paramCount; ++k) (text += ',') += params[k];
    return text;
}

namespace {

// A module file could name a procedure with other parameters or another result than its
// binding serves (a book's folders come first on the search path): such a file is not bound.
bool matches(const CModDesc& module, const aTable& table) {
    for (int16_t k = 0; k < table.count; ++k) {
        const modExport& e = module.exports[size_t(k)];
        const aSlot& slot = table.slots[k];
        if (e.name != slot.Export() || e.type != slot.result) {
            SysLog::Log('D', "Module %s declares procedure %d as %s|%s, its binding serves %s|%s",
                        module.GetStringPtr(), int(k) + 1, e.name.c_str(), e.type.c_str(),
                        slot.Export().c_str(), slot.result);
            return false;
        }
    }
    return true;
}

}  // namespace

bool anInterpreter::kivAPIInit(CModDesc* module) {
    const aBuiltIn* row = FindBuiltIn(module->GetStringPtr());
    if (!row || !row->table) return true;
    const aTable& table = *row->table;
    if (module->exports.size() != size_t(table.count)) {
        SysLog::Log('D', "Module %s has %d procedures, its bindings %d", module->GetStringPtr(),
                    int(module->exports.size()), int(table.count));
        return false;
    }
    if (!matches(*module, table)) return false;
    module->typeCheck = table.check;
    for (int16_t k = 0; k < table.count; ++k) {
        module->exports[size_t(k)].native = table.slots[k].native;
    }
    return true;
}
