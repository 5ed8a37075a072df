// Helpers of the network tests: endpoints on 127.0.0.1 whose server sessions echo or count
// each request, a raw socket client, and the outside clients (curl, Python) run as child
// processes.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/comm/comm.h"
#include "base/core/block.h"
#include "base/core/strings.h"
#include "platform/os/socket.h"
#include "tests/support/echoserver.h"

namespace commtest {

// How long a test waits for something that must happen before it calls it a failure.
constexpr int32_t kPatienceMs = 10000;

// Debian's own interpreter (setup.sh installs it): a version manager's shim in front of a
// plain "python3" can cost seconds per start.
#define COMMTEST_PYTHON "/usr/bin/python3"

using tltest::EchoComm;
using tltest::EchoSession;
using tltest::FreePort;
using tltest::ServerOf;

// Waits (polling every millisecond, at most kPatienceMs) until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The open descriptors of the process.
inline int32_t OpenDescriptors() {
    int32_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

// The threads of the process.
inline int32_t TaskCount() {
    int32_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// The threads of the process before a test starts its own. The first thread a process starts
// brings a thread of ThreadSanitizer's with it, which stays: one is started and joined first.
inline int32_t TaskCountBefore() {
    std::thread([] {}).join();
    return TaskCount();
}

// A server session that counts the requests handed to it and answers them as the base class
// does ("501 Not Implemented").
class CountingSession : public CSession {
public:
    using CSession::CSession;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override;
};

class CountingComm : public CComm {
public:
    explicit CountingComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "second", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override {
        return new CountingSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                                   ListenPort(), sessionCapacity);
    }
    std::atomic<int32_t> requests{0};
};

inline bool CountingSession::doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) {
    static_cast<CountingComm*>(Comm())->requests.fetch_add(1);
    return CSession::doRequest(headers, body);
}

using EchoServer = ServerOf<EchoComm>;

// A client connection of plain sockets, to the port of 127.0.0.1 or of another address, from
// a local address of the system's choice or the one given (any of 127.0.0.0/8 is this machine).
class RawClient {
public:
    explicit RawClient(uint16_t port, const char* to = "127.0.0.1", const char* from = nullptr) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        const bool bound = !from || (inet_pton(AF_INET, from, &source.sin_addr) == 1 &&
                                     bind(fd_, reinterpret_cast<sockaddr*>(&source),
                                          sizeof source) == 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, to, &address.sin_addr);
        if (!bound || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += size_t(n);
        }
        return true;
    }
    // No more bytes from this side.
    void EndOutput() { shutdown(fd_, SHUT_WR); }
    // Reads and drops what the peer has sent so far (looked at, not waited for).
    void Drain() {
        char buffer[4096];
        while (fd_ >= 0 && recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {}
    }
    // The server has ended the connection, with nothing left to read (looked at, not waited
    // for).
    bool Ended() {
        char byte;
        const ssize_t n = fd_ < 0 ? 0 : recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // The server has closed its side of the connection, whatever it sent before (looked at,
    // not waited for).
    bool LetGo() {
        pollfd wanted{fd_, POLLRDHUP, 0};
        return fd_ < 0 ||
               (poll(&wanted, 1, 0) > 0 && (wanted.revents & (POLLRDHUP | POLLHUP | POLLERR)));
    }
    // The local port of the connection.
    uint16_t LocalPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }
    // The next n bytes the peer sends (fewer when it closes or kPatienceMs pass).
    std::string Read(size_t n) {
        std::string got;
        char buffer[4096];
        while (got.size() < n) {
            pollfd wanted{fd_, POLLIN, 0};
            if (poll(&wanted, 1, kPatienceMs) <= 0) break;
            const ssize_t read = recv(fd_, buffer, std::min(sizeof buffer, n - got.size()), 0);
            if (read <= 0) break;
            got.append(buffer, size_t(read));
        }
        return got;
    }
    // Everything the peer sends until it closes (or kPatienceMs pass).
    std::string ReadAll() {
        std::string got;
        char buffer[4096];
        for (;;) {
            pollfd wanted{fd_, POLLIN, 0};
            if (poll(&wanted, 1, kPatienceMs) <= 0) break;
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, size_t(n));
        }
        return got;
    }

private:
    int fd_ = -1;
};

// A server whose sessions answer as EchoSession does, except that a request for "/hold" is
// worked on until the test lets go (Release), or kPatienceMs pass. Told to keep connections,
// they answer with keep-alive and read on, and "/big" gets a body of bigReply bytes.
class HoldingComm : public CComm {
public:
    static constexpr uint32_t bigReply = 8000000;

    explicit HoldingComm(int32_t port) : CComm(TPtr<CAtom>(), "tester", "second", port, 100, 8) {}
    TPtr<CSession> newSession(const char* id, const char* hostIP, int32_t hostPort,
                              const char* userName) override;
    void KeepConnections() { keep_.store(true); }
    bool Keeps() const { return keep_.load(); }
    void Hold() {
        std::unique_lock<std::mutex> lock(lock_);
        ++held_;
        released_.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return free_; });
        --held_;
    }
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            free_ = true;
        }
        released_.notify_all();
    }
    // Requests being worked on now.
    int32_t Held() {
        const std::lock_guard<std::mutex> lock(lock_);
        return held_;
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    bool free_ = false;
    int32_t held_ = 0;
    std::atomic<bool> keep_{false};
};

class HoldingSession : public EchoSession {
public:
    using EchoSession::EchoSession;
    bool doRequest(TPtr<CStrList> headers, TPtr<CAtom> body) override {
        HoldingComm* comm = static_cast<HoldingComm*>(Comm());
        const std::string line = headers->GotoHead() ? headers->StrItemPtr() : "";
        if (line.starts_with("GET /hold ")) comm->Hold();
        if (!comm->Keeps()) return EchoSession::doRequest(headers, body);
        const std::string answer =
            line.starts_with("GET /big ") ? std::string(HoldingComm::bigReply, 'b') : line;
        return comm->SendMessageA(CommIDPtr(), "ACK", "", "200 OK", "text/plain",
                                  new CBlock(answer.data(), uint32_t(answer.size())),
                                  dispKeepAlive, new CCommResult(false)) &&
               comm->ReceiveMessage(CommIDPtr(), new CCommResult(false), true);
    }
};

inline TPtr<CSession> HoldingComm::newSession(const char* id, const char* hostIP, int32_t hostPort,
                                           const char* userName) {
    return new HoldingSession(this, Owner(), userName, SecondName(), id, hostIP, hostPort,
                           ListenPort(), sessionCapacity);
}

using HoldingServer = ServerOf<HoldingComm>;

// A connection whose request is being worked on, once the server works on that many; empty
// when that does not come about.
inline std::unique_ptr<RawClient> Working(HoldingServer& server, int32_t held) {
    auto client = std::make_unique<RawClient>(server.Port());
    if (!client->Send("GET /hold HTTP/1.0\r\n\r\n") ||
        !WaitFor([&] { return server.Comm()->Held() == held; }))
        return nullptr;
    return client;
}

// Once a session would give way to a new connection from the address: the moment in which a
// new connection is spared has passed.
inline bool SomeSessionGivesWay(CComm& comm, const char* from = "127.0.0.1") {
    return WaitFor([&] {
        CSession::aStanding standing;
        return bool(comm.NextToGiveWay(from, false, standing));
    });
}

// One whole exchange on a new connection.
inline std::string Exchange(uint16_t port, const std::string& request) {
    RawClient client(port);
    if (!client.Connected() || !client.Send(request)) return "(not sent)";
    return client.ReadAll();
}

// The output of a shell command.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The reply with its Date line's value replaced by "*".
inline std::string WithoutDate(std::string text) {
    const size_t at = text.find("Date: ");
    if (at == std::string::npos) return text;
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return text;
    return text.replace(at + 6, end - at - 6, "*");
}

}  // namespace commtest
