/*
 * Runs CFileOps on real files in scratch folders, from listing and syncing to name handling and
 * file lookup. A sync lists both folders, lets Later() give each file to be copied a target
 * folder, and has CopyFiles() act on those targets; the tests then read the files to see which
 * side won. Disk failures are brought in by replacing single system calls for the length of a
 * scope. The lookup tests depend on the shared CPreferences instance, which must exist and be
 * loaded before the first lookup and is deleted after each test.
 */
#include "base/config/fileset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/config/prefs.h"
#include "base/core/record.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

namespace fs = std::filesystem;
using tltest::ReadText;
using tltest::WriteText;

// The age counts back from now, so a larger number means an older file.
void SetAge(const std::string& path, int32_t secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// The folder is read at the time of the call, so a test lists again to see names or times that a
// copy has changed.
TPtr<CFileOps> Listed(const std::string& directory) {
    TPtr<CFileOps> set = new CFileOps;
    set->GetFileNames(directory.c_str(), "*", ftFile, false);
    return set;
}

// Two folders share three names and have one file each of their own. Of the shared files, one has
// equal times, one is newer in a and one is newer in b. Each text starts with the letter of its
// folder, so its content tells which side it came from.
class FileSync : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(a);
        fs::create_directory(b);
        for (const char* name : {"same.txt", "newer.txt", "older.txt"}) {
            WriteText(a + "/" + name, std::string("A ") + name);
            WriteText(b + "/" + name, std::string("B ") + name);
        }
        WriteText(a + "/onlyA.txt", "A");
        WriteText(b + "/onlyB.txt", "B");
        SetAge(a + "/same.txt", 100);
        // The time is taken from the other file because a second SetAge() would read a later
        // clock, and the two times would no longer be equal.
        fs::last_write_time(b + "/same.txt", fs::last_write_time(a + "/same.txt"));
        SetAge(a + "/newer.txt", 10);
        SetAge(b + "/newer.txt", 200);
        SetAge(a + "/older.txt", 300);
        SetAge(b + "/older.txt", 20);
    }

    // Items are numbered from 1. An empty result means the file is listed but has no copy target,
    // while "absent" means it isn't in the set at all.
    std::string Target(CFileOps& set, const char* name) {
        for (int32_t n = 1; n <= set.Number(); ++n) {
            if (set.ItemAt(n)->GetName() == name) return set.ItemAt(n)->GetToDir();
        }
        return "absent";
    }

    // Must stay above a and b: members are initialized in the order they are declared, and both
    // paths are built from it.
    tltest::ScratchDir dir;
    std::string a = dir / "a";
    std::string b = dir / "b";
};

TEST_F(FileSync, CopiesOnlyNewerFilesAndVerifiesThem) {
    TPtr<CFileOps> left = Listed(a);
    ASSERT_EQ(left->Number(), 4);
    EXPECT_EQ(left->ItemAt(1)->GetModifySecs().size(), 19u);
    left->Later(Listed(b), false);
    // Later() dropped onlyA.txt, which has no partner in b. Files that are equal or older stay in
    // the set, but without a target.
    EXPECT_EQ(left->Number(), 3);
    EXPECT_EQ(Target(*left, "newer.txt"), b + "/");
    EXPECT_EQ(Target(*left, "older.txt"), "");
    EXPECT_EQ(Target(*left, "same.txt"), "");
    EXPECT_TRUE(left->CopyFiles());
    EXPECT_EQ(ReadText(b + "/newer.txt"), "A newer.txt");
    EXPECT_EQ(ReadText(b + "/older.txt"), "B older.txt");
    // The copy keeps its time: a second pass finds nothing to copy.
    TPtr<CFileOps> again = Listed(a);
    // With true, a file that is newer on the other side gets this side's folder as its target, so
    // one set can copy in both directions.
    again->Later(Listed(b), true);
    EXPECT_EQ(Target(*again, "newer.txt"), "");
    // Both ways: the older one is fetched from the other side.
    EXPECT_EQ(Target(*again, "older.txt"), a + "/");
    EXPECT_TRUE(again->CopyFiles());
    EXPECT_EQ(ReadText(a + "/older.txt"), "B older.txt");
    EXPECT_FALSE(again->Dump());
}

// A copy that the disk cuts short is a failure, and the pass stops there.
TEST_F(FileSync, AFailedCopyStopsThePass) {
    TPtr<CFileOps> left = Listed(a);
    left->Later(Listed(b), false);
    {
        tltest::SyscallFault<&os::Syscalls::write> disk;
        // The first write is cut short and the next one fails, so the copy meets the error only
        // when it goes on to write the rest.
        disk.Short(1, 3).Fail(2, ENOSPC);
        EXPECT_FALSE(left->CopyFiles());
    }
    // The cut copy stays in the target folder, and the comparison tells it by its length.
    EXPECT_EQ(CFileOps::CompareFile(a.c_str(), b.c_str(), "newer.txt"), cmpCounts);
    {
        tltest::SyscallFault<&os::Syscalls::futimens> times;
        // A copy whose time can't be set counts as failed and returns that error, since later
        // passes go by the time.
        times.Fail(1, EPERM);
        EXPECT_EQ(CFileOps::CopyFileA(a.c_str(), b.c_str(), "newer.txt"), EPERM);
    }
    // The faults ended with their scopes, and the same set can be run again without a new Later().
    EXPECT_TRUE(left->CopyFiles());
    EXPECT_EQ(ReadText(b + "/newer.txt"), "A newer.txt");
}

TEST_F(FileSync, SetOperations) {
    TPtr<CFileOps> left = Listed(a);
    TPtr<CFileOps> right = Listed(b);
    // Joining a set with itself must add nothing, as every name is already there.
    left->Union(left);
    EXPECT_EQ(left->Number(), 4);
    // Only names not yet in the set are added, at the end: 4 plus onlyB.txt make 5. The new item
    // keeps b as its source folder, so it can still be copied from there.
    left->Union(right);
    EXPECT_EQ(left->Number(), 5);
    EXPECT_EQ(left->ItemAt(5)->GetName(), "onlyB.txt");
    EXPECT_EQ(left->ItemAt(5)->GetFromDir(), b + "/");
    // Of the five names, b lacks only onlyA.txt, which leaves 4. Taking away the names in a then
    // leaves onlyB.txt.
    left->Intersection(right);
    EXPECT_EQ(left->Number(), 4);
    left->Difference(Listed(a));
    ASSERT_EQ(left->Number(), 1);
    EXPECT_EQ(left->ItemAt(1)->GetName(), "onlyB.txt");
    // Here the set being emptied is also the one being compared with, and the result must still be
    // empty.
    left->Difference(left);
    EXPECT_EQ(left->Number(), 0);
    // A set with nothing to copy counts as success.
    EXPECT_TRUE(left->CopyFiles());
}

TEST_F(FileSync, CompareFileCodes) {
    const std::string big(40000, 'x');
    struct Case {
        const char* name;
        const char* first;  // null: no such file
        std::string second;
        int32_t code;
    };
    std::string changed = big;
    changed[39999] = 'y';
    // Only the byte at index 39999 differs in one row, so the comparison can't stop early. In the
    // "longer" row the second file is the first 32768 bytes of the other, so only the length tells
    // them apart.
    const Case cases[] = {
        {"empty", "", "", cmpSame},
        {"equal", big.c_str(), big, cmpSame},
        {"last byte", big.c_str(), changed, cmpBytes},
        {"longer", big.c_str(), big.substr(0, 32768), cmpCounts},
        {"no first", nullptr, "x", cmpFirstOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null text skips the write, so the first folder really has no file of that name.
        if (c.first) WriteText(a + "/" + c.name, c.first);
        WriteText(b + "/" + c.name, c.second);
        EXPECT_EQ(CFileOps::CompareFile(a.c_str(), b.c_str(), c.name), c.code);
    }
    EXPECT_EQ(CFileOps::CompareFile(a.c_str(), (dir / "none").c_str(), "empty"), cmpSecondOpen);
    // A copy onto itself is refused rather than emptying the file.
    EXPECT_NE(CFileOps::CopyFileA(a.c_str(), a.c_str(), "equal"), 0);
    EXPECT_EQ(ReadText(a + "/equal"), big);
    EXPECT_NE(CFileOps::CopyFileA(a.c_str(), b.c_str(), "missing"), 0);
}

TEST_F(FileSync, FileInfoByName) {
    TPtr<CRecord> info = CFileOps::GetFileInfo((a + "/same.txt").c_str());
    EXPECT_EQ(info->GetField(1), a + "/same.txt");
    // "A same.txt" is 10 characters long, and field 8 holds that size as text.
    EXPECT_EQ(info->GetField(8), "10");
    // A file that doesn't exist gives an empty record, not a null pointer.
    EXPECT_TRUE(CFileOps::GetFileInfo((a + "/none.txt").c_str())->Empty());
}

TEST(FileNames, Services) {
    // Only the part after the last dot counts, and a dot at the start of a name doesn't begin an
    // extension.
    EXPECT_EQ(CFileOps::GetExtension("archive.tar.gz"), "gz");
    EXPECT_EQ(CFileOps::GetExtension(".profile"), "");
    EXPECT_EQ(CFileOps::CutExtension(".profile"), ".profile");
    // A name that already has a folder part keeps it, and the given folder is left out. The
    // extension may come with or without its dot.
    EXPECT_EQ(CFileOps::CatFileName("C:\\dir", "sub\\x", "txt"), "sub\\x.txt");
    EXPECT_EQ(CFileOps::CatFileName("/dir", "x", ".txt"), "/dir/x.txt");
    EXPECT_EQ(CFileOps::CatFileName("/dir", "", "txt"), "");
    EXPECT_EQ(CFileOps::CutFilePath("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(CFileOps::GetFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_TRUE(CFileOps::ChangeDisk("C:\\x"));
    EXPECT_FALSE(CFileOps::ChangeDisk("x"));
}

TEST(FileNames, UniqueNamesAreCreatedAndPatternsNeverFormat) {
    tltest::ScratchDir dir;
    // Without %d there is no place for a number, so no name is made.
    EXPECT_EQ(CFileOps::MakeFileName((dir / "plain.tmp").c_str()), "");
    // The file is created along with its name; that is what makes the second call choose a
    // different number.
    const std::string first = CFileOps::MakeFileName((dir / "t%d.tmp").c_str());
    const std::string second = CFileOps::MakeFileName((dir / "t%d.tmp").c_str());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::file_size(first), 0u);
    // Only %d is replaced. The other percent signs are copied as plain text, so the name still
    // starts with the five characters "%s%n-".
    const std::string odd = CFileOps::MakeFileName((dir / "%s%n-%d").c_str());
    ASSERT_FALSE(odd.empty());
    EXPECT_EQ(fs::path(odd).filename().string().substr(0, 5), "%s%n-");
    // The file can't be created in a folder that doesn't exist, and the answer is an empty name.
    EXPECT_EQ(CFileOps::MakeFileName((dir / "missing/t%d").c_str()), "");
}

class FileFinding : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir / "texts");
        WriteText(dir / "texts/found.txt", "x");
        // The folder list names a missing folder first and then the right one in quotes, so a
        // lookup has to go on past a miss and strip the quotes. The type text/plain is written
        // text-plain because an element name can't contain a slash.
        WriteText(dir / "prefs.kpf",
                  "<preferences><mimemaps><mimemap ext=\"txt\" type=\"text/plain\"/></mimemaps>"
                  "<paths><text-plain>" +
                      dir.Path() + "/none;\"" + dir.Path() +
                      "/texts\"</text-plain></paths></preferences>");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load((dir / "prefs.kpf").c_str()));
    }
    // Removes the shared instance so that each test starts with its own preferences.
    void TearDown() override { CPreferences::DeleteInstance(); }

    tltest::ScratchDir dir;
};

TEST_F(FileFinding, MimeTypesAndFolderLists) {
    // The extension is matched without regard to letter case. Names with no extension or an
    // unlisted one get "path".
    EXPECT_EQ(CFileOps::GetMimeType("a.TXT"), "text/plain");
    EXPECT_EQ(CFileOps::GetMimeType("noextension"), "path");
    EXPECT_EQ(CFileOps::GetMimeType("a.doc"), "path");
    // A quote in the extension stays part of the value.
    EXPECT_EQ(CFileOps::GetMimeType("a.x' or @ext='txt"), "path");
    EXPECT_EQ(CFileOps::FindFile("found.txt", nullptr), dir / "texts/found.txt");
    // A full path to an existing file is accepted too, and its double slash comes back as one.
    EXPECT_EQ(CFileOps::FindFile((dir / "texts//found.txt").c_str(), nullptr),
              dir / "texts/found.txt");
    EXPECT_EQ(CFileOps::FindFile("found.txt", "text/plain"), dir / "texts/found.txt");
    // None of these can be an element name, so there is no folder list to look in, and the result
    // is empty although the file exists.
    for (const char* key : {"a]|/x", "..", "1x", "-"}) {
        EXPECT_EQ(CFileOps::FindFile("found.txt", key), "") << key;
    }
    EXPECT_EQ(CFileOps::FindFile("lost.txt", nullptr), "");
    char buffer[sizeString];
    EXPECT_FALSE(
        CFileOps::FindFileInPath("lost.txt", (dir.Path() + ";x").c_str(), buffer, sizeString));
    // After a failed search the buffer still holds the last name tried, here from the list's
    // second folder x, so only the return value tells whether a file was found.
    EXPECT_STREQ(buffer, "x/lost.txt");
}

}  // namespace
