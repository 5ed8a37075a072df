#include "platform/os/poller.h"

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// Ready descriptors taken per wait; more stay ready for the next.
constexpr int kMostReady = 256;

}  // namespace

Poller::Poller() : fd_(sys.epoll_create1(EPOLL_CLOEXEC)) {}

Poller::~Poller() {
    if (fd_ >= 0) sys.close(fd_);
}

bool Poller::Add(int fd, uint64_t key) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = key;
    return sys.epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &event) == 0;
}

void Poller::Remove(int fd) { sys.epoll_ctl(fd_, EPOLL_CTL_DEL, fd, nullptr); }

bool Poller::Wait(int32_t timeoutMs, std::vector<uint64_t>& ready) {
    ready.clear();
    epoll_event events[kMostReady];
    int n;
    do {
        n = sys.epoll_wait(fd_, events, kMostReady, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
        // The system's event is packed, so its key is not aligned for a reference: copied out
        // first, not handed to push_back as one.
        const uint64_t key = events[i].data.u64;
        ready.push_back(key);
    }
    return true;
}

}  // namespace os
