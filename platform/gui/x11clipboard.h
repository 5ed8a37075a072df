// The clipboard under X11: the CLIPBOARD and PRIMARY selections, held for one owner window on one
// display connection, and the XdndSelection through which a drag of ours hands over its text. The
// display driver owns it and hands it every event first (Handle); it never reads events it does not
// need, so the driver's input stays queued while it waits.
//
// Text is bytes inside the program and UTF-8 outside: what is copied goes out as UTF8_STRING
// (and TEXT), and as STRING in Latin-1; a byte that is not part of valid UTF-8 goes out as its
// Latin-1 character. What is pasted comes in as UTF-8 bytes. Texts beyond one chunk travel in
// pieces (INCR), both ways.
//
// The owner window's event mask must keep PropertyChangeMask (the constructor adds it): the
// server's timestamps and the pieces of a pasted text arrive as property changes. X headers are
// included here: only the driver's files and this class's tests include this header.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

class XClipboard {
public:
    XClipboard(::Display* display, ::Window owner);
    ~XClipboard();
    XClipboard(const XClipboard&) = delete;
    XClipboard& operator=(const XClipboard&) = delete;

    // Takes CLIPBOARD and PRIMARY with the text (bytes as the program holds them); false when the
    // server did not give us CLIPBOARD.
    bool Own(std::string text);
    // The text of the CLIPBOARD owner (ours answered from memory), asked as UTF8_STRING, then as
    // STRING; empty when there is no owner, it refuses both, or it stays silent for `timeout`
    // (each piece of a long text gets the same time).
    std::string Fetch(std::chrono::milliseconds timeout = std::chrono::seconds(1));
    // Whether the CLIPBOARD owner (ours answered from memory) offers text that Fetch takes
    // (UTF8_STRING or STRING), asked through its TARGETS so that no text travels. An owner that
    // refuses TARGETS may hold text all the same: true; no owner, or one silent for `timeout`:
    // false.
    bool OffersText(std::chrono::milliseconds timeout = std::chrono::seconds(1));
    // Takes XdndSelection at the time with the text of a drag of ours; false when the server
    // did not give it to us.
    bool OwnDrag(std::string text, ::Time time);
    // Asks the owner of the selection for its value as the target (a request made at the
    // time); the bytes as they came, text in Latin-1 (STRING) made UTF-8. False when the owner
    // refused, or stayed silent for `timeout`.
    bool Request(Atom selection, Atom target, ::Time time, std::string& bytes,
                 std::chrono::milliseconds timeout = std::chrono::seconds(1));
    // Takes the selection events that are its own (requests for our text, losing a selection,
    // answers and pieces meant for us, the progress and end of a requestor taking a long text in
    // pieces); false for any other event, which the caller handles.
    bool Handle(XEvent& event);

private:
    struct Atoms {
        Atom clipboard, targets, utf8, text, incr, property, stamp, drag, plain, plainUtf8;
    };
    // How an owner met a request.
    enum class Reply { Text, Refused, Silent };
    // A long text going out to one requestor in pieces.
    struct Transfer {
        ::Window requestor;
        Atom property;
        Atom type;
        std::shared_ptr<const std::string> data;
        size_t sent;
        std::chrono::steady_clock::time_point last;
    };

    ::Time ServerTime();
    void Answer(const XSelectionRequestEvent& request);
    bool Convert(const XSelectionRequestEvent& request, Atom target, Atom property);
    bool Serve(::Window requestor, Atom property, Atom type, std::string data);
    bool OnPropertyNotify(const XPropertyEvent& event);
    bool OnDestroy(::Window window);
    void NextPiece(Transfer& transfer);
    void DropTransfer(size_t index);
    void DropStaleTransfers();
    Reply Ask(Atom selection, Atom target, ::Time time, std::chrono::milliseconds timeout,
              std::string& out);
    // Asks the owner to put the selection as the target into our property; Text when it did.
    Reply Converted(Atom selection, Atom target, ::Time time, std::chrono::milliseconds timeout);
    Reply ReadPieces(std::chrono::milliseconds timeout, Atom& type, std::string& out);
    bool WaitFor(int type, Atom atom, XEvent& event, std::chrono::milliseconds timeout);
    // The text a request for the selection gets.
    const std::string& TextOf(Atom selection) const;
    void Discard(int type, Atom atom);
    bool IsOurs(Atom selection) const;

    ::Display* display_;
    ::Window owner_;
    Atoms atoms_;
    size_t chunk_;
    std::string text_;
    bool holdsClipboard_ = false;
    bool holdsPrimary_ = false;
    ::Time since_ = CurrentTime;
    std::string dragText_;
    bool holdsDrag_ = false;
    ::Time dragSince_ = CurrentTime;
    std::vector<Transfer> transfers_;
};

}  // namespace gui
