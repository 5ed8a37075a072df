// The language runtimes of a listener's script requests. A new runtime costs about as much as
// a small request (its symbol table holds the language's whole vocabulary), so a request takes
// one that an earlier request gave back, reset to the state of a new one (CZintrel::Reset). A
// runtime that compiled a module, kept a script module loaded, or is still held by anything
// else (a script may have kept it) is let go instead, so no request ever sees what another
// left. Safe from any thread; a runtime serves one thread between Take and GiveBack.
//
// The runtimes share one watch of the files their loaders check (platform/os/pathwatch.h):
// a request's load of an unchanged module then makes no stat of its files and folders.
//
// A runtime idle for kIdleTime goes, down to kFloor, so that a burst of requests leaves no crowd
// of runtimes behind.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "language/runtime/zintrel.h"
#include "platform/os/pathwatch.h"

class aRuntimePool {
public:
    // An idle runtime, else a new one.
    TPtr<CZintrel> Take();
    // The handle is emptied.
    void GiveBack(TPtr<CZintrel>& runtime);
    // Lets the runtimes idle for kIdleTime go, all but kFloor.
    void Trim();
    size_t Idle();

private:
    // The most runtimes kept idle: as many as requests usually run at once.
    static constexpr size_t kIdle = 64;
    static constexpr size_t kFloor = 4;
    static constexpr std::chrono::milliseconds kIdleTime{1000};

    struct anIdle {
        TPtr<CZintrel> runtime;
        std::chrono::steady_clock::time_point since;
    };
    std::mutex lock_;
    // The longest idle first: a request takes the last given back.
    std::vector<anIdle> idle_;
    // Made with the first runtime: a listener that runs no script holds no watch.
    std::shared_ptr<os::PathWatch> watch_;
};
