/*
 * Issues the tokens that stand for native objects, each tied to a new, plain CAtom and to a
 * callback that reports no bytes.
 */
#include "language/bindings/native.h"

#include "language/bindings/tokens.h"

namespace binding {

namespace {

uint8_t* nativeNoBytes(CAtom*, uint32_t& size) {
    size = 0;
    return nullptr;
}

}  // namespace

// The native object is not a parameter, so its address cannot leak through the token; the
// temporary TPtr holds the atom until the call is over.
uint32_t NativeToken() { return IssueToken(TPtr<CAtom>(new CAtom).Ptr(), nativeNoBytes, 0, 0); }

}  // namespace binding
