// aLingerer: the connections that an endpoint lets go of after their last reply (or a
// refusal), their output ended. What a client still sends is read and dropped until it closes,
// or for kLingerMs at most, and the connection is closed then: the client reads the replies it
// was sent rather than a reset. Meanwhile the connection keeps no session, no thread of its own
// and no place in the endpoint's table.
//
// Connections are handed over from any thread; one thread, the endpoint's watcher, waits on the
// lingerer (Watch), which drains them. The same wait is how the watcher is woken.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/comm/socket.h"
#include "base/core/sync.h"
#include "platform/os/poller.h"

class aLingerer {
public:
    // The longest a connection lingers.
    static constexpr int32_t kLingerMs = 1000;

    aLingerer();
    ~aLingerer();
    aLingerer(const aLingerer&) = delete;
    aLingerer& operator=(const aLingerer&) = delete;

    // Connections are taken between Open and Close; false, with nothing taken, outside.
    void Open();
    // Closes every connection that lingers or is handed over, at once, and takes no more.
    void Close();
    // From any thread: takes the connection, whose output has ended; it is the lingerer's from
    // now on. False when the lingerer is closed.
    bool Take(TPtr<CSocket> socket);
    // On the watcher's thread: waits at most ms, draining the connections meanwhile, and ends
    // at once when woken. At most `most` connections linger: beyond them the one that has
    // lingered longest is closed.
    void Watch(int32_t ms, size_t most);
    // Ends the watcher's wait; from any thread.
    void Wake() { wake_->Release(); }

private:
    struct aLingering {
        TPtr<CSocket> socket;
        int64_t until;
    };
    // Takes in the connections handed over.
    void takeIn(int64_t now);
    // Reads what came and closes the connection when its client has closed (or it failed).
    void drain(uint64_t key);
    void close(uint64_t key);
    // The wait until the first connection is due, from now.
    int32_t nextDue(int64_t now) const;

    TPtr<CSemaphore> wake_;
    std::mutex lock_;
    bool open_ = false;
    std::vector<TPtr<CSocket>> taken_;
    std::atomic<int32_t> handed_{0};
    // The watcher's own, made when the first connection comes.
    std::unique_ptr<os::Poller> poller_;
    std::unordered_map<uint64_t, aLingering> lingering_;
    // The keys in the order their connections came (some may have gone since).
    std::deque<uint64_t> order_;
    uint64_t keys_ = 0;
};
