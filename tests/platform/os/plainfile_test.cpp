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
        int32_t read;  // errno, 0 when opened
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

// A part file a book names is read as earlier releases read it: through a hard link, and through
// symbolic links (to a link, to a folder below) that end inside the folder; never a file a link
// leads to outside it, nor what is no plain file. Each refusal says what it refused.
TEST(PlainFile, OpensWithinItsFolderThroughLinksThatEndThere) {
    ScratchDir dir;
    ScratchDir outside;
    WriteText(outside / "secret.txt", "secret");
    WriteText(dir / "plain.txt", "plain");
    fs::create_directory(dir / "sub");
    WriteText(dir / "sub/inner.txt", "inner");
    fs::create_hard_link(dir / "plain.txt", dir / "hard.txt");
    fs::create_symlink("plain.txt", dir / "soft.txt");
    fs::create_symlink("soft.txt", dir / "chain.txt");
    fs::create_symlink("sub/inner.txt", dir / "deep.txt");
    fs::create_symlink(outside / "secret.txt", dir / "out.txt");
    fs::create_symlink("none.txt", dir / "dangling.txt");
    fs::create_symlink("loop.txt", dir / "loop.txt");
    fs::create_directory(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* read;  // null: refused
        int32_t error;
    } cases[] = {
        {"plain.txt", "plain", 0},         {"hard.txt", "plain", 0},
        {"soft.txt", "plain", 0},          {"chain.txt", "plain", 0},
        {"deep.txt", "inner", 0},          {"out.txt", nullptr, EXDEV},
        {"dangling.txt", nullptr, ENOENT}, {"missing.txt", nullptr, ENOENT},
        {"loop.txt", nullptr, ELOOP},      {"folder.txt", nullptr, EISDIR},
        {"pipe.txt", nullptr, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::PlainFile held;
        int32_t error = -1;
        EXPECT_EQ(held.OpenWithin((dir / c.name).c_str(), dir.Path().c_str(), error),
                  c.read != nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(c.read ? readThrough(held) : "", c.read ? c.read : "");
        EXPECT_EQ(os::PlainFile::Refused(error) != nullptr, c.error != 0 && c.error != ENOENT);
    }
    EXPECT_STREQ(os::PlainFile::Refused(EXDEV), "a symbolic link that leads out of its folder");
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
    EXPECT_FALSE(
        other.Open((dir / "other.txt").c_str(), os::PlainFile::Use::read, error, &checked));
    EXPECT_EQ(error, ESTALE);
    EXPECT_TRUE(other.Open((dir / "moved.txt").c_str(), os::PlainFile::Use::read, error, &checked));
    other.Close();
    EXPECT_EQ(other.Name(), "");
}

}  // namespace
