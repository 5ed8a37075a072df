/*
 * Exercises the file and block streams on real files in a scratch directory and on blocks in
 * memory: what is written must come back as the same lines and bytes, and streams without a usable
 * target must fail with an error code. Pattern supplies repeatable bytes, and Drain reads a stream
 * to its end and checks how that end is reported. Other tests pin ownership: a stream made from a
 * name closes its file, a stream over a caller's file leaves it open, and a block stays locked
 * while an open stream holds it.
 */
#include "base/core/stream.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// A linear congruential generator with a fixed seed, so the same size gives the same bytes on
// every call. The top byte of x is taken because the low bits of such a generator repeat after
// short periods; the first byte is 0xCC.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 7;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    return bytes;
}

// Counts the entries of /proc/self/fd, Linux's list of the process's open descriptors. The count
// takes in ".", ".." and the descriptor opendir itself uses, so only the difference between two
// calls means something. It is -1 if the directory cannot be opened.
int32_t OpenDescriptors() {
    int32_t count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    while (readdir(dir)) ++count;
    closedir(dir);
    return count;
}

// Everything an input stream hands out through byte reads of the given piece size.
std::string Drain(CInputStream& in, uint32_t piece) {
    std::string all;
    std::vector<char> buffer(piece);
    uint32_t done = 0;
    while (in.Read(buffer.data(), piece, &done)) all.append(buffer.data(), done);
    // The read that ends the loop must also have set done to 0, so a caller that adds up done
    // without looking at the result adds nothing.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(in.Error(), errEndOfFile);
    return all;
}

class Streams : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test builds its file
    // names on an empty directory path.
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
    std::string path(const std::string& name) const { return dir_ / name; }

    tltest::ScratchDir dir_;
};

TEST_F(Streams, TypeCodes) {
    // The braces matter: with TPtr<CFile>() in their place this line would declare a function
    // instead of a stream. Naming the type also picks the constructor that takes a handle, not the
    // one that takes a file name.
    CFileInputStream fileIn(TPtr<CFile>{});
    CBlockInputStream blockIn(TPtr<CBlock>{});
    CFileOutputStream fileOut(TPtr<CFile>{});
    CBlockOutputStream blockOut(TPtr<CBlock>{});
    // The file rows deny the opposite direction and the block rows deny the file stream with the
    // same base, so an Isa that says yes too often fails on one of them.
    const struct {
        CAtom& stream;
        int16_t code;
        int16_t base;
        int16_t other;
    } cases[] = {
        {fileIn, iFileInputStream, iInputStream, iOutputStream},
        {blockIn, iBlockInputStream, iInputStream, iFileInputStream},
        {fileOut, iFileOutputStream, iOutputStream, iInputStream},
        {blockOut, iBlockOutputStream, iOutputStream, iFileOutputStream},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stream.Ima(), c.code);
        EXPECT_EQ(c.stream.TypeCode(), c.code);
        EXPECT_TRUE(c.stream.Isa(c.base));
        EXPECT_TRUE(c.stream.Isa(iAtom));
        EXPECT_FALSE(c.stream.Isa(c.other));
    }
}

TEST_F(Streams, FileLinesAndBytesComeBackAsWritten) {
    const std::vector<std::string> lines = {"first", "", "with blanks  ", "caf\xc3\xa9"};
    const std::string bytes = Pattern(10000);
    {
        CFileOutputStream out(path("a.txt").c_str());
        ASSERT_EQ(out.Error(), 0u);
        for (const std::string& line : lines) EXPECT_TRUE(out.Write(line.c_str()));
        EXPECT_TRUE(out.Write(bytes.data(), uint32_t(bytes.size())));
        EXPECT_TRUE(out.Flush());
    }
    CFileInputStream in(path("a.txt").c_str());
    ASSERT_EQ(in.Error(), 0u);
    char line[sizeString];
    for (const std::string& expected : lines) {
        ASSERT_TRUE(in.Read(line, sizeString));
        EXPECT_EQ(line, expected);
    }
    // Lines and bytes share one position in a file, so Drain starts right after the fourth line's
    // end. The 10000 bytes come in pieces of 4096, 4096 and 1808.
    EXPECT_EQ(Drain(in, 4096), bytes);
    EXPECT_FALSE(in.Read(line, sizeString));
    EXPECT_EQ(in.Error(), errEndOfFile);
    ASSERT_TRUE(in.Reset());
    ASSERT_TRUE(in.Read(line, sizeString));
    EXPECT_STREQ(line, "first");
}

// The last piece of a file is shorter than the others; a copy loop must still get it.
TEST_F(Streams, TheLastShortPieceOfAFileCounts) {
    WriteText(path("ten"), "0123456789");
    CFileInputStream in(path("ten").c_str());
    char buffer[4];
    // No read of 4 bytes can give 99, so the checks below see a count that Read itself stored.
    uint32_t done = 99;
    for (const char* piece : {"0123", "4567", "89"}) {
        ASSERT_TRUE(in.Read(buffer, 4, &done));
        EXPECT_EQ(std::string(buffer, done), piece);
    }
    EXPECT_FALSE(in.Read(buffer, 4, &done));
    EXPECT_EQ(done, 0u);
}

TEST_F(Streams, AtTheEndOfAFileBothReadsAnswerFalseWithoutTouchingIt) {
    WriteText(path("b"), "line\r\n");
    TPtr<CFile> file = new CFile(path("b").c_str());
    ASSERT_TRUE(file->OpenInput());
    ASSERT_TRUE(file->Seek(0, fromEnd));
    CFileInputStream in(file);
    // The old content shows that a line read failing at the end still leaves an empty text behind.
    char line[16] = "stale";
    uint32_t done = 5;
    EXPECT_FALSE(in.Read(line, sizeof line));
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(in.Read(line, sizeof line, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(in.Error(), errEndOfFile);
    // The end is the stream's own finding: the stream holds errEndOfFile, while the file keeps
    // error 0 and stays at 6, the length of "line\r\n".
    EXPECT_EQ(file->Error(), 0u);
    EXPECT_EQ(file->Where(), 6u);
}

TEST_F(Streams, AFileOutputStreamByNameEmptiesTheFileAndClosesItWhenItGoes) {
    WriteText(path("c"), "old content\r\n");
    const int32_t before = OpenDescriptors();
    {
        CFileOutputStream out(path("c").c_str());
        EXPECT_EQ(OpenDescriptors(), before + 1);
        // The old content is gone as soon as the stream is made, before the first write.
        EXPECT_EQ(ReadText(path("c")), "");
        EXPECT_TRUE(out.Write("new"));
    }
    EXPECT_EQ(OpenDescriptors(), before);
    // Write was given "new" without a line end; the file stream adds "\r\n" itself.
    EXPECT_EQ(ReadText(path("c")), "new\r\n");
    {
        CFileInputStream in(path("c").c_str());
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Streams, StreamsOverACallersFileLeaveItOpen) {
    TPtr<CFile> file = new CFile(path("d").c_str());
    ASSERT_TRUE(file->OpenOutput());
    {
        CFileOutputStream out(file);
        EXPECT_TRUE(out.Write("kept"));
    }
    ASSERT_TRUE(file->FileIsOpen());
    ASSERT_TRUE(file->Close());
    ASSERT_TRUE(file->OpenInput());
    {
        CFileInputStream in(file);
        char line[16];
        EXPECT_TRUE(in.Read(line, sizeof line));
        EXPECT_STREQ(line, "kept");
    }
    EXPECT_TRUE(file->FileIsOpen());
    // A file that cannot take the writes makes the write fail, with the file's code.
    CFileOutputStream wrongWay(file);
    EXPECT_FALSE(wrongWay.Write("x"));
    EXPECT_EQ(wrongWay.Error(), errFileNotForOutput);
    file->Close();
}

TEST_F(Streams, FileStreamsThatCouldNotBeMadeFailEveryOperation) {
    const std::string missing = path("missing");
    const std::string noFolder = path("no/such/file");
    // The code column is what the constructor leaves in Error(). The first failed call replaces it
    // with errNotOpen, so a caller who wants the cause has to read it before using the stream.
    const struct {
        const char* what;
        bool output;
        const char* name;  // null with byName false: an empty handle
        bool byName;
        uint32_t code;
    } cases[] = {
        {"no name", false, nullptr, true, errNoFileName},
        {"empty name", true, "", true, errNoFileName},
        {"no file given", false, nullptr, false, errFileNotFound},
        {"no file given", true, nullptr, false, errFileNotFound},
        {"missing file", false, missing.c_str(), true, errFileNotFound},
        {"folder missing", true, noFolder.c_str(), true, errFileOpen},
    };
    char buffer[16];
    uint32_t done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.output) {
            // Both arms are temporaries of the same type, so since C++17 the chosen stream is
            // built directly in out, with no copy or move in between.
            CFileOutputStream out =
                c.byName ? CFileOutputStream(c.name) : CFileOutputStream(TPtr<CFile>{});
            EXPECT_EQ(out.Error(), c.code);
            EXPECT_FALSE(out.Write("x"));
            EXPECT_EQ(out.Error(), errNotOpen);
            EXPECT_FALSE(out.Write("x", 1));
            EXPECT_FALSE(out.Flush());
            EXPECT_FALSE(out.Close());
            EXPECT_EQ(out.Error(), errNotOpen);
        } else {
            CFileInputStream in =
                c.byName ? CFileInputStream(c.name) : CFileInputStream(TPtr<CFile>{});
            EXPECT_EQ(in.Error(), c.code);
            EXPECT_FALSE(in.Read(buffer, sizeof buffer));
            EXPECT_EQ(in.Error(), errNotOpen);
            EXPECT_FALSE(in.Read(buffer, sizeof buffer, &done));
            EXPECT_FALSE(in.Reset());
            EXPECT_FALSE(in.Close());
            EXPECT_EQ(in.Error(), errNotOpen);
        }
    }
}

// A stream closed before it goes has nothing left to close.
TEST_F(Streams, AClosedFileStreamRefusesFurtherWork) {
    {
        CFileOutputStream out(path("e").c_str());
        EXPECT_TRUE(out.Write("x"));
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.Write("y"));
        EXPECT_EQ(out.Error(), errNotOpen);
        EXPECT_FALSE(out.Close());
    }
    {
        CFileInputStream in(path("e").c_str());
        EXPECT_TRUE(in.Close());
        char line[8];
        EXPECT_FALSE(in.Read(line, sizeof line));
        EXPECT_EQ(in.Error(), errNotOpen);
    }
    EXPECT_EQ(ReadText(path("e")), "x\r\n");
}

// Standard input has no size: it is read until a read finds its end.
TEST_F(Streams, AFileInputStreamReadsStandardInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "one\ntwo\nabc", 11), 11);
    // A reader sees the end of a pipe only when no write end is open; with this one left open, the
    // last read below would wait forever.
    close(fds[1]);
    // dup2 replaces descriptor 0 of the process that runs it, which is why this goes through
    // RunInChild. The codes 1 to 4 tell which read failed. The input has bare "\n" line ends, and
    // its last piece, "abc", has none and is shorter than the 16 bytes asked for.
    const int code = tltest::RunInChild([&] {
        dup2(fds[0], STDIN_FILENO);
        CFileInputStream in("stdin");
        char line[16];
        if (!in.Read(line, sizeof line) || std::string(line) != "one") return 1;
        if (!in.Read(line, sizeof line) || std::string(line) != "two") return 2;
        uint32_t done = 0;
        if (!in.Read(line, sizeof line, &done) || std::string(line, done) != "abc") return 3;
        if (in.Read(line, sizeof line, &done) || done != 0) return 4;
        return 0;
    });
    close(fds[0]);
    EXPECT_EQ(code, 0);
}

TEST_F(Streams, BlockBytesAreReadToTheEndThenFromTheStartAgain) {
    TPtr<CBlock> block = new CBlock;
    block->AddString("ab");
    CBlockInputStream in(block);
    char c = 0;
    uint32_t done = 0;
    for (const char expected : {'a', 'b'}) {
        ASSERT_TRUE(in.Read(&c, 1, &done));
        EXPECT_EQ(done, 1u);
        EXPECT_EQ(c, expected);
    }
    EXPECT_FALSE(in.Read(&c, 1, &done));
    EXPECT_EQ(done, 0u);
    // No Reset comes before this: the byte read that failed at the end has put the block stream
    // back at the start. A file stream stays at its end until Reset.
    EXPECT_EQ(Drain(in, 100), "ab");
}

TEST_F(Streams, ABlockMadeFromTextHasLinesButNoContentBytes) {
    TPtr<CBlock> block = new CBlock("one\r\ntwo\nthree", 0);
    CBlockInputStream in(block);
    char byte = 0;
    uint32_t done = 9;
    // The byte read finds nothing while the line reads below find three lines, so the two kinds of
    // read do not go by the same length.
    EXPECT_FALSE(in.Read(&byte, 1, &done));
    EXPECT_EQ(done, 0u);
    char line[16];
    for (const char* expected : {"one", "two", "three"}) {
        ASSERT_TRUE(in.Read(line, sizeof line));
        EXPECT_STREQ(line, expected);
    }
    EXPECT_FALSE(in.Read(line, sizeof line));
    EXPECT_EQ(in.Error(), errEndOfFile);
    ASSERT_TRUE(in.Reset());
    ASSERT_TRUE(in.Read(line, sizeof line));
    EXPECT_STREQ(line, "one");
    // A buffer larger than a block line can be is taken as the largest.
    std::vector<char> large(70000);
    // Cut to 16 bits, 65536 would become 0 and 70000 would become 4464, so a size handed on
    // without a limit would not describe the buffer.
    for (const uint32_t size : {65535u, 65536u, 70000u}) {
        ASSERT_TRUE(in.Reset());
        ASSERT_TRUE(in.Read(large.data(), size));
        EXPECT_STREQ(large.data(), "one");
    }
}

TEST_F(Streams, AGrowingBlockIsReadWhereItsBytesAreNow) {
    TPtr<CBlock> block = new CBlock;
    block->AddString("ab");
    CBlockInputStream in(block);
    char first = 0;
    uint32_t done = 0;
    ASSERT_TRUE(in.Read(&first, 1, &done));
    // A block may move its memory as it grows, so a stream that kept a pointer instead of an
    // offset would read from the old place. Drain then takes 5001 bytes: six reads of 777 and one
    // of 339.
    const std::string more = Pattern(5000);
    block->AddBuffer(more.data(), uint32_t(more.size()));
    EXPECT_EQ(Drain(in, 777), "b" + more);
}

TEST_F(Streams, BlocksAreLockedWhileAStreamHoldsThem) {
    TPtr<CBlock> block = new CBlock;
    block->AddString("x");
    {
        CBlockInputStream in(block);
        EXPECT_TRUE(block->Locked());
        EXPECT_TRUE(in.Close());
        // Closing an input stream keeps the block locked; the lock goes when the stream does. An
        // output stream gives its lock up in Close.
        EXPECT_TRUE(block->Locked());
    }
    EXPECT_FALSE(block->Locked());
    {
        CBlockOutputStream out(block);
        EXPECT_TRUE(block->Locked());
    }
    EXPECT_FALSE(block->Locked());
    // Close lets the stream's lock go, once: a lock of someone else's stays.
    block->Lock();
    {
        CBlockOutputStream out(block);
        EXPECT_TRUE(out.Close());
        EXPECT_TRUE(block->Locked());
        EXPECT_FALSE(out.Write("y"));
        EXPECT_EQ(out.Error(), errNotOpen);
        EXPECT_FALSE(out.Flush());
        EXPECT_FALSE(out.Close());
    }
    EXPECT_TRUE(block->Locked());
    // One Unlock must be enough: a lock left behind by one of the streams above would keep the
    // block locked.
    block->Unlock();
    EXPECT_FALSE(block->Locked());
}

TEST_F(Streams, BlockOutputThenInputGivesTheSameBytesAndLines) {
    TPtr<CBlock> block = new CBlock;
    const std::string bytes = Pattern(3000);
    {
        CBlockOutputStream out(block);
        EXPECT_EQ(out.Error(), 0u);
        EXPECT_TRUE(out.Write(bytes.data(), uint32_t(bytes.size())));
        EXPECT_TRUE(out.Write(bytes.data(), 0));
        EXPECT_TRUE(out.Flush());
        EXPECT_TRUE(out.Close());
    }
    CBlockInputStream in(block);
    EXPECT_EQ(Drain(in, 512), bytes);

    TPtr<CBlock> text = new CBlock;
    {
        CBlockOutputStream out(text);
        // A block output stream adds no line end of its own, unlike a file output stream. The
        // "\r\n" given here is what parts the two lines, and the empty text leaves no blank line
        // between them.
        EXPECT_TRUE(out.Write("one\r\n"));
        EXPECT_TRUE(out.Write(""));
        EXPECT_TRUE(out.Write("two"));
    }
    CBlockInputStream lines(text);
    char line[16];
    ASSERT_TRUE(lines.Read(line, sizeof line));
    EXPECT_STREQ(line, "one");
    ASSERT_TRUE(lines.Read(line, sizeof line));
    EXPECT_STREQ(line, "two");
    EXPECT_FALSE(lines.Read(line, sizeof line));
}

TEST_F(Streams, BlockStreamsWithoutABlockFailEveryOperation) {
    CBlockInputStream in(TPtr<CBlock>{});
    EXPECT_EQ(in.Error(), errFileNotFound);
    char buffer[8];
    uint32_t done = 0;
    EXPECT_FALSE(in.Read(buffer, sizeof buffer));
    EXPECT_EQ(in.Error(), errNotOpen);
    EXPECT_FALSE(in.Read(buffer, sizeof buffer, &done));
    EXPECT_FALSE(in.Reset());
    EXPECT_FALSE(in.Close());
    EXPECT_EQ(in.Error(), errNotOpen);

    CBlockOutputStream out(TPtr<CBlock>{});
    EXPECT_EQ(out.Error(), errFileNotFound);
    EXPECT_FALSE(out.Write("x"));
    EXPECT_EQ(out.Error(), errNotOpen);
    EXPECT_FALSE(out.Write("x", 1));
    EXPECT_FALSE(out.Flush());
    EXPECT_FALSE(out.Close());
}

// A block without memory yet: an empty stream to read, a fresh target to write.
TEST_F(Streams, ABlockWithoutMemoryIsEmptyThenTakesWrites) {
    TPtr<CBlock> block = new CBlock;
    CBlockInputStream in(block);
    char line[16];
    uint32_t done = 0;
    EXPECT_FALSE(in.Read(line, sizeof line));
    EXPECT_FALSE(in.Read(line, sizeof line, &done));
    EXPECT_EQ(in.Error(), errEndOfFile);
    {
        CBlockOutputStream out(block);
        EXPECT_TRUE(out.Write("written"));
    }
    // The input stream was made before the block had memory and has already reported its end.
    // After Reset it must find what another stream has written since.
    ASSERT_TRUE(in.Reset());
    ASSERT_TRUE(in.Read(line, sizeof line));
    EXPECT_STREQ(line, "written");
    // The line read has not used up the bytes: in a block stream, lines and bytes are counted
    // apart, while in a file they share one position. The seven bytes come as 3, 3 and 1.
    EXPECT_EQ(Drain(in, 3), "written");
}

}  // namespace
