// The window factory's kind 36, a book session: the window system cannot see this folder, so
// the kind is added as the library loads.
#include "window/session/booksession.h"

namespace {

TPtr<CWindow> makeBookSession(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                              const char* title) {
    return new CBookSession(parent, place, attributes, title);
}

[[gnu::constructor]] void addSessionKinds() { CWindow::AddKind(wkBookSession, makeBookSession); }

}  // namespace
