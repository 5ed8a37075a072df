// The process's list of built-in modules, which its runtimes share: a loaded built-in module
// stays there for the process. A test that must load one from its own file, or count its own
// loads of one, whatever earlier tests of the process did, takes it out of the list first.
#pragma once
#include <mutex>

#include "language/runtime/moddesc.h"

namespace zintratest {

inline void forgetBuiltIn(const char* key) { CModDict::Forget(key); }

// How many entries of the list hold the module.
inline int sharedCount(const char* key) {
    std::lock_guard<std::recursive_mutex> hold(CModDict::BuiltInLoads());
    CModList* shared = CModDict::SharedModules();
    if (!shared) return 0;
    void* k = const_cast<char*>(key);
    TPtr<CList> list = shared->List(k);
    int count = 0;
    for (CItem* item = list->HeadRaw(); item; item = item->NextRaw()) count += item->match(k);
    return count;
}

}  // namespace zintratest
