// CSocket: one TCP stream socket over IPv4, the only door of the message layer to the network.
// A listener opens and accepts with it, a client session connects it, and sessions read lines
// and bodies and send header lines and blocks through it.
//
// Nothing throws and nothing a peer sends can stop the process: every operation answers its
// success and leaves a readable message and the socket error number (numbered as the original
// platform's, e.g. 10053 "Software caused a connection abort") in the object. Every wait is
// limited: polled reads by the receive patience (timeOut polls of 10 ms), blocking reads and
// sends by waitLimit. One thread uses a socket; another may only call Shutdown to wake it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/atom.h"
#include "platform/os/socket.h"

class CBlock;
class CList;

class CSocket : public CAtom {
    TL_TYPE(Socket, CAtom)
public:
    // Port 3490 is taken where no port (a negative one) is given.
    static constexpr int16_t defaultPort = 3490;
    // The system's largest queue of connections not yet accepted (the kernel cuts a request
    // to its own setting): with a short queue a burst of clients is turned away unserved.
    static constexpr int32_t listenBacklog = os::maxBacklog;
    // A line has at most this many bytes before its line end.
    static constexpr uint16_t longestLine = 1023;

    // The number of live CSocket objects.
    static int16_t NrSocketsOpen() { return nrSocketsOpen.load(std::memory_order_relaxed); }
    // The receive patience: polls of 10 ms before a polled read gives up.
    static int16_t TimeOut() { return timeOut.load(std::memory_order_relaxed); }
    // How long (ms) a read on a blocking socket waits for its next byte and a send for room.
    static int32_t WaitLimit() { return waitLimit.load(std::memory_order_relaxed); }
    static void SetWaitLimit(int32_t ms) { waitLimit.store(ms, std::memory_order_relaxed); }

    // Adopts nothing: the socket number is kept only as a label (-1 for none).
    CSocket(int32_t socketNumber, bool blocking);
    ~CSocket() override;

    // Sets the patience and counts one start of the socket layer; each start needs its
    // UnInitialize. Any number of endpoints may be started at once.
    static bool Initialize(int16_t patience);
    static void UnInitialize();
    static int32_t Started() { return started.load(std::memory_order_relaxed); }

    // Ports are 16-bit; wider types only let ports above 32767 through unchanged. Listens on
    // every local address, or on the one given (dotted IPv4).
    bool ServerConnect(int32_t port);
    bool ServerConnectAt(int32_t port, const char* address);
    TPtr<CSocket> Accept();
    // A connection that is waiting already, taken without a wait; empty, with error 10035
    // ("Operation would block"), when none is.
    TPtr<CSocket> AcceptWaiting();
    bool ClientConnect(const char* host, int32_t port);
    // Closes the socket on the owning thread.
    void Disconnect();
    // Wakes the owning thread from a blocked accept, read or send; safe from any thread. The
    // owner's call then fails with 10053 and the owner closes the socket.
    void Shutdown();
    // Wakes the owning thread from a blocked read only: reads fail with 10053, sends go on.
    void StopInput() { socket_.StopInput(); }
    // Sends the end of the stream after what was sent; reads go on.
    void EndOutput() { socket_.EndOutput(); }
    // Shutdown was called.
    bool Aborted() const { return socket_.Aborted(); }

    bool Send(const char* data, uint32_t length);
    bool Send(TPtr<CBlock> block);
    bool Send(TPtr<CList> list);
    uint32_t GetAvailableSize();
    // The peer has closed its side of the connection (or it failed), whatever it sent before
    // that is still unread: looked at, not waited for.
    bool PeerClosed() { return socket_.IsOpen() && socket_.PeerClosed(); }
    // One read of at most min(maximum, 1024) bytes into the block (followed by a zero byte).
    uint32_t Receive(TPtr<CBlock> block, uint32_t maximum);
    // One read of at most min(maximum, 1024) bytes straight into a buffer.
    uint32_t Receive(char* buffer, uint32_t maximum);
    char GetChar(bool wait);
    // How a line's NUL bytes, and its CR bytes but the one right before its line feed, are
    // taken: left out (a script's lines), or refused (the lines of a message: a proxy in front
    // that ends a line at a bare CR would frame the message otherwise), which ends the read
    // with false and error 10022, the rest of the line unread.
    enum class LineBytes : int32_t { drop, refuse };
    // One line without its line end. False at the end of the input, on an error or time-out,
    // and for a line longer than longestLine or the buffer (error 10040, the rest of the line
    // left unread).
    bool GetLine(char* buffer, int16_t size, bool wait, LineBytes bytes = LineBytes::drop);
    // Waits at most ms (and the deadline) until a byte can be read; false, with the error
    // recorded as a read records it, when none comes.
    bool WaitForInput(int32_t ms);
    // Reads and drops the input until its end, an error, or ms (and the deadline) pass without
    // a byte; 0 drops only what has arrived.
    void Discard(int32_t ms);

    // Every wait of the reads from now on ends at most ms milliseconds from now (0: no such
    // end), so that a peer sending a byte now and then cannot hold a reader for ever.
    void Deadline(int32_t ms);
    // The same, ending at that moment.
    void Deadline(std::chrono::steady_clock::time_point at);

    static const char* GetErrorString(int32_t number);
    void SError(const char* call);
    void MsgError(const char* text);
    bool blockSocket(bool blocking);

    // Null when there is none.
    const char* GetLastErrorMessage() const {
        return message_.empty() ? nullptr : message_.c_str();
    }
    int32_t GetLastErrorCode() const { return errorNumber_; }
    const char* PeerIP() const { return peerIP_.empty() ? nullptr : peerIP_.c_str(); }
    int32_t PeerPort() const { return peerPort_; }
    bool IsOpen() const { return socket_.IsOpen(); }
    // The names scripts know these by.
    bool IsConnected() const { return IsOpen(); }
    int32_t GetErrorCode() const { return GetLastErrorCode(); }
    const char* GetErrorMessage() const { return GetLastErrorMessage(); }
    const char* GetPeerAddress() const { return PeerIP(); }
    int32_t GetPeerPort() const { return PeerPort(); }
    // Sends nothing: always false, with the message "send message is empty".
    bool SendEmpty() { return Send(nullptr, 0); }
    // Sends length bytes of the text, but never past its terminating zero: a script's length
    // may be larger than its text.
    bool SendData(const char* text, uint16_t length);
    // Sends the text as it stands (it is no format) with its terminating zero; false for an
    // empty text and for one of printfLimit characters or more.
    bool Printf(const char* text);
    static constexpr size_t printfLimit = 1024;
    int32_t Number() const { return socket_.IsOpen() ? socket_.Number() : -1; }
    // The local port of a listening socket (what port 0 was given).
    uint16_t LocalPort() const { return socket_.LocalPort(); }

private:
    TPtr<CSocket> accept(bool wait);
    void clearError();
    // Records the os socket's error under the call's name.
    void osError(const char* call);
    // Fills the read buffer with one read once bytes arrive within timeoutMs; false with the
    // error recorded (the end of the stream records 10101).
    bool fill(int32_t timeoutMs, const char* what);
    int32_t pollLimit() const;

    static std::atomic<int16_t> nrSocketsOpen;
    static std::atomic<int16_t> timeOut;
    static std::atomic<int32_t> waitLimit;
    static std::atomic<int32_t> started;

    os::Socket socket_;
    int32_t label_;
    std::string peerIP_;
    int32_t peerPort_ = -1;
    bool blocking_;
    std::string message_;
    int32_t errorNumber_ = 0;
    // Bytes read from the system and not yet taken: lines are read a byte at a time.
    char in_[1024];
    uint16_t inPos_ = 0;
    uint16_t inEnd_ = 0;
    bool hasDeadline_ = false;
    std::chrono::steady_clock::time_point deadline_;
};
