// A counting semaphore with a maximum, as the original platform's semaphores count.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace os {

class Semaphore {
public:
    // A semaphore is usable when 0 <= initial <= maximum and maximum > 0; an unusable one
    // (Valid() false) refuses every Wait and Release at once, as a failed creation would.
    Semaphore(int32_t initial, int32_t maximum);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    bool Valid() const { return maximum_ > 0; }

    // Waits without a time limit until the count is above 0 and takes one.
    bool Wait();
    // The same, giving up with false after timeoutMs milliseconds (0: only a try).
    bool Wait(uint32_t timeoutMs);
    // Adds one to the count; false, with the count unchanged, when it is at its maximum.
    bool Release();

private:
    std::mutex mutex_;
    std::condition_variable available_;
    int32_t count_;
    const int32_t maximum_;
};

}  // namespace os
