// A client of plain sockets for the targets that reach a server on 127.0.0.1.
//
// The fuzzing engine's alarm interrupts system calls now and then (EINTR): an interrupted call
// is made again, so that neither a wait nor a transfer takes the signal for the server's doing.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz/fuzzing.h"

namespace tlfuzz {

// How long the server may take to answer and end the connection: long enough for a loaded
// machine, where the session's thread may wait seconds for its turn.
constexpr int32_t kPatienceMs = 15000;

// Waits until the socket is ready for the events; false when the patience ran out or the wait
// failed. A signal neither ends the wait nor lengthens it.
inline bool WaitFor(int fd, int16_t events) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wanted{fd, events, 0};
        const int n = poll(&wanted, 1, left.count() > 0 ? int(left.count()) : 0);
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// A connect that a signal interrupts goes on by itself: it is waited for, not made again.
inline bool Connect(int fd, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    if (errno != EINTR || !WaitFor(fd, POLLOUT)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// Sends the bytes, closes this side and reads until the peer closes.
inline void SendAndRead(uint16_t port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !Connect(fd, port)) Broken("the client connects");
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    for (;;) {
        if (!WaitFor(fd, POLLIN)) Broken("the session ends the connection");
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    close(fd);
}

}  // namespace tlfuzz
