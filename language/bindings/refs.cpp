// Module "CREFS": a local book's key index, CRefs.
#include <utility>

#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/core/errors.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using RefsBind = Bind<CRefs>;

bool refsRefused(CRefs& refs, uint32_t code) {
    refs.SetError(code);
    return false;
}

// Made and opened only where the file may be: not a standard stream, not open in this thread.
template <bool (CRefs::*Open)()>
bool refsOpen(CRefs& refs) {
    if (refs.StdInOut() != notStd) return refsRefused(refs, errFileCreate);
    if (refs.OpenHere()) return refsRefused(refs, errFileOpen);
    return (refs.*Open)();
}

// Chains are read and written in the open file, with a reference to fill or to store: anything
// else would stop the process at the file's assertions.
bool refsChainReady(CRefs& refs, const TPtr<CRef>& ref) {
    return ref && (refs.FileIsOpen() || refsRefused(refs, errNotOpen));
}
bool refsFirst(CRefs& refs, uint32_t chain, TPtr<CRef> ref) {
    return refsChainReady(refs, ref) && refs.GetFirstRef(chain, std::move(ref));
}
bool refsNext(CRefs& refs, TPtr<CRef> ref) {
    return refsChainReady(refs, ref) && refs.GetNextRef(std::move(ref));
}
uint32_t refsInsert(CRefs& refs, uint32_t chain, TPtr<CRef> node) {
    return refsChainReady(refs, node) ? refs.InsertRef(chain, std::move(node)) : 0;
}
bool refsDelete(CRefs& refs, uint32_t chain, TPtr<CRef> node) {
    return refsChainReady(refs, node) && refs.DeleteRef(chain, std::move(node));
}

const aSlot kRefsSlots[] = {
    RefsBind::New<uint32_t, const char*>(),
    RefsBind::Ima(),
    RefsBind::IAm(),
    RefsBind::Isa(),
    RefsBind::Proc<&CRefs::SetSizes>("SetSizes"),
    RefsBind::Via<&refsOpen<&CRefs::Create>>("Create"),
    RefsBind::Via<&refsOpen<&CRefs::Open>>("Open"),
    RefsBind::Via<&refsFirst>("GetFirstRef"),
    RefsBind::Via<&refsNext>("GetNextRef"),
    RefsBind::Via<&refsInsert>("InsertRef"),
    RefsBind::Via<&refsDelete>("DeleteRef"),
};

}  // namespace

const aTable kRefsTable = RefsBind::Table(kRefsSlots);
