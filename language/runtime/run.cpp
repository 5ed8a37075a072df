// Running exported procedures: by module and procedure name, or by a module-and-procedure
// expression.
#include <cstring>

#include "base/config/fileset.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "language/runtime/frame.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

namespace {

constexpr size_t kMaxName = 128;
constexpr size_t kMaxParameter = sizeString;

}  // namespace

// The script global "system" wins, but only when it holds an object whose descriptor has a
// negative size and that is an iSystem. The size is tested first because SetGlb treats only such
// values as CAtom objects. Otherwise the process-wide instance serves.
CSystem* CZintrel::system() {
    aVar* cell = Global("system");
    if (cell->IsObject() && cell->val) {
        CAtom* object = reinterpret_cast<CAtom*>(cell->val);
        if (cell->Desc()->size < 0 && object->Isa(iSystem)) return static_cast<CSystem*>(object);
    }
    return CSystem::GetInstance();
}

bool CZintrel::Run(const char* module, const char* proc, const char* parameter, bool debug,
                   bool step, void* context) {
    if (StrEmpty(module)) return false;
    if (std::strlen(module) >= kMaxName || (proc && std::strlen(proc) >= kMaxName) ||
        (parameter && std::strlen(parameter) >= kMaxParameter)) {
        return false;
    }
    std::string name = module;
    std::string procedure = proc ? proc : "";
    std::string argument = parameter ? parameter : "";
    // A record as ParseModProcExp builds it: "|Clock|Show|5,red" gives module Clock, procedure
    // Show and argument "5,red". It is read from a copy, since name is overwritten first.
    if (procedure.empty() && argument.empty() && name[0] == '|') {
        const std::string text = name;
        name = std::string(RecordField(text, 1));
        procedure = std::string(RecordField(text, 2));
        const size_t first = RecordFieldEnd(text, 1);
        const size_t second = first < text.size() ? RecordFieldEnd(text, first + 1) : text.size();
        argument = second < text.size() ? text.substr(second + 1) : "";
        argument = Trimmed(argument.c_str());
    }
    name = CFileOps::CutExtension(CFileOps::CutFilePath(name.c_str()).c_str());
    CSystem* sys = system();
    // A run started by a script inside another run gives the caller its own parameter back.
    const std::string outer = sys ? sys->Parameter() : std::string();
    if (sys) sys->Parameter(argument.c_str());
    const char* m = name.c_str();
    const char* p = procedure.c_str();
    const char* a = argument.c_str();
    // Only a module that this call loads is unloaded at the end. One that was in the dictionary
    // before stays for its other users.
    TPtr<CModDesc> pm = modules->Find(ModuleKey(m).c_str()) ? findMod(m) : TPtr<CModDesc>();
    const bool loadedHere = !pm;
    if (loadedHere) {
        SysLog::Log('S', "Run: Loading |%s|%s|%s", m, p, a);
        pm = loadMod(m, debug, step, nullptr);
        if (!pm) {
            SysLog::Log('D', "Run: Failed to load |%s|%s|%s", m, p, a);
            if (sys) sys->Parameter(outer.c_str());
            // Reusable() answers false while this flag is set, so a failed load must clear it.
            loading = false;
            return false;
        }
    }
    SysLog::Log('S', "Run: Running |%s|%s|%s", m, p, a);
    // Without a procedure name the module is only loaded, and the answer is false.
    const bool result = !procedure.empty() && runProc(pm, p, debug, step, context);
    SysLog::Log('S', "Run: Completed |%s|%s|%s", m, p, a);
    if (loadedHere) Unload(m);
    if (sys) sys->Parameter(outer.c_str());
    return result;
}

bool CZintrel::Run(const char* expression, const char* module, bool debug, bool step,
                   void* context) {
    if (StrEmpty(expression) || std::strlen(expression) >= sizeString) return false;
    char buffer[sizeString];
    std::strcpy(buffer, expression);
    if (!ParseModProcExp(buffer, sizeof buffer, module)) return false;
    // The whole record travels as the module argument, so the kMaxName limit applies to all of it.
    return Run(buffer, "", "", debug, step, context);
}

// True means that the procedure returned the boolean true. One that ran well but returned nothing,
// or another type, gives false, as does one that raised a runtime error.
bool CZintrel::runProc(TPtr<CModDesc> pm, const char* proc, bool debug, bool step, void* context) {
    if (!pm || StrEmpty(proc)) return false;
    const modExport* found = nullptr;
    for (const modExport& e : pm->exports) {
        if (EqualNoCase(e.name.c_str(), proc)) {
            found = &e;
            break;
        }
    }
    if (!found || pm->size < 0 || !pm->frame || found->procNr < 0 ||
        size_t(found->procNr) >= pm->procs.size()) {
        return false;
    }
    // Tested before the counter goes up, so a refused run leaves it alone. The guard below lowers
    // it again on every way out, exceptions included.
    if (runsUnderWay_ == kMaxNestedRuns) {
        SysLog::Log('D', "Run: runs nested too deep (%d) for %s", kMaxNestedRuns, proc);
        return false;
    }
    struct aRunUnderWay {
        explicit aRunUnderWay(int32_t& count) : runs(++count) {}
        ~aRunUnderWay() { --runs; }
        int32_t& runs;
    } underWay(runsUnderWay_);
    if (CSystem* sys = system()) sys->Zintra(this);
    aFrame frame(pm, pm->frame.get(), 1, int16_t(found->procNr));
    // A value left by an earlier run would otherwise be read as this one's result. The second
    // call, after the result is read, lets go of what this run returned.
    dropReturn();
    bool result = false;
    try {
        interpreter->Interpret(&frame, CBitset(0), debug, step, context);
        result = returnValue.typ == tBool && returnValue.val != 0;
    } catch (const anExcept&) {
        // The interpreter has shown and logged the error.
    }
    dropReturn();
    return result;
}
