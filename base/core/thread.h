// CPort and CThread: the bounded queue through which threads hand each other work, and the
// worker thread with a number, a four-state life cycle and a port of its own.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "base/core/list.h"
#include "base/core/sync.h"
#include "platform/os/thread.h"
#include "platform/os/threadpool.h"

// A first-in first-out queue of items with a fixed number of places. Posting blocks while it
// is full, receiving while it is empty; both sleep in the system, never poll.
class CPort : public CAtom {
    TL_TYPE(Port, CAtom)
public:
    explicit CPort(int16_t capacity);

    // Appends the item at the tail. The item belongs to the receiving thread from then on:
    // hand it over with std::move and do not use it afterwards.
    void Post(TPtr<CItem> item);
    // The same without waiting: false, with the item left with the caller, when the port is
    // full.
    bool TryPost(TPtr<CItem>& item);
    // Removes and returns the oldest item; the caller holds its reference.
    TPtr<CItem> Receive();

    // Hints only: read without the semaphores, they may be out of date at once.
    bool Empty() const { return Count() == 0; }
    int32_t Count() const { return queued_.load(std::memory_order_relaxed); }

private:
    // Taken in this order (a counting semaphore, then the mutex) and released the other way,
    // so that nobody holds the mutex while waiting for room or for an item.
    TPtr<CSemaphore> free_;
    TPtr<CSemaphore> used_;
    TPtr<CSemaphore> mutex_;
    TPtr<CList> list_;
    std::atomic<int32_t> queued_{0};
};

constexpr int32_t THREAD_READY = 0;
constexpr int32_t THREAD_RUNNING = 1;
constexpr int32_t THREAD_ENDING = 2;
constexpr int32_t THREAD_STOPPED = 3;

// A worker thread; subclasses supply Run. A Run that loops checks Running() and returns when
// it turns false. The owner keeps a handle to the object until Join has returned.
class CThread : public CItem {
    TL_TYPE(Thread, CItem)
public:
    // The next number of the process (the first thread is 1) and a port of the given capacity.
    explicit CThread(int16_t capacity);
    ~CThread() override;

    // Starts Run on a new thread with at least stackSize bytes of stack (0: the default) and
    // does not wait for it. Only a ready or stopped thread may start. False, with the state
    // as it was, when the system refuses the thread.
    bool Start(uint32_t stackSize);
    // The same, and the run keeps the object alive until it has stopped: for owners that may
    // let go of it before they join it (scripts).
    bool StartHeld(uint32_t stackSize);
    // The same on a thread of the pool: Run may run on a thread that ran others before it.
    // The pool must outlive the run.
    bool Start(os::ThreadPool& pool);
    virtual void Run();
    // The thread's last step, taken on its own thread when Run has returned: from the moment
    // the state is stopped the thread no longer touches the object. Called from Run or from
    // another thread, it asks a running thread to end as Join does, without waiting, and
    // leaves a thread in any other state as it is.
    void Stop();
    // Asks a running thread to end and waits until its system thread has ended; at once for a
    // thread never started. From the thread's own Run it only asks.
    void Join();
    bool Running() const { return GetState() == THREAD_RUNNING; }

    // Writes "(number: ticks) text" to the system log at the given level; the text is cut to
    // the log's line length, and an empty format writes nothing.
    void Log(char level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same line for a caller that is not a thread object (number 0 for the endpoint).
    static void LogAs(int32_t number, char level, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    TPtr<CPort> GetPort() const { return port_; }
    int32_t GetNumber() const { return number_; }
    int32_t GetState() const { return state_.load(std::memory_order_acquire); }

private:
    void entry();
    bool onOwnThread() const;
    void requestEnd();

    int32_t number_;
    TPtr<CPort> port_;
    std::atomic<int32_t> state_{THREAD_READY};
    // Set on the thread itself once Run has returned, and read only there.
    bool finishing_ = false;
    // Serialises Start and Join, which both wait for the system thread.
    std::mutex control_;
    // The last start went to a pool: Join waits for the stopped state, not for a thread.
    bool pooled_ = false;
    // The run's own reference while StartHeld's run lasts; taken over by the thread.
    TPtr<CThread> held_;
    os::Thread thread_;
};
