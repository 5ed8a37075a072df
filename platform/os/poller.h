// Many descriptors waited for at once (epoll): each is added with its own key and reported with
// it once it can be read or has hung up. One thread uses a poller.
#pragma once
#include <cstdint>
#include <vector>

namespace os {

class Poller {
public:
    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // False when the system gave no poller.
    bool IsOpen() const { return fd_ >= 0; }
    bool Add(int fd, uint64_t key);
    // Before the descriptor is closed.
    void Remove(int fd);
    // Waits at most timeoutMs (-1: without a limit) for descriptors that are ready and puts their
    // keys in ready (nothing when the time ran out); false on an error.
    bool Wait(int32_t timeoutMs, std::vector<uint64_t>& ready);

private:
    int fd_ = -1;
};

}  // namespace os
