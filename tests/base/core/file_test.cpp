/*
 * Drives CFile against real files, pipes and devices, and checks the bytes on disk as well as the
 * return values and error codes. A CFile settles its name and existence when it is constructed, is
 * opened in one mode, then keeps a single position that lines, characters, blocks, seeks and
 * writes share, even though input is read ahead. Failures leave a code that Error() hands out
 * once, so the tests ask for it right after the failing call. Opening also takes a lock for the
 * calling thread, which copies of the object share and Close releases. Cases that change
 * process-wide state, or need a second process, run in a child.
 */
#include "base/core/file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/core/args.h"
#include "base/core/record.h"
#include "base/core/syslog.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

namespace fs = std::filesystem;
using tltest::ReadText;
using tltest::WriteText;

// The debugger output (where the log's lines go) is read from the environment once.
const bool kDebugOutputOn = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

// An empty format, kept out of the compiler's sight of the format checks.
const std::string kEmptyText;
// Initialised after kEmptyText because objects of one source file are set up from top to bottom;
// the pointer would dangle if the order were turned round.
const char* const kEmpty = kEmptyText.c_str();

// Each test works in a fresh folder of its own, which is also the current directory.
class File : public ::testing::Test {
protected:
    // The old directory is saved before the change, so that TearDown can return to it. getcwd with
    // a null buffer allocates the text itself, hence the free.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        char* current = getcwd(nullptr, 0);
        ASSERT_NE(current, nullptr);
        home_ = current;
        free(current);
        ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    }
    // Runs before dir_ is destroyed, so the scratch folder is no longer the current directory by
    // then.
    void TearDown() override { ASSERT_EQ(chdir(home_.c_str()), 0); }

    std::string path(const std::string& name) const { return dir_ / name; }

    // A file holding the bytes, opened for input.
    TPtr<CFile> input(const std::string& bytes) {
        // The bytes are written before the CFile is made, because the object decides at
        // construction whether its file exists. A second call overwrites the same in.txt.
        WriteText(path("in.txt"), bytes);
        TPtr<CFile> file = new CFile(path("in.txt").c_str());
        EXPECT_TRUE(file->OpenInput());
        return file;
    }

    // All lines read with a buffer of the given size, up to the first failure.
    static std::vector<std::string> lines(CFile& file, uint32_t size) {
        // size includes the closing zero, so a piece holds at most size - 1 bytes. The code of the
        // failing read is left on the file for the caller to check.
        std::vector<std::string> result;
        std::vector<char> buffer(size);
        while (file.ReadString(buffer.data(), size)) result.emplace_back(buffer.data());
        return result;
    }

    tltest::ScratchDir dir_;
    std::string home_;
};

// Backslashes become slashes and doubled ones shrink to one. A relative name is completed to a
// full path when the file exists and stays relative otherwise. The standard streams are recognised
// in any of these spellings and keep the spelling given; standard input counts as existing,
// standard output does not.
TEST_F(File, NamesAreResolvedOnce) {
    WriteText(path("here.txt"), "x");
    const struct {
        std::string name;
        std::string resolved;
        bool exists;
        int32_t std;
    } cases[] = {
        {"a/b//c.txt", "a/b/c.txt", false, notStd},
        {"a\\b\\\\c.txt", "a/b/c.txt", false, notStd},
        {"C:\\data\\x.txt", "C:/data/x.txt", false, notStd},
        {"here.txt", dir_.Path() + "/here.txt", true, notStd},
        {path("here.txt"), path("here.txt"), true, notStd},
        {"STDOUT", "STDOUT", false, stdOut},
        {"Stdin", "Stdin", true, stdIn},
        {"", "", false, notStd},
    };
    for (const auto& c : cases) {
        CFile file(c.name.c_str());
        EXPECT_EQ(file.Name(), c.resolved) << c.name;
        EXPECT_EQ(file.Exists(), c.exists) << c.name;
        EXPECT_EQ(file.StdInOut(), c.std) << c.name;
    }
    // Path() is the folder part with its closing slash, and empty for a name without a folder.
    EXPECT_EQ(CFile(path("here.txt").c_str()).Path(), dir_.Path() + "/");
    EXPECT_EQ(CFile("plain").Path(), "");
}

TEST_F(File, SearchListsAndSetup) {
    ASSERT_EQ(mkdir("d1", 0755), 0);
    ASSERT_EQ(mkdir("d2", 0755), 0);
    WriteText(path("d2/f.txt"), "2");
    // d1 has no f.txt, so the search goes on to d2. The result is the entry joined with the name,
    // not a full path.
    CFile second("f.txt", "d1;d2", true);
    EXPECT_EQ(second.Name(), "d2/f.txt");
    EXPECT_TRUE(second.Exists());
    EXPECT_TRUE(second.Keep());
    // Quotes around entries are dropped and empty entries never stand for the root.
    EXPECT_EQ(CFile("f.txt", ";\"d1\";;\"d2\";", false).Name(), "d2/f.txt");
    WriteText(path("f.txt"), "here");
    // This constructor looks in the current folder before the list, so the new file hides the one
    // in d2. A name found nowhere stays as given.
    EXPECT_EQ(CFile("f.txt", "d1;d2", false).Name(), "./f.txt");
    CFile nowhere("g.txt", "d1;d2", false);
    EXPECT_EQ(nowhere.Name(), "g.txt");
    EXPECT_FALSE(nowhere.Exists());

    CFile file;
    // With a single folder setupFile joins the two whether or not the file is there; with several
    // it searches them. It passes over the f.txt in the current folder, which the constructor
    // would have taken. Each call settles the name and existence anew, so one object can be used
    // again.
    file.setupFile("f.txt", "d1");
    EXPECT_EQ(file.Name(), "d1/f.txt");
    EXPECT_FALSE(file.Exists());
    file.setupFile("f.txt", "d2");
    EXPECT_TRUE(file.Exists());
    file.setupFile("f.txt", "d1;d2");
    EXPECT_EQ(file.Name(), "d2/f.txt");
    EXPECT_TRUE(file.Exists());
    file.setupFile("g.txt", "d1;d2");
    EXPECT_FALSE(file.Exists());
}

TEST_F(File, ExistenceIsSettledAtConstruction) {
    // Made while the file is absent, so the object goes on treating it as absent after maker has
    // created it. A new object sees the file.
    CFile early(path("late.txt").c_str());
    CFile maker(path("late.txt").c_str());
    EXPECT_TRUE(maker.Create());
    EXPECT_FALSE(early.OpenInput());
    EXPECT_EQ(early.Error(), errFileNotFound);
    EXPECT_EQ(early.Error(), 0u);  // handed out once
    CFile later(path("late.txt").c_str());
    ASSERT_TRUE(later.OpenInput());
    EXPECT_TRUE(later.Close());

    CFile unnamed;
    EXPECT_FALSE(unnamed.OpenInput());
    EXPECT_EQ(unnamed.Error(), errFileNotFound);
    // Opening an object without a name for output gets as far as the system, so here a system
    // error number is set besides the class's own code.
    EXPECT_FALSE(unnamed.OpenOutput());
    EXPECT_EQ(unnamed.Error(), errFileOpen);
    EXPECT_NE(unnamed.SystemError(), 0u);
}

TEST_F(File, LinesOfEveryEnding) {
    // Sized for ends that fall on a 65536-byte boundary: after 65535 letters the CR is byte 65536
    // and its LF the first byte beyond. In the last case the line fills those bytes alone and its
    // LF comes after them.
    const std::string longLine(65535, 'a');
    // CR LF and LF CR are one end, the same character twice is two, and a zero byte is an end too.
    // So "b\r\rc" has an empty line in the middle, and "a\0b\0\0c" gives a, b, an empty line and
    // c.
    const struct {
        std::string bytes;
        uint32_t size;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\n\rc\rd", 1024, {"a", "b", "c", "d"}},
        {"a\n\nb\r\rc\r\n\r\nd\n", 1024, {"a", "", "b", "", "c", "", "d"}},
        {std::string("a\0b\0\0c", 6), 1024, {"a", "b", "", "c"}},
        {"\n", 1024, {""}},
        {"", 1024, {}},
        {"\xC3\xA9\xFF\x80 x\r\n", 1024, {"\xC3\xA9\xFF\x80 x"}},
        // A longer line comes in pieces of size - 1 bytes.
        {"abcdefghij\r\nk", 4, {"abc", "def", "ghi", "j", "k"}},
        // A line that fills the buffer exactly keeps its end: no empty line follows.
        {"abc\r\nd", 4, {"abc", "d"}},
        {"abc\n\rd", 4, {"abc", "d"}},
        {"abc\n\nd", 4, {"abc", "", "d"}},
        {"abc", 4, {"abc"}},
        // Ends split across the bytes read ahead.
        {longLine + "\r\nb", 70000, {longLine, "b"}},
        {std::string(65536, 'c') + "\n" + std::string(10, 'd'),
         65537,
         {std::string(65536, 'c'), std::string(10, 'd')}},
    };
    for (const auto& c : cases) {
        TPtr<CFile> file = input(c.bytes);
        EXPECT_EQ(lines(*file, c.size), c.lines) << c.bytes.substr(0, 20);
        // The read that finds nothing more sets this code, also for an empty file and for a last
        // line without an end.
        EXPECT_EQ(file->Error(), errEndOfFile) << c.bytes.substr(0, 20);
        EXPECT_TRUE(file->atEOF());
        EXPECT_TRUE(file->Close());
    }
}

TEST_F(File, LinesAsTexts) {
    TPtr<CFile> file = input(std::string(2500, 'x') + "\nend");
    std::vector<size_t> lengths;
    while (std::optional<std::string> line = file->ReadString()) lengths.push_back(line->size());
    // The text form works in pieces of 1023 bytes: 2500 = 1023 + 1023 + 454. The end after the
    // third piece is consumed with it, so "end" follows directly.
    EXPECT_EQ(lengths, (std::vector<size_t>{1023, 1023, 454, 3}));
    EXPECT_EQ(file->Error(), errEndOfFile);
}

TEST_F(File, Characters) {
    // The argument true turns letters into capitals. Unlike ReadString, ReadChar takes "\n\n" as a
    // single end. The ninth read gives -1 for the end of the file, the same value as for a line
    // end, and the error code tells the two apart.
    TPtr<CFile> file = input("x\r\ny\n\nz\xFF\xC3\xA9");
    std::vector<int32_t> got;
    for (int32_t i = 0; i < 9; ++i) got.push_back(file->ReadChar(true));
    // A CR or LF with any CR or LF behind it is one end; bytes from 0x80 are bytes, not ends.
    EXPECT_EQ(got, (std::vector<int32_t>{'X', -1, 'Y', -1, 'Z', 0xFF, 0xC3, 0xA9, -1}));
    EXPECT_EQ(file->Error(), errEndOfFile);
}

TEST_F(File, LinesMixWithBlocksPositionsAndWrites) {
    // Offsets for the steps below: "one" starts at 0, "two" at 5, "three-four" at 9 and "five" at
    // 20; the file has 24 bytes.
    WriteText(path("mix.txt"), "one\r\ntwo\nthree-four\nfive");
    CFile file(path("mix.txt").c_str());
    ASSERT_TRUE(file.OpenUpdate());
    char line[64];
    ASSERT_TRUE(file.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(file.Where(), 5u);
    char bytes[4] = {};
    ASSERT_TRUE(file.ReadBlock(bytes, 3, nullptr));
    EXPECT_EQ(std::string(bytes, 3), "two");
    EXPECT_EQ(file.ReadChar(false), CFile::kEndOfLine);
    // Six bytes of buffer hold five letters, so the read stops at offset 14 without meeting a line
    // end, and nothing beyond "three" is skipped.
    ASSERT_TRUE(file.ReadString(line, 6));
    EXPECT_STREQ(line, "three");
    // Relative offsets are signed: back over "three" and on to "four".
    ASSERT_TRUE(file.Seek(uint32_t(-5), fromCurrent));
    ASSERT_TRUE(file.Seek(6, fromCurrent));
    ASSERT_TRUE(file.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "four");
    // A write lands where the reading stopped, not where the system read ahead to.
    ASSERT_TRUE(file.WriteSubStr("FI"));
    EXPECT_EQ(file.Where(), 22u);
    ASSERT_TRUE(file.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "ve");
    EXPECT_TRUE(file.atEOF());
    // One more than 2147483647, the largest offset a signed 32-bit value can hold.
    EXPECT_FALSE(file.Seek(0x80000000u, fromStart));
    EXPECT_EQ(file.Error(), 0u);  // a refused seek logs but sets no code
    ASSERT_TRUE(file.Seek(uint32_t(-4), fromEnd));
    EXPECT_EQ(file.ReadString().value_or("?"), "FIve");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(path("mix.txt")), "one\r\ntwo\nthree-four\nFIve");
}

TEST_F(File, Blocks) {
    TPtr<CFile> file = input("0123456789abcd");
    char buffer[16] = {};
    // Starts at a value none of the reads returns, so a call that forgot to set it would be
    // noticed.
    uint32_t done = 99;
    EXPECT_TRUE(file->ReadBlock(buffer, 10, &done));
    EXPECT_EQ(done, 10u);
    // Four of the 14 bytes are left: they are delivered and counted although the call fails. With
    // nothing left the code changes to errEndOfFile. Asking for 0 bytes succeeds even there.
    EXPECT_FALSE(file->ReadBlock(buffer, 10, &done));
    EXPECT_EQ(file->Error(), errFileShortRead);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FALSE(file->ReadBlock(buffer, 10, &done));
    EXPECT_EQ(file->Error(), errEndOfFile);
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(file->ReadBlock(buffer, 0, &done));
    EXPECT_TRUE(file->Holds(0));
    EXPECT_FALSE(file->Holds(1));
    EXPECT_FALSE(file->WriteBlock("x", 1));
    EXPECT_EQ(file->Error(), errFileNotForOutput);
}

// A read limit ends the file for every reader, from the position where it was set, until it
// is ended or a seek drops it.
TEST_F(File, AReadLimitEndsTheFileForEveryReader) {
    TPtr<CFile> file = input("one\ntwo\nthree\n0123456789");
    char line[64];
    ASSERT_TRUE(file->ReadString(line, sizeof line));
    // The position is 4, so the limit lies at offset 10. "two" and its end use four of the six
    // bytes, which leaves "th" of "three".
    file->LimitReads(6);
    EXPECT_TRUE(file->Holds(6));
    EXPECT_FALSE(file->Holds(7));
    EXPECT_FALSE(file->PastLimit(6));
    EXPECT_TRUE(file->PastLimit(7));
    ASSERT_TRUE(file->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "two");
    ASSERT_TRUE(file->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "th");  // a last line without its end
    EXPECT_FALSE(file->ReadString(line, sizeof line));
    EXPECT_EQ(file->Error(), errEndOfFile);
    EXPECT_EQ(file->ReadChar(false), CFile::kEndOfLine);
    EXPECT_TRUE(file->atEOF());
    file->EndReadLimit();
    // PastLimit asks about the limit alone, not about the file's size, so with no limit set even 1
    // GB is not past it. Holds would refuse that.
    EXPECT_FALSE(file->PastLimit(1u << 30));
    ASSERT_TRUE(file->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "ree");

    char bytes[8] = {};
    uint32_t done = 0;
    // Of the eight bytes asked for, the four inside the limit arrive as a short read; the next
    // read finds none and reports the end of the file.
    file->LimitReads(4);
    EXPECT_FALSE(file->ReadBlock(bytes, 8, &done));
    EXPECT_EQ(file->Error(), errFileShortRead);
    EXPECT_EQ(std::string(bytes, done), "0123");
    EXPECT_FALSE(file->ReadBlock(bytes, 1, &done));
    EXPECT_EQ(file->Error(), errEndOfFile);
    // The seek drops the limit, so the last two bytes of the file can be read without
    // EndReadLimit.
    ASSERT_TRUE(file->Seek(uint32_t(-2), fromEnd));
    ASSERT_TRUE(file->ReadBlock(bytes, 2, &done));
    EXPECT_EQ(std::string(bytes, 2), "89");
}

// What follows the position: bytes read ahead answer without asking the system, the rest of
// the file as it stands.
TEST_F(File, HoldsCountsTheBytesAfterThePosition) {
    TPtr<CFile> file = input("0123456789abcd");
    EXPECT_TRUE(file->Holds(14));
    EXPECT_FALSE(file->Holds(15));
    char buffer[4] = {};
    ASSERT_TRUE(file->ReadBlock(buffer, 2, nullptr));
    {
        // Counts the fstat calls while it is in scope. After two of 14 bytes, the other 12 are
        // already in memory, so Holds(12) must not cause one.
        tltest::SyscallFault<&os::Syscalls::fstat> sizes;
        EXPECT_TRUE(file->Holds(12));
        EXPECT_EQ(sizes.Calls(), 0u);
    }
    EXPECT_FALSE(file->Holds(13));
    // Four more bytes leave 14 - 6 = 8. The answers follow the reader's position, not how far the
    // system has read.
    ASSERT_TRUE(file->ReadBlock(buffer, 4, nullptr));
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_TRUE(file->Holds(8));
    EXPECT_FALSE(file->Holds(9));
}

TEST_F(File, WritingTexts) {
    CFile file(path("out.txt").c_str());
    ASSERT_TRUE(file.OpenOutput());
    EXPECT_TRUE(file.WriteString("abc"));
    EXPECT_TRUE(file.WriteSubStr("d"));
    EXPECT_TRUE(file.WriteChar(CFile::kEndOfLine));
    EXPECT_TRUE(file.WriteChar(0xFF));
    EXPECT_TRUE(file.WriteChar('e'));
    // An empty end-of-line text stands for a single zero byte: WriteString("abc") then writes four
    // bytes and kEndOfLine one.
    file.SetEOLDelim("");
    EXPECT_TRUE(file.WriteString("abc"));
    EXPECT_TRUE(file.WriteChar(CFile::kEndOfLine));
    file.SetEOLDelim("\n");
    // A formatted line has no length limit.
    EXPECT_TRUE(file.Printf("%s-%d", std::string(3000, 'p').c_str(), 7));
    // An empty format is refused and writes nothing, so it adds no term to the size checked below.
    EXPECT_FALSE(file.Printf(kEmpty));
    EXPECT_TRUE(file.Printf("%s", ""));  // an empty text is still a line
    // The terms follow the calls in order, 3019 bytes in all; the 3003 are 3000 letters, "-7" and
    // the line feed.
    EXPECT_EQ(file.Size(), 5u + 1 + 2 + 1 + 1 + 4 + 1 + 3003 + 1);
    EXPECT_EQ(file.Where(), file.Size());
    EXPECT_TRUE(file.Close());
    // The literal is split after \xFF because the "e" behind it is a hex digit and would be read
    // into the escape. The zero bytes are added as characters, since the literal's text would end
    // at them.
    const std::string expect = std::string(
                                   "abc\r\nd\r\n\xFF"
                                   "eabc") +
                               '\0' + '\0' + std::string(3000, 'p') + "-7\n\n";
    EXPECT_EQ(ReadText(path("out.txt")), expect);
    // SetEOLDelim changed the one object, not the default for others.
    EXPECT_STREQ(CFile::GetDefaultDelim(), "\r\n");
}

// Files opened to append to one file at once, as two filters writing one log are: each line
// lands at the end of the file as it is when the line is written, over no other writer's.
// Opening still positions at the end.
TEST_F(File, WritersAppendingAtOnceLoseNoLine) {
    WriteText(path("log.txt"), "start\n");
    CFile first(path("log.txt").c_str());
    CFile second(path("log.txt").c_str());
    ASSERT_TRUE(first.OpenAppend());
    ASSERT_TRUE(second.OpenAppend());
    EXPECT_EQ(first.Where(), 6u);
    EXPECT_EQ(second.Where(), 6u);
    std::string expect = "start\n";
    for (const char* line : {"first 1", "second 1", "first 2", "second 2"}) {
        // The writers take turns without opening again, so each has to write beyond what the other
        // has added since its own last line.
        CFile& writer = line[0] == 'f' ? first : second;
        writer.SetEOLDelim("\n");
        EXPECT_TRUE(writer.WriteString(line));
        expect += std::string(line) + "\n";
    }
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(ReadText(path("log.txt")), expect);

    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (const char* name : {"a", "b"}) {
        // name is captured by value, because the loop variable may have moved on when the thread
        // runs. A thread that fails to open its file just returns, and the counts below then fall
        // short.
        writers.emplace_back([&, name] {
            CFile log(path("log.txt").c_str());
            log.SetEOLDelim("\n");
            if (!log.OpenAppend()) return;
            for (int i = 0; i < kLines; ++i) log.WriteString((name + std::to_string(i)).c_str());
            log.Close();
        });
    }
    for (std::thread& writer : writers) writer.join();
    std::multiset<std::string> lines;
    const std::string text = ReadText(path("log.txt")).substr(expect.size());
    // Cuts the text at each LF. A piece without an LF at the end is not counted, so a torn last
    // line would show as a missing one.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.insert(text.substr(at, end - at));
    }
    EXPECT_EQ(lines.size(), size_t(2 * kLines));
    int whole = 0;
    for (const char* name : {"a", "b"}) {
        // Adds 1 when a line occurs exactly once. Lines that were lost, doubled or run together
        // with another leave the sum below 1000.
        for (int i = 0; i < kLines; ++i) whole += lines.count(name + std::to_string(i)) == 1;
    }
    EXPECT_EQ(whole, 2 * kLines);
}

TEST_F(File, SizeKeepsThePosition) {
    CFile file(path("hundred").c_str());
    ASSERT_TRUE(file.OpenOutput());
    ASSERT_TRUE(file.WriteBlock(std::string(100, 'h').data(), 100));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(file.Where(), 100u);
    // Back at offset 10 the two values differ, so a Size() that seeks to the end and does not
    // return would be noticed.
    ASSERT_TRUE(file.Seek(10, fromStart));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(file.Where(), 10u);
    EXPECT_TRUE(file.Close());
}

TEST_F(File, FailedWritesReportFailure) {
    // This Linux device can be opened for writing but fails every write with ENOSPC, as a full
    // disk would. Closing still succeeds after the failure.
    CFile full("/dev/full");
    ASSERT_TRUE(full.OpenOutput());
    EXPECT_FALSE(full.WriteString("lost"));
    EXPECT_EQ(full.Error(), errFileWrite);
    EXPECT_EQ(full.SystemError(), uint32_t(ENOSPC));
    EXPECT_TRUE(full.Close());

    // A file size limit lets the system take only part of the bytes.
    const std::string name = path("limited");
    // The size limit and the ignored signal hold for the whole process, so a child takes them on.
    // Its exit code tells which step failed: 3 the limit, 4 the open, 5 a write that claimed
    // success, 6 a wrong error.
    const int code = tltest::RunInChild([&] {
        const rlimit limit{10, 10};
        // By default this signal ends the process; ignored, the write fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        CFile file(name.c_str());
        if (!file.OpenOutput()) return 4;
        if (file.WriteBlock(std::string(100, 'w').data(), 100)) return 5;
        return file.Error() == errFileWrite && file.SystemError() == uint32_t(EFBIG) ? 0 : 6;
    });
    EXPECT_EQ(code, 0);
    // Ten of the 100 bytes fitted. They stay in the file although WriteBlock reported failure.
    EXPECT_EQ(ReadText(name), std::string(10, 'w'));
}

TEST_F(File, RenameNeverReplaces) {
    WriteText(path("a"), "A");
    WriteText(path("b"), "B");
    CFile a(path("a").c_str());
    // The target exists, so the call fails and its content stays. On POSIX a plain rename would
    // have replaced it silently.
    EXPECT_FALSE(a.Rename(path("b").c_str()));
    EXPECT_EQ(a.Error(), errFileRename);
    EXPECT_EQ(ReadText(path("b")), "B");
    // A bare name is relative to the current directory, which is the test's folder. The object
    // takes the new name on success.
    EXPECT_TRUE(a.Rename("c"));
    EXPECT_EQ(a.Name(), "c");
    EXPECT_EQ(ReadText(path("c")), "A");
    CFile missing(path("none").c_str());
    EXPECT_FALSE(missing.Rename("x"));
    EXPECT_EQ(missing.Error(), errFileNotFound);
    EXPECT_FALSE(CFile("stdout").Rename("x"));
}

// Create empties a file that is already there. Delete also updates the object, so Exists() is
// false at once and a second Delete fails without a file to remove.
TEST_F(File, CreateAndDelete) {
    WriteText(path("old"), "content");
    CFile old(path("old").c_str());
    EXPECT_TRUE(old.Create());
    EXPECT_EQ(ReadText(path("old")), "");
    EXPECT_TRUE(old.Delete());
    EXPECT_FALSE(old.Exists());
    EXPECT_FALSE(fs::exists(path("old")));
    EXPECT_FALSE(old.Delete());
    EXPECT_EQ(old.Error(), errFileNotFound);
    CFile nowhere(path("no/such/dir").c_str());
    EXPECT_FALSE(nowhere.Create());
    EXPECT_EQ(nowhere.Error(), errFileCreate);
    EXPECT_TRUE(CFile("stdout").Delete());
}

TEST_F(File, ByteRangeLocks) {
    WriteText(path("locked"), std::string(100, 'l'));
    const std::string name = path("locked");
    CFile a(name.c_str());
    CFile b(name.c_str());
    ASSERT_TRUE(a.OpenUpdate());
    ASSERT_TRUE(b.OpenUpdate());
    // The child opens a handle of its own and returns 0 when it gets the lock. stdout is flushed
    // first, or text waiting in its buffer could be written by both processes.
    const auto otherProcessLocks = [&] {
        std::fflush(stdout);
        return tltest::RunInChild([&] {
            CFile c(name.c_str());
            return c.OpenUpdate() && c.Lock(5, 1) ? 0 : 1;
        });
    };
    // The arguments are offset and length: bytes 0 to 9 are locked. Byte 5 is inside; the range
    // from 10 is next to it.
    ASSERT_TRUE(a.Lock(0, 10));
    // Ordinary POSIX record locks belong to the process and would let this through, so the class
    // has to tell its handles apart itself.
    EXPECT_FALSE(b.Lock(5, 1));  // another handle of this process
    EXPECT_EQ(b.Error(), 0u);    // logged, no code
    EXPECT_EQ(otherProcessLocks(), 1);
    EXPECT_TRUE(b.Lock(10, 5));  // beside the range is free
    // A range is released as it was locked; half of it is refused, and the whole stays locked
    // until the matching call.
    EXPECT_FALSE(a.Unlock(0, 5));
    EXPECT_EQ(a.Error(), errFileUnlock);
    ASSERT_TRUE(a.Unlock(0, 10));
    EXPECT_EQ(otherProcessLocks(), 0);
    ASSERT_TRUE(b.Lock(0, 10));
    EXPECT_FALSE(a.Lock(5, 1));
    ASSERT_TRUE(b.Close());  // closing frees the handle's ranges
    EXPECT_TRUE(a.Lock(5, 1));
    EXPECT_TRUE(a.Close());
    EXPECT_EQ(otherProcessLocks(), 0);

    CFile out("stdout");
    ASSERT_TRUE(out.OpenOutput());
    EXPECT_FALSE(out.Lock(0, 1));
    EXPECT_FALSE(out.Unlock(0, 1));
    EXPECT_TRUE(out.Close());
}

TEST_F(File, ThreadsTakeTurnsOnOneObject) {
    WriteText(path("shared"), "s");
    TPtr<CFile> file = new CFile(path("shared").c_str());
    ASSERT_TRUE(file->OpenInput());
    // The pointer is captured by value, so the object outlives the thread's use of it. OpenInput
    // waits in this thread until the first one closes the file.
    std::future<bool> second = std::async(std::launch::async, [file] {
        const bool opened = file->OpenInput();
        return opened && file->Close();
    });
    // Still waiting after 100 milliseconds is the evidence that the open blocks. The Close below
    // lets it go on, and get() then returns its result.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(file->Close());
    EXPECT_TRUE(second.get());
}

// Open here: by this thread, or by a copy that shares the lock in it; another thread's open
// would wait for the Close instead.
TEST_F(File, OpenHereOnlyInTheThreadThatOpened) {
    WriteText(path("here"), "h");
    TPtr<CFile> file = new CFile(path("here").c_str());
    EXPECT_FALSE(file->OpenHere());
    ASSERT_TRUE(file->OpenInput());
    EXPECT_TRUE(file->OpenHere());
    TPtr<CFile> copy = new CFile(file);
    EXPECT_TRUE(copy->OpenHere());
    // IsOpen answers for the file whoever opened it, while OpenHere also asks for the thread, so
    // the two differ here.
    std::future<std::pair<bool, bool>> elsewhere = std::async(
        std::launch::async, [file] { return std::make_pair(file->IsOpen(), file->OpenHere()); });
    EXPECT_EQ(elsewhere.get(), std::make_pair(true, false));
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->OpenHere());
}

TEST_F(File, CopiesShareTheOpenFile) {
    TPtr<CFile> original = input("one\ntwo\nthree\n");
    char line[16];
    ASSERT_TRUE(original->ReadString(line, sizeof line));
    EXPECT_TRUE(original->IsOpen());
    TPtr<CFile> copy = new CFile(original);
    EXPECT_TRUE(copy->FileIsOpen());
    EXPECT_EQ(copy->Name(), original->Name());
    // The copy goes on with the second line, so the position and the bytes read ahead are shared
    // along with the open file.
    ASSERT_TRUE(copy->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "two");
    EXPECT_TRUE(copy->Close());
    EXPECT_FALSE(copy->IsOpen());
    // The original finds its file closed, and its own Close leaves the shared lock alone.
    EXPECT_FALSE(original->ReadString(line, sizeof line));
    EXPECT_EQ(original->Error(), errFileRead);
    EXPECT_TRUE(original->Close());
    // Another thread can open the file just when the lock was fully released. If either Close had
    // left it held, this open would wait and get() would not return.
    std::future<bool> other = std::async(std::launch::async, [original] {
        const bool opened = original->OpenInput();
        return opened && original->Close();
    });
    EXPECT_TRUE(other.get());
}

TEST_F(File, DestructionClosesAndLetsGo) {
    const std::string name = path("closing");
    {
        // The object goes out of scope without a Close, open and with a locked range. The text
        // must be in the file afterwards and the range free for the next handle.
        CFile file(name.c_str());
        ASSERT_TRUE(file.OpenOutput());
        ASSERT_TRUE(file.WriteString("kept"));
        ASSERT_TRUE(file.Lock(0, 4));
    }
    EXPECT_EQ(ReadText(name), "kept\r\n");
    CFile again(name.c_str());
    ASSERT_TRUE(again.OpenUpdate());
    EXPECT_TRUE(again.Lock(0, 4));
    EXPECT_TRUE(again.Flush());
    EXPECT_TRUE(again.Close());
}

TEST_F(File, FileData) {
    WriteText(path("data.txt"), std::string(1234, 'd'));
    CFile file(path("data.txt").c_str());
    ASSERT_TRUE(file.OpenInput());
    TPtr<CRecord> record = new CRecord;
    file.GetFileData(record);
    EXPECT_EQ(record->Number(), 9);
    EXPECT_EQ(record->GetDelimiter(), '|');
    EXPECT_EQ(record->GetField(1), path("data.txt"));
    // Day and month are accepted in either order, as the pattern checks just the number of digits
    // and a year from 2000 to 2099.
    const std::regex date("[0-9]{1,2}/[0-9]{2}/20[0-9]{2}");
    const std::regex time("[0-9]{1,2}:[0-9]{2}:[0-9]{2}");
    EXPECT_TRUE(std::regex_match(record->GetField(2), date)) << record->GetField(2);
    EXPECT_TRUE(std::regex_match(record->GetField(6), time)) << record->GetField(6);
    // The character's code serves as well as the digit, because '0' is 48, an even number.
    EXPECT_EQ(record->GetField(6).back() % 2, 0);  // seconds in steps of two
    EXPECT_NE(record->GetField(7), "");
    EXPECT_EQ(record->GetField(8), "1234");
    EXPECT_EQ(record->GetField(9), "");
    EXPECT_TRUE(file.Close());

    CFile in("stdin");
    ASSERT_TRUE(in.OpenInput());
    // The record still holds the first file's data, so the empty date also shows that old fields
    // are replaced.
    in.GetFileData(record);
    EXPECT_EQ(record->GetField(1), "stdin");
    EXPECT_EQ(record->GetField(2), "");
    EXPECT_TRUE(in.Close());
}

TEST_F(File, StandardStreams) {
    CFile in("stdin");
    CFile out("stdout");
    EXPECT_FALSE(in.OpenOutput());
    EXPECT_EQ(in.Error(), errFileNotForOutput);
    EXPECT_FALSE(in.OpenAppend());
    EXPECT_EQ(in.Error(), errFileNotForOutput);
    EXPECT_FALSE(in.OpenUpdate());
    EXPECT_EQ(in.Error(), errFileNotForOutput);
    EXPECT_FALSE(out.OpenInput());
    EXPECT_EQ(out.Error(), errFileStdOutInput);
    // The second round shows that Close leaves the process's own standard output usable. Seeking
    // reports success without moving anything, and position and size stay 0.
    for (int32_t round = 0; round < 2; ++round) {
        ASSERT_TRUE(out.OpenOutput());
        EXPECT_TRUE(out.Seek(5, fromStart));
        EXPECT_EQ(out.Where(), 0u);
        EXPECT_EQ(out.Size(), 0u);
        EXPECT_TRUE(out.atEOF());
        EXPECT_TRUE(out.Flush());
        EXPECT_TRUE(out.Close());
    }

    // Lines come from the standard input without losing what follows them, and the standard
    // output takes the end-of-line text.
    const std::string result = path("result");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard streams are redirected to the pipe and the file before the CFile
        // objects are made. It must also close its copy of the writing end, or it would never see
        // the end of its input.
        dup2(pipeEnds[0], 0);
        close(pipeEnds[1]);
        const int target = open(result.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(target, 1);
        CFile reader("stdin");
        CFile writer("STDOUT");
        if (!reader.OpenInput() || !writer.OpenOutput()) _exit(1);
        // Room for three bytes and the closing zero, so "long-line" comes through as "lon", "g-l"
        // and "ine".
        char line[4];
        while (reader.ReadString(line, sizeof line)) writer.WriteString(line);
        writer.Printf("end %u", reader.Error());
        char bytes[3];
        // A block read after the end must fail too, which writes "none".
        writer.WriteString(reader.ReadBlock(bytes, 3, nullptr) ? "read" : "none");
        writer.Close();
        // Leaves without the test program's own exit work, which belongs to the parent; the output
        // is closed before that.
        _exit(0);
    }
    close(pipeEnds[0]);
    const std::string bytes = std::string("a\r\nb\n\nlong-line\rc") + '\0' + "d";
    ASSERT_EQ(write(pipeEnds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // The child reads until the pipe ends. Without this close it would wait for more input while
    // the parent waits for it in waitpid.
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(result),
              "a\r\nb\r\n\r\nlon\r\ng-l\r\nine\r\nc\r\nd\r\nend 1999\r\nnone\r\n");
}

TEST_F(File, ErrorsAreLoggedAtLevelB) {
    // The variable was set while the program started, before a test could cause the one reading of
    // the environment.
    ASSERT_TRUE(kDebugOutputOn);
    SysLog log;
    CArgs::NewArgs(0, nullptr);
    CArgs::SetFArg('B');
    ::testing::internal::CaptureStderr();
    CFile missing(path("missing").c_str());
    EXPECT_FALSE(missing.OpenInput());
    TPtr<CFile> empty = input("");
    char line[8];
    EXPECT_FALSE(empty->ReadString(line, sizeof line));  // the end of the file is not logged
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // The switch set above is cleared again before the checks, so that it does not reach later
    // tests.
    CArgs::NewArgs(0, nullptr);
    EXPECT_NE(logged.find("CFile.Error: " + path("missing") + " (2005)\n"), std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("1999"), std::string::npos) << logged;
    // Logging must not use up the codes: both can still be fetched once.
    EXPECT_EQ(missing.Error(), errFileNotFound);
    EXPECT_EQ(empty->Error(), errEndOfFile);
}

}  // namespace

// The object is made while the file does not exist, and opening for output has to update what it
// knows about that. Otherwise OpenInput would fail as it does in ExistenceIsSettledAtConstruction,
// where another object created the file.
TEST(FileExistence, FileCreatedByWritingCanBeReadBackThroughTheSameObject) {
    tltest::ScratchDir dir;
    TPtr<CFile> file(new CFile((dir / "fresh.txt").c_str()));
    ASSERT_TRUE(file->OpenOutput());
    ASSERT_TRUE(file->WriteString("line"));
    ASSERT_TRUE(file->Close());
    ASSERT_TRUE(file->OpenInput());
    char line[16];
    EXPECT_TRUE(file->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "line");
    file->Close();
}
