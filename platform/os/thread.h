// Operating-system threads with a chosen stack size. A thread ends by returning from its
// routine; Join waits for that for real.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace os {

class Thread {
public:
    // Stacks smaller than this are raised to it: the system's routines need room for their
    // 1024-byte line buffers, several frames deep.
    static constexpr uint32_t kMinimumStack = 64 * 1024;

    Thread() = default;
    // Waits for a routine still running; destroyed by its own routine, lets the thread go.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the routine on a new thread with at least stackSize bytes of stack (0: the
    // system's default; never under kMinimumStack). A thread started before is joined first, so a
    // routine that is about to return can be followed at once by the next Start; from the thread
    // itself that join fails (EDEADLK). A refused start answers false with its error.
    bool Start(std::function<void()> routine, uint32_t stackSize);
    // Waits until the thread has ended; true at once when none was started or it was joined.
    // False (EDEADLK) when called from the thread itself.
    bool Join();
    // The routine has been started and has not returned yet.
    bool Running() const;
    // The kernel's id of the started thread (what debuggers and logs show); 0 before a Start.
    int32_t Id() const;
    int32_t Error() const { return error_; }

    static int32_t CurrentId();

private:
    struct State;
    static void* Entry(void* carried);
    bool Fail(int32_t error);

    std::shared_ptr<State> state_;
    pthread_t handle_{};
    bool joinable_ = false;
    int32_t error_ = 0;
};

}  // namespace os
