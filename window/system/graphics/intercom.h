// The same-machine request channel between running instances of the program. Each instance
// listens on a Unix domain socket of its own, mode 0600, in $XDG_RUNTIME_DIR, named from its
// main window's class and title; only peers of the same user are served. A request is a text
// of at most 255 bytes; the server hands it to its window procedure as the registered channel
// message and sends back the answer and any reply text. Every wait is bounded.
//
// Wire form, little-endian: request = length (uint32) and text; reply = answer (uint32), text
// length (uint32) and text.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "base/core/atom.h"
#include "platform/gui/types.h"
#include "window/system/typecodes.h"

// No reply came, or the request could not be sent.
constexpr uint32_t errNoReply = 4011;

// The socket of the instance whose main window has that class and title; empty when there is
// no folder for it.
std::string ChannelPath(const char* className, const char* title);

class CInterCom : public CAtom {
    TL_TYPE(InterCom, CAtom)
public:
    // The longest request text.
    static constexpr size_t maxRequest = 255;

    CInterCom();

    // A connection needs the server's names.
    bool Connect() { return false; }
    // Knows the channel message (by the application's name for it) and the server's socket;
    // true when both are known and the server is there.
    bool Connect(const char* windowName, const char* windowClass);
    // The request from the two optional parts; true when the server answered 0. Without a
    // connection nothing is sent: false with result 4011, as for no reply.
    bool Send(const char* first, const char* second);
    // The same, copying the reply text into the buffer (cut to it); false with result 4011
    // when no reply text came.
    bool Receive(const char* first, const char* second, char* buffer, int32_t size);

    uint32_t Result() const { return result_; }
    uint32_t Message() const { return message_; }
    // How long a client waits for the server, in ms (5000 unless set).
    static void SetReplyWait(uint32_t milliseconds);

private:
    // Sends the request; true with the answer and reply text when one came.
    bool exchange(const char* first, const char* second, uint32_t& answer, std::string& text);

    uint32_t result_ = 0;
    std::string server_;
    uint32_t message_ = 0;
};

// The server side: one listener per instance, on a thread of its own, handing each request to
// the window on the GUI thread.
class CChannelServer {
public:
    CChannelServer() = default;
    ~CChannelServer() { Close(); }
    CChannelServer(const CChannelServer&) = delete;
    CChannelServer& operator=(const CChannelServer&) = delete;

    // Listens for the window; false (logged) when the socket cannot be made or another live
    // instance holds it. The message is the registered channel message.
    bool Open(gui::HWND window, uint32_t message, const char* className, const char* title);
    // Stops listening and removes the socket.
    void Close();
    bool IsOpen() const { return listener_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    void listen();
    void serve(int connection);

    gui::HWND window_ = 0;
    uint32_t message_ = 0;
    std::string path_;
    int listener_ = -1;
    int wake_ = -1;
    std::thread thread_;
};
