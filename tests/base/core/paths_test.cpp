/*
 * Checks the path and file helpers, first on plain strings and then on real directories. The name
 * tests run tables of inputs through the helpers and compare the text left in the caller's buffer,
 * then try buffers that are too small to see whether the old content is kept or emptied. The file
 * tests share a fixture that gives every test its own scratch directory and puts the current
 * directory back, so they can create, rename and remove entries under fixed names. The search
 * tests follow an order the search object demands: FindFirstName, then FindNextName until it
 * answers false, then CloseFind before another FindFirstName.
 */
#include "base/core/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/core/record.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

// An in-place helper applied to a copy of the input.
struct PathEditCase {
    const char* input;
    const char* expected;
};

// Edits a copy because the helpers write into the text they are given, which a string literal does
// not allow. The copy is unchecked, so an input must be shorter than sizeString. The trace names
// the input, since a failure in any case is reported at the same line.
void RunPathEdits(const char* what, const std::function<void(char*)>& edit,
                  const std::vector<PathEditCase>& cases) {
    for (const PathEditCase& c : cases) {
        SCOPED_TRACE(std::string(what) + " of " + c.input);
        char buffer[sizeString] = {};
        std::strcpy(buffer, c.input);
        edit(buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(PathsNames, CuttingNamesApart) {
    // Both separators count, whichever comes last: "a/b\c" leaves "c". A name that ends in a
    // separator has nothing after it and becomes empty.
    RunPathEdits("CutFilePath", CutFilePath,
                 {{"C:\\dir\\file.txt", "file.txt"},
                  {"/home/u/notes.txt", "notes.txt"},
                  {"/notes.txt", "notes.txt"},
                  {"a/b\\c", "c"},
                  {"plain", "plain"},
                  {"dir/", ""}});
    // A leading colon is no drive by itself, so ":x" stays. With a second colon behind it only the
    // leading one goes: ":a:b" becomes "a:b".
    RunPathEdits("CutDrive", CutDrive,
                 {{"C:\\x", "\\x"}, {":x", ":x"}, {":a:b", "a:b"}, {"noDrive", "noDrive"}});
    // Only a dot inside the last part of the path, and not at its start, begins an extension. That
    // is why "C:\my.dir\file" and ".profile" stay whole while "dir/.hidden.txt" loses ".txt".
    RunPathEdits("CutExtension", [](char* b) { CutExtension(b); },
                 {{"book.kpf", "book"},
                  {"archive.tar.gz", "archive.tar"},
                  {"C:\\my.dir\\file", "C:\\my.dir\\file"},
                  {"/home/u/.config/prefs", "/home/u/.config/prefs"},
                  {".profile", ".profile"},
                  {"dir/.hidden.txt", "dir/.hidden"}});

    char name[] = "/a.b/c.txt";
    // The answer is the length left after the cut: "/a.b/c" has 6 characters. When nothing is cut
    // it is 0 and not the length of the name, as ".profile" shows below.
    EXPECT_EQ(CutExtension(name), 6);
    char hidden[] = ".profile";
    EXPECT_EQ(CutExtension(hidden), 0);
}

TEST(PathsNames, GettingPartsIntoBuffers) {
    struct Case {
        const char* name;
        const char* path;
        const char* extension;
        const char* drive;
    };
    // Directories come back with forward slashes and their closing slash, but a doubled slash is
    // kept: "a//b\c.d.e" gives "a//b/". The extension comes without its dot.
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:/dir/", "txt", "C"},
        {"/home/u/my.dir/file", "/home/u/my.dir/", "", ""},
        {"a//b\\c.d.e", "a//b/", "e", ""},
        {"file", "", "", ""},
        {":x", "", "", ""},
        {"\xC3\xA9t\xC3\xA9/r\xC3\xA9sum\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9/", "txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with other text, so a part that is missing must be written as an empty string to
        // pass; a helper that left the buffer alone would fail.
        char buffer[64] = "junk";
        EXPECT_TRUE(GetFilePath(buffer, c.name, sizeof buffer));
        EXPECT_STREQ(buffer, c.path);
        EXPECT_TRUE(GetExtension(c.name, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, c.extension);
        GetDrive(buffer, c.name, sizeof buffer);
        EXPECT_STREQ(buffer, c.drive);
    }

    // Results that do not fit are refused, not cut (a drive is cut: it is only a prefix).
    char small[4] = "x";
    // "abc/" needs five bytes with its terminating zero and only four are there. The buffer is
    // emptied, so the old "x" cannot be taken for a result. "long" fails below for the same
    // reason, while the drive "volume" is cut to three characters and a zero.
    EXPECT_FALSE(GetFilePath(small, "abc/def", sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(GetExtension("a.long", small, sizeof small));
    EXPECT_STREQ(small, "");
    GetDrive(small, "volume:x", sizeof small);
    EXPECT_STREQ(small, "vol");
}

TEST(PathsNames, ParseNameSplitsDirectoryNameAndExtension) {
    struct Case {
        const char* input;
        const char* path;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"C:/a/b.txt", "C:/a/", "b", "txt"},
        {"C:\\a\\b.txt", "C:/a/", "b", "txt"},
        {"/srv/my.books/intro", "/srv/my.books/", "intro", ""},
        {"notes.tar.gz", "", "notes.tar", "gz"},
        {"dir/.profile", "dir/", ".profile", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        char path[64] = "junk";
        char name[64];
        char extension[16] = "junk";
        // The name buffer is both input and output: it goes in as the whole path and comes back as
        // the bare name. It needs no size argument because the result is a piece of what it
        // already held.
        std::strcpy(name, c.input);
        EXPECT_TRUE(ParseName(path, name, extension, sizeof path, sizeof extension));
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(extension, c.extension);
    }

    // Either buffer may be left out.
    char name[] = "x/y.z";
    EXPECT_TRUE(ParseName(nullptr, name, nullptr, 0, 0));
    EXPECT_STREQ(name, "y");

    // A part that does not fit: refused, the name as it was.
    char tooLong[] = "dir/file.extension";
    char extension[4];
    char path[16];
    // The directory "dir/" would fit its 16 bytes, but "extension" does not fit 4. One part that
    // does not fit refuses the whole split, so the caller still has the full path to try again
    // with.
    EXPECT_FALSE(ParseName(path, tooLong, extension, sizeof path, sizeof extension));
    EXPECT_STREQ(tooLong, "dir/file.extension");
}

TEST(PathsNames, CatNameAndCatPathJoinWithSlashes) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* expected;
    };
    // The extension may be given with or without its dot and is added only when the name has none:
    // "a.b" keeps its own. A dot in the directory does not count, so "my.dir" with "file" still
    // gets ".txt".
    const Case cases[] = {
        {"C:\\dir", "file", "txt", "C:/dir/file.txt"},
        {"/srv/books", "intro", ".tov", "/srv/books/intro.tov"},
        {"/srv/books/", "intro", nullptr, "/srv/books/intro"},
        {"dir", "D:file", nullptr, "dir/D:file"},  // a drive is part of the name
        {"dir", "\\x", nullptr, "/x"},             // an absolute name keeps its place
        {"dir", "/abs/x", "txt", "/abs/x.txt"},
        {"dir", "a.b", "txt", "dir/a.b"},
        {"my.dir", "file", "txt", "my.dir/file.txt"},
        {"", "sub\\file", "txt", "sub/file.txt"},
        {nullptr, "file", "", "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char name[64];
        std::strcpy(name, c.name);
        EXPECT_TRUE(CatName(c.path, name, c.extension, sizeof name));
        EXPECT_STREQ(name, c.expected);
    }

    char name[16] = "file";
    // The joined "a/long/directory/file.txt" has 25 characters and the buffer 16 bytes. Unlike
    // GetFilePath, which empties its buffer on refusal, CatName leaves the name as it was.
    EXPECT_FALSE(CatName("a/long/directory", name, "txt", sizeof name));
    EXPECT_STREQ(name, "file");
    char empty[8] = "";
    EXPECT_FALSE(CatName("dir", empty, "txt", sizeof empty));

    char path[32] = "a\\b";
    // The buffer holds the folder and receives the joined path, with its backslashes turned on the
    // way. Adding an empty name changes nothing, not even by a closing slash.
    EXPECT_TRUE(CatPath(path, "c", sizeof path));
    EXPECT_STREQ(path, "a/b/c");
    EXPECT_TRUE(CatPath(path, "", sizeof path));
    EXPECT_STREQ(path, "a/b/c");
    char slashEnd[32] = "a/";
    EXPECT_TRUE(CatPath(slashEnd, "c", sizeof slashEnd));
    EXPECT_STREQ(slashEnd, "a/c");
    char small[6] = "abc";
    // "abc/def" takes eight bytes with its zero and six are there, so the folder must stay
    // unchanged rather than end in half a name.
    EXPECT_FALSE(CatPath(small, "def", sizeof small));
    EXPECT_STREQ(small, "abc");
}

TEST(PathsNames, InFolderPutsOneSeparatorBetween) {
    struct Case {
        const char* folder;
        const char* name;
        FolderEnd end;
        const char* expected;
    };
    // An empty folder adds no slash, otherwise the relative "b" would turn into "/b" at the root.
    // An empty name after a folder does leave the closing slash, so "a" becomes "a/", which
    // differs from CatPath.
    const Case cases[] = {
        {"a", "b.txt", FolderEnd::slash, "a/b.txt"},
        {"a/", "b.txt", FolderEnd::slash, "a/b.txt"},
        {"/", "b", FolderEnd::slash, "/b"},
        {"", "b", FolderEnd::slash, "b"},
        {"a", "", FolderEnd::slash, "a/"},
        {"a/", "", FolderEnd::slash, "a/"},
        {"", "", FolderEnd::slash, ""},
        // Only a caller that reads folders written with backslashes takes one as a separator.
        {"a\\", "b", FolderEnd::slash, "a\\/b"},
        {"a\\", "b", FolderEnd::slashOrBackslash, "a\\b"},
        {"a/", "b", FolderEnd::slashOrBackslash, "a/b"},
        {"a", "*", FolderEnd::slashOrBackslash, "a/*"},
        {"a", "", FolderEnd::slashOrBackslash, "a/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(InFolder(c.folder, c.name, c.end), c.expected);
    }
}

TEST(PathsNames, MatchPatternMasks) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star takes everything up to the next dot or the end and gives nothing back. So "*.*" fails
    // on "a.b.c", where ".c" is left over, and "*x" fails on "abx", where the star has already
    // taken the x. A star may take nothing, a question mark needs a character, letter case is
    // ignored, and an empty pattern matches any name.
    const Case cases[] = {
        {"", "", true},
        {"", "anything", true},
        {"?", "", false},
        {"*.*", "a.b", true},
        {"*.*", "a.b.c", false},
        {"*.*", "ab", false},
        {"*.TXT", "readme.txt", true},
        {"*", "readme", true},
        {"*", "readme.txt", false},
        {"A?C", "abc", true},
        {"A?C", "abcd", false},
        {"*x", "abx", false},
        {"abc*", "abc", true},
        {"abc*", "abcdef", true},
        {"r*.t?t", "readme.txt", true},
        {"\xC3\xA9*.txt", "\xC3\xA9t\xC3\xA9.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
        EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match);
    }
}

TEST(PathsNames, DatesTimesAndUniqueNames) {
    char buffer[16];
    // The arguments run year, month, day, but the text puts the month first. Only the day is
    // padded here: 3 stays "3" and 5 becomes "05". TimeStr likewise leaves the hour unpadded.
    DateStr(2001, 3, 5, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "3/05/2001");
    TimeStr(9, 7, 4, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "9:07:04");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The size is checked against the longest date, ten characters and a zero, and not against
    // this one. "3/05/2001" would fit ten bytes, yet the call still dies.
    EXPECT_DEATH(DateStr(2001, 3, 5, buffer, 10), "size >= 11");

    char first[40];
    char second[40];
    // Two names made right after each other must differ, so the name cannot depend on a coarse
    // clock alone. The 40 bytes leave room for the 32 characters and the zero.
    MakeFileName(first, sizeof first);
    MakeFileName(second, sizeof second);
    EXPECT_EQ(std::strlen(first), 32u);
    EXPECT_STRNE(first, second);
}

TEST(PathsNames, EncryptIsUndoneByDecrypt) {
    char text[] = "The quick brown fox";
    // The key has a byte above 127, which is negative where char is signed. Both directions must
    // compute the same swap positions from it, or the text would not come back.
    Encrypt("k\xE9y", text);
    EXPECT_STRNE(text, "The quick brown fox");
    Decrypt("k\xE9y", text);
    EXPECT_STREQ(text, "The quick brown fox");

    // Position 0 swaps with (0 + 'b') % 3 = 2, position 1 with (1 + 'b') % 3 = 0,
    // position 2 with (2 + 'b') % 3 = 1: abc, cba, bca, bac.
    char small[] = "abc";
    // A swap undoes itself, so going back means making the same swaps from the last position to
    // the first: bac, bca, cba, abc.
    Encrypt("b", small);
    EXPECT_STREQ(small, "bac");

    char unchanged[] = "text";
    Encrypt("", unchanged);
    EXPECT_STREQ(unchanged, "text");
}

// A fresh directory for the test, removed afterwards; the current directory is restored.
class PathsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        ASSERT_FALSE(dir_.empty());
        cwd_ = fs::current_path();
    }
    // Runs before the members are destroyed, so the process has left the scratch directory by the
    // time scratch_ goes.
    void TearDown() override { fs::current_path(cwd_); }

    std::string at(const std::string& name) const { return dir_ + "/" + name; }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when this returns. It does not create directories; a name such as "b/c/name.txt" needs
    // them made first.
    void touch(const std::string& name, const std::string& text = "x") const {
        std::ofstream(at(name)) << text;
    }

    tltest::ScratchDir scratch_;
    std::string dir_;
    fs::path cwd_;
};

TEST_F(PathsFiles, DirectoriesExistenceAndTheCurrentDirectory) {
    // A marker value, which shows whether a call wrote to error at all.
    uint32_t error = 77;
    EXPECT_FALSE(FileExists("", error));
    EXPECT_FALSE(MakeDir(nullptr, error));
    EXPECT_EQ(error, 77u);  // an empty name touches nothing

    EXPECT_TRUE(MakeDir(at("sub").c_str(), error));
    EXPECT_FALSE(MakeDir(at("sub").c_str(), error));
    EXPECT_EQ(error, uint32_t(EEXIST));
    EXPECT_TRUE(FileExists((dir_ + "\\sub").c_str(), error));  // a backslash is a separator
    EXPECT_EQ(GetFileType(at("sub").c_str()), ftDir);
    EXPECT_EQ(GetFileType((at("sub") + "/").c_str()), ftDir);
    touch("file");
    EXPECT_EQ(GetFileType(at("file").c_str()), ftFile);
    // A missing name is also reported as a file, so GetFileType cannot be used to ask whether
    // something exists; FileExists does that.
    EXPECT_EQ(GetFileType(at("missing").c_str()), ftFile);
    EXPECT_FALSE(FileExists(at("File").c_str(), error));  // names are case-sensitive
    EXPECT_EQ(error, uint32_t(ENOENT));

    EXPECT_TRUE(ChangeDisk("C:\\"));
    EXPECT_TRUE(ChangeDir(at("sub").c_str(), error));
    char buffer[sizeString];
    const int32_t length = GetCurrentDir(buffer, sizeof buffer);
    // The system reports the current directory with symbolic links resolved, so the expected path
    // has to be resolved too in case the scratch directory is reached through a link.
    EXPECT_EQ(std::string(buffer), fs::canonical(at("sub")).string());
    EXPECT_EQ(length, int32_t(std::strlen(buffer)));
    char small[4] = "abc";
    // When the buffer is too small the answer is the size needed, counting the terminating zero,
    // hence length + 1. On success it is the length without it. A caller can tell the two apart by
    // comparing the answer with its buffer size.
    EXPECT_EQ(GetCurrentDir(small, sizeof small), length + 1);
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(ChangeDir(at("missing").c_str(), error));
    EXPECT_EQ(error, uint32_t(ENOENT));

    // The failed ChangeDir did not move the process, so this removes the directory it is standing
    // in, which Linux allows when the directory is empty.
    EXPECT_TRUE(RemoveDir(at("sub").c_str(), error));
    EXPECT_FALSE(FileExists(at("sub").c_str(), error));

    // A name from outside that is too long fails cleanly.
    const std::string longName(2000, 'n');
    EXPECT_FALSE(FileExists(longName.c_str(), error));
    EXPECT_EQ(error, uint32_t(ENAMETOOLONG));
    EXPECT_FALSE(MakeDir(longName.c_str(), error));
}

TEST_F(PathsFiles, RenameRemoveAndBackup) {
    uint32_t error = 0;
    touch("a", "A");
    touch("b", "B");
    EXPECT_FALSE(RenameFile(at("a").c_str(), at("b").c_str(), error));  // never replaces
    EXPECT_EQ(error, uint32_t(EEXIST));
    EXPECT_FALSE(RenameFile(at("a").c_str(), "", error));
    EXPECT_TRUE(RenameFile(at("a").c_str(), at("c").c_str(), error));
    EXPECT_FALSE(fs::exists(at("a")));

    EXPECT_TRUE(RemoveFile(at("c").c_str(), error));
    EXPECT_FALSE(fs::exists(at("c")));
    // A file that is already gone counts as removed, yet error is still set to ENOENT. Callers
    // must decide by the answer and not by a nonzero error.
    EXPECT_TRUE(RemoveFile(at("c").c_str(), error));  // already gone
    EXPECT_EQ(error, uint32_t(ENOENT));
    fs::create_directory(at("d"));
    EXPECT_FALSE(RemoveFile(at("d").c_str(), error));  // not a file
    EXPECT_NE(error, 0u);

    // An older backup is replaced; only the last extension is exchanged.
    touch("book.kpf", "new");
    touch("book.kpf.bak", "old");
    // The given extension takes the place of "kpf", so it has to repeat it: "book" plus "kpf.bak"
    // gives "book.kpf.bak". Reading "new" back below proves the older backup was replaced.
    EXPECT_TRUE(BackupFile(at("book.kpf").c_str(), "kpf.bak", error));
    EXPECT_FALSE(fs::exists(at("book.kpf")));
    std::ifstream backup(at("book.kpf.bak"));
    std::string text;
    backup >> text;
    EXPECT_EQ(text, "new");

    touch("archive.tar.gz");
    // The leading dot is optional here. Only ".gz" is exchanged, which leaves "archive.tar" in
    // front of ".kpf.bak".
    EXPECT_TRUE(BackupFile(at("archive.tar.gz").c_str(), ".kpf.bak", error));
    EXPECT_TRUE(fs::exists(at("archive.tar.kpf.bak")));

    // A dotted directory is no extension of the file.
    fs::create_directory(at(".config"));
    touch(".config/prefs");
    EXPECT_TRUE(BackupFile(at(".config/prefs").c_str(), "kpf.bak", error));
    EXPECT_TRUE(fs::exists(at(".config/prefs.kpf.bak")));

    // A backup name equal to the name would remove the file itself: refused, file kept.
    touch("same.bak", "keep");
    EXPECT_FALSE(BackupFile(at("same.bak").c_str(), "bak", error));
    EXPECT_TRUE(fs::exists(at("same.bak")));
}

TEST_F(PathsFiles, FindFileInPathTriesEachDirectory) {
    fs::create_directories(at("b/c"));
    touch("b/c/name.txt");
    // A missing directory, an empty entry, and then the right one written with a backslash and a
    // doubled slash. The result must come back tidied to single forward slashes.
    const std::string list = at("a") + ";;" + dir_ + "\\b//c";
    char result[sizeString];
    EXPECT_TRUE(FindFileInPath("name.txt", list.c_str(), result, sizeof result));
    EXPECT_EQ(std::string(result), at("b/c/name.txt"));

    EXPECT_FALSE(FindFileInPath("other.txt", list.c_str(), result, sizeof result));
    EXPECT_EQ(std::string(result), at("b/c/other.txt"));  // the last candidate tried
    EXPECT_FALSE(FindFileInPath("", list.c_str(), result, sizeof result));
    EXPECT_STREQ(result, "");
    EXPECT_FALSE(FindFileInPath("name.txt", "", result, sizeof result));

    // A candidate that does not fit the result is skipped.
    char small[8];
    // "name.txt" alone needs nine bytes with its zero, so no directory in the list could give a
    // result that fits eight.
    EXPECT_FALSE(FindFileInPath("name.txt", list.c_str(), small, sizeof small));
}

// The one lookup behind the file, the log and FindFileInPath: quotes dropped only when asked,
// and the count of directories that decides the one-directory form of its callers.
TEST_F(PathsFiles, LookUpInPathListCountsAndUnquotes) {
    fs::create_directories(at("q"));
    touch("q/name.txt");
    const std::string quoted = "\"" + at("q") + "\";;" + at("a");
    PathLookup found = LookUpInPathList("name.txt", quoted.c_str(), true);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.path, at("q/name.txt"));
    EXPECT_EQ(found.directories, 1);  // it stops at the first that holds the file
    // Without unquoting, the quote marks stay part of the directory's name, and no such directory
    // exists.
    EXPECT_FALSE(LookUpInPathList("name.txt", quoted.c_str(), false).found);

    const PathLookup missing = LookUpInPathList("none.txt", quoted.c_str(), true);
    EXPECT_FALSE(missing.found);
    // The empty entry between the two semicolons is not counted, so only q and a remain. An entry
    // that is empty once its quotes are dropped does not count either, which gives 0 below.
    EXPECT_EQ(missing.directories, 2);
    EXPECT_EQ(missing.path, at("a/none.txt"));
    EXPECT_EQ(LookUpInPathList("name.txt", ";\"\";", true).directories, 0);
}

// The local time t as file times count it.
uint64_t fileTimeOf(std::time_t t) { return (uint64_t(t) + 11644473600ull) * 10000000ull; }

TEST_F(PathsFiles, SearchHandsOutEntriesOfTheKindAsked) {
    touch("one.txt");
    touch("two.txt");
    touch("three.dat");
    touch("Four.TXT");
    fs::create_directory(at("sub.txt"));

    auto names = [&](const std::string& pattern, FileType kind) {
        // A set, because the order in which a directory lists its entries is not fixed.
        std::set<std::string> found;
        CSearchFile search;
        // FindFirstName already stands on the first match, so the body has to run before the first
        // FindNextName or that match would be lost.
        for (bool more = search.FindFirstName(pattern.c_str(), kind); more;
             more = search.FindNextName()) {
            TPtr<CRecord> record = new CRecord;
            search.GetSearchData(record);
            EXPECT_EQ(search.Name(), record->GetField(1));
            found.insert(search.Name());
        }
        search.CloseFind();
        return found;
    };
    using Names = std::set<std::string>;
    // "Four.TXT" is not found: the search respects letter case, although MatchPattern does not.
    EXPECT_EQ(names(at("*.txt"), ftFile), (Names{"one.txt", "two.txt"}));
    EXPECT_EQ(names(at("*.txt"), ftDir), (Names{"sub.txt"}));
    EXPECT_EQ(names(at("*.txt"), ftBoth), (Names{"one.txt", "two.txt", "sub.txt"}));
    EXPECT_EQ(names(dir_ + "\\t?o.*", ftBoth), (Names{"two.txt"}));
    // Here a lone star also matches names with dots, "." and ".." among them, whereas MatchPattern
    // refuses "readme.txt" for the same pattern. Callers that walk into subdirectories have to
    // skip those two themselves.
    EXPECT_EQ(names(at("*"), ftDir), (Names{".", "..", "sub.txt"}));
    EXPECT_EQ(names(at("three.dat"), ftBoth), (Names{"three.dat"}));
    EXPECT_EQ(names(at("three.dat"), ftDir), Names{});
    EXPECT_EQ(names(at("*.none"), ftBoth), Names{});
    EXPECT_EQ(names(at("missing/*"), ftBoth), Names{});

    CSearchFile search;
    EXPECT_FALSE(search.FindNextName());  // no search open
    EXPECT_FALSE(search.Searching());
    EXPECT_TRUE(search.FindFirstName(at("*.txt").c_str(), ftFile));
    EXPECT_TRUE(search.Searching());
    // Forked here, so that the test's directory is made and removed once.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Starting a search while one is open is a programming error that ends the process, so
    // CloseFind must come first even when the new search uses the same pattern.
    EXPECT_DEATH(search.FindFirstName(at("*").c_str(), ftFile), "!searchHandle");
}

TEST_F(PathsFiles, FileRecordFields) {
    touch("dated.txt", "12345");
    std::tm local{};
    local.tm_year = 2001 - 1900;
    // Months count from 0, so 2 is March. The -1 for tm_isdst below lets mktime work out whether
    // summer time applies on that day.
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 7;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("dated.txt").c_str(), times, 0), 0);

    CSearchFile search;
    ASSERT_TRUE(search.FindFirstName(at("dated.*").c_str(), ftFile));
    // Starts with fields and a delimiter of its own to show that GetSearchData replaces both: nine
    // fields come back, separated by '\xFF'.
    TPtr<CRecord> record = new CRecord("|a|b");
    search.GetSearchData(record);
    EXPECT_EQ(record->Number(), 9);
    EXPECT_EQ(record->GetDelimiter(), '\xFF');
    EXPECT_EQ(record->GetField(1), "dated.txt");
    EXPECT_EQ(record->GetField(5), "3/05/2001");
    // The file was stamped at 9:07:05; an odd second is rounded down to the even one.
    EXPECT_EQ(record->GetField(6), "9:07:04");  // two-second steps
    const uint64_t stored = fileTimeOf(when);
    // The 64-bit time is split into its low 32 bits and then its high 32 bits. The bars inside the
    // field do no harm because the record's own delimiter is '\xFF'.
    EXPECT_EQ(record->GetField(7), "|" + std::to_string(uint32_t(stored)) + "|" +
                                       std::to_string(uint32_t(stored >> 32)));
    EXPECT_EQ(record->GetField(8), "5");
    EXPECT_EQ(record->GetField(9), "data");
    EXPECT_FALSE(record->GetField(2).empty());
    EXPECT_EQ(record->GetField(4).front(), '|');

    // GetFileInfo fills a record of the caller's own delimiter; a missing name leaves it.
    TPtr<CRecord> info = new CRecord(int16_t(9), "\t");
    GetFileInfo(at("dated.txt").c_str(), info);
    EXPECT_EQ(info->GetField(1), "dated.txt");
    EXPECT_EQ(info->GetField(8), "5");
    EXPECT_EQ(info->GetDelimiter(), '\t');
    // The same record is filled again, and the trailing slash does not keep the directory from
    // being recognised.
    GetFileInfo((dir_ + "/").c_str(), info);
    EXPECT_EQ(info->GetField(9), "dir");
    TPtr<CRecord> untouched = new CRecord(int16_t(9), "\t");
    GetFileInfo(at("missing").c_str(), untouched);
    EXPECT_TRUE(untouched->Empty());
}

// Listing the directory opens a descriptor of its own, which is counted too. It is there in every
// call, so only differences between two counts mean anything.
size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(PathsFiles, ASearchIsClosedWhenItsObjectGoes) {
    touch("a.txt");
    touch("b.txt");
    const size_t before = openDescriptors();
    {
        CSearchFile search;
        ASSERT_TRUE(search.FindFirstName(at("*.txt").c_str(), ftFile));
        // An open search holds exactly one descriptor, which is what makes a forgotten close
        // visible in the counts below.
        EXPECT_EQ(openDescriptors(), before + 1);
        // Past the last entry the search stays open until it is closed.
        while (search.FindNextName()) {}
        EXPECT_TRUE(search.Searching());
        search.CloseFind();
        EXPECT_FALSE(search.Searching());
        EXPECT_EQ(openDescriptors(), before);
        // Opened again and deliberately left open, so that the end of the block tests the
        // destructor and not CloseFind.
        ASSERT_TRUE(search.FindFirstName(at("*.txt").c_str(), ftFile));
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
