// CBodyWindow: a window that shows one topic's body for editing: the session's text windows
// and the forms that hold their topic's node. A book object counts its own locks of a node
// again, so the lock one window holds would be handed to a second window over the same book
// object too, and both would save, the last one silently winning. So a window that is to take
// a node's lock first looks for another window holding it (and opens read-only when one does),
// and the session brings the open window of a topic forward rather than opening another.
#pragma once
#include <cstdint>
#include <vector>

#include "base/book/book.h"
#include "base/book/ref.h"
#include "window/system/windows/window.h"

class CBodyWindow {
public:
    virtual ~CBodyWindow() = default;

    // Whether the window shows the body of that node of that book object, and whether it holds
    // the node's lock there.
    virtual bool ShowsNode(const CBook* book, uint32_t location) const = 0;
    virtual bool HoldsNode(const CBook* book, uint32_t location) const = 0;
    // The topic was given a new title: the window shows it.
    virtual void Retitle(const char* title) = 0;

    // The open window that shows the node's body (holding: that holds the node's lock) among
    // the windows under the receiver, at any depth; null when there is none or no node.
    static CWindow* Find(CReceiver* under, const CBook* book, const CRef* node, bool holding);
    // Every open window under the receiver that shows the node's body.
    static std::vector<CBodyWindow*> AllShowing(CReceiver* under, const CBook* book,
                                                const CRef* node);
};
