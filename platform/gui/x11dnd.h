// Drag and drop with other programs under X11 (the XDND protocol, versions 3 to 5).
//
// As target, every top-level window of ours says it takes drops; a drag from another program
// meets the windows' targets through a DropSession (dragdrop.h): text/plain;charset=utf-8 and
// UTF8_STRING are Unicode text, text/plain is text, and text/uri-list is a list of local files.
// As source, a drag of ours that leaves the program's windows offers its one text to the
// window under the mouse. The display driver owns this class and hands it every event; only
// the driver's files include this header.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/types.h"

namespace gui {

class DropSession;
class X11Driver;
class XClipboard;
class XDropData;

class XDnd {
public:
    // source: the driver's window that holds our selections and hears the answers of targets.
    XDnd(X11Driver& driver, XClipboard& clipboard, ::Window source);
    ~XDnd();
    XDnd(const XDnd&) = delete;
    XDnd& operator=(const XDnd&) = delete;

    // Marks a top-level X window of ours as one that takes drops.
    void Announce(::Window window);
    // Takes the protocol's messages and the end of a peer in a drag; false for any other event.
    bool Handle(XEvent& event);

    // A drag of ours at the root point: over one of our windows, over another program's window
    // that takes drops, or over nothing that does.
    Driver::DragPlace PlaceAt(POINT point);
    // Over the window that PlaceAt last found: answers the effect it allows so far.
    uint32_t Over(const std::string& text, POINT point);
    void Leave();
    uint32_t Drop();

    struct Atoms {
        Atom aware, enter, position, status, leave, drop, finished, typeList, actionCopy, plainUtf8,
            utf8, plain, uriList, drag;
    };

private:
    // A drag of another program over our windows.
    struct Incoming {
        ::Window source = 0;
        std::unique_ptr<XDropData> data;
        std::unique_ptr<DropSession> session;
    };
    // Our drag over another program's window.
    struct Outgoing {
        ::Window target = 0;
        int version = 0;
        bool waiting = false;
        bool pending = false;
        POINT pendingAt{};
        bool accepted = false;
        bool finished = false;
        bool finishedAccepted = false;
    };

    void OnEnter(const XClientMessageEvent& message);
    void OnPosition(const XClientMessageEvent& message);
    void OnDrop(const XClientMessageEvent& message);
    void EndIncoming();
    void OnStatus(const XClientMessageEvent& message);
    void OnFinished(const XClientMessageEvent& message);
    void SendPosition(POINT point);
    // Sends a protocol message to a window of another program; false when it is gone.
    bool Send(::Window to, Atom type, long a, long b, long c, long d, long e);
    ::Window TopAt(POINT point);
    // The XDND version a window takes drops with (0: none).
    int AwareVersion(::Window window);
    std::vector<Atom> TypesOf(const XClientMessageEvent& enter);
    // A window's property of atoms (at most `most` of them); empty when it cannot be read.
    std::vector<Atom> AtomsOf(::Window window, Atom property, long most);
    // Pumps the display's events until the answer comes or the time is up.
    template <class Done>
    void Await(const Done& done);

    X11Driver& driver_;
    XClipboard& clipboard_;
    ::Display* display_;
    ::Window source_;
    Atoms atoms_;
    Incoming incoming_;
    Outgoing out_;
    // The window PlaceAt found, and its version.
    ::Window found_ = 0;
    int foundVersion_ = 0;
};

}  // namespace gui
