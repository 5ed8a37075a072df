// A plain file of a folder, opened without following a symbolic link and checked once open,
// before its owner reads or writes it: a name that a peer gives must reach the file that was
// judged by that name, never one swapped in for it between the look and the open (a link to a
// kept file), nor a kept file under a second name (a hard link).
//
// A part file a book names is read as earlier releases read it, through hard links and through
// symbolic links that end inside its folder (OpenWithin); never a file a link leads to outside.
//
// The file is held open while the object lives. Name() opens that file itself, whatever the
// folder's entry has become meanwhile: the objects that load and save themselves by a name are
// given it. (Linux: the descriptor's entry under /proc/self/fd.)
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/fileops.h"

namespace os {

class PlainFile {
public:
    enum class Use : int32_t { read, write };

    PlainFile() = default;
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Opens the entry at the path, as it stands and as it proves once open: a plain file with
    // one name, the entry looked at, and, when checked is given, the file an earlier check found
    // (its device and inode). For writing, a missing entry is made new, so that a name put there
    // meanwhile is refused rather than written through; an existing file is opened as it is.
    // False with the errno value in error: a refusal (Refusal) or the system's own failure
    // (ENOENT for a missing file to read).
    bool Open(const char* path, Use use, int32_t& error, const FileInfo* checked = nullptr);
    // Opens for reading the plain file that the path leads to, its links followed (a link to a
    // link too), when that file lies in the folder or a folder below it; it may have other
    // names. EXDEV for a file outside, ENOENT for a link that leads nowhere, and the refusals of
    // Open for what is no plain file, or not the file that the path was found to lead to.
    bool OpenWithin(const char* path, const char* folder, int32_t& error);
    // Whether Open's error is its refusal of the file, not a failure to look or open: ELOOP (a
    // symbolic link, or a loop of them), EISDIR or EINVAL (no plain file), EMLINK (a file with
    // other names), ESTALE (not the file looked at or checked), EEXIST (a name that appeared
    // while one was made), EXDEV (a link that leads out of the folder).
    static bool Refusal(int32_t error);
    // What a refusal refused, for a log line; null for an error that is none.
    static const char* Refused(int32_t error);
    bool IsOpen() const { return fd_ >= 0; }
    // The held file takes the permissions of the file at the path (links followed), as a file
    // made to replace that one must, so that a private file stays private; nothing when no file
    // stands there.
    bool TakeMode(const char* path, int32_t& error);
    // The name that opens the held file; empty while none is held.
    std::string Name() const;
    void Close();

private:
    // Holds the descriptor just opened (its errno when below 0) once it proves a plain file, of
    // one name when alone, and the file looked at when entry is given; else closes it.
    bool hold(int fd, const FileInfo* entry, bool alone, int32_t& error);

    int fd_ = -1;
};

}  // namespace os
