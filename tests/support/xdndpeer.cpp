// Test support: another program on the display that drags to us or takes our drags, speaking
// XDND as a small client of its own would.
//
//   xdndpeer source WINDOW X Y drop|vanish TYPE FILE [TYPE FILE ...]
//     drags the files' bytes, offered as the types, onto the X window at the root point; prints
//     "status ACCEPT" for the first answer and "finished ACCEPT" at the end; with vanish it goes
//     away after the first answer, without leaving.
//   xdndpeer target X Y WIDTH HEIGHT OUTFILE
//     shows a window that takes drops there, prints its id once shown, and writes the text of
//     the first drop (asked as text/plain;charset=utf-8) to the file.
//
// Exit code 0 when the exchange ran to its end, 2 when the other side did not answer in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

void send(Window to, const char* type, long a, long b, long c, long d, long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    long* l = event.xclient.data.l;
    l[0] = a;
    l[1] = b;
    l[2] = c;
    l[3] = d;
    l[4] = e;
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, or false once the deadline has passed.
bool next(XEvent& event, std::chrono::steady_clock::time_point deadline) {
    while (!XPending(display)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

bool isMessage(const XEvent& event, const char* type) {
    return event.type == ClientMessage && event.xclient.message_type == atom(type);
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Offer {
    Atom type;
    std::string data;
};

// Answers a request for our selection with the bytes of the type asked for.
void answer(const XSelectionRequestEvent& request, const std::vector<Offer>& offers) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    for (const Offer& offer : offers) {
        if (offer.type != request.target) continue;
        XChangeProperty(display, request.requestor, request.property, offer.type, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(offer.data.data()),
                        int(offer.data.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

int source(char** argv, int argc) {
    const Window target = std::strtoul(argv[2], nullptr, 0);
    const long x = std::atol(argv[3]);
    const long y = std::atol(argv[4]);
    const bool vanish = std::strcmp(argv[5], "vanish") == 0;
    std::vector<Offer> offers;
    for (int i = 6; i + 1 < argc; i += 2) offers.push_back({atom(argv[i]), readFile(argv[i + 1])});
    const Window self =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom("XdndSelection"), self, CurrentTime);
    long types[3] = {};
    const bool listed = offers.size() > 3;
    if (listed) {
        std::vector<Atom> all;
        for (const Offer& offer : offers) all.push_back(offer.type);
        XChangeProperty(display, self, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(all.data()), int(all.size()));
    } else {
        for (size_t i = 0; i < offers.size(); ++i) types[i] = long(offers[i].type);
    }
    send(target, "XdndEnter", long(self), (5L << 24) | (listed ? 1 : 0), types[0], types[1],
         types[2]);
    send(target, "XdndPosition", long(self), 0, (x << 16) | y, CurrentTime,
         long(atom("XdndActionCopy")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XEvent event;
    bool accepted = false;
    for (;;) {
        if (!next(event, deadline)) return 2;
        if (isMessage(event, "XdndStatus")) {
            accepted = event.xclient.data.l[1] & 1;
            break;
        }
    }
    std::printf("status %d\n", accepted ? 1 : 0);
    std::fflush(stdout);
    if (vanish) return 0;
    send(target, "XdndDrop", long(self), 0, CurrentTime, 0, 0);
    for (;;) {
        if (!next(event, deadline)) return 2;
        if (event.type == SelectionRequest) answer(event.xselectionrequest, offers);
        if (isMessage(event, "XdndFinished")) {
            std::printf("finished %d\n", int(event.xclient.data.l[1] & 1));
            return 0;
        }
    }
}

int target(char** argv) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    const Window self =
        XCreateWindow(display, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]),
                      unsigned(std::atoi(argv[4])), unsigned(std::atoi(argv[5])), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    const Atom version = 5;
    XChangeProperty(display, self, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapRaised(display, self);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    XEvent event;
    do {
        if (!next(event, deadline)) return 2;
    } while (event.type != MapNotify);
    std::printf("%lu\n", self);
    std::fflush(stdout);
    Window from = 0;
    const Atom text = atom("text/plain;charset=utf-8");
    for (;;) {
        if (!next(event, deadline)) return 2;
        if (isMessage(event, "XdndEnter")) from = Window(event.xclient.data.l[0]);
        if (isMessage(event, "XdndPosition")) {
            send(from, "XdndStatus", long(self), 1, 0, 0, long(atom("XdndActionCopy")));
        }
        if (isMessage(event, "XdndDrop")) {
            XConvertSelection(display, atom("XdndSelection"), text, atom("PEER_DROP"), self,
                              Time(event.xclient.data.l[2]));
            XFlush(display);
        }
        if (event.type == SelectionNotify) {
            std::string bytes;
            if (event.xselection.property != None) {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(display, self, event.xselection.property, 0, 1L << 24, True,
                                   AnyPropertyType, &type, &format, &count, &after, &data);
                if (data) bytes.assign(reinterpret_cast<char*>(data), count);
                if (data) XFree(data);
            }
            std::ofstream(argv[6], std::ios::binary) << bytes;
            send(from, "XdndFinished", long(self), bytes.empty() ? 0 : 1, 0, 0, 0);
            XSync(display, False);
            return 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdndpeer: no display\n");
        return 1;
    }
    int code = 1;
    if (argc >= 6 && std::strcmp(argv[1], "source") == 0) {
        code = source(argv, argc);
    } else if (argc == 7 && std::strcmp(argv[1], "target") == 0) {
        code = target(argv);
    } else {
        std::fprintf(
            stderr, "xdndpeer: source WINDOW X Y drop|vanish TYPE FILE ... | target X Y W H OUT\n");
    }
    XCloseDisplay(display);
    return code;
}
