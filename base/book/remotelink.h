// RemoteLink: one client session to a book server, worked from the caller's thread: the way the
// remote book and the remote file talk to a server. Open connects a session of the endpoint;
// Send and Receive post one command each and wait for it; Close ends the session. The rule for
// callers: after a failure, Close before anything else, so that a session given up on cannot
// write into the next one's result.
//
// Waits read the result every millisecond until it is no longer pending, and give up at the
// link's deadline (errRemoteTimeOut), so a caller never waits for ever on a silent server.
//
// Also the protocol's small texts: a session id, a value inside a single-quoted attribute of a
// request element, a trimmed value.
#pragma once
#include <cstdint>
#include <string>

#include "base/comm/comm.h"

class RemoteLink {
public:
    explicit RemoteLink(TPtr<CComm> comm);
    ~RemoteLink();
    RemoteLink(const RemoteLink&) = delete;
    RemoteLink& operator=(const RemoteLink&) = delete;

    // A new id of 32 hexadecimal digits.
    static std::string NewID();
    // The value escaped as XML attribute text: nothing in it can end the attribute, add another
    // or split the line.
    static std::string AttributeText(const std::string& value);

    // Connects a session of a new id and a new result to the host; false, with the outcome in
    // Result(), without an endpoint or a connection.
    bool Open(const std::string& hostIP, int32_t hostPort);
    // Ends the session, waking it first when it still waits on the peer; nothing when none.
    void Close();
    bool IsOpen() const { return open_; }

    // The deadline of the waits: this many milliseconds from now.
    void Deadline(int32_t ms);
    bool Expired() const;
    // The message goes out: 0, errRemoteTimeOut, or the send command's result code.
    uint32_t Send(const char* type, const char* command, const char* argument, const char* mimeType,
                  TPtr<CAtom> body, disposition disp);
    // The reply comes in and stays in Result(): 0, errRemoteTimeOut, or the receive command's
    // result code.
    uint32_t Receive();
    // After a send that failed: whether the server refused the request before it had read it
    // all (a status other than 200, which then stays in Result()). Such a server answers and
    // closes the connection, so the send fails on a link slower than its patience; what it
    // answered is already there, or nothing will come, and it is looked for within kRefusalMs.
    bool Refused();
    static constexpr int32_t kRefusalMs = 1000;

    const std::string& ID() const { return id_; }
    TPtr<CCommResult> Result() const { return result_; }
    TPtr<CComm> Comm() const { return comm_; }
    // Header values of the last reply (the name with its colon).
    std::string HeaderStr(const char* name) const;
    int32_t HeaderInt(const char* name) const;

private:
    bool wait();

    TPtr<CComm> comm_;
    std::string id_;
    TPtr<CCommResult> result_;
    bool open_ = false;
    // When the waits give up (GetTicks).
    uint32_t deadline_ = 0;
};
