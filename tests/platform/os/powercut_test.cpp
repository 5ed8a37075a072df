// The test disk that loses its power (tests/support/powercut.h): what it keeps of each change,
// by the sync that makes it durable, and the calls it refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"
#include "tests/support/powercut.h"
#include "tests/support/scratch.h"

namespace {

using tltest::DiskTrace;
using tltest::FolderFiles;
using tltest::PowerCut;
using tltest::PowerCutDisk;

class DiskModel : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir / name; }
    // The states of a cut after the whole trace, by the kind of their landing.
    std::map<std::string, FolderFiles> States(const PowerCutDisk& disk) const {
        const DiskTrace trace = disk.Trace();
        PowerCut cut(trace, trace.changes.size());
        std::map<std::string, FolderFiles> states;
        for (const auto& [kind, landing] : cut.Landings(1, 0)) states[kind] = cut.Build(landing);
        return states;
    }

    tltest::ScratchDir dir{tltest::ScratchPlace::memory};
};

TEST_F(DiskModel, AWriteIsOnTheDiskOnceItsFileIsSynced) {
    tltest::WriteText(Path("a"), "old");
    PowerCutDisk disk(dir.Path());
    os::File file;
    ASSERT_TRUE(file.Open(Path("a").c_str(), os::OpenMode::UpdateExistingCached));
    ASSERT_TRUE(file.WriteAt(0, "new", 3));
    ASSERT_TRUE(file.SyncData());
    ASSERT_TRUE(file.WriteAt(3, "er", 2));
    auto states = States(disk);
    EXPECT_EQ(states["only what was synced"], (FolderFiles{{"a", "new"}}));
    EXPECT_EQ(states["everything landed"], (FolderFiles{{"a", "newer"}}));
    EXPECT_EQ(states["appends as zeros"], (FolderFiles{{"a", std::string("new\0\0", 5)}}));
}

// A checked file is handed on as its descriptor's entry: what is written through that name is
// the folder file's, kept or lost with it.
TEST_F(DiskModel, AFileOpenedThroughItsDescriptorsEntryIsTheFoldersFile) {
    tltest::WriteText(Path("a"), "old");
    PowerCutDisk disk(dir.Path());
    os::PlainFile held;
    int32_t error = 0;
    ASSERT_TRUE(held.Open(Path("a").c_str(), os::PlainFile::Use::write, error)) << error;
    os::File file;
    ASSERT_TRUE(file.Open(held.Name().c_str(), os::OpenMode::UpdateExistingCached));
    ASSERT_TRUE(file.WriteAt(0, "new", 3));
    auto states = States(disk);
    EXPECT_EQ(states["only what was synced"], (FolderFiles{{"a", "old"}}));
    EXPECT_EQ(states["everything landed"], (FolderFiles{{"a", "new"}}));
    ASSERT_TRUE(file.SyncData());
    states = States(disk);
    EXPECT_EQ(states["only what was synced"], (FolderFiles{{"a", "new"}}));
}

TEST_F(DiskModel, ANameIsOnTheDiskOnceItsFolderIsSynced) {
    tltest::WriteText(Path("kept"), "k");
    PowerCutDisk disk(dir.Path());
    os::File file;
    ASSERT_TRUE(file.Open(Path("made").c_str(), os::OpenMode::UpdateCached));
    ASSERT_TRUE(file.WriteAt(0, "m", 1));
    // The file's own sync holds its bytes, not its name.
    ASSERT_TRUE(file.SyncData());
    int32_t error = 0;
    ASSERT_TRUE(os::Replace(Path("made").c_str(), Path("kept").c_str(), error));
    auto states = States(disk);
    EXPECT_EQ(states["only what was synced"], (FolderFiles{{"kept", "k"}}));
    EXPECT_EQ(states["everything landed"], (FolderFiles{{"kept", "m"}}));
    ASSERT_TRUE(os::SyncFolder(dir.Path().c_str(), error));
    states = States(disk);
    EXPECT_EQ(states["only what was synced"], (FolderFiles{{"kept", "m"}}));
}

TEST_F(DiskModel, AWriteLandsInWholeSectorsAndInAnyOrder) {
    tltest::WriteText(Path("a"), std::string(1024, 'o'));
    PowerCutDisk disk(dir.Path());
    os::File file;
    ASSERT_TRUE(file.Open(Path("a").c_str(), os::OpenMode::UpdateExistingCached));
    ASSERT_TRUE(file.WriteAt(500, std::string(24, 'n').data(), 24));
    ASSERT_TRUE(file.WriteAt(0, "x", 1));
    auto states = States(disk);
    EXPECT_EQ(states["the first 1 sectors of 0"]["a"],
              std::string(500, 'o') + std::string(12, 'n') + std::string(512, 'o'));
    EXPECT_EQ(states["the last 1 sectors of 0"]["a"],
              std::string(512, 'o') + std::string(12, 'n') + std::string(500, 'o'));
    EXPECT_EQ(states["change 1 alone"]["a"], "x" + std::string(1023, 'o'));
}

// A refused call changes nothing and says why, as a full or failing disk does.
TEST_F(DiskModel, AChosenWriteOrSyncFails) {
    tltest::WriteText(Path("a"), "old");
    PowerCutDisk disk(dir.Path());
    os::File file;
    ASSERT_TRUE(file.Open(Path("a").c_str(), os::OpenMode::UpdateExistingCached));
    disk.FailWrite(2, ENOSPC);
    disk.FailSync(1, EIO);
    EXPECT_TRUE(file.WriteAt(0, "n", 1));
    EXPECT_FALSE(file.WriteAt(1, "e", 1));
    EXPECT_EQ(file.Error(), ENOSPC);
    EXPECT_FALSE(file.SyncData());
    EXPECT_EQ(file.Error(), EIO);
    EXPECT_TRUE(file.SyncData());
    EXPECT_EQ(tltest::ReadText(Path("a")), "nld");
    EXPECT_EQ(States(disk)["only what was synced"], (FolderFiles{{"a", "nld"}}));
    EXPECT_EQ(disk.Writes(), 2u);
    EXPECT_EQ(disk.Syncs(), 2u);
}

}  // namespace
