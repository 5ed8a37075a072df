// Operations on names in the file system: existence, removal, directories, the current
// directory, renaming, and the sizes and times a directory entry shows.
// Each reports a failure as false with the errno value in error; success sets error to 0.
#pragma once
#include <dirent.h>

#include <cstdint>
#include <string>

#include "platform/os/clock.h"

namespace os {

// An instant as a file system stamps its entries: seconds since 1970 UTC and nanoseconds, as
// fine as the file system keeps them.
struct StampTime {
    int64_t seconds = 0;
    uint32_t nanos = 0;
    bool operator==(const StampTime&) const = default;
};

// File times count 100-nanosecond intervals since 1 January 1601 UTC, the stored form of
// the original platform's file times.
struct FileInfo {
    uint64_t size = 0;
    // The birth time where the file system records it, else the last status change.
    uint64_t creationTime = 0;
    uint64_t writeTime = 0;
    // The last status change, which every change of the entry moves (a name added to a folder
    // or taken out, a write, a time set by hand), and the last write, as stamped.
    StampTime changed;
    StampTime written;
    bool directory = false;
    bool regular = false;
    // Only from GetEntryInfo: the name is a symbolic link.
    bool link = false;
    // Which file it is: the two stay the same while a name leads to the same file.
    uint64_t device = 0;
    uint64_t inode = 0;
    // How many names (hard links) the file has.
    uint32_t links = 0;
    // Its permission bits (07777).
    uint32_t mode = 0;
};

// The clock that stamps the changes to local file systems, read now: a change made after the
// call is stamped with this instant or a later one, cut to the file system's grain.
StampTime StampClock();
// Whether a change made after the stamp clock read now can no longer leave an entry with the
// change time it has: that time lies before now by twice the grain it shows itself (a time
// with nanoseconds is cut to a grain that divides them; one without, to two seconds at most).
// Only then does an unchanged change time tell that nothing changed since now.
bool StampSettled(const StampTime& changed, const StampTime& now);
// Whether every change to the file system that holds the path is made by this machine, and so
// stamped by its clock (a network file system's server stamps by its own).
bool LocalFileSystem(const char* path);

// True when the name exists, as a file or a directory.
bool Exists(const char* path, int32_t& error);
bool RemoveFile(const char* path, int32_t& error);
bool MakeDir(const char* path, int32_t& error);
bool RemoveDir(const char* path, int32_t& error);
bool CurrentDir(std::string& path, int32_t& error);
bool ChangeDir(const char* path, int32_t& error);

// Hands a directory's entries to the disk, so that a file just made in it outlasts a power
// loss (fsync of the directory).
bool SyncFolder(const char* path, int32_t& error);
// Reads up to n bytes from the start of the named file in one open, read and close; done
// tells how many arrived. A missing file is ENOENT; a symbolic link at the name is never
// followed (ELOOP).
bool ReadHead(const char* path, void* buffer, uint32_t n, uint32_t& done, int32_t& error);

// Moves a file or directory to a new name; an existing target is never replaced (EEXIST).
bool Rename(const char* from, const char* to, int32_t& error);
// Moves a file to a new name in one step, replacing a file of that name: a reader of the name
// sees the old file or the new one, never a part of either.
bool Replace(const char* from, const char* to, int32_t& error);
// Swaps two names in one step: each then names the file the other did. A file system that
// cannot is EINVAL (or ENOSYS), with both names as they were.
bool Exchange(const char* one, const char* other, int32_t& error);

// Follows symbolic links, as opening the name would.
bool GetFileInfo(const char* path, FileInfo& info, int32_t& error);
// The directory entry itself: a symbolic link is described, not followed.
bool GetEntryInfo(const char* path, FileInfo& info, int32_t& error);
// The same for an open descriptor (File::Info).
bool GetDescriptorInfo(int32_t descriptor, FileInfo& info, int32_t& error);
// The absolute name of an existing file with every symbolic link, "." and ".." resolved: the
// file that opening the name reaches.
bool RealPath(const char* path, std::string& real, int32_t& error);

// The entries of one directory, read one at a time in the system's order ("." and ".."
// among them).
class DirectoryList {
public:
    DirectoryList() = default;
    ~DirectoryList();
    DirectoryList(const DirectoryList&) = delete;
    DirectoryList& operator=(const DirectoryList&) = delete;

    // What the listing tells of an entry without a stat: a link, or an entry of a file system
    // that does not say, is of another kind.
    enum class Kind { regular, directory, other };

    bool Open(const char* path, int32_t& error);
    bool IsOpen() const { return dir_ != nullptr; }
    // The next entry's name and kind. False at the end (error 0) or on a failure.
    bool Next(std::string& name, Kind& kind, int32_t& error);
    // The same, with only whether the listing marks the entry as a directory (a link to one
    // is not marked).
    bool Next(std::string& name, bool& directory, int32_t& error);
    void Close();

private:
    DIR* dir_ = nullptr;
};

// A file time moved by the local time zone's offset at that instant.
uint64_t LocalFileTime(uint64_t fileTime);
// The local calendar date and time of day of a file time.
CivilTime LocalCivilTime(uint64_t fileTime);

}  // namespace os
