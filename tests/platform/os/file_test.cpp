/*
 * Drives os::File against real files, pipes and a second process, and checks both the result of a
 * call and the errno value that Error() keeps after a failure. The plain tests work in a scratch
 * folder of their own and read the file back by its path, so they judge what reached the file
 * system rather than what the handle believes. The FileLock tests open one path through several
 * handles, because a lock belongs to the handle that took it. Signal handling and resource limits
 * are process-wide, so they are either put back or changed only in a child.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

// Makes repeatable bytes with a linear congruential generator, so two calls of one size agree and
// no reference file is needed. The unsigned product wraps by definition. The top byte is taken
// because the low bits of such a generator repeat in short cycles: the first x is 3554416254,
// which gives the byte 211. A block that is lost, doubled or swapped therefore shows in a
// comparison.
std::vector<char> Pattern(size_t size) {
    std::vector<char> bytes(size);
    uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    return bytes;
}

// One row of the open-mode table. A row that does not open has no file to compare afterwards, so
// its last field is null.
struct ModeCase {
    const char* name;
    os::OpenMode mode;
    bool existing;  // "old content" is there before the open
    bool opens;
    uint64_t start;     // the position right after the open
    const char* after;  // the file after writing "XYZ" and closing
};

TEST(File, OpenModesCreateTruncateAppendAndUpdate) {
    // Append starts at 11, the length of "old content". Output empties the file first, while the
    // update modes overwrite in place: three bytes turn "old content" into "XYZ content". Only
    // Input and UpdateExistingCached refuse a missing file.
    const ModeCase cases[] = {
        {"input", os::OpenMode::Input, true, true, 0, "old content"},
        {"input missing", os::OpenMode::Input, false, false, 0, nullptr},
        {"output", os::OpenMode::Output, true, true, 0, "XYZ"},
        {"output missing", os::OpenMode::Output, false, true, 0, "XYZ"},
        {"append", os::OpenMode::Append, true, true, 11, "old contentXYZ"},
        {"append missing", os::OpenMode::Append, false, true, 0, "XYZ"},
        {"update", os::OpenMode::Update, true, true, 0, "XYZ content"},
        {"update missing", os::OpenMode::Update, false, true, 0, "XYZ"},
        {"update cached", os::OpenMode::UpdateCached, true, true, 0, "XYZ content"},
        {"update cached missing", os::OpenMode::UpdateCached, false, true, 0, "XYZ"},
        {"existing cached", os::OpenMode::UpdateExistingCached, true, true, 0, "XYZ content"},
        {"existing cached missing", os::OpenMode::UpdateExistingCached, false, false, 0, nullptr},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row keeps the file of the row before from counting as an
        // existing one.
        ScratchDir dir;
        const std::string path = dir / "f";
        if (c.existing) WriteText(path, "old content");
        os::File file;
        ASSERT_EQ(file.Open(path.c_str(), c.mode), c.opens);
        if (!c.opens) {
            EXPECT_EQ(file.Error(), ENOENT);
            EXPECT_FALSE(file.IsOpen());
            // A refused open must not leave an empty file behind.
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        // 99 is no row's start, so a Position that succeeds without storing anything is noticed.
        uint64_t position = 99;
        ASSERT_TRUE(file.Position(position));
        EXPECT_EQ(position, c.start);
        const bool writable = c.mode != os::OpenMode::Input;
        EXPECT_EQ(file.Writable(), writable);
        EXPECT_EQ(file.Write("XYZ", 3), writable);
        if (!writable) {
            EXPECT_EQ(file.Error(), EBADF);
        }
        // Syncing succeeds on the read-only handle too, even right after its refused write.
        EXPECT_TRUE(file.SyncData());
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadText(path), c.after);
    }
}

TEST(File, DirectoriesAndSecondOpensAreRefused) {
    ScratchDir dir;
    for (os::OpenMode mode :
         {os::OpenMode::Input, os::OpenMode::Output, os::OpenMode::Append, os::OpenMode::Update}) {
        os::File file;
        EXPECT_FALSE(file.Open(dir.Path().c_str(), mode));
        // Linux itself lets a folder be opened for reading, so the Input case needs a check of its
        // own to end in EISDIR.
        EXPECT_EQ(file.Error(), EISDIR);
        EXPECT_FALSE(file.IsOpen());
    }
    os::File file;
    ASSERT_TRUE(file.Open((dir / "a").c_str(), os::OpenMode::Output));
    // The second open is refused before its path is touched: "b" is not created, and the handle
    // goes on writing to "a".
    EXPECT_FALSE(file.Open((dir / "b").c_str(), os::OpenMode::Output));
    EXPECT_EQ(file.Error(), EBUSY);
    EXPECT_TRUE(file.Write("still a", 7));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(dir / "a"), "still a");
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

// Asked to, a file is never opened through a symbolic link at its name, nor made where a link
// leads nowhere.
TEST(File, ALinkIsRefusedWhenAsked) {
    ScratchDir dir;
    WriteText(dir / "file", "bytes");
    std::filesystem::create_symlink(dir / "file", dir / "link");
    std::filesystem::create_symlink(dir / "none", dir / "dangling");
    for (os::OpenMode mode :
         {os::OpenMode::Input, os::OpenMode::UpdateCached, os::OpenMode::UpdateExistingCached}) {
        // Both names give ELOOP, because the link itself is refused whether or not it leads
        // anywhere. UpdateCached is the mode that could create "none" through the dangling link.
        for (const char* name : {"link", "dangling"}) {
            SCOPED_TRACE(name);
            os::File file;
            EXPECT_FALSE(file.Open((dir / name).c_str(), mode, os::Links::refuse));
            EXPECT_EQ(file.Error(), ELOOP);
        }
    }
    EXPECT_EQ(ReadText(dir / "file"), "bytes");
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
    os::File file;
    EXPECT_TRUE(file.Open((dir / "file").c_str(), os::OpenMode::Input, os::Links::refuse));
    EXPECT_TRUE(file.Close());
    // The same link opens when refusal is not asked for, so following links is the default.
    EXPECT_TRUE(file.Open((dir / "link").c_str(), os::OpenMode::Input));
}

TEST(File, ClosedHandleAndWrongDirectionFailWithTheSystemError) {
    os::File closed;
    char byte = 0;
    // Starts at 7 to show that a failed Read still sets the count to zero.
    uint32_t done = 7;
    uint64_t value = 0;
    EXPECT_FALSE(closed.Read(&byte, 1, done));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_FALSE(closed.Seek(0, os::SeekBase::Begin));
    EXPECT_FALSE(closed.Size(value));
    EXPECT_FALSE(closed.Flush());
    EXPECT_FALSE(closed.Lock(0, 1));
    EXPECT_FALSE(closed.Close());
    EXPECT_EQ(closed.Error(), EBADF);

    ScratchDir dir;
    os::File out;
    ASSERT_TRUE(out.Open((dir / "w").c_str(), os::OpenMode::Output));
    // Output opens for writing only, so the system refuses the read.
    EXPECT_FALSE(out.Read(&byte, 1, done));
    EXPECT_EQ(out.Error(), EBADF);
    // A successful call clears the error of the one before.
    EXPECT_TRUE(out.Write("x", 1));
    EXPECT_EQ(out.Error(), 0);
}

TEST(File, LargeBlocksRoundTripAndReadsStopAtTheEnd) {
    ScratchDir dir;
    const std::string path = dir / "big";
    // 8 << 20 is 8388608 bytes, or 8 MiB.
    const std::vector<char> data = Pattern(8 << 20);
    os::File out;
    ASSERT_TRUE(out.Open(path.c_str(), os::OpenMode::Output));
    ASSERT_TRUE(out.Write(data.data(), uint32_t(data.size())));
    ASSERT_TRUE(out.Flush());
    ASSERT_TRUE(out.Close());

    os::File in;
    ASSERT_TRUE(in.Open(path.c_str(), os::OpenMode::Input));
    // The buffer is 100 bytes longer than the file. A read that meets the end still succeeds and
    // reports the shorter count.
    std::vector<char> back(data.size() + 100);
    uint32_t done = 0;
    ASSERT_TRUE(in.Read(back.data(), uint32_t(back.size()), done));
    ASSERT_EQ(done, data.size());
    back.resize(done);
    EXPECT_TRUE(back == data);
    // At the end of the file a read succeeds with zero bytes; callers tell the end by the count,
    // not by a failure.
    EXPECT_TRUE(in.Read(back.data(), 10, done));
    EXPECT_EQ(done, 0u);
}

// Does nothing, but has to exist: an ignored signal would not interrupt a blocked write().
extern "C" void IgnoreSignal(int) {}

// A pipe takes a large write in parts; a signal in between makes write() return the part
// that went through. The handle must go on with the rest.
TEST(File, WriteGoesOnAfterAShortWrite) {
    ScratchDir dir;
    const std::string path = dir / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe for reading would wait for a writer, and this thread is to open that end
    // later. O_NONBLOCK avoids the wait, and it is cleared again below so that the reads wait for
    // data.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    os::File out;
    ASSERT_TRUE(out.Open(path.c_str(), os::OpenMode::Output));

    struct sigaction interrupt {
    }, previous{};
    interrupt.sa_handler = IgnoreSignal;  // no SA_RESTART: the write returns early
    sigemptyset(&interrupt.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);

    // Four times what the pipe holds, so the write cannot end before the reader drains it.
    const std::vector<char> data = Pattern(size_t(capacity) * 4);
    std::atomic<bool> written{false};
    // The write needs its own thread because it blocks until this one reads. Closing the handle
    // there gives the read loop its end of file; without that the loop would wait forever.
    std::thread writer([&] {
        written = out.Write(data.data(), uint32_t(data.size()));
        out.Close();
    });
    // Once the pipe is full, the writer sits in write() with a first part passed.
    int queued = 0;
    while (ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity) std::this_thread::yield();
    ASSERT_EQ(queued, capacity);
    // Sent to the writer's thread alone; a signal to the whole process could be delivered to this
    // one and leave the write undisturbed.
    pthread_kill(writer.native_handle(), SIGUSR1);

    std::vector<char> received;
    char chunk[4096];
    // A count of zero means that the writing end is closed. A read cut short by a signal is simply
    // repeated.
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0);
        received.insert(received.end(), chunk, chunk + n);
    }
    writer.join();
    close(reader);
    // The old handler comes back only after the join, when no write is left to be interrupted.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

// With a file-size limit the system writes the part that fits and then refuses: the write
// must report the failure, not the part.
TEST(File, WriteThatCannotFinishReportsTheError) {
    ScratchDir dir;
    const std::string path = dir / "limited";
    // The limit and the ignored signal would stay with the whole test program, so a child takes
    // them. It returns 1 for the expected EFBIG, 0 if the write claimed success, 2 for another
    // error, and 3 or 4 if the setup failed.
    const int code = tltest::RunInChild([&] {
        // By default SIGXFSZ ends the process; once it is ignored, the write fails with EFBIG
        // instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        os::File out;
        if (!out.Open(path.c_str(), os::OpenMode::Output)) return 4;
        const std::vector<char> data = Pattern(10000);
        if (out.Write(data.data(), uint32_t(data.size()))) return 0;
        return out.Error() == EFBIG ? 1 : 2;
    });
    EXPECT_EQ(code, 1);
    // The first 4096 of the 10000 bytes stay in the file: a failed write is not undone.
    EXPECT_EQ(std::filesystem::file_size(path), 4096u);
}

TEST(File, SeekPositionAndSize) {
    ScratchDir dir;
    os::File file;
    ASSERT_TRUE(file.Open((dir / "s").c_str(), os::OpenMode::Update));
    ASSERT_TRUE(file.Write("0123456789", 10));
    struct Step {
        int64_t offset;
        os::SeekBase base;
        bool ok;
        uint64_t position;  // after the step
    };
    // Each step starts where the last one ended, in a file of 10 bytes: 3, then 3 + 4 = 7, 7 - 2 =
    // 5 and 10 - 1 = 9. 10 - 20 would lie before the start, so it fails and the position stays 9.
    // Going past the end to 15 is allowed.
    const Step steps[] = {
        {3, os::SeekBase::Begin, true, 3},    {4, os::SeekBase::Current, true, 7},
        {-2, os::SeekBase::Current, true, 5}, {-1, os::SeekBase::End, true, 9},
        {-20, os::SeekBase::End, false, 9},   {15, os::SeekBase::Begin, true, 15},
    };
    for (const Step& s : steps) {
        uint64_t reported = 0, position = 0;
        EXPECT_EQ(file.Seek(s.offset, s.base, &reported), s.ok) << s.offset;
        if (s.ok)
            EXPECT_EQ(reported, s.position);
        else
            EXPECT_EQ(file.Error(), EINVAL);
        // Asks anew instead of relying on the reported value, which also shows that a refused seek
        // moved nothing.
        ASSERT_TRUE(file.Position(position));
        EXPECT_EQ(position, s.position);
    }
    uint64_t size = 0, position = 0;
    ASSERT_TRUE(file.Seek(4, os::SeekBase::Begin));
    ASSERT_TRUE(file.Size(size));
    // Seeking to 15 did not make the file longer, and asking for the size leaves the position at
    // 4, as the read of "45" confirms.
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(file.Position(position));
    EXPECT_EQ(position, 4u);
    char two[2];
    uint32_t done = 0;
    ASSERT_TRUE(file.Read(two, 2, done));
    EXPECT_EQ(std::string(two, done), "45");
}

TEST(File, FlushOfAPipeReportsTheSystemError) {
    ScratchDir dir;
    const std::string path = dir / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // With a reader present, opening the pipe for writing does not wait.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    os::File out;
    ASSERT_TRUE(out.Open(path.c_str(), os::OpenMode::Output));
    // A pipe has no storage to sync, so fsync gives EINVAL. Flush passes that on rather than
    // hiding it.
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Error(), EINVAL);
    EXPECT_TRUE(out.Close());
    close(reader);
}

TEST(File, InfoOfAnOpenFile) {
    ScratchDir dir;
    os::File file;
    ASSERT_TRUE(file.Open((dir / "i").c_str(), os::OpenMode::Output));
    ASSERT_TRUE(file.Write("12345", 5));
    os::FileInfo info;
    // Asked while the file is still open, so the five bytes must already count.
    ASSERT_TRUE(file.Info(info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(info.directory);
    EXPECT_GT(info.writeTime, 0u);
}

// Locks travel with the file when a handle is moved, and the handle moved from is closed.
TEST(File, MovedHandleKeepsItsFileAndLocks) {
    ScratchDir dir;
    const std::string path = dir / "m";
    os::File first;
    ASSERT_TRUE(first.Open(path.c_str(), os::OpenMode::Update));
    ASSERT_TRUE(first.Lock(0, 1));
    os::File moved(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    os::File other;
    ASSERT_TRUE(other.Open(path.c_str(), os::OpenMode::Update));
    EXPECT_FALSE(other.Lock(0, 1));
    EXPECT_TRUE(moved.Unlock(0, 1));
    EXPECT_TRUE(other.Lock(0, 1));
    // Assigns over a handle that is still open. That handle gave up its own lock above, so the
    // Unlock that follows can only succeed with the lock brought over from other.
    moved = std::move(other);
    EXPECT_TRUE(moved.Unlock(0, 1));
}

// Lets several handles, here or in a child, compete for byte ranges of one file.
class FileLock : public ::testing::Test {
protected:
    void SetUp() override { path_ = dir_ / "book"; }

    // The default mode creates the file, so the first handle of a test needs no preparation; Input
    // does.
    bool Open(os::File& file, os::OpenMode mode = os::OpenMode::Update) {
        return file.Open(path_.c_str(), mode);
    }

    // 0: a handle of another process got the range; 1: it was refused as held; else a failure.
    int LockInOtherProcess(uint64_t offset, uint64_t length) {
        // The child opens a handle of its own, and its lock goes when it ends, so a probe that
        // returns 0 leaves the range free again.
        return tltest::RunInChild([&] {
            os::File file;
            if (!Open(file)) return 2;
            if (file.Lock(offset, length)) return 0;
            return file.Error() == EAGAIN ? 1 : 3;
        });
    }

    ScratchDir dir_;
    std::string path_;
};

TEST_F(FileLock, HandlesOfOneProcessExcludeEachOther) {
    os::File a, b;
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    ASSERT_TRUE(a.Lock(10, 5));
    struct Probe {
        uint64_t offset, length;
        bool free;
    };
    // Bytes 10 to 14 are held. 14+10 starts on the last of them and 0+11 ends on the first, so
    // both are refused, while 9 and 15 only touch the range and are free.
    const Probe probes[] = {{10, 5, false}, {12, 1, false}, {14, 10, false}, {0, 11, false},
                            {9, 1, true},   {15, 1, true},  {1000, 1, true}};
    for (const Probe& p : probes) {
        EXPECT_EQ(b.Lock(p.offset, p.length), p.free) << p.offset << "+" << p.length;
        // A range that was won is given back at once, so the next probe meets only the lock of a.
        if (p.free)
            EXPECT_TRUE(b.Unlock(p.offset, p.length));
        else
            EXPECT_EQ(b.Error(), EAGAIN);
    }
    ASSERT_TRUE(a.Unlock(10, 5));
    EXPECT_TRUE(b.Lock(12, 1));
    // One byte held inside the range, number 12, is enough to refuse all of it.
    EXPECT_FALSE(a.Lock(10, 5));
}

// Classic POSIX record locks of a process on a file all vanish when it closes any descriptor of
// that file. Here the lock of a must survive the closing of b.
TEST_F(FileLock, ClosingAHandleFreesOnlyItsOwnLocks) {
    os::File a, b, c;
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    ASSERT_TRUE(Open(c));
    ASSERT_TRUE(a.Lock(0, 1));
    ASSERT_TRUE(b.Lock(1, 1));
    ASSERT_TRUE(b.Close());
    EXPECT_FALSE(c.Lock(0, 1));
    EXPECT_TRUE(c.Lock(1, 1));
    ASSERT_TRUE(a.Close());
    EXPECT_TRUE(c.Lock(0, 1));
}

TEST_F(FileLock, AnotherProcessIsRefusedUntilTheRangeIsFree) {
    os::File a;
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(a.Lock(100, 1));
    EXPECT_EQ(LockInOtherProcess(100, 1), 1);
    EXPECT_EQ(LockInOtherProcess(101, 1), 0);
    ASSERT_TRUE(a.Unlock(100, 1));
    EXPECT_EQ(LockInOtherProcess(100, 1), 0);
    ASSERT_TRUE(a.Lock(100, 1));
    // Closing without an Unlock must free the range as well.
    ASSERT_TRUE(a.Close());
    EXPECT_EQ(LockInOtherProcess(100, 1), 0);
}

TEST_F(FileLock, OneHandleCannotTakeARangeTwiceAndUnlocksOnlyWhatItHolds) {
    os::File a;
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(a.Lock(0, 4));
    // Bytes 2 to 5 overlap the handle's own 0 to 3. The call is refused as if another held them,
    // not merged into one larger lock.
    EXPECT_FALSE(a.Lock(2, 4));
    EXPECT_EQ(a.Error(), EAGAIN);
    // An Unlock must name a range just as it was locked; a part of it is refused.
    EXPECT_FALSE(a.Unlock(0, 2));
    EXPECT_EQ(a.Error(), EINVAL);
    EXPECT_FALSE(a.Unlock(8, 1));
    EXPECT_FALSE(a.Lock(5, 0));
    EXPECT_EQ(a.Error(), EINVAL);
    // The end would be UINT64_MAX - 1 + 2, which wraps round to 0, so the range is refused as
    // invalid.
    EXPECT_FALSE(a.Lock(UINT64_MAX - 1, 2));
    EXPECT_EQ(a.Error(), EINVAL);
    // The refused calls left the first lock whole.
    EXPECT_EQ(LockInOtherProcess(3, 1), 1);
    EXPECT_TRUE(a.Unlock(0, 4));
    EXPECT_FALSE(a.Unlock(0, 4));
    EXPECT_EQ(LockInOtherProcess(3, 1), 0);
}

TEST_F(FileLock, ReadOnlyHandlesShareButExcludeWriters) {
    // Input does not create a file, so one must be there before the readers open it.
    WriteText(path_, "data");
    os::File r1, r2, w;
    ASSERT_TRUE(Open(r1, os::OpenMode::Input));
    ASSERT_TRUE(Open(r2, os::OpenMode::Input));
    ASSERT_TRUE(Open(w));
    // A read-only handle takes a shared lock and a writable one an exclusive lock. Readers can
    // therefore hold the same byte together, and the writer gets it only after both have closed.
    ASSERT_TRUE(r1.Lock(0, 1));
    EXPECT_TRUE(r2.Lock(0, 1));
    EXPECT_FALSE(w.Lock(0, 1));
    ASSERT_TRUE(r1.Close());
    ASSERT_TRUE(r2.Close());
    ASSERT_TRUE(w.Lock(0, 1));
    os::File r3;
    ASSERT_TRUE(Open(r3, os::OpenMode::Input));
    EXPECT_FALSE(r3.Lock(0, 1));
}

}  // namespace
