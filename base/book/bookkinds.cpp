// The book store's kinds that the object factory makes: stored lists, book nodes and received
// objects hold manifests. The core cannot see the book store, so they are added as the library
// loads, before any object is read.
#include "base/book/manifest.h"
#include "base/core/factory.h"

namespace {

TPtr<CAtom> makeManifest() { return new CManifest; }

[[gnu::constructor]] void addBookKinds() { CFactory::AddKind(iManifest, makeManifest); }

}  // namespace
