#include "base/book/ref.h"

#include "base/dom/nodearena.h"

static_assert(alignof(CRef) <= NodeArena::kAlign);

bool CRef::justCarved(const CRef* ref) { return NodeArena::JustCarved(ref); }

void* CRef::operator new(size_t size) { return NodeArena::New(size); }

// Only a constructor that failed gives its room back here.
void CRef::operator delete(void* p) { NodeArena::Abandon(p); }

void CRef::operator delete(CRef* ref, std::destroying_delete_t) {
    const bool carved = ref->carved_;
    ref->~CRef();
    NodeArena::Delete(ref, carved);
}
