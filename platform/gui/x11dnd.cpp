// The window layer's headers come before Xlib's, whose macros would rename their words.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/gui/clipboard.h"
#include "platform/gui/dragdrop.h"
#include "platform/gui/messages.h"
#include "platform/gui/urilist.h"
#include "platform/gui/window.h"

#include "platform/gui/x11clipboard.h"
#include "platform/gui/x11dnd.h"
#include "platform/gui/x11driver.h"
#include "platform/gui/x11lib.h"
#include "platform/gui/x11trap.h"

#include <X11/Xatom.h>

namespace gui {

namespace {

// The newest protocol version we speak.
constexpr int kDndVersion = 5;
// How long a drop waits for the other side to answer.
constexpr auto kDndAnswerTime = std::chrono::seconds(2);
// Window managers put our windows in frames of their own: the search for the window under
// the mouse goes this deep at most.
constexpr int kDndSearchDepth = 8;

// Unpacks a position message's point: x in the high 16 bits, y in the low 16. 0x01F40064 gives x
// 500 and y 100. SendPosition packs our own points the same way.
POINT DndRootPoint(long packed) {
    return {int32_t((packed >> 16) & 0xFFFF), int32_t(packed & 0xFFFF)};
}

}  // namespace

// The data of another program's drag, fetched through XdndSelection when a target asks.
class XDropData : public DataObject {
public:
    // The atoms are held by reference to the XDnd's own member, so this object must not outlive
    // it; EndIncoming destroys it at the latest when the XDnd goes.
    XDropData(XClipboard& clipboard, const XDnd::Atoms& atoms, std::vector<Atom> types)
        : clipboard_(clipboard), atoms_(atoms), types_(std::move(types)) {}
    // OnDrop sets this before the session's Drop, so that data fetched from then on is asked for
    // at the drop's own time. Until then requests go out with CurrentTime.
    void SetTime(::Time time) { time_ = time; }

    // Answers from the list of types alone, with no request to the source; a later Get can still
    // fail. The types tested for a format must match those that fetch tries for it.
    bool Has(uint32_t format) const override {
        switch (format) {
            case CF_UNICODETEXT: return offers(atoms_.plainUtf8) || offers(atoms_.utf8);
            case CF_TEXT: return offers(atoms_.plain) || offers(XA_STRING) || Has(CF_UNICODETEXT);
            case CF_HDROP: return offers(atoms_.uriList);
            default: return false;
        }
    }

    // Keeps what was fetched, so a format asked for again, during the moves or at the drop, costs
    // no second transfer. A failed fetch is not kept and is tried afresh next time.
    bool Get(uint32_t format, std::string& data) override {
        for (const auto& [held, bytes] : fetched_) {
            if (held == format) {
                data = bytes;
                return true;
            }
        }
        if (!fetch(format, data)) return false;
        fetched_.emplace_back(format, data);
        return true;
    }

private:
    bool offers(Atom type) const {
        return std::find(types_.begin(), types_.end(), type) != types_.end();
    }
    // The first of the types that the source offers and gives.
    bool first(std::initializer_list<Atom> types, std::string& data) {
        for (const Atom type : types) {
            // A type that is offered but refused, or not answered in time, falls through to the
            // next one, so the order of the list is the order of preference.
            if (offers(type) && clipboard_.Request(atoms_.drag, type, time_, data)) return true;
        }
        return false;
    }
    bool fetch(uint32_t format, std::string& data) {
        switch (format) {
            case CF_UNICODETEXT: return first({atoms_.plainUtf8, atoms_.utf8}, data);
            case CF_TEXT:
                return first({atoms_.plain, XA_STRING, atoms_.plainUtf8, atoms_.utf8}, data);
            case CF_HDROP: {
                std::string list;
                if (!first({atoms_.uriList}, list)) return false;
                data.clear();
                // The paths are joined with a NUL after each one: /a and /b become six bytes. A
                // list without local paths leaves the data empty, which counts as a failure.
                for (const std::string& path : LocalPathsOf(list)) {
                    data += path;
                    data += '\0';
                }
                return !data.empty();
            }
            default: return false;
        }
    }

    XClipboard& clipboard_;
    const XDnd::Atoms& atoms_;
    std::vector<Atom> types_;
    ::Time time_ = CurrentTime;
    std::vector<std::pair<uint32_t, std::string>> fetched_;
};

XDnd::XDnd(X11Driver& driver, XClipboard& clipboard, ::Window source)
    : driver_(driver), clipboard_(clipboard), display_(driver.XDisplay()), source_(source) {
    // The order here must be that of the fields of Atoms, since the results are assigned by
    // position: a name added in the middle of one list alone would shift every atom after it.
    const char* names[] = {"XdndAware",      "XdndEnter",
                           "XdndPosition",   "XdndStatus",
                           "XdndLeave",      "XdndDrop",
                           "XdndFinished",   "XdndTypeList",
                           "XdndActionCopy", "text/plain;charset=utf-8",
                           "UTF8_STRING",    "text/plain",
                           "text/uri-list",  "XdndSelection"};
    Atom found[std::size(names)];
    XInternAtoms(display_, const_cast<char**>(names), int(std::size(names)), False, found);
    atoms_ = {found[0], found[1], found[2], found[3],  found[4],  found[5],  found[6],
              found[7], found[8], found[9], found[10], found[11], found[12], found[13]};
}

// Both calls talk to the peer over the display, so the connection must still be open; the driver
// destroys this object before the clipboard and the display.
XDnd::~XDnd() {
    EndIncoming();
    Leave();
}

void XDnd::Announce(::Window window) {
    // Xlib takes the items of a format 32 property as longs, whatever their size in memory. An
    // Atom has that width; a plain int would be too short on 64-bit systems.
    const Atom version = kDndVersion;
    XChangeProperty(display_, window, atoms_.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
}

bool XDnd::Handle(XEvent& event) {
    if (event.type == DestroyNotify) {
        // A source that went away mid-drag ends its drag as if it had left.
        if (!incoming_.source || event.xdestroywindow.window != incoming_.source) return false;
        EndIncoming();
        return true;
    }
    // The handlers read the message as five longs, which holds for format 32 alone.
    if (event.type != ClientMessage || event.xclient.format != 32) return false;
    const XClientMessageEvent& message = event.xclient;
    const Atom type = message.message_type;
    // Status and finished answer our own drag and arrive at the selection window, which the
    // driver's window table does not hold. They must therefore be tested before the check for one
    // of our windows below.
    if (type == atoms_.status) {
        OnStatus(message);
    } else if (type == atoms_.finished) {
        OnFinished(message);
    } else if (!driver_.WindowOfX(message.window)) {
        return false;
    } else if (type == atoms_.enter) {
        OnEnter(message);
    } else if (type == atoms_.position) {
        OnPosition(message);
    } else if (type == atoms_.leave) {
        if (::Window(message.data.l[0]) == incoming_.source) EndIncoming();
    } else if (type == atoms_.drop) {
        OnDrop(message);
    } else {
        return false;
    }
    return true;
}

void XDnd::OnEnter(const XClientMessageEvent& message) {
    // A source may enter anew without having left; the old session is closed before the new one
    // takes its place.
    EndIncoming();
    // The version is the top byte: 0x05000001 is version 5 with the "more types" bit set. An older
    // source gets no session, so OnPosition answers its moves with a refusal.
    const int version = int((unsigned long)message.data.l[1] >> 24);
    if (version < 3) return;
    incoming_.source = ::Window(message.data.l[0]);
    // Asks for the source's DestroyNotify, through which Handle notices a source that dies
    // mid-drag. The window belongs to another program and may already be gone, hence the trap.
    Trapped(display_, [&] { XSelectInput(display_, incoming_.source, StructureNotifyMask); });
    incoming_.data = std::make_unique<XDropData>(clipboard_, atoms_, TypesOf(message));
    // The session works on the data object, so that one is made first here and released last in
    // EndIncoming.
    incoming_.session = std::make_unique<DropSession>(*incoming_.data);
}

std::vector<Atom> XDnd::TypesOf(const XClientMessageEvent& enter) {
    std::vector<Atom> types;
    if (!(enter.data.l[1] & 1)) {
        for (int i = 2; i <= 4; ++i) {
            // Up to three types travel in the message itself; unused slots are zero and are
            // skipped.
            if (enter.data.l[i] != 0) types.push_back(Atom(enter.data.l[i]));
        }
        return types;
    }
    // More than three types: the source lists them on its window.
    return AtomsOf(::Window(enter.data.l[0]), atoms_.typeList, 1024);
}

std::vector<Atom> XDnd::AtomsOf(::Window window, Atom property, long most) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool read = false;
    Trapped(display_, [&] {
        read = XGetWindowProperty(display_, window, property, 0, most, False, XA_ATOM, &actual,
                                  &format, &count, &after, &data) == Success;
    });
    std::vector<Atom> atoms;
    if (read && data && format == 32) {
        // Xlib hands back format 32 items as unsigned longs, 8 bytes apiece on 64-bit systems, so
        // they must not be read as 32-bit words. A property of another type comes back with a
        // count of zero and gives an empty list.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        atoms.assign(values, values + count);
    }
    if (data) XFree(data);
    return atoms;
}

void XDnd::OnPosition(const XClientMessageEvent& message) {
    const auto from = ::Window(message.data.l[0]);
    uint32_t effect = DROPEFFECT_NONE;
    // A position from a stranger, or without a session, is still answered, with no effect: the
    // source holds back its next position until it has a status.
    if (incoming_.session && from == incoming_.source) {
        effect = incoming_.session->Over(DndRootPoint(message.data.l[2]), MK_LBUTTON);
    }
    // Bit 1: send every move, so each window under the mouse is asked.
    Send(from, atoms_.status, long(message.window), (effect ? 1 : 0) | 2, 0, 0,
         effect ? long(atoms_.actionCopy) : 0);
}

void XDnd::OnDrop(const XClientMessageEvent& message) {
    const auto from = ::Window(message.data.l[0]);
    // An unexpected drop is finished at once as not taken, so that its source need not wait for an
    // answer.
    if (from != incoming_.source || !incoming_.session) {
        Send(from, atoms_.finished, long(message.window), 0, 0, 0, 0);
        return;
    }
    incoming_.data->SetTime(::Time(message.data.l[2]));
    const uint32_t effect = incoming_.session->Drop(0);
    // Sent after the session's Drop, because the source may let go of its data once it hears this.
    Send(from, atoms_.finished, long(message.window), effect ? 1 : 0,
         effect ? long(atoms_.actionCopy) : 0, 0, 0);
    EndIncoming();
}

// Safe to call with no drag under way: each step tests for what it ends. The source is cleared
// last, as the trapped call above needs it.
void XDnd::EndIncoming() {
    if (incoming_.session) incoming_.session->Leave();
    if (incoming_.source) {
        Trapped(display_, [&] { XSelectInput(display_, incoming_.source, NoEventMask); });
    }
    incoming_.session.reset();
    incoming_.data.reset();
    incoming_.source = 0;
}

// Walks down from the topmost window at the point to the child under it, until one is ours or
// takes drops. It sends no message; the result stays in found_ and foundVersion_, where Over
// compares it with the current target.
Driver::DragPlace XDnd::PlaceAt(POINT point) {
    found_ = 0;
    foundVersion_ = 0;
    const ::Window root = DefaultRootWindow(display_);
    ::Window at = TopAt(point);
    for (int depth = 0; at && depth < kDndSearchDepth; ++depth) {
        if (driver_.WindowOfX(at)) return Driver::DragPlace::Own;
        if (const int version = AwareVersion(at)) {
            found_ = at;
            // The two sides speak the lower version: a window announcing 7 is addressed with 5,
            // one announcing 4 with 4.
            foundVersion_ = std::min(version, kDndVersion);
            return Driver::DragPlace::Foreign;
        }
        int x = 0, y = 0;
        ::Window child = 0;
        // Besides translating the point, this names the child of the window that contains it. With
        // no child there, the window becomes 0 and the loop ends.
        if (!XTranslateCoordinates(display_, root, at, point.x, point.y, &x, &y, &child)) break;
        at = child;
    }
    return Driver::DragPlace::Nothing;
}

// The topmost shown window at the root point, passing over windows of ours that the mouse
// passes through (the drag image under the mouse).
::Window XDnd::TopAt(POINT point) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return 0;
    }
    ::Window top = 0;
    // XQueryTree lists children from bottom to top, so the search runs backwards and stops at the
    // first match.
    for (unsigned int i = count; i-- > 0 && !top;) {
        const HWND ours = driver_.WindowOfX(children[i]);
        if (ours && (GetWindowLong(ours, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) continue;
        XWindowAttributes a{};
        bool read = false;
        // The window may vanish between the listing and this call.
        Trapped(display_, [&] { read = XGetWindowAttributes(display_, children[i], &a) != 0; });
        // Position is that of the border's outer corner while the width leaves the border out: at
        // x 100, width 200 and border 1, the window covers 100 to 301.
        if (read && a.map_state == IsViewable && point.x >= a.x && point.y >= a.y &&
            point.x < a.x + a.width + 2 * a.border_width &&
            point.y < a.y + a.height + 2 * a.border_width) {
            top = children[i];
        }
    }
    if (children) XFree(children);
    return top;
}

int XDnd::AwareVersion(::Window window) {
    const std::vector<Atom> version = AtomsOf(window, atoms_.aware, 1);
    // Versions below 3 count as not taking drops, as does a missing or unreadable property.
    return version.size() == 1 && version[0] >= 3 ? int(version[0]) : 0;
}

uint32_t XDnd::Over(const std::string& text, POINT point) {
    // The target changed: the old one is told we left, then the selection is taken before the
    // enter message, since the new target may ask for the text as soon as it hears of the drag.
    if (found_ != out_.target) {
        Leave();
        if (!found_) return DROPEFFECT_NONE;
        if (!clipboard_.OwnDrag(text, CurrentTime)) return DROPEFFECT_NONE;
        out_.target = found_;
        out_.version = foundVersion_;
        // The version goes in the top byte. Bit 0 stays clear, because our three types fit in the
        // message and no type list is needed.
        if (!Send(out_.target, atoms_.enter, long(source_), long(out_.version) << 24,
                  long(atoms_.plainUtf8), long(atoms_.utf8), long(atoms_.plain))) {
            out_ = {};
            return DROPEFFECT_NONE;
        }
    }
    if (out_.waiting) {
        // The protocol sends the next position only once the last one is answered.
        out_.pending = true;
        out_.pendingAt = point;
    } else {
        SendPosition(point);
    }
    // This is the target's latest answer, not one for this point: a new target's first call gives
    // no effect, and its status shows in a later call.
    return out_.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void XDnd::SendPosition(POINT point) {
    out_.pending = false;
    out_.waiting =
        Send(out_.target, atoms_.position, long(source_), 0,
             (long(point.x) << 16) | (point.y & 0xFFFF), CurrentTime, long(atoms_.actionCopy));
    // The target is gone. Clearing everything also releases the waits in Drop, which test for a
    // missing target.
    if (!out_.waiting) out_ = {};
}

void XDnd::OnStatus(const XClientMessageEvent& message) {
    // Late answers from a target we have left must not change the state of the present one.
    if (!out_.target || ::Window(message.data.l[0]) != out_.target) return;
    out_.accepted = (message.data.l[1] & 1) != 0;
    out_.waiting = false;
    // Moves made while waiting overwrite one another, so after points A, B and C just C is sent
    // now.
    if (out_.pending) SendPosition(out_.pendingAt);
}

void XDnd::OnFinished(const XClientMessageEvent& message) {
    if (!out_.target || ::Window(message.data.l[0]) != out_.target) return;
    out_.finished = true;
    // Before version 5 a finish says nothing of the outcome: it was taken.
    out_.finishedAccepted = out_.version < 5 || (message.data.l[1] & 1) != 0;
}

void XDnd::Leave() {
    if (out_.target) Send(out_.target, atoms_.leave, long(source_), 0, 0, 0, 0);
    out_ = {};
}

uint32_t XDnd::Drop() {
    if (!out_.target) return DROPEFFECT_NONE;
    // A pending move sets the waiting flag again from inside OnStatus, so this waits for the
    // answer to the last position, within the time limit.
    Await([&] { return !out_.target || !out_.waiting; });
    if (!out_.target || !out_.accepted) {
        Leave();
        return DROPEFFECT_NONE;
    }
    if (!Send(out_.target, atoms_.drop, long(source_), 0, CurrentTime, 0, 0)) {
        out_ = {};
        return DROPEFFECT_NONE;
    }
    // While this waits, the driver's Poll also passes the target's requests for the text to the
    // clipboard; without that the target could not finish.
    Await([&] { return !out_.target || out_.finished; });
    const bool taken = out_.target && out_.finished && out_.finishedAccepted;
    // Cleared without a leave message: the drop itself has ended the drag for the target.
    out_ = {};
    return taken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

template <class Done>
void XDnd::Await(const Done& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDndAnswerTime;
    while (!done()) {
        driver_.Poll();
        // Poll may have just handled the answer; sleeping without this test would delay the
        // return.
        if (done()) return;
        // Rounded up, so a remaining 0.4 ms counts as 1 and zero means that the deadline has
        // passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // Sleeps until the connection has data, for 50 ms at most: with 2000 ms left it waits 50,
        // with 30 left it waits 30.
        poll(&connection, 1, int(std::min<long>(left.count(), 50)));
    }
}

bool XDnd::Send(::Window to, Atom type, long a, long b, long c, long d, long e) {
    XEvent event{};
    XClientMessageEvent& m = event.xclient;
    m.type = ClientMessage;
    m.display = display_;
    m.window = to;
    m.message_type = type;
    m.format = 32;
    m.data.l[0] = a;
    m.data.l[1] = b;
    m.data.l[2] = c;
    m.data.l[3] = d;
    m.data.l[4] = e;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    return Trapped(display_, [&] { XSendEvent(display_, to, False, NoEventMask, &event); });
}

}  // namespace gui
