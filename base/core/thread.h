// CPort and CThread: the bounded queue through which threads hand each other work, and the
// worker thread with a number, a four-state life cycle and a port of its own.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <new>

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
// it turns false. The run holds no handle to its object: when the last handle goes while the
// thread runs, the run is asked to end, woken (Interrupt) and joined before the object goes, on
// the thread that let go of it. Let go of by its own run, the object goes once Run returns.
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
    // The same for a caller that cannot know the state, such as a script while another thread
    // may start the same object: the state is tested and the thread started in one step, and a
    // thread that is running or ending is refused (false, errThreadStarted) without a start.
    bool TryStart(uint32_t stackSize);
    // The same on a thread of the pool: Run may run on a thread that ran others before it.
    // The pool must outlive the run.
    bool Start(os::ThreadPool& pool);
    virtual void Run();
    // The thread's last step, taken on its own thread when Run has returned: from the moment
    // the state is stopped the thread no longer touches the object, unless its run let go of
    // the last handle (nothing else holds it then, and the thread frees it). Called from Run or
    // from another thread, it asks a running thread to end as Join does, without waiting, and
    // leaves a thread in any other state as it is.
    void Stop();
    // Asks a running thread to end and waits until its system thread has ended; at once for a
    // thread never started. From the thread's own Run it only asks.
    void Join();
    bool Running() const { return GetState() == THREAD_RUNNING; }
    // Wakes a Run that waits for something other than its state (its port, a socket), so that
    // it sees that it is to end; called from another thread once the end has been asked for.
    // The base wakes nothing: a class whose Run waits overrides it.
    virtual void Interrupt() {}

    // The last handle's delete (see above), and the room it gives back; only a constructor
    // that failed gives its room back through the plain delete.
    static void* operator new(size_t size) { return ::operator new(size); }
    void operator delete(CThread* thread, std::destroying_delete_t);
    static void operator delete(void* p) { ::operator delete(p); }

    // Writes "(number: ticks) text" to the system log at the given level; the text is cut to
    // the log's line length, and an empty format writes nothing.
    void Log(char level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same line for a caller that is not a thread object (number 0 for the endpoint).
    static void LogAs(int32_t number, char level, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    TPtr<CPort> GetPort() const { return port_; }
    int32_t GetNumber() const { return number_; }
    int32_t GetState() const { return state_.load(std::memory_order_acquire); }

    // The object whose Run the calling thread runs; null on a thread that runs none.
    static CThread* Current();

protected:
    // The calling thread runs this object's Run.
    bool onOwnThread() const;

private:
    static bool startable(int32_t state);
    // Start's own work, with control_ held and the state startable.
    bool startHeld(int32_t previous, uint32_t stackSize);
    void entry();
    void requestEnd();
    // Ends a run that is going on, and joins the system thread.
    void finishRun();
    static void destroy(CThread* thread);

    int32_t number_;
    TPtr<CPort> port_;
    std::atomic<int32_t> state_{THREAD_READY};
    // Set on the thread itself once Run has returned, and read only there.
    bool finishing_ = false;
    // Set on the thread itself when its run let go of the last handle: the run frees the object.
    bool orphaned_ = false;
    // Serialises Start and Join, which both wait for the system thread; a start tests the state
    // under it, so that of two starts at once only one finds the thread startable.
    std::mutex control_;
    // The last start went to a pool: Join waits for the stopped state, not for a thread.
    bool pooled_ = false;
    os::Thread thread_;
};
