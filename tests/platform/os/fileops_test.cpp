/*
 * Exercises the file operations that work on paths: looking up, making, removing, renaming,
 * describing and listing entries, along with the clock and time-zone conversions that go with
 * them. The calls that take a path return a bool and put an errno value in their last argument,
 * and the tests check both against real entries in a scratch folder. The renameat2 defined here
 * replaces the library's, so that one flag can send os::Rename down its second route. That flag,
 * the current folder and the TZ variable belong to the whole process, so whoever changes one puts
 * it back.
 */
#include "platform/os/fileops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "tests/support/scratch.h"

namespace {

// Set while a test plays a file system that has no renameat2, to reach the fallback.
bool renameat2Refused = false;

}  // namespace

// Stands in for the C library's renameat2 in this test program.
extern "C" int renameat2(int oldDir, const char* from, int newDir, const char* to,
                         unsigned int flags) noexcept {
    // EINVAL is what Linux reports when a file system does not support the flags that were asked
    // for.
    if (renameat2Refused) {
        errno = EINVAL;
        return -1;
    }
    // Goes straight to the kernel, since a call by name would come back to this function. syscall
    // also returns -1 and sets errno, so callers see the usual contract.
    return int(syscall(SYS_renameat2, oldDir, from, newDir, to, flags));
}

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

TEST(FileOps, ExistsMakeAndRemove) {
    ScratchDir dir;
    const std::string file = dir / "f", sub = dir / "d", missing = dir / "missing";
    WriteText(file, "x");
    // Starts at -1, so the check for 0 shows that success clears the error too.
    int32_t error = -1;
    EXPECT_TRUE(os::Exists(file.c_str(), error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(os::Exists(missing.c_str(), error));
    EXPECT_EQ(error, ENOENT);

    ASSERT_TRUE(os::MakeDir(sub.c_str(), error));
    EXPECT_TRUE(os::Exists(sub.c_str(), error));
    EXPECT_FALSE(os::MakeDir(sub.c_str(), error));
    EXPECT_EQ(error, EEXIST);
    // The file inside makes the folder non-empty; once it is removed, the same RemoveDir succeeds.
    WriteText(sub + "/inner", "y");
    EXPECT_FALSE(os::RemoveDir(sub.c_str(), error));
    EXPECT_EQ(error, ENOTEMPTY);
    // Files and folders have separate calls: removing a folder as a file is refused, not carried
    // out.
    EXPECT_FALSE(os::RemoveFile(sub.c_str(), error));
    EXPECT_EQ(error, EISDIR);
    ASSERT_TRUE(os::RemoveFile((sub + "/inner").c_str(), error));
    EXPECT_TRUE(os::RemoveDir(sub.c_str(), error));
    EXPECT_FALSE(os::Exists(sub.c_str(), error));

    EXPECT_TRUE(os::RemoveFile(file.c_str(), error));
    EXPECT_FALSE(os::RemoveFile(file.c_str(), error));
    EXPECT_EQ(error, ENOENT);
}

// A file's first bytes come in one call; a missing file is ENOENT, a pipe holds nothing up, and a
// symbolic link is not followed. A folder is synced; a missing one is ENOENT.
TEST(FileOps, HeadsOfFilesAndFolderSyncs) {
    ScratchDir dir;
    const std::string file = dir / "f", pipe = dir / "p", missing = dir / "missing";
    WriteText(file, "0123456789");
    char head[8] = {};
    uint32_t done = 99;
    int32_t error = -1;
    ASSERT_TRUE(os::ReadHead(file.c_str(), head, 8, done, error));
    // The head has no terminating zero, so the count bounds the string. Eight of the ten bytes
    // fit; the two-byte file below gives a count of 2 and is still a success.
    EXPECT_EQ(std::string(head, done), "01234567");
    WriteText(file, "ab");
    ASSERT_TRUE(os::ReadHead(file.c_str(), head, 8, done, error));
    EXPECT_EQ(std::string(head, done), "ab");
    EXPECT_FALSE(os::ReadHead(missing.c_str(), head, 8, done, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Nobody writes to this pipe, so a plain open for reading would hang the test here.
    EXPECT_FALSE(os::ReadHead(pipe.c_str(), head, 8, done, error));
    std::filesystem::create_symlink(file, dir / "link");
    EXPECT_FALSE(os::ReadHead((dir / "link").c_str(), head, 8, done, error));
    EXPECT_EQ(error, ELOOP);

    EXPECT_TRUE(os::SyncFolder(dir.Path().c_str(), error));
    EXPECT_FALSE(os::SyncFolder(missing.c_str(), error));
    EXPECT_EQ(error, ENOENT);
}

TEST(FileOps, CurrentDirFollowsChangesAndLongPaths) {
    ScratchDir dir;
    std::string start;
    int32_t error = -1;
    // The current folder belongs to the whole program, so it is kept for the way back at the end.
    ASSERT_TRUE(os::CurrentDir(start, error));
    // Deeper than the first buffer the lookup tries.
    std::string deep = std::filesystem::canonical(dir.Path()).string();
    // Each level adds 27 characters and the digits of the length so far. That keeps a single name
    // far below the usual limit of 255 while the whole path grows past 700.
    while (deep.size() < 700) {
        deep += "/a-rather-long-folder-name-" + std::to_string(deep.size());
        ASSERT_TRUE(os::MakeDir(deep.c_str(), error)) << error;
    }
    ASSERT_TRUE(os::ChangeDir(deep.c_str(), error));
    std::string now;
    EXPECT_TRUE(os::CurrentDir(now, error));
    EXPECT_EQ(now, deep);
    EXPECT_FALSE(os::ChangeDir((dir / "missing").c_str(), error));
    EXPECT_EQ(error, ENOENT);
    ASSERT_TRUE(os::ChangeDir(start.c_str(), error));
}

// Runs each test twice, once with the system's renameat2 and once with the one that refuses,
// because both routes must keep the same promises.
class Rename : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { renameat2Refused = GetParam(); }
    // Tests outside this fixture count on the real call, so the flag must not stay set.
    void TearDown() override { renameat2Refused = false; }
    ScratchDir dir_;
};

TEST_P(Rename, MovesToAFreeName) {
    const std::string from = dir_ / "a", to = dir_ / "b";
    WriteText(from, "moved");
    int32_t error = -1;
    ASSERT_TRUE(os::Rename(from.c_str(), to.c_str(), error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_EQ(ReadText(to), "moved");
}

// A plain rename() would silently replace the target. Both routes must report EEXIST instead and
// leave both files as they were.
TEST_P(Rename, NeverReplacesAnExistingFile) {
    const std::string from = dir_ / "a", to = dir_ / "b";
    WriteText(from, "new");
    WriteText(to, "precious");
    int32_t error = 0;
    EXPECT_FALSE(os::Rename(from.c_str(), to.c_str(), error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(ReadText(from), "new");
    EXPECT_EQ(ReadText(to), "precious");
}

// The counterpart of Rename, for callers who do want the target replaced. The second call fails
// because the first used up the source.
TEST(Replace, TakesTheNameOfAnExistingFile) {
    ScratchDir dir;
    const std::string from = dir / "a", to = dir / "b";
    WriteText(from, "new");
    WriteText(to, "old");
    int32_t error = -1;
    ASSERT_TRUE(os::Replace(from.c_str(), to.c_str(), error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_EQ(ReadText(to), "new");
    EXPECT_FALSE(os::Replace(from.c_str(), to.c_str(), error));
    EXPECT_EQ(error, ENOENT);
}

TEST_P(Rename, MissingSourceFails) {
    int32_t error = 0;
    EXPECT_FALSE(os::Rename((dir_ / "none").c_str(), (dir_ / "b").c_str(), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b"));
}

// The parameter becomes the flag, so "Atomic" runs with the real call and "ByLink" with the
// refused one.
INSTANTIATE_TEST_SUITE_P(FileOps, Rename, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByLink" : "Atomic"; });

// Kept out of the parameterised tests: Linux allows no hard links to folders, so the route by link
// cannot serve them.
TEST(FileOps, DirectoriesRenameAtomically) {
    ScratchDir dir;
    const std::string from = dir / "d", to = dir / "e";
    int32_t error = -1;
    ASSERT_TRUE(os::MakeDir(from.c_str(), error));
    EXPECT_TRUE(os::Rename(from.c_str(), to.c_str(), error));
    EXPECT_TRUE(std::filesystem::is_directory(to));
}

// 5 March 2001, 09:07:04 UTC, as a count of 100 ns since 1601.
constexpr time_t kUnixTime = 983783224;
// The seconds from 1601 to 1970 are 11644473600, and (983783224 + 11644473600) * 10000000 gives
// this value.
constexpr uint64_t kFileTime = 126282568240000000ull;

TEST(FileOps, InfoGivesSizeKindAndFileTimes) {
    ScratchDir dir;
    const std::string file = dir / "f";
    WriteText(file, "twelve bytes");
    // The first entry is the access time and the second the write time. They differ by 500 ns, so
    // mixing them up would show: 500 ns are 5 units of 100 ns, hence kFileTime + 5 below.
    const struct timespec times[2] = {{kUnixTime, 0}, {kUnixTime, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    os::FileInfo info;
    int32_t error = -1;
    ASSERT_TRUE(os::GetFileInfo(file.c_str(), info, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(info.size, 12u);
    EXPECT_FALSE(info.directory);
    EXPECT_EQ(info.writeTime, kFileTime + 5);
    // The same time again with its full nanoseconds, which the count of 100 ns would round.
    EXPECT_EQ(info.written, (os::StampTime{kUnixTime, 500}));
    // Birth or status change: either happened just now, long after the back-dated write time.
    const uint64_t now = (uint64_t(time(nullptr)) + 11644473600ull) * 10000000ull;
    // The window reaches from ten minutes back to one second ahead, which leaves room for a slow
    // run and for rounding.
    EXPECT_GT(info.creationTime, now - 600 * 10000000ull);
    EXPECT_LE(info.creationTime, now + 10000000ull);

    ASSERT_TRUE(os::GetFileInfo(dir.Path().c_str(), info, error));
    EXPECT_TRUE(info.directory);
    EXPECT_FALSE(os::GetFileInfo((dir / "none").c_str(), info, error));
    EXPECT_EQ(error, ENOENT);
}

// A symbolic link as an entry and as the file it leads to, and the names that reach it.
TEST(FileOps, LinksAreFollowedOrDescribed) {
    ScratchDir dir;
    WriteText(dir / "f", "x");
    ASSERT_EQ(mkdir((dir / "d").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "d/to-f").c_str()), 0);
    ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    os::FileInfo info;
    int32_t error = -1;
    // GetFileInfo follows the link and describes the file, while GetEntryInfo stops at the link.
    // The dangling one can therefore still be described as an entry.
    ASSERT_TRUE(os::GetFileInfo((dir / "d/to-f").c_str(), info, error));
    EXPECT_TRUE(info.regular);
    EXPECT_FALSE(info.link);
    ASSERT_TRUE(os::GetEntryInfo((dir / "d/to-f").c_str(), info, error));
    EXPECT_TRUE(info.link);
    EXPECT_FALSE(info.regular);
    ASSERT_TRUE(os::GetEntryInfo((dir / "dangling").c_str(), info, error));
    EXPECT_TRUE(info.link);
    ASSERT_TRUE(os::GetEntryInfo(dir.Path().c_str(), info, error));
    EXPECT_TRUE(info.directory);
    EXPECT_FALSE(info.regular);

    std::string real;
    ASSERT_TRUE(os::RealPath((dir / "d/../d/./to-f").c_str(), real, error));
    std::string folder;
    // The scratch folder may itself be reached through a link, so its own real path is the base
    // for the comparison.
    ASSERT_TRUE(os::RealPath(dir.Path().c_str(), folder, error));
    EXPECT_EQ(real, folder + "/f");
    EXPECT_FALSE(os::RealPath((dir / "dangling").c_str(), real, error));
    EXPECT_EQ(error, ENOENT);
}

// A change time is settled once a change made after the clock's reading would stamp another:
// it lies two of its grains before the reading, the grain being the largest that divides its
// nanoseconds (two seconds for a time without them, which some file systems keep).
TEST(FileOps, StampsSettleTwoGrainsBeforeTheClock) {
    constexpr int64_t kThen = 1700000000;
    // 30000000 ns counts in steps of 10 ms, so it settles at 50000000; 1234100 counts in steps of
    // 100 and settles at 1234300. A time without nanoseconds has a grain of two seconds and needs
    // four: 3.999999999 seconds are not enough. A change that lies after the reading is not
    // settled.
    const struct {
        const char* name;
        os::StampTime changed;
        os::StampTime now;
        bool settled;
    } cases[] = {
        {"nanoseconds, the same instant", {kThen, 123456789}, {kThen, 123456789}, false},
        {"nanoseconds, one grain later", {kThen, 123456789}, {kThen, 123456790}, false},
        {"nanoseconds, two grains later", {kThen, 123456789}, {kThen, 123456791}, true},
        {"nanoseconds, before the clock read", {kThen, 999999999}, {kThen, 0}, false},
        {"hundreds of nanoseconds, 100 ns later", {kThen, 1234100}, {kThen, 1234200}, false},
        {"hundreds of nanoseconds, 200 ns later", {kThen, 1234100}, {kThen, 1234300}, true},
        {"ten milliseconds, ten later", {kThen, 30000000}, {kThen, 40000000}, false},
        {"ten milliseconds, twenty later", {kThen, 30000000}, {kThen, 50000000}, true},
        {"whole seconds, a second later", {kThen, 0}, {kThen + 1, 0}, false},
        {"whole seconds, three seconds later", {kThen, 0}, {kThen + 3, 999999999}, false},
        {"whole seconds, four seconds later", {kThen, 0}, {kThen + 4, 0}, true},
        {"before 1970", {-5, 0}, {kThen, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(os::StampSettled(c.changed, c.now), c.settled);
    }
    // The clock that stamps the changes: a change made now stamps its time or a later one.
    ScratchDir dir;
    // Must be read before the write. Linux stamps files from a coarse clock that lags behind the
    // precise one, so with the precise clock the file could seem to have changed before this
    // reading.
    const os::StampTime before = os::StampClock();
    WriteText(dir / "f", "x");
    os::FileInfo info;
    int32_t error = 0;
    ASSERT_TRUE(os::GetFileInfo((dir / "f").c_str(), info, error));
    // Both parts are joined into one count, because the nanoseconds alone drop back whenever a
    // second turns over.
    EXPECT_GE(info.changed.seconds * 1000000000 + info.changed.nanos,
              before.seconds * 1000000000 + before.nanos);
}

// The listing tells a file, a folder and a link apart without a stat of each.
TEST(FileOps, AListingTellsTheKindsItKnows) {
    ScratchDir dir;
    WriteText(dir / "file", "x");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    os::DirectoryList list;
    int32_t error = 0;
    ASSERT_TRUE(list.Open(dir.Path().c_str(), error));
    // Keyed by name, as a folder is listed in no fixed order.
    std::map<std::string, os::DirectoryList::Kind> kinds;
    std::string name;
    os::DirectoryList::Kind kind = os::DirectoryList::Kind::other;
    while (list.Next(name, kind, error)) kinds[name] = kind;
    // Next returns false both at the end and on a failure; only an error of 0 tells that the
    // listing was complete.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(kinds.at("folder"), os::DirectoryList::Kind::directory);
    EXPECT_EQ(kinds.at("."), os::DirectoryList::Kind::directory);
    // A file system may tell nothing of an entry's kind; the ones the tests run on do.
    EXPECT_NE(kinds.at("file"), os::DirectoryList::Kind::directory);
    // The link leads to a regular file, so this fails if the listing describes the target instead
    // of the entry.
    EXPECT_NE(kinds.at("link"), os::DirectoryList::Kind::regular);
    EXPECT_NE(kinds.at("link"), os::DirectoryList::Kind::directory);
}

TEST(FileOps, LocalTimesFollowTheTimeZone) {
    const char* saved = getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer that getenv gave.
    const std::string previous = saved ? saved : "";
    struct Zone {
        const char* tz;
        int32_t hours;  // east of UTC
    };
    // POSIX zone strings count hours west of UTC, so "EET-2" lies two hours east and "EST5" five
    // hours west. 09:07:04 becomes 11:07:04 and 04:07:04, still on the same day, which is why the
    // date checks hold for each zone.
    for (const Zone& zone : {Zone{"UTC0", 0}, Zone{"EET-2", 2}, Zone{"EST5", -5}}) {
        setenv("TZ", zone.tz, 1);
        // Makes the C library read TZ again.
        tzset();
        EXPECT_EQ(os::LocalFileTime(kFileTime),
                  uint64_t(int64_t(kFileTime) + int64_t(zone.hours) * 3600 * 10000000));
        const os::CivilTime t = os::LocalCivilTime(kFileTime);
        EXPECT_EQ(t.year, 2001);
        EXPECT_EQ(t.month, 3);
        EXPECT_EQ(t.day, 5);
        EXPECT_EQ(t.hour, 9 + zone.hours);
        EXPECT_EQ(t.minute, 7);
        EXPECT_EQ(t.second, 4);
    }
    // A variable that was not set is removed again, since an empty TZ is not the same as none.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
