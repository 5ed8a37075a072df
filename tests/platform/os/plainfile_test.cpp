#include "platform/os/plainfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

// What opening the held file's name reads.
std::string readThrough(const os::PlainFile& held) { return ReadText(held.Name()); }

// Only a plain file with one name is opened, for reading or writing; every refusal says so.
TEST(PlainFile, OpensOnlyAPlainFileOfOneName) {
    ScratchDir dir;
    WriteText(dir / "keys.kpf", "keys");
    WriteText(dir / "plain.txt", "plain");
    fs::create_symlink(dir / "keys.kpf", dir / "soft.txt");
    fs::create_symlink(dir / "none.txt", dir / "dangling.txt");
    fs::create_hard_link(dir / "keys.kpf", dir / "hard.txt");
    fs::create_directory(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    const struct {
        const char* name;
        int32_t read;   // errno, 0 when opened
        int32_t write;
    } cases[] = {
        {"plain.txt", 0, 0},
        {"soft.txt", ELOOP, ELOOP},
        {"dangling.txt", ELOOP, ELOOP},
        {"hard.txt", EMLINK, EMLINK},
        {"folder.txt", EISDIR, EISDIR},
        {"pipe.txt", EINVAL, EINVAL},
        {"missing.txt", ENOENT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        for (const auto use : {os::PlainFile::Use::read, os::PlainFile::Use::write}) {
            const int32_t expected = use == os::PlainFile::Use::read ? c.read : c.write;
            os::PlainFile held;
            int32_t error = -1;
            EXPECT_EQ(held.Open(path.c_str(), use, error), expected == 0);
            EXPECT_EQ(error, expected);
            EXPECT_EQ(held.IsOpen(), expected == 0);
            EXPECT_EQ(held.Name().empty(), expected != 0);
            EXPECT_EQ(os::PlainFile::Refusal(error), expected != 0 && expected != ENOENT);
        }
    }
    // The missing file was made for writing, new and empty.
    EXPECT_EQ(ReadText(dir / "missing.txt"), "");
    EXPECT_EQ(ReadText(dir / "keys.kpf"), "keys");
    EXPECT_EQ(fs::hard_link_count(dir / "keys.kpf"), 2u);
}

// Once open, the held file is what its name reaches, whatever the entry becomes: a link put in
// its place is not followed, and the file is read and written whole through the name.
TEST(PlainFile, TheHeldNameReachesTheFileCheckedWhateverTheEntryBecomes) {
    ScratchDir dir;
    WriteText(dir / "keys.kpf", "keys");
    WriteText(dir / "x.txt", "plain");
    os::PlainFile reading;
    os::PlainFile writing;
    int32_t error = 0;
    ASSERT_TRUE(reading.Open((dir / "x.txt").c_str(), os::PlainFile::Use::read, error));
    ASSERT_TRUE(writing.Open((dir / "x.txt").c_str(), os::PlainFile::Use::write, error));
    fs::rename(dir / "x.txt", dir / "moved.txt");
    fs::create_symlink(dir / "keys.kpf", dir / "x.txt");
    EXPECT_EQ(readThrough(reading), "plain");
    std::ofstream(writing.Name(), std::ios::binary | std::ios::trunc) << "new";
    EXPECT_EQ(ReadText(dir / "moved.txt"), "new");
    EXPECT_EQ(ReadText(dir / "keys.kpf"), "keys");

    // A file that is no longer the one an earlier check found is refused.
    os::FileInfo checked;
    ASSERT_TRUE(os::GetFileInfo((dir / "moved.txt").c_str(), checked, error));
    WriteText(dir / "other.txt", "other");
    os::PlainFile other;
    EXPECT_FALSE(other.Open((dir / "other.txt").c_str(), os::PlainFile::Use::read, error, &checked));
    EXPECT_EQ(error, ESTALE);
    EXPECT_TRUE(other.Open((dir / "moved.txt").c_str(), os::PlainFile::Use::read, error, &checked));
    other.Close();
    EXPECT_EQ(other.Name(), "");
}

}  // namespace
