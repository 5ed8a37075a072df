// A file handle over a POSIX descriptor: the four open modes of the system's files, whole reads
// and writes, positioning, write-through and byte-range locks.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/os/fileops.h"

namespace os {

enum class OpenMode : int32_t {
    Input,           // read only; the file must exist; others may read
    Output,          // write only; created, or emptied when it exists
    Append,          // write only; created when missing; positioned at the end, and every
                     // write lands at the end as it is then, past what other writers appended
    Update,          // read and write; created when missing; writes go through to the disk
    UpdateExisting,  // as Update, but the file must exist: a missing one is not made
    // As Update and UpdateExisting, but writes stay in the system's cache until a Flush or
    // SyncData: for owners that choose when their bytes must be on the disk.
    UpdateCached,
    UpdateExistingCached,
};

enum class SeekBase : int32_t { Begin = 0, Current = 1, End = 2 };

// What Open does with a symbolic link at the name: follow it to its file, or refuse it (ELOOP),
// also where a missing file would be made.
enum class Links : int32_t { follow, refuse };

// One open file. Not shared between threads: the owner serialises its use.
// Every operation clears Error() when it starts; a failure leaves the errno value there.
// Descriptors are not inherited by started programs.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // False when a handle is already open (EBUSY), when the system refuses, or when the name is
    // a directory (EISDIR): a directory is never a file here.
    bool Open(const char* path, OpenMode mode, Links links = Links::follow);
    // Releases the descriptor and with it this handle's locks. The descriptor is gone even when
    // the system reports an error (Linux frees it in every case); the error is still reported.
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool Writable() const { return writable_; }

    // Reads until count bytes are in the buffer or the end of the file is reached; done tells
    // how many arrived (0 at the end). A failure keeps in done what was read before it.
    bool Read(void* buffer, uint32_t count, uint32_t& done);
    // Writes all count bytes, repeating after short writes; true only when every byte is written.
    bool Write(const void* data, uint32_t count);
    // The same at an offset, leaving the position where it is (pread, pwrite).
    bool ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t& done);
    bool WriteAt(uint64_t offset, const void* data, uint32_t count);

    // Moves to offset from the base; the new position goes to newPosition when it is given.
    bool Seek(int64_t offset, SeekBase base, uint64_t* newPosition = nullptr);
    bool Position(uint64_t& position);
    bool Size(uint64_t& size);
    // Cuts the file to the size (or grows it with zeros); the position stays where it is.
    bool Truncate(uint64_t size);
    // Hands the written data to the disk (fsync).
    bool Flush();
    // Hands the written bytes to the disk with what reading them back needs (the size), not
    // the file's times (fdatasync): what an owner syncs where only its bytes matter.
    bool SyncData();
    bool Info(FileInfo& info);

    // Byte-range locks without waiting. They belong to this handle: another handle, in this
    // process or another, is refused an overlapping range (EAGAIN), and closing another handle
    // does not free them. As on the original platform a range this handle already holds cannot
    // be locked again, and Unlock needs the exact range of an earlier Lock (else EINVAL). A
    // length of 0 is refused (EINVAL). A read-only handle takes a shared lock, which other
    // read-only handles may share but a writing handle is refused.
    bool Lock(uint64_t offset, uint64_t length);
    bool Unlock(uint64_t offset, uint64_t length);

    int32_t Error() const { return error_; }

private:
    struct Range {
        uint64_t offset;
        uint64_t length;
    };

    bool Fail(int32_t error);
    bool Usable();
    bool SetLock(uint64_t offset, uint64_t length, int16_t type);
    bool Overlaps(uint64_t offset, uint64_t length) const;

    int fd_ = -1;
    bool writable_ = false;
    int32_t error_ = 0;
    std::vector<Range> locks_;
};

}  // namespace os
