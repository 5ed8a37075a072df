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

bool anInterpreter::kivAPIMatch(const char* name, const std::vector<modExport>& exports) {
    const aBuiltIn* row = FindBuiltIn(name);
    if (!row || !row->table) return true;
    const aTable& table = *row->table;
    if (exports.size() != size_t(table.count)) {
        SysLog::Log('D', "Module %s has %d procedures, its bindings %d", name, int(exports.size()),
                    int(table.count));
        return false;
    }
    // A module file could name a procedure with other parameters or another result than its
    // binding serves: such a file is not bound, or a call could make the binding pop what is
    // not there.
    for (int16_t k = 0; k < table.count; ++k) {
        const modExport& e = exports[size_t(k)];
        const aSlot& slot = table.slots[k];
        if (e.name != slot.Export() || e.type != slot.result) {
            SysLog::Log('D', "Module %s declares procedure %d as %s|%s, its binding serves %s|%s",
                        name, int(k) + 1, e.name.c_str(), e.type.c_str(), slot.Export().c_str(),
                        slot.result);
            return false;
        }
    }
    return true;
}

bool anInterpreter::kivAPIInit(CModDesc* module) {
    if (!kivAPIMatch(module->GetStringPtr(), module->exports)) return false;
    const aBuiltIn* row = FindBuiltIn(module->GetStringPtr());
    if (!row || !row->table) return true;
    const aTable& table = *row->table;
    module->typeCheck = table.check;
    for (int16_t k = 0; k < table.count; ++k) {
        module->exports[size_t(k)].native = table.slots[k].native;
    }
    return true;
}
