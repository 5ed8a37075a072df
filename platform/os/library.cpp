#include "platform/os/library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/syscalls.h"

namespace os {

// Local: the program reaches a library's functions through its table alone, and a library
// opened here must not stand in for a same-named function of another.
Library::Library(const char* name) : handle_(sys.dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}

void* Library::find(const char* name) const { return handle_ ? sys.dlsym(handle_, name) : nullptr; }

// The objects mapped are looked at in memory: asking the dynamic loader by name would have it
// search the library's folders and read the file of a library that is not mapped.
bool LibraryMapped(const char* name) {
    const auto named = [](dl_phdr_info* object, size_t, void* wanted) {
        const char* path = object->dlpi_name ? object->dlpi_name : "";
        const char* slash = std::strrchr(path, '/');
        return std::strcmp(slash ? slash + 1 : path, static_cast<const char*>(wanted)) == 0 ? 1
                                                                                             : 0;
    };
    return dl_iterate_phdr(named, const_cast<char*>(name)) != 0;
}

void LibraryMissing(const char* name) {
    const char* reason = sys.dlerror();
    std::fprintf(stderr, "cannot load %s%s%s\n", name, reason ? ": " : "", reason ? reason : "");
    std::_Exit(127);
}

}  // namespace os
