// CFile under system calls that fail: each operation reports the failure, and the call after
// it finds the object in a state it can trust.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>
#include <string>

#include "base/core/file.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using os::Syscalls;
using tltest::SyscallFault;

struct Case {
    const char* name;
    // Swaps in its fault and makes the call that meets it.
    std::function<bool(CFile&)> failing;
    uint32_t code;   // Error() after it (0: logged only)
    int32_t system;  // SystemError() after it
    // The calls after it, with the faults gone.
    std::function<void(CFile&)> then;
};

bool ReadsBack(CFile& file, const std::string& expected) {
    char bytes[32] = {};
    return file.Seek(0, fromStart) && file.ReadBlock(bytes, uint32_t(expected.size()), nullptr) &&
           std::string(bytes) == expected;
}

// Opens the file from another thread: only possible once this one has let the object go.
bool OtherThreadOpens(CFile& file) {
    return std::async(std::launch::async, [&file] { return file.OpenInput() && file.Close(); })
        .get();
}

const Case kCases[] = {
    {"a write ends short, then the disk is full",
     [](CFile& f) {
         SyscallFault<&Syscalls::write> fault;
         fault.Short(1, 3).Fail(2, ENOSPC);
         return f.WriteBlock("abcdef", 6);
     },
     errFileWrite, ENOSPC,
     [](CFile& f) {
         // The bytes that did arrive are counted in the position.
         EXPECT_EQ(f.Where(), 3u);
         EXPECT_TRUE(f.WriteBlock("XY", 2));
         EXPECT_TRUE(ReadsBack(f, "abcXY56789"));
     }},
    {"fsync fails",
     [](CFile& f) {
         SyscallFault<&Syscalls::fsync> fault;
         fault.Fail(1, EIO);
         return f.WriteBlock("ab", 2) && f.Flush();
     },
     errFileFlush, EIO,
     [](CFile& f) {
         EXPECT_TRUE(f.Flush());
         EXPECT_TRUE(ReadsBack(f, "ab23456789"));
     }},
    {"close fails",
     [](CFile& f) {
         SyscallFault<&Syscalls::close> fault;
         fault.Fail(1, EIO);
         return f.Close();
     },
     errFileClose, EIO,
     [](CFile& f) {
         // Closed all the same, and let go.
         EXPECT_FALSE(f.FileIsOpen());
         EXPECT_TRUE(OtherThreadOpens(f));
         ASSERT_TRUE(f.OpenUpdate());
         EXPECT_TRUE(ReadsBack(f, "0123456789"));
     }},
    {"a lock is held elsewhere",
     [](CFile& f) {
         SyscallFault<&Syscalls::fcntl> fault;
         fault.Fail(1, EAGAIN);
         return f.Lock(0, 4);
     },
     0, EAGAIN,
     [](CFile& f) {
         // Nothing counts as held: the range can be taken and given back.
         EXPECT_TRUE(f.Lock(0, 4));
         EXPECT_TRUE(f.Unlock(0, 4));
         EXPECT_FALSE(f.Unlock(0, 4));
     }},
    {"an unlock fails",
     [](CFile& f) {
         if (!f.Lock(2, 2)) return true;
         SyscallFault<&Syscalls::fcntl> fault;
         fault.Fail(1, ENOLCK);
         return f.Unlock(2, 2);
     },
     errFileUnlock, ENOLCK,
     [](CFile& f) {
         // Still held, so it can be given back now.
         EXPECT_TRUE(f.Unlock(2, 2));
     }},
    {"a block read fails",
     [](CFile& f) {
         SyscallFault<&Syscalls::read> fault;
         fault.Fail(1, EIO);
         char bytes[4];
         return f.ReadBlock(bytes, 4, nullptr);
     },
     errFileRead, EIO,
     [](CFile& f) {
         EXPECT_EQ(f.Where(), 0u);
         EXPECT_TRUE(ReadsBack(f, "0123"));
     }},
    {"a line read fails",
     [](CFile& f) {
         SyscallFault<&Syscalls::read> fault;
         fault.Fail(1, EIO);
         char line[16];
         return f.ReadString(line, sizeof line);
     },
     errFileRead, EIO,
     [](CFile& f) {
         char line[16];
         EXPECT_TRUE(f.ReadString(line, sizeof line));
         EXPECT_STREQ(line, "0123456789");
     }},
    {"a seek fails",
     [](CFile& f) {
         SyscallFault<&Syscalls::lseek> fault;
         fault.Fail(1, EINVAL);
         return f.Seek(4, fromStart);
     },
     0, EINVAL,
     [](CFile& f) {
         EXPECT_EQ(f.Where(), 0u);
         EXPECT_TRUE(f.Seek(4, fromStart));
         EXPECT_EQ(f.Where(), 4u);
     }},
    {"the size cannot be read",
     [](CFile& f) {
         SyscallFault<&Syscalls::fstat> fault;
         fault.Fail(1, EIO);
         return f.Size() == 10;
     },
     0, EIO, [](CFile& f) { EXPECT_EQ(f.Size(), 10u); }},
    {"an open is refused",
     [](CFile& f) {
         if (!f.Close()) return true;
         SyscallFault<&Syscalls::open> fault;
         fault.Fail(1, EMFILE);
         return f.OpenOutput();
     },
     errFileOpen, EMFILE,
     [](CFile& f) {
         // Refused before anything was emptied, and let go.
         EXPECT_FALSE(f.FileIsOpen());
         EXPECT_TRUE(OtherThreadOpens(f));
         ASSERT_TRUE(f.OpenUpdate());
         EXPECT_TRUE(ReadsBack(f, "0123456789"));
     }},
};

TEST(FileFaults, EachCallReportsItsFailureAndTheNextCanTrustTheObject) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tltest::ScratchDir dir;
        const std::string path = dir / "data";
        tltest::WriteText(path, "0123456789");
        CFile file(path.c_str());
        ASSERT_TRUE(file.OpenUpdate());
        EXPECT_FALSE(c.failing(file));
        EXPECT_EQ(file.SystemError(), uint32_t(c.system));
        EXPECT_EQ(file.Error(), c.code);
        c.then(file);
        if (file.FileIsOpen()) {
            EXPECT_TRUE(file.Close());
        }
    }
}

}  // namespace
