// Module "CZINTRA": the language runtime as scripts see it, CZintra. On the runtime itself
// (CZintrel) the calls run on the calling script's thread, inside its interpreter.
//
// Scripts give numbers, never addresses: the context pointers of LoadEx and Run are null, and
// the globals that scripts set or read through this module hold booleans and integers (or a
// nil object of a named class); a type word that would be a descriptor or an owned address is
// refused.
#include <cstdint>

#include "base/core/strings.h"
#include "base/core/zintra.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/runtime/zintrel.h"

using namespace binding;

namespace {

using ZintraBind = Bind<CZintra>;

bool ZintraLoadEx(CZintra& runtime, const char* name, bool debug, bool step, int32_t) {
    return runtime.LoadEx(name, debug, step, nullptr);
}
bool ZintraRunProc(CZintra& runtime, const char* module, const char* proc, const char* parameter,
                   bool debug, bool step, int32_t) {
    return runtime.Run(module, proc, parameter, debug, step, nullptr);
}
bool ZintraRunExpression(CZintra& runtime, const char* expression, const char* module, bool debug,
                         bool step, int32_t) {
    return runtime.Run(expression, module, debug, step, nullptr);
}

// The two-argument forms of the interface compile nothing; the runtime compiles through the
// forms with the debug-names flag.
template <bool (CZintra::*Compile)(const char*, bool, bool)>
bool ZintraCompile(CZintra& runtime, const char* name, bool interactive) {
    return (runtime.*Compile)(name, interactive, false);
}
constexpr auto kCompileZintra =
    static_cast<bool (CZintra::*)(const char*, bool, bool)>(&CZintra::CompileZintra);
constexpr auto kCompileXUL =
    static_cast<bool (CZintra::*)(const char*, bool, bool)>(&CZintra::CompileXUL);
constexpr auto kCompileModule =
    static_cast<bool (CZintra::*)(const char*, bool, bool)>(&CZintra::CompileModule);

// The value of a boolean or integer global; any other global's word is an address or a
// descriptor, and gives 0. The lookup still makes a global that was not there.
int32_t ZintraGetGlobal(CZintra& runtime, const char* name) {
    const uintptr_t value = runtime.GetGlobal(name);
    auto* zintrel = dynamic_cast<CZintrel*>(&runtime);
    if (!zintrel) return 0;
    const uintptr_t typ = zintrel->Global(name)->typ;
    return typ == tBool || typ == tInt ? int32_t(uint32_t(value)) : 0;
}

// A script has no object to give as a number: only nil makes the global, of the named class.
bool ZintraSetGlobal(CZintra& runtime, const char* name, const char* type, int32_t object) {
    if (object != 0 || StrEmpty(type)) return false;
    return runtime.SetGlobal(name, type, 0);
}

// Unknown (holding nothing), boolean (0 or 1) or integer; other type words are refused and the
// global stays as it was.
void ZintraSetGlb(CZintra& runtime, const char* name, uint32_t typ, int32_t value) {
    if (typ > tInt) return;
    uintptr_t word = uint32_t(value);
    if (typ == tUnknown) word = 0;
    if (typ == tBool) word = value != 0;
    runtime.SetGlb(name, typ, word);
}

// A listing needs a module file to read.
bool ZintraDecompile(CZintra& runtime, const char* codeFile, const char* listFile,
                     const char* sourceFile) {
    return !StrEmpty(codeFile) && runtime.Decompile(codeFile, listFile, sourceFile);
}

const aSlot kZintraSlots[] = {
    ZintraBind::New<>(),
    ZintraBind::Ima(),
    ZintraBind::IAm(),
    ZintraBind::Isa(),
    ZintraBind::Proc<&CZintra::AddRef>("AddRef"),
    ZintraBind::Proc<&CZintra::SubRef>("SubRef"),
    ZintraBind::Via<&ZintraLoadEx>("LoadEx"),
    ZintraBind::Fn<&CZintra::Unload>("Unload"),
    ZintraBind::Via<&ZintraRunProc>("Run"),
    ZintraBind::Via<&ZintraRunExpression>("Run"),
    ZintraBind::Via<&ZintraCompile<kCompileZintra>>("CompileZintra"),
    ZintraBind::Via<&ZintraCompile<kCompileXUL>>("CompileXUL"),
    ZintraBind::Via<&ZintraCompile<kCompileModule>>("CompileModule"),
    ZintraBind::Via<&ZintraDecompile>("Decompile"),
    ZintraBind::Via<&ZintraGetGlobal>("GetGlobal"),
    ZintraBind::Via<&ZintraSetGlobal>("SetGlobal"),
    ZintraBind::Via<&ZintraSetGlb>("SetGlb"),
    ZintraBind::Proc<&CZintra::SetStrGlb>("SetStrGlb"),
    ZintraBind::Proc<&CZintra::ReleaseGlb>("ReleaseGlb"),
    ZintraBind::Proc<&CZintra::ShowMessage>("ShowMessage"),
};

}  // namespace

const aTable kZintraTable = ZintraBind::Table(kZintraSlots);
