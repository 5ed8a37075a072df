// Module "CATOM": the bindings of the root class CAtom, slot 1 first, and the table of the
// built-in modules.
#include <span>

#include "base/core/atom.h"
#include "language/bindings/binding.h"
#include "language/runtime/registry.h"

using namespace binding;

namespace {

bool atomCheck(aVar* cell) {
    const CAtom* object = reinterpret_cast<const CAtom*>(cell->val);
    return !object || object->Isa(iAtom);
}

// Members on a receiver: the receiver lies under the arguments.
#define TL_RECEIVER(Type)             \
    anObject self;                    \
    Type* p = popObj<Type>(sp, self); \
    if (!p) return kNoReceiver

int32_t getTypeName(aVar*& sp) {
    const int32_t code = popInt(sp);
    const char* name = CAtom::GetTypeName(int16_t(code));
    pushStr(sp, name ? name : "");
    return 0;
}
int32_t construct(aVar*& sp) {
    pushObj(sp, new CAtom);
    return 0;
}
int32_t constructFrom(aVar*& sp) {
    anObject other;
    CAtom* from = popObj<CAtom>(sp, other);
    pushObj(sp, new CAtom(TPtr<CAtom>(from)));
    return 0;
}
int32_t ima(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushInt(sp, p->Ima());
    return 0;
}
int32_t iam(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushStr(sp, p->IAm());
    return 0;
}
int32_t isa(aVar*& sp) {
    const int32_t code = popInt(sp);
    TL_RECEIVER(CAtom);
    pushBool(sp, p->Isa(int16_t(code)));
    return 0;
}
int32_t setError(aVar*& sp) {
    const int32_t code = popInt(sp);
    TL_RECEIVER(CAtom);
    p->SetError(uint32_t(code));
    return 0;
}
int32_t error(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushInt(sp, int32_t(p->Error()));
    return 0;
}
int32_t enter(aVar*& sp) {
    TL_RECEIVER(CAtom);
    p->Enter();
    return 0;
}
int32_t leave(aVar*& sp) {
    TL_RECEIVER(CAtom);
    p->Leave();
    return 0;
}
int32_t callBack(aVar*& sp) {
    const int32_t value = popInt(sp);
    TL_RECEIVER(CAtom);
    pushBool(sp, p->CallBack(uint32_t(value)) != 0);
    return 0;
}
int32_t toString(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushStr(sp, p->ToString());
    return 0;
}
int32_t setDirty(aVar*& sp) {
    const int32_t level = popInt(sp);
    const bool dirty = popInt(sp) != 0;
    TL_RECEIVER(CAtom);
    p->SetDirty(dirty, depth(level));
    return 0;
}
int32_t isDirty(aVar*& sp) {
    const int32_t level = popInt(sp);
    TL_RECEIVER(CAtom);
    pushBool(sp, p->IsDirty(depth(level)));
    return 0;
}
template <bool (CAtom::*member)(TPtr<CAtom>)>
int32_t withAtom(aVar*& sp) {
    anObject argument;
    CAtom* other = popObj<CAtom>(sp, argument);
    TL_RECEIVER(CAtom);
    pushBool(sp, (p->*member)(TPtr<CAtom>(other)));
    return 0;
}
template <bool (CAtom::*member)(TPtr<CAtom>, bool)>
int32_t withAtomFlag(aVar*& sp) {
    const bool flag = popInt(sp) != 0;
    anObject argument;
    CAtom* other = popObj<CAtom>(sp, argument);
    TL_RECEIVER(CAtom);
    pushBool(sp, (p->*member)(TPtr<CAtom>(other), flag));
    return 0;
}
int32_t id(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushInt(sp, int32_t(p->Id()));
    return 0;
}
int32_t bookSize(aVar*& sp) {
    TL_RECEIVER(CAtom);
    pushInt(sp, p->BookSize());
    return 0;
}
template <bool (CAtom::*member)(const char*)>
int32_t withName(aVar*& sp) {
    const std::unique_ptr<char[]> name = popStr(sp);
    TL_RECEIVER(CAtom);
    pushBool(sp, (p->*member)(name.get()));
    return 0;
}

// ORDER: kAtomExports names what each binding serves.
const aNative kAtom[] = {
    getTypeName,
    construct,
    constructFrom,
    ima,
    iam,
    isa,
    setError,
    error,
    enter,
    leave,
    callBack,
    toString,
    setDirty,
    isDirty,
    withAtom<&CAtom::BlockTo>,
    withAtom<&CAtom::ToBlock>,
    id,
    bookSize,
    withAtomFlag<&CAtom::ReadFile>,
    withAtomFlag<&CAtom::WriteFile>,
    withAtom<&CAtom::ReadRemote>,
    withAtom<&CAtom::WriteRemote>,
    withName<&CAtom::Load>,
    withName<&CAtom::Save>,
};

// ORDER: the exports of kAtom, one for one.
const char* const kAtomExports[] = {
    "GetTypeName,#",
    "CAtom",
    "CAtom,CAtom",
    "Ima",
    "IAm",
    "Isa,#",
    "SetError,#",
    "Error",
    "Enter",
    "Leave",
    "CallBack,#",
    "ToString",
    "SetDirty,?,#",
    "IsDirty,#",
    "BlockTo,CAtom",
    "ToBlock,CAtom",
    "Id",
    "BookSize",
    "ReadFile,CAtom,?",
    "WriteFile,CAtom,?",
    "ReadRemote,CAtom",
    "WriteRemote,CAtom",
    "Load,$",
    "Save,$",
};
static_assert(std::size(kAtomExports) == std::size(kAtom));

const aBuiltIn kBuiltIns[] = {
    {"CATOM", atomCheck, kAtom, kAtomExports, int16_t(std::size(kAtom))},
};

}  // namespace

std::span<const aBuiltIn> BuiltInModules() { return kBuiltIns; }
