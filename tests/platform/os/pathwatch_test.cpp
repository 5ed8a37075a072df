// The watch against plain stats: after every kind of change to a covered path, the memo's
// answer is what a stat gives at that moment.
#include "platform/os/pathwatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

namespace fs = std::filesystem;
using tltest::ScratchDir;
using tltest::WriteText;

// Puts the write time the given number of seconds before now. Ageing a file during setup makes a
// later write show as a clearly different time, even where the file system's timestamps are
// coarse.
void SetAge(const std::string& path, int32_t seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// The bytes of the file rewritten where they stand: no name changes, only the file.
void Overwrite(const std::string& path, const std::string& text) {
    // Without O_CREAT or O_TRUNC the inode and the directory entry stay as they are. The file must
    // already exist, and a text shorter than the old one would leave the old tail behind; "two!"
    // over "one" grows it from 3 bytes to 4.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}

// The outcome of one lookup. ExpectSame compares info even when found is false, so a failed lookup
// has to leave the same info on both sides.
struct aStat {
    bool found = false;
    os::FileInfo info;
};

// Goes straight to os::GetFileInfo, past any memo, and so gives the answer the memo is measured
// against.
aStat Fresh(const std::string& path) {
    aStat stat;
    int32_t error = 0;
    stat.found = os::GetFileInfo(path.c_str(), stat.info, error);
    return stat;
}

// Refreshes before it asks, so each call gives the memo its chance to drop an outdated answer.
// Inside a StatMemo::Pass the refresh must not drop anything, which APassStatsEachPathOnce relies
// on.
aStat Remembered(os::StatMemo& memo, const std::string& path) {
    memo.Refresh();
    aStat stat;
    int32_t error = 0;
    stat.found = memo.Info(path, stat.info, error);
    return stat;
}

// The inode is compared as well as size and time, so an answer kept from a replaced file is caught
// even if the two files look alike.
void ExpectSame(const aStat& memo, const aStat& fresh) {
    EXPECT_EQ(memo.found, fresh.found);
    EXPECT_EQ(memo.info.writeTime, fresh.info.writeTime);
    EXPECT_EQ(memo.info.size, fresh.info.size);
    EXPECT_EQ(memo.info.inode, fresh.info.inode);
    EXPECT_EQ(memo.info.directory, fresh.info.directory);
}

// Each case: what stands before, the path covered (below the scratch folder), the change.
struct aChange {
    const char* name;
    // A trailing slash, as in "sub/", asks about the folder itself.
    const char* path;
    // Runs before the path is covered, so its own notices don't count as the change; the change
    // below runs after covering.
    std::function<void(const ScratchDir&)> before;
    std::function<void(const ScratchDir&)> change;
};

// Each case gets a scratch folder of its own, so cases don't build on one another and can be added
// in any order.
const aChange kChanges[] = {
    {"a file's bytes rewritten in place", "f",
     [](const ScratchDir& d) {
         WriteText(d / "f", "one");
         SetAge(d / "f", 60);
     },
     [](const ScratchDir& d) { Overwrite(d / "f", "two!"); }},
    {"a file's times set", "f", [](const ScratchDir& d) { WriteText(d / "f", "one"); },
     [](const ScratchDir& d) { SetAge(d / "f", 3600); }},
    {"a file written through a name in another folder", "f",
     [](const ScratchDir& d) {
         WriteText(d / "f", "one");
         SetAge(d / "f", 60);
         fs::create_directory(d / "other");
         // Both names share one inode, but the write goes through other/g. A watch on the covered
         // file's folder alone would not report it; the file itself has to be watched.
         fs::create_hard_link(d / "f", d / "other/g");
     },
     [](const ScratchDir& d) { Overwrite(d / "other/g", "three"); }},
    {"a file replaced by another moved over it", "f",
     [](const ScratchDir& d) {
         WriteText(d / "f", "one");
         // The rename gives the name f another inode, so a watch held on the old file says nothing
         // about the new one.
         WriteText(d / "g", "other");
     },
     [](const ScratchDir& d) { fs::rename(d / "g", d / "f"); }},
    {"a file removed", "f", [](const ScratchDir& d) { WriteText(d / "f", "one"); },
     [](const ScratchDir& d) { fs::remove(d / "f"); }},
    {"a missing file made", "f", [](const ScratchDir&) {},
     [](const ScratchDir& d) { WriteText(d / "f", "new"); }},
    {"a missing folder made, then the file in it", "kivs/F.kob", [](const ScratchDir&) {},
     [](const ScratchDir& d) {
         // Both steps happen before the memo is asked again, so F.kob appears in a folder that did
         // not exist when the watches were taken.
         fs::create_directory(d / "kivs");
         WriteText(d / "kivs/F.kob", "new");
     }},
    {"a file standing where a folder was looked for", "x/y",
     [](const ScratchDir& d) { WriteText(d / "x", "file"); },
     [](const ScratchDir& d) {
         // With a plain file at x, the lookup of x/y fails at first. The name x then has to be
         // noticed changing from file to folder.
         fs::remove(d / "x");
         fs::create_directory(d / "x");
         WriteText(d / "x/y", "now");
     }},
    {"a folder's times set", "sub/",
     [](const ScratchDir& d) {
         fs::create_directory(d / "sub");
         SetAge(d / "sub", 60);
     },
     [](const ScratchDir& d) { SetAge(d / "sub", 3600); }},
    {"a name added to a folder", "sub/",
     [](const ScratchDir& d) {
         // A new entry updates the folder's own write time, so the remembered answer for the
         // folder becomes outdated although nobody set its times.
         fs::create_directory(d / "sub");
         SetAge(d / "sub", 60);
     },
     [](const ScratchDir& d) { WriteText(d / "sub/new", "x"); }},
    {"a folder above renamed and another made in its place", "a/b/f",
     [](const ScratchDir& d) {
         fs::create_directories(d / "a/b");
         WriteText(d / "a/b/f", "old");
     },
     [](const ScratchDir& d) {
         // inotify watches follow the inode, so those on the old folders go along to "moved". The
         // new a/b/f is only found by looking the path up again from above.
         fs::rename(d / "a", d / "moved");
         fs::create_directories(d / "a/b");
         WriteText(d / "a/b/f", "in the new folder");
     }},
    {"a folder above made a link, then changed through it", "a/b/f",
     [](const ScratchDir& d) {
         fs::create_directories(d / "a/b");
         WriteText(d / "a/b/f", "old");
         SetAge(d / "a/b/f", 60);
     },
     [](const ScratchDir& d) {
         // Once a is a link, the path is of the kind Cover refuses, so the right answer has to
         // come from a new stat. The size goes from 3 bytes to 16.
         fs::rename(d / "a", d / "real");
         fs::create_directory_symlink(d / "real", d / "a");
         Overwrite(d / "real/b/f", "through the link");
     }},
};

TEST(PathWatch, TheMemoAnswersAsAStatAfterEveryChange) {
    for (const aChange& c : kChanges) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        c.before(dir);
        const std::string path = dir / c.path;
        auto watch = std::make_shared<os::PathWatch>();
        ASSERT_TRUE(watch->Usable());
        os::StatMemo memo;
        memo.Watch(watch);
        // Asked before the explicit Cover, so the memo's first answer is checked too.
        ExpectSame(Remembered(memo, path), Fresh(path));
        EXPECT_TRUE(watch->Cover(path));
        // Read after Cover as the baseline. The next two checks show that asking again without a
        // change leaves it alone.
        const uint64_t moment = watch->Moment();
        ExpectSame(Remembered(memo, path), Fresh(path));
        EXPECT_EQ(watch->Moment(), moment);
        c.change(dir);
        // The memo is asked before the test reads Moment itself, so the memo's own refresh has to
        // find the change.
        ExpectSame(Remembered(memo, path), Fresh(path));
        EXPECT_NE(watch->Moment(), moment);
        // And again once the notices are in.
        ExpectSame(Remembered(memo, path), Fresh(path));
    }
}

// A change elsewhere on the same file system says nothing of the path.
TEST(PathWatch, AChangeBesideTheCoveredFolderKeepsTheMoment) {
    ScratchDir dir;
    fs::create_directory(dir / "watched");
    fs::create_directory(dir / "beside");
    WriteText(dir / "watched/f", "one");
    WriteText(dir / "beside/g", "one");
    os::PathWatch watch;
    ASSERT_TRUE(watch.Cover(dir / "watched/f"));
    const uint64_t moment = watch.Moment();
    // The scratch folder holds both subfolders, but its own names stay the same here; only the
    // contents of "beside" change.
    WriteText(dir / "beside/g", "two");
    WriteText(dir / "beside/h", "new");
    EXPECT_EQ(watch.Moment(), moment);
}

// Files made and removed beside the covered ones (a busy folder) move the moment, but the
// covered paths keep their watches; a name on the way to one has them taken again.
TEST(PathWatch, OnlyANameOnTheWayToACoveredPathHasItsWatchesTakenAgain) {
    ScratchDir dir;
    WriteText(dir / "f", "one");
    os::PathWatch watch;
    ASSERT_TRUE(watch.Cover(dir / "f"));
    // Neither kivs nor F exists yet. A missing path can be covered, and the last case below makes
    // the first missing part of it.
    ASSERT_TRUE(watch.Cover(dir / "kivs/F"));
    // The cases share one folder and one watch and run in order: g is made, renamed to h, then h
    // is removed. Reordering them breaks the later ones.
    const struct {
        const char* name;
        std::function<void()> change;
        bool watchedAgain;
    } cases[] = {
        {"a file made beside", [&] { WriteText(dir / "g", "x"); }, false},
        {"a file beside renamed", [&] { fs::rename(dir / "g", dir / "h"); }, false},
        {"a file beside removed", [&] { fs::remove(dir / "h"); }, false},
        {"the covered file replaced",
         [&] {
             // Making "new" is only a change beside f; the rename onto f is what calls for new
             // watches.
             WriteText(dir / "new", "two");
             fs::rename(dir / "new", dir / "f");
         },
         true},
        {"a missing folder on the way made", [&] { fs::create_directory(dir / "kivs"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t moment = watch.Moment();
        c.change();
        // This read also takes the notices in before the counter below starts, so that only calls
        // made by Cover are counted.
        EXPECT_NE(watch.Moment(), moment);
        // With no failure set, it only counts the calls, and the watches are still taken.
        tltest::SyscallFault<&os::Syscalls::inotify_add_watch> count;
        EXPECT_TRUE(watch.Cover(dir / "f"));
        EXPECT_TRUE(watch.Cover(dir / "kivs/F"));
        // Compares only whether watches were taken, not how many, so the test does not fix the
        // number of folders on the way.
        EXPECT_EQ(count.Calls() > 0, c.watchedAgain);
    }
}

// Paths whose changes could come without a notice to the watch are refused; the memo then
// stats them every time.
TEST(PathWatch, PathsItCannotPromiseAreRefusedAndStatedEachTime) {
    ScratchDir dir;
    fs::create_directories(dir / "real/b");
    WriteText(dir / "real/b/f", "one");
    fs::create_directory_symlink(dir / "real", dir / "link");
    // Here the folders are plain and only the last name is a link; dir / "link" tests the opposite
    // case.
    fs::create_symlink(dir / "real/b/f", dir / "real/b/l");
    const struct {
        const char* name;
        std::string path;
    } refused[] = {
        {"relative", "real/b/f"},
        {"through a linked folder", dir / "link/b/f"},
        {"a link itself", dir / "real/b/l"},
        {"with ..", dir / "real/b/../b/f"},
        {"with .", dir / "real/./b/f"},
        {"on a file system of the kernel's own", "/proc/self/status"},
    };
    auto watch = std::make_shared<os::PathWatch>();
    ASSERT_TRUE(watch->Usable());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // All refusals go through one watch, so a refused path must not turn into an accepted one
        // because of those before it.
        EXPECT_FALSE(watch->Cover(c.path));
    }
    os::StatMemo memo;
    memo.Watch(watch);
    const std::string linked = dir / "link/b/f";
    // Gives the memo an answer it could wrongly keep. The file is then changed under its real name
    // while the question goes through the link.
    ExpectSame(Remembered(memo, linked), Fresh(linked));
    SetAge(dir / "real/b/f", 3600);
    Overwrite(dir / "real/b/f", "two!");
    ExpectSame(Remembered(memo, linked), Fresh(linked));
}

// Threads that read the moment while another takes the notices in never see the old moment
// once the change is made.
TEST(PathWatch, EveryThreadSeesAChangeMadeBeforeItLooked) {
    ScratchDir dir;
    WriteText(dir / "f", "one");
    os::PathWatch watch;
    ASSERT_TRUE(watch.Cover(dir / "f"));
    for (int32_t round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Taken before the change, and the threads start after it, so this value is outdated for
        // each of them.
        const uint64_t before = watch.Moment();
        SetAge(dir / "f", 60 + round);
        std::vector<uint64_t> seen(4);
        std::vector<std::thread> threads;
        // Each thread writes a slot of its own in a vector that no longer grows, so no lock is
        // needed; the joins come before the slots are read.
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = watch.Moment(); });
        for (std::thread& thread : threads) thread.join();
        // Only the old moment is ruled out; the threads need not agree with one another.
        for (const uint64_t moment : seen) EXPECT_NE(moment, before);
    }
}

// Without a watch the memo is a plain stat.
TEST(PathWatch, AMemoWithoutAWatchStatsEveryTime) {
    ScratchDir dir;
    WriteText(dir / "f", "one");
    os::StatMemo memo;
    // Nothing tells this memo of changes, so the removal below can only show if the second
    // question stats again.
    const aStat first = Remembered(memo, dir / "f");
    EXPECT_TRUE(first.found);
    fs::remove(dir / "f");
    EXPECT_FALSE(Remembered(memo, dir / "f").found);
}

// Within a pass, watched or not, each path is stated once and answers as it stood then; after
// the pass it is stated again.
TEST(PathWatch, APassStatsEachPathOnce) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "not watched");
        ScratchDir dir;
        WriteText(dir / "f", "one");
        os::StatMemo memo;
        // The watch is handed over before the pass begins, and the same expectations hold with and
        // without it.
        if (watched) memo.Watch(std::make_shared<os::PathWatch>());
        {
            os::StatMemo::Pass pass(memo);
            {
                // Passes nest: the answers stay until the outermost ends.
                os::StatMemo::Pass inner(memo);
                // This first answer is given inside the inner pass and has to outlive it.
                EXPECT_TRUE(Remembered(memo, dir / "f").found);
            }
            // From here the disk and the pass disagree: f is gone, but the pass goes on answering
            // that it was found.
            fs::remove(dir / "f");
            // Counting starts after f was stated. The questions below then cost 0 for f, 1 for the
            // first g and 0 for the second, 1 in all, which shows that a "not found" is remembered
            // too.
            tltest::SyscallFault<&os::Syscalls::statx> stats;
            EXPECT_TRUE(Remembered(memo, dir / "f").found);
            EXPECT_FALSE(Remembered(memo, dir / "g").found);
            EXPECT_FALSE(Remembered(memo, dir / "g").found);
            EXPECT_EQ(stats.Calls(), 1u);
        }
        // The outer pass has ended, so f is stated again and its removal finally shows.
        EXPECT_FALSE(Remembered(memo, dir / "f").found);
    }
}

}  // namespace
