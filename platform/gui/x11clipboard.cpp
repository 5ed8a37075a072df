#include "platform/gui/x11clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>

#include "platform/gui/utf8.h"
#include "platform/gui/x11lib.h"
#include "platform/gui/x11trap.h"

namespace gui {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A requestor that stops taking the pieces of a long text is given up after this long.
constexpr auto kTransferIdle = std::chrono::seconds(10);
// The largest piece we write at once, and so the size beyond which a text goes out in pieces.
constexpr size_t kMostChunk = 256 * 1024;
// Properties are read this many 32-bit units at a time.
constexpr long kReadUnits = 64 * 1024;

void PutUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The program's bytes as UTF-8: valid sequences stay, any other byte becomes its Latin-1
// character.
std::string AsUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) PutUtf8(detail::NextChar(text, at), out);
    return out;
}

// The program's bytes as Latin-1: characters beyond it become '?'.
std::string AsLatin1(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const uint32_t cp = detail::NextChar(text, at);
        out += cp <= 0xFF ? char(cp) : '?';
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) PutUtf8(uint8_t(c), out);
    return out;
}

// The event a wait looks for: its type, window and atom (the selection of a SelectionNotify,
// the property of a PropertyNotify) and, for a property, the change (any when negative).
struct Wanted {
    int type;
    ::Window window;
    Atom atom;
    int state;
};

Bool Matches(::Display*, XEvent* event, XPointer arg) {
    const Wanted& w = *reinterpret_cast<const Wanted*>(arg);
    if (event->type != w.type) return False;
    if (w.type == SelectionNotify) {
        return event->xselection.requestor == w.window && event->xselection.selection == w.atom;
    }
    const XPropertyEvent& p = event->xproperty;
    return p.window == w.window && p.atom == w.atom && (w.state < 0 || p.state == w.state);
}

// A property's value: its type and, when it is 8-bit data, its bytes. False when the property
// could not be read.
bool ReadProperty(::Display* display, ::Window window, Atom property, Atom& type,
                  std::string& bytes) {
    bytes.clear();
    long offset = 0;
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, offset, kReadUnits, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
            return false;
        }
        if (format == 8) bytes.append(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        if (format != 8 || after == 0) break;
        offset += kReadUnits;
    }
    XDeleteProperty(display, window, property);
    return true;
}

// A property of atoms (a TARGETS answer); false when it is none or could not be read.
bool ReadAtoms(::Display* display, ::Window window, Atom property, std::vector<Atom>& atoms) {
    atoms.clear();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, kReadUnits, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
        return false;
    }
    // Xlib hands 32-bit items over as longs.
    if (type == XA_ATOM && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        atoms.assign(items, items + count);
    }
    if (data) XFree(data);
    return type == XA_ATOM;
}

}  // namespace

XClipboard::XClipboard(::Display* display, ::Window owner) : display_(display), owner_(owner) {
    char* names[] = {const_cast<char*>("CLIPBOARD"),
                     const_cast<char*>("TARGETS"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("TEXT"),
                     const_cast<char*>("INCR"),
                     const_cast<char*>("TOLVANE_SELECTION"),
                     const_cast<char*>("TOLVANE_TIMESTAMP"),
                     const_cast<char*>("XdndSelection"),
                     const_cast<char*>("text/plain"),
                     const_cast<char*>("text/plain;charset=utf-8")};
    Atom found[std::size(names)];
    XInternAtoms(display_, names, int(std::size(names)), False, found);
    atoms_ = {found[0], found[1], found[2], found[3], found[4],
              found[5], found[6], found[7], found[8], found[9]};
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, owner_, &attributes);
    XSelectInput(display_, owner_, attributes.your_event_mask | PropertyChangeMask);
    // A piece must fit one plain request, with room for the request's own fields.
    chunk_ = std::min(kMostChunk, size_t(XMaxRequestSize(display_)) * 4 - 256);
}

XClipboard::~XClipboard() {
    while (!transfers_.empty()) DropTransfer(transfers_.size() - 1);
    for (const Atom selection : {Atom(XA_PRIMARY), atoms_.clipboard, atoms_.drag}) {
        if (XGetSelectionOwner(display_, selection) == owner_) {
            XSetSelectionOwner(display_, selection, None, since_);
        }
    }
    XFlush(display_);
}

bool XClipboard::Own(std::string text) {
    text_ = std::move(text);
    since_ = ServerTime();
    XSetSelectionOwner(display_, XA_PRIMARY, owner_, since_);
    XSetSelectionOwner(display_, atoms_.clipboard, owner_, since_);
    holdsPrimary_ = XGetSelectionOwner(display_, XA_PRIMARY) == owner_;
    holdsClipboard_ = XGetSelectionOwner(display_, atoms_.clipboard) == owner_;
    return holdsClipboard_;
}

// The server's time now, from the change of a property of ours: taking a selection at
// CurrentTime could lose to a request made earlier. CurrentTime if the change never shows.
::Time XClipboard::ServerTime() {
    const unsigned char nothing = 0;
    XChangeProperty(display_, owner_, atoms_.stamp, atoms_.stamp, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    if (!WaitFor(PropertyNotify, atoms_.stamp, event, std::chrono::seconds(1))) return CurrentTime;
    return event.xproperty.time;
}

std::string XClipboard::Fetch(milliseconds timeout) {
    const ::Window current = XGetSelectionOwner(display_, atoms_.clipboard);
    if (current == owner_) return text_;
    if (current == None) return {};
    std::string out;
    Reply reply = Ask(atoms_.clipboard, atoms_.utf8, CurrentTime, timeout, out);
    if (reply == Reply::Refused)
        reply = Ask(atoms_.clipboard, XA_STRING, CurrentTime, timeout, out);
    return reply == Reply::Text ? out : std::string();
}

bool XClipboard::OffersText(milliseconds timeout) {
    const ::Window current = XGetSelectionOwner(display_, atoms_.clipboard);
    if (current == owner_) return true;
    if (current == None) return false;
    const Reply reply = Converted(atoms_.clipboard, atoms_.targets, CurrentTime, timeout);
    if (reply != Reply::Text) return reply == Reply::Refused;
    std::vector<Atom> targets;
    const bool read = ReadAtoms(display_, owner_, atoms_.property, targets);
    Discard(PropertyNotify, atoms_.property);
    if (!read) return true;
    return std::any_of(targets.begin(), targets.end(),
                       [&](Atom target) { return target == atoms_.utf8 || target == XA_STRING; });
}

bool XClipboard::OwnDrag(std::string text, ::Time time) {
    dragText_ = std::move(text);
    dragSince_ = time;
    XSetSelectionOwner(display_, atoms_.drag, owner_, time);
    holdsDrag_ = XGetSelectionOwner(display_, atoms_.drag) == owner_;
    return holdsDrag_;
}

bool XClipboard::Request(Atom selection, Atom target, ::Time time, std::string& bytes,
                         milliseconds timeout) {
    bytes.clear();
    return Ask(selection, target, time, timeout, bytes) == Reply::Text;
}

// Asks the selection's owner for its value as the target and waits for it; text that comes as
// STRING is made UTF-8, any other type is kept as it came.
XClipboard::Reply XClipboard::Ask(Atom selection, Atom target, ::Time time, milliseconds timeout,
                                  std::string& out) {
    const Reply answer = Converted(selection, target, time, timeout);
    if (answer != Reply::Text) return answer;
    Atom type = None;
    if (!ReadProperty(display_, owner_, atoms_.property, type, out)) return Reply::Refused;
    if (type == atoms_.incr) {
        const Reply pieces = ReadPieces(timeout, type, out);
        if (pieces != Reply::Text) return pieces;
    }
    Discard(PropertyNotify, atoms_.property);
    if (type == XA_STRING) {
        out = Latin1ToUtf8(out);
    } else if (selection == atoms_.clipboard && type != atoms_.utf8) {
        return Reply::Refused;
    }
    return Reply::Text;
}

XClipboard::Reply XClipboard::Converted(Atom selection, Atom target, ::Time time,
                                        milliseconds timeout) {
    Discard(SelectionNotify, selection);
    XDeleteProperty(display_, owner_, atoms_.property);
    XConvertSelection(display_, selection, target, atoms_.property, owner_, time);
    XEvent event;
    if (!WaitFor(SelectionNotify, selection, event, timeout)) return Reply::Silent;
    if (event.xselection.property == None) return Reply::Refused;
    // The owner wrote the answer before it told us: that change is old news to a wait for the
    // pieces of a long text.
    Discard(PropertyNotify, atoms_.property);
    return Reply::Text;
}

// A long text, piece by piece: each piece is a new value of our property, which we read and
// delete; an empty one ends the text.
XClipboard::Reply XClipboard::ReadPieces(milliseconds timeout, Atom& type, std::string& out) {
    out.clear();
    std::string piece;
    for (;;) {
        XEvent event;
        if (!WaitFor(PropertyNotify, atoms_.property, event, timeout)) return Reply::Silent;
        Atom pieceType = None;
        if (!ReadProperty(display_, owner_, atoms_.property, pieceType, piece)) {
            return Reply::Refused;
        }
        if (piece.empty()) return Reply::Text;
        type = pieceType;
        out += piece;
    }
}

bool XClipboard::WaitFor(int type, Atom atom, XEvent& event, milliseconds timeout) {
    Wanted wanted{type, owner_, atom, type == PropertyNotify ? PropertyNewValue : -1};
    const auto deadline = steady_clock::now() + timeout;
    for (;;) {
        if (XCheckIfEvent(display_, &event, Matches, reinterpret_cast<XPointer>(&wanted))) {
            return true;
        }
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
}

// Drops the queued events of the type on our window for the atom (answers and property changes
// that a wait before has made stale).
void XClipboard::Discard(int type, Atom atom) {
    Wanted wanted{type, owner_, atom, -1};
    XEvent event;
    while (XCheckIfEvent(display_, &event, Matches, reinterpret_cast<XPointer>(&wanted))) {}
}

bool XClipboard::IsOurs(Atom selection) const {
    return (selection == atoms_.clipboard && holdsClipboard_) ||
           (selection == XA_PRIMARY && holdsPrimary_) || (selection == atoms_.drag && holdsDrag_);
}

const std::string& XClipboard::TextOf(Atom selection) const {
    return selection == atoms_.drag ? dragText_ : text_;
}

bool XClipboard::Handle(XEvent& event) {
    DropStaleTransfers();
    switch (event.type) {
        case SelectionRequest: {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.owner != owner_) return false;
            if (request.selection != atoms_.clipboard && request.selection != XA_PRIMARY &&
                request.selection != atoms_.drag) {
                return false;
            }
            Answer(request);
            return true;
        }
        case SelectionClear: {
            const XSelectionClearEvent& clear = event.xselectionclear;
            if (clear.window != owner_) return false;
            // A loss read only after we took the selection again is no loss of what we hold.
            if (XGetSelectionOwner(display_, clear.selection) == owner_) return true;
            if (clear.selection == atoms_.clipboard) {
                holdsClipboard_ = false;
            } else if (clear.selection == XA_PRIMARY) {
                holdsPrimary_ = false;
            } else if (clear.selection == atoms_.drag) {
                holdsDrag_ = false;
                dragText_.clear();
                return true;
            } else {
                return false;
            }
            if (!holdsClipboard_ && !holdsPrimary_) text_.clear();
            return true;
        }
        case SelectionNotify: {
            // An answer that came after its wait gave up.
            const XSelectionEvent& answer = event.xselection;
            if (answer.requestor != owner_ ||
                (answer.selection != atoms_.clipboard && answer.selection != atoms_.drag)) {
                return false;
            }
            if (answer.property != None) XDeleteProperty(display_, owner_, answer.property);
            return true;
        }
        case PropertyNotify: return OnPropertyNotify(event.xproperty);
        case DestroyNotify: return OnDestroy(event.xdestroywindow.window);
        default: return false;
    }
}

void XClipboard::Answer(const XSelectionRequestEvent& request) {
    // A requestor from before the ICCCM names no property: the target is the property.
    const Atom property = request.property != None ? request.property : request.target;
    const ::Time since = request.selection == atoms_.drag ? dragSince_ : since_;
    const bool current =
        request.time == CurrentTime || since == CurrentTime || request.time >= since;
    const bool done =
        IsOurs(request.selection) && current && Convert(request, request.target, property);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = done ? property : None;
    reply.time = request.time;
    XEvent sent;
    sent.xselection = reply;
    Trapped(display_, [&] { XSendEvent(display_, request.requestor, False, NoEventMask, &sent); });
}

// Writes the text as the target into the requestor's property; false for a target we do not
// offer or a requestor that has gone.
bool XClipboard::Convert(const XSelectionRequestEvent& request, Atom target, Atom property) {
    if (target == atoms_.targets) {
        const Atom offered[] = {atoms_.targets, atoms_.utf8,      XA_STRING,
                                atoms_.text,    atoms_.plainUtf8, atoms_.plain};
        return Trapped(display_, [&] {
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered),
                            int(std::size(offered)));
        });
    }
    const std::string& text = TextOf(request.selection);
    // TEXT leaves the encoding to us, and the type we write names it.
    if (target == atoms_.utf8 || target == atoms_.text) {
        return Serve(request.requestor, property, atoms_.utf8, AsUtf8(text));
    }
    // Plain text is taken to be in the encoding of today's systems, UTF-8.
    if (target == atoms_.plainUtf8 || target == atoms_.plain) {
        return Serve(request.requestor, property, target, AsUtf8(text));
    }
    if (target == XA_STRING) return Serve(request.requestor, property, XA_STRING, AsLatin1(text));
    return false;
}

// Writes the data at once, or, beyond a chunk, starts a transfer in pieces: the property then
// holds INCR and the data's size, and each deletion of it by the requestor asks for the next.
bool XClipboard::Serve(::Window requestor, Atom property, Atom type, std::string data) {
    if (data.size() <= chunk_) {
        return Trapped(display_, [&] {
            XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
        });
    }
    const long size = long(data.size());
    const bool started = Trapped(display_, [&] {
        XSelectInput(display_, requestor, PropertyChangeMask | StructureNotifyMask);
        XChangeProperty(display_, requestor, property, atoms_.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
    });
    const auto same = [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    };
    std::erase_if(transfers_, same);
    transfers_.push_back({requestor, property, type,
                          std::make_shared<const std::string>(std::move(data)), 0,
                          steady_clock::now()});
    if (!started) DropTransfer(transfers_.size() - 1);
    return started;
}

bool XClipboard::OnPropertyNotify(const XPropertyEvent& event) {
    if (event.window == owner_) return event.atom == atoms_.property || event.atom == atoms_.stamp;
    bool requestor = false;
    for (size_t i = 0; i < transfers_.size(); ++i) {
        Transfer& transfer = transfers_[i];
        if (transfer.requestor != event.window) continue;
        requestor = true;
        if (transfer.property == event.atom && event.state == PropertyDelete) {
            NextPiece(transfer);
            break;
        }
    }
    return requestor;
}

// Writes the next piece, or the empty piece that ends the text, after which the transfer is
// done.
void XClipboard::NextPiece(Transfer& transfer) {
    const size_t size = std::min(chunk_, transfer.data->size() - transfer.sent);
    const bool written = Trapped(display_, [&] {
        XChangeProperty(
            display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.sent),
            int(size));
    });
    transfer.sent += size;
    transfer.last = steady_clock::now();
    if (!written || size == 0) DropTransfer(size_t(&transfer - transfers_.data()));
}

bool XClipboard::OnDestroy(::Window window) {
    bool any = false;
    for (size_t i = transfers_.size(); i-- > 0;) {
        if (transfers_[i].requestor != window) continue;
        any = true;
        transfers_.erase(transfers_.begin() + std::ptrdiff_t(i));
    }
    return any;
}

void XClipboard::DropTransfer(size_t index) {
    const ::Window requestor = transfers_[index].requestor;
    transfers_.erase(transfers_.begin() + std::ptrdiff_t(index));
    const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const Transfer& t) { return t.requestor == requestor; });
    if (!more) Trapped(display_, [&] { XSelectInput(display_, requestor, NoEventMask); });
}

void XClipboard::DropStaleTransfers() {
    if (transfers_.empty()) return;  // the driver hands us every event
    const auto now = steady_clock::now();
    for (size_t i = transfers_.size(); i-- > 0;) {
        if (now - transfers_[i].last > kTransferIdle) DropTransfer(i);
    }
}

}  // namespace gui
