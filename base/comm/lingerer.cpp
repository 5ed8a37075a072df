#include "base/comm/lingerer.h"

#include <algorithm>

#include "base/comm/session.h"
#include "base/core/prefixb.h"

namespace {

// While connections linger the watcher looks at them this often, and at its wake-up between.
constexpr int32_t kSliceMs = 10;
// The reads of at most sizeString bytes a connection is given at once.
constexpr int32_t kPartsAtOnce = 64;

}  // namespace

aLingerer::aLingerer() : wake_(new CSemaphore(0, 1)) {}

aLingerer::~aLingerer() { Close(); }

void aLingerer::Open() {
    const std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
}

void aLingerer::Close() {
    std::vector<TPtr<CSocket>> taken;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        open_ = false;
        taken.swap(taken_);
        handed_.store(0);
    }
    for (const TPtr<CSocket>& socket : taken) socket->Disconnect();
    while (!lingering_.empty()) close(lingering_.begin()->first);
    order_.clear();
}

bool aLingerer::Take(TPtr<CSocket> socket) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return false;
        taken_.push_back(std::move(socket));
        handed_.fetch_add(1);
    }
    Wake();
    return true;
}

void aLingerer::Watch(int32_t ms, size_t most) {
    int64_t now = CSession::NowMs();
    const int64_t end = now + std::max(ms, 0);
    for (;;) {
        takeIn(now);
        while (lingering_.size() > most) {
            const uint64_t longest = order_.front();
            order_.pop_front();
            close(longest);
        }
        for (; !order_.empty(); order_.pop_front()) {
            const auto first = lingering_.find(order_.front());
            if (first == lingering_.end()) continue;
            if (first->second.until > now) break;
            close(first->first);
        }
        if (now >= end) return;
        bool woken = false;
        if (lingering_.empty()) {
            woken = wake_->Wait(uint32_t(end - now)) == waitSignaled;
        } else {
            std::vector<uint64_t> ready;
            const int64_t wait = std::min<int64_t>({kSliceMs, end - now, nextDue(now)});
            if (poller_->Wait(int32_t(wait), ready)) {
                for (const uint64_t key : ready) drain(key);
            }
            woken = wake_->Wait(0) == waitSignaled;
        }
        // Woken by the endpoint (nothing handed over): the watcher is wanted.
        if (woken && handed_.load() == 0) return;
        now = CSession::NowMs();
    }
}

void aLingerer::takeIn(int64_t now) {
    if (handed_.load() == 0) return;
    std::vector<TPtr<CSocket>> taken;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        taken.swap(taken_);
        handed_.store(0);
    }
    if (!poller_) poller_ = std::make_unique<os::Poller>();
    for (TPtr<CSocket>& socket : taken) {
        const uint64_t key = ++keys_;
        // Its reads look at what has come, whatever waits its owner set before.
        socket->Deadline(0);
        if (!poller_->IsOpen() || !socket->IsOpen() || !poller_->Add(socket->Number(), key)) {
            socket->Disconnect();
            continue;
        }
        lingering_.emplace(key, aLingering{std::move(socket), now + kLingerMs});
        order_.push_back(key);
        // What came before it was handed over is read at once.
        drain(key);
    }
}

void aLingerer::drain(uint64_t key) {
    const auto found = lingering_.find(key);
    if (found == lingering_.end()) return;
    CSocket& socket = *found->second.socket;
    // A bounded part at a time: a client that sends on and on holds no other connection up.
    for (int32_t part = 0; part < kPartsAtOnce; ++part) {
        if (socket.GetAvailableSize() == 0) {
            // All read: it is done once its client has closed (or it failed).
            if (socket.PeerClosed()) close(key);
            return;
        }
        char bytes[sizeString];
        if (socket.Receive(bytes, sizeof bytes) == 0) {
            close(key);
            return;
        }
    }
}

void aLingerer::close(uint64_t key) {
    const auto found = lingering_.find(key);
    if (found == lingering_.end()) return;
    TPtr<CSocket> socket = std::move(found->second.socket);
    lingering_.erase(found);
    if (poller_ && socket->IsOpen()) poller_->Remove(socket->Number());
    socket->Disconnect();
}

int32_t aLingerer::nextDue(int64_t now) const {
    for (const uint64_t key : order_) {
        const auto found = lingering_.find(key);
        if (found != lingering_.end())
            return int32_t(std::max<int64_t>(0, found->second.until - now));
    }
    return kSliceMs;
}
