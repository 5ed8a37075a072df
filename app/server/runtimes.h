// The language runtimes of a listener's script requests. A new runtime costs about as much as
// a small request (its symbol table holds the language's whole vocabulary), so a request takes
// one that an earlier request gave back, reset to the state of a new one (CZintrel::Reset). A
// runtime that compiled a module, kept a script module loaded, or is still held by anything
// else (a script may have kept it) is let go instead, so no request ever sees what another
// left. Safe from any thread; a runtime serves one thread between Take and GiveBack.
//
// The runtimes share one watch of the files their loaders check (platform/os/pathwatch.h):
// a request's load of an unchanged module then makes no stat of its files and folders.
#pragma once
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

private:
    // The most runtimes kept idle: as many as requests usually run at once.
    static constexpr size_t kIdle = 64;

    std::mutex lock_;
    std::vector<TPtr<CZintrel>> idle_;
    // Made with the first runtime: a listener that runs no script holds no watch.
    std::shared_ptr<os::PathWatch> watch_;
};
