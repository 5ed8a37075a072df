// File-system calls of the file sets: copying a file with its times, creating a file that must
// not exist yet, and telling a symbolic link from what it points to.
// Each reports a failure as false with the errno value in error; success sets error to 0.
#pragma once
#include <cstdint>

namespace os {

// Copies the bytes and the permission bits, replacing the target, and gives the target the
// source's access and modification times, so that a later comparison of times sees the two
// as equal. A target that is the source itself is refused (EINVAL): opening it for writing
// would empty it.
bool CopyFile(const char* from, const char* to, int32_t& error);

// Creates an empty file; fails with EEXIST when the name exists.
bool CreateNew(const char* path, int32_t& error);

// True when the name itself is a symbolic link (whatever it points to, if anything).
bool IsSymbolicLink(const char* path);

}  // namespace os
