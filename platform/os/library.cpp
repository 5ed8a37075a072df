#include "platform/os/library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/os/syscalls.h"

namespace os {

// Local: the program reaches a library's functions through its table alone, and a library
// opened here must not stand in for a same-named function of another.
Library::Library(const char* name) : handle_(sys.dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}

void* Library::find(const char* name) const { return handle_ ? sys.dlsym(handle_, name) : nullptr; }

bool LibraryMapped(const char* name) {
    void* handle = sys.dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    sys.dlclose(handle);
    return true;
}

void LibraryMissing(const char* name) {
    const char* reason = sys.dlerror();
    std::fprintf(stderr, "cannot load %s%s%s\n", name, reason ? ": " : "", reason ? reason : "");
    std::_Exit(127);
}

}  // namespace os
