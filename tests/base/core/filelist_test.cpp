/*
 * Checks CFileList twice over: its mask rules on plain strings, then its listings of a real
 * directory tree against the output of the find command. GetFileNames fills the list and SetMask
 * picks what GetFirstName and GetNextName give out, so one listing is walked under several masks
 * without reading the disk again. The fixture builds a fresh tree for each test.
 */
#include "base/core/filelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/core/record.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using tltest::WriteText;

// A mask is a comma-separated set of parts: "-" rejects, "+" or no sign accepts. A name passes
// when no reject part matches and, if there are accept parts, one does. With "*.kiv,-test*",
// "test1.kiv" is rejected and "a.txt" matches no accept part, while "-*.bak" alone lets "x.txt"
// through.
TEST(FileListMask, AcceptAndRejectParts) {
    struct Case {
        const char* mask;
        const char* name;
        bool passes;
    };
    const Case cases[] = {
        {"*.TXT", "notes.txt", true},
        {"*.txt", "NOTES.TXT", true},
        {"*.txt", "notes.txt.bak", false},
        {"*,-b*", "abc", true},
        {"*,-b*", "bcd", false},
        {"", "anything at all", true},
        {"*.kiv,-test*", "a.kiv", true},
        {"*.kiv,-test*", "test1.kiv", false},
        {"*.kiv,-test*", "a.txt", false},
        {"-*.bak", "x.txt", true},
        {"-*.bak", "x.bak", false},
        {"a*,+b*", "bob", true},
        {"a?c", "abc", true},
        {"a?c", "abbc", false},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a|b", "a|b", true},
        {"=^a.c$", "ABC", true},
        {" *.txt , -x* ", "a.txt", true},
        {"*.txt,-x*", "/dir/x/a.txt", true},
        {"*,-b*", "/b/dir/ab", true},
    };
    TPtr<CFileList> list = new CFileList;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.name);
        ASSERT_TRUE(list->SetMask(c.mask));
        // Only the last path component is matched: "/dir/x/a.txt" passes "*.txt,-x*" although a
        // folder is named x.
        EXPECT_EQ(list->MaskName(c.name), c.passes);
    }
    // A lone "\" at the end fails and keeps the sets as they were.
    ASSERT_TRUE(list->SetMask("*.txt"));
    EXPECT_FALSE(list->SetMask("abc\\"));
    EXPECT_TRUE(list->MaskName("a.txt"));
    // TestName matches the whole name, directory included, and keeps its mask.
    EXPECT_TRUE(list->TestName("/dir/a.kiv", "*.kiv"));
    // "a*" would match "a.kiv" alone, but the whole name starts with "/".
    EXPECT_FALSE(list->TestName("/dir/a.kiv", "a*"));
    // Passes by the "a*" left from the call above; "*.txt" would refuse it.
    EXPECT_TRUE(list->MaskName("/x/abc"));
}

// What find lists for the same tree, one full path a line.
std::set<std::string> findLists(const std::string& arguments) {
    std::set<std::string> paths;
    // The shell splits the arguments, so patterns such as '*.txt' must come quoted.
    FILE* out = popen(("find " + arguments).c_str(), "r");
    if (!out) return paths;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        std::string path = line;
        if (!path.empty() && path.back() == '\n') path.pop_back();
        paths.insert(path);
    }
    pclose(out);
    return paths;
}

// Moves the list's own cursor, so a walk already under way is lost. An empty name marks the end.
std::vector<std::string> allNames(CFileList& list) {
    std::vector<std::string> names;
    for (std::string n = list.GetFirstName(); !n.empty(); n = list.GetNextName()) {
        names.push_back(n);
    }
    return names;
}

class FileListTree : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string& r = dir.Path();
        // Parents come before children, since create_directory makes one level only.
        for (const char* d : {"sub1", "sub1/deeper", "sub2", "sub2/x-files"}) {
            fs::create_directory(r + "/" + d);
        }
        for (const char* f :
             {"a.txt", "b.kiv", "name with blank.txt", "sub1/c.txt", "sub1/deeper/d.txt",
              "sub1/deeper/test.kiv", "sub2/e.txt", "sub2/x-files/f.TXT", "sub2/c.bak"}) {
            // Each file holds its own relative path as text, so "b.kiv" is 5 bytes long, which the
            // record test relies on.
            WriteText(r + "/" + f, f);
        }
        // A loop back to the top and a way out of the tree: neither is entered.
        fs::create_directory_symlink(r, r + "/sub1/loop");
        fs::create_directory_symlink("/", r + "/sub2/root");
        fs::create_symlink(r + "/a.txt", r + "/sub2/link.txt");
    }

    tltest::ScratchDir dir;
};

TEST_F(FileListTree, RecursiveListingAgreesWithFind) {
    const std::string here = fs::current_path();
    TPtr<CFileList> list = new CFileList;
    list->GetFileNames(dir.Path().c_str(), true, ftFile);
    ASSERT_TRUE(list->SetMask(""));
    std::vector<std::string> files = allNames(*list);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
              findLists(dir.Path() + " -xtype f"));
    // Nine files and link.txt. Counting the vector also catches a name listed twice, which the set
    // would hide.
    EXPECT_EQ(files.size(), 10u);
    // The files of the top come first, then those of each folder, breadth first.
    const std::string last = fs::path(files.back()).parent_path().filename();
    EXPECT_TRUE(last == "deeper" || last == "x-files") << last;

    ASSERT_TRUE(list->SetMask("*.txt,-c*,-name*"));
    files = allNames(*list);
    const std::set<std::string> expected =
        findLists(dir.Path() + " -xtype f -iname '*.txt' ! -name 'c*' ! -name 'name*'");
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    // Left are a.txt, d.txt, e.txt, f.TXT and link.txt. The count keeps two empty sets from
    // passing as agreement.
    EXPECT_EQ(expected.size(), 5u);

    list->GetFileNames(dir.Path().c_str(), true, ftDir);
    ASSERT_TRUE(list->SetMask(""));
    std::vector<std::string> dirs = allNames(*list);
    EXPECT_EQ(std::set<std::string>(dirs.begin(), dirs.end()),
              findLists(dir.Path() + " -mindepth 1 -xtype d"));
    // Four real folders and the links loop and root, listed but not entered.
    ASSERT_EQ(dirs.size(), 6u);
    EXPECT_EQ(fs::path(dirs.back()).parent_path().parent_path(), dir.Path());
    EXPECT_EQ(fs::current_path(), here);
}

TEST_F(FileListTree, OneDirectoryAndItsRecords) {
    TPtr<CFileList> list = new CFileList;
    // The trailing slash must not show up doubled in the names.
    list->GetFileNames((dir.Path() + "/").c_str(), false, ftBoth);
    ASSERT_TRUE(list->SetMask(""));
    std::vector<std::string> names = allNames(*list);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              findLists(dir.Path() + " -mindepth 1 -maxdepth 1"));
    // The count ignores the mask.
    ASSERT_TRUE(list->SetMask("b.kiv"));
    EXPECT_EQ(list->Number(), int32_t(names.size()));
    EXPECT_FALSE(list->Empty());
    char buffer[sizeString];
    ASSERT_TRUE(list->GetFirstName(buffer, sizeString));
    EXPECT_EQ(buffer, dir / "b.kiv");
    TPtr<CRecord> record = new CRecord;
    // Describes the entry the last GetFirstName stopped on, so it has to follow that call.
    list->GetFileInfo(record);
    EXPECT_EQ(record->GetField(8), "5");
    EXPECT_EQ(record->GetField(9), "data");
    EXPECT_FALSE(list->GetNextName(buffer, sizeString));
    EXPECT_STREQ(buffer, "");
    // A path that does not fit the buffer is not handed out.
    EXPECT_FALSE(list->GetFirstName(buffer, 4));
    // A directory that cannot be read lists nothing.
    list->GetFileNames((dir / "none").c_str(), true, ftFile);
    // The failed listing also drops the names of the earlier one.
    EXPECT_EQ(list->Listing()->Number(), 0);
    EXPECT_EQ(list->Number(), 0);
    EXPECT_TRUE(list->Empty());
    EXPECT_EQ(list->GetNextName(), "");
}

}  // namespace
