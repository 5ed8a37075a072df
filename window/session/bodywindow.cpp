// Finding the windows that show a topic's body: a walk over the windows of the program.
#include "window/session/bodywindow.h"

#include <vector>

namespace {

// The open body windows under the receiver, its windows' windows too, in tree order. Only
// windows are entered: the topics of a tree are no windows, and there may be many.
void collect(CReceiver* under, std::vector<CBodyWindow*>& found) {
    for (CItem* item = under ? under->HeadRaw() : nullptr; item; item = item->NextRaw()) {
        if (!item->Isa(iWindow)) continue;
        auto* window = static_cast<CWindow*>(item);
        auto* body = dynamic_cast<CBodyWindow*>(window);
        if (body && window->IsOpen()) found.push_back(body);
        collect(window, found);
    }
}

}  // namespace

CWindow* CBodyWindow::Find(CReceiver* under, const CBook* book, const CRef* node, bool holding) {
    if (!book || !node) return nullptr;
    std::vector<CBodyWindow*> windows;
    collect(under, windows);
    for (CBodyWindow* body : windows) {
        const bool found =
            holding ? body->HoldsNode(book, node->Loc()) : body->ShowsNode(book, node->Loc());
        if (found) return dynamic_cast<CWindow*>(body);
    }
    return nullptr;
}

std::vector<CBodyWindow*> CBodyWindow::AllShowing(CReceiver* under, const CBook* book,
                                                  const CRef* node) {
    std::vector<CBodyWindow*> showing;
    if (!book || !node) return showing;
    std::vector<CBodyWindow*> windows;
    collect(under, windows);
    for (CBodyWindow* body : windows) {
        if (body->ShowsNode(book, node->Loc())) showing.push_back(body);
    }
    return showing;
}
