#include "base/book/ref.h"

#include "base/core/blockarena.h"

static_assert(alignof(CRef) <= BlockArena::kAlign);

bool CRef::justCarved(const CRef* ref) { return BlockArena::JustCarved(ref); }

void* CRef::operator new(size_t size) { return BlockArena::New(size); }

// Only a constructor that failed gives its room back here.
void CRef::operator delete(void* p) { BlockArena::Abandon(p); }

void CRef::operator delete(CRef* ref, std::destroying_delete_t) {
    BlockArena::Destroy(ref, ref->carved_);
}
