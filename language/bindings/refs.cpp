// Module "CREFS": a local book's key index, CRefs.
#include "base/book/refs.h"
#include "base/book/ref.h"
#include "base/core/errors.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RefsBind = Bind<CRefs>;

bool RefsRefused(CRefs* refs, uint32_t code) {
    refs->SetError(code);
    return false;
}

// Made and opened only where the file may be: not a standard stream, not open in this thread.
struct RefsClosedHere {
    static bool Ready(CRefs* refs) {
        if (refs->StdInOut() != notStd) return RefsRefused(refs, errFileCreate);
        return !refs->OpenHere() || RefsRefused(refs, errFileOpen);
    }
};

// Chains are read and written in the open file, with a reference to fill or to store: anything
// else would stop the process at the file's assertions.
struct RefsChainWithRef {
    static bool Ready(CRefs* refs, const TPtr<CRef>& ref) {
        return ref && (refs->FileIsOpen() || RefsRefused(refs, errNotOpen));
    }
    static bool Ready(CRefs* refs, uint32_t, const TPtr<CRef>& ref) { return Ready(refs, ref); }
};

const aSlot kRefsSlots[] = {
    RefsBind::New<uint32_t, const char*>(),
    RefsBind::Ima(),
    RefsBind::IAm(),
    RefsBind::Isa(),
    RefsBind::Proc<&CRefs::SetSizes>("SetSizes"),
    RefsBind::FnIf<&CRefs::Create, RefsClosedHere>("Create"),
    RefsBind::FnIf<&CRefs::Open, RefsClosedHere>("Open"),
    RefsBind::FnIf<&CRefs::GetFirstRef, RefsChainWithRef>("GetFirstRef"),
    RefsBind::FnIf<&CRefs::GetNextRef, RefsChainWithRef>("GetNextRef"),
    RefsBind::FnIf<&CRefs::InsertRef, RefsChainWithRef>("InsertRef"),
    RefsBind::FnIf<&CRefs::DeleteRef, RefsChainWithRef>("DeleteRef"),
};

}  // namespace

const aTable kRefsTable = RefsBind::Table(kRefsSlots);
