// A client of plain sockets for the targets that reach a server on 127.0.0.1.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzzing.h"

namespace tlfuzz {

// How long the server may take to answer and end the connection: long enough for a loaded
// machine, where the session's thread may wait seconds for its turn.
constexpr int32_t kPatienceMs = 15000;

// Sends the bytes, closes this side and reads until the peer closes.
inline void SendAndRead(uint16_t port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Broken("the client connects");
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        if (poll(&wanted, 1, kPatienceMs) <= 0) Broken("the session ends the connection");
        if (recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    close(fd);
}

}  // namespace tlfuzz
