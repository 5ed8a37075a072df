// Test support: runs a body on a thread with a small stack, so that a walk that recursed once per
// level of a structure overflows it at a modest depth instead of needing millions of levels.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/os/thread.h"

namespace tltest {

constexpr uint32_t kSmallStack = 256 * 1024;

// True when the thread started and ran the body to its end.
inline bool OnSmallStack(const std::function<void()>& body) {
    os::Thread thread;
    return thread.Start(body, kSmallStack) && thread.Join();
}

}  // namespace tltest
