// The registry of built-in modules: for each, by its name in capitals, the type check and the
// native binding of each exported procedure, in the order of the module's export records.
// The table is fixed when the library is built; nothing is registered at run time.
#include <cstring>

#include "base/core/syslog.h"
#include "language/runtime/interpreter.h"
#include "language/runtime/moddesc.h"
#include "language/runtime/registry.h"

bool anInterpreter::kivAPIInit(CModDesc* module) {
    const aBuiltIn* row = FindBuiltIn(module->GetStringPtr());
    if (!row) return true;
    if (module->exports.size() != size_t(row->count)) {
        SysLog::Log('D', "Module %s has %d procedures, its bindings %d", module->GetStringPtr(),
                    int(module->exports.size()), int(row->count));
        return false;
    }
    for (int16_t k = 0; k < row->count; ++k) {
        if (module->exports[size_t(k)].name != row->exports[k]) {
            SysLog::Log('D', "Module %s names procedure %d %s, its binding serves %s",
                        module->GetStringPtr(), int(k) + 1, module->exports[size_t(k)].name.c_str(),
                        row->exports[k]);
            return false;
        }
    }
    module->typeCheck = row->check;
    for (int16_t k = 0; k < row->count; ++k) module->exports[size_t(k)].native = row->bindings[k];
    return true;
}

const aBuiltIn* FindBuiltIn(const char* name) {
    for (const aBuiltIn& row : BuiltInModules()) {
        if (name && std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}
