// The file forms of records and blocks: what is written reads back equal, and damaged or
// foreign files are refused cleanly.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/file.h"
#include "base/core/list.h"
#include "base/core/record.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// Each test writes files into a scratch directory, reads them back through fresh objects and
// compares both the objects and the raw bytes on disk. The shared directory lets one test keep
// several named files, and the helpers build a path in it or open a file there. Failed reads
// matter as much as good ones: the tests pin down the error code and what the target object holds
// afterwards.
class FileForms : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ / name; }

    // EXPECT is used because a function that returns a value cannot contain ASSERT. After a failed
    // open the caller still gets the object, and its next read or write shows the failure.
    TPtr<CFile> open(const std::string& name, bool output) {
        TPtr<CFile> file = new CFile(path(name).c_str());
        EXPECT_TRUE(output ? file->OpenOutput() : file->OpenInput());
        return file;
    }

    tltest::ScratchDir dir_;
};

// Lets the process map at most this many bytes more than it has mapped now.
bool limitAddressSpace(size_t more) {
    // The first number in statm is the total mapped size in pages, so it is multiplied by the page
    // size. Both the soft and the hard limit are set, and an ordinary process cannot raise the
    // hard one again, so call this only in a process about to end.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    if (!(statm >> pages)) return false;
    const rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
    const rlimit limit{now + more, now + more};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// A null names argument gives a record without a template, which is stored as an empty first line.
TPtr<CRecord> recordOf(const char* text, const char* names) {
    TPtr<CRecord> r = new CRecord(text);
    r->SetTemplate(names);
    return r;
}

TEST_F(FileForms, RecordsReadBackEqual) {
    // The cases cover a template longer than the record, no template, lines of 4096 characters,
    // and non-ASCII bytes with quotes around a delimiter.
    const std::vector<TPtr<CRecord>> written = {
        recordOf("|red|green|", "|colour|other|spare"),
        recordOf("/no/template", nullptr),
        recordOf(("|" + std::string(4095, 'r')).c_str(), ("|" + std::string(4095, 't')).c_str()),
        recordOf("|\xC3\xA9t\xC3\xA9|'quoted|part'", "|a|b"),
    };
    TPtr<CFile> out = open("records", true);
    for (const TPtr<CRecord>& r : written) {
        // Set dirty first, so that the clean flag afterwards proves the successful write cleared
        // it.
        r->SetDirty(true);
        ASSERT_TRUE(r->WriteFile(out.Ptr(), false));
        EXPECT_FALSE(r->IsDirty());
    }
    // A record without text still takes its two lines, so readers stay in step.
    TPtr<CRecord> blank = new CRecord;
    blank->SetTemplate("|x");
    EXPECT_TRUE(blank->WriteFile(out.Ptr(), false));
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(ReadText(path("records")).substr(0, 40),
              "|colour|other|spare\r\n|red|green|\r\n\r\n/no/");

    TPtr<CFile> in = open("records", false);
    // Reading must follow the writing order, because records are found only by their place in the
    // file. The stale text and template would show through if a read left either one behind.
    for (const TPtr<CRecord>& r : written) {
        CRecord back("|stale");
        back.SetTemplate("|stale");
        ASSERT_TRUE(back.ReadFile(in.Ptr(), false));
        EXPECT_EQ(back.GetTemplate(), r->GetTemplate());
        EXPECT_EQ(back.GetDelimStrD(), r->GetDelimStrD());
        EXPECT_EQ(back.GetField(2), r->GetField(2));
    }
    CRecord empty("|stale");
    ASSERT_TRUE(empty.ReadFile(in.Ptr(), false));
    EXPECT_EQ(empty.GetTemplate(), "|x");
    EXPECT_EQ(empty.GetField(1), "");
    // All ten lines are used up here, so the read reports the end of the file and also clears the
    // text the record held.
    CRecord past("|x");
    EXPECT_FALSE(past.ReadFile(in.Ptr(), false));
    EXPECT_EQ(past.Error(), errEndOfFile);
    EXPECT_EQ(past.GetDelimStrD(), "");
}

TEST_F(FileForms, RecordsThatLinesCannotCarry) {
    TPtr<CFile> out = open("broken", true);
    TPtr<CRecord> split = recordOf("|one\ntwo", "|a");
    // The line end is noticed before anything is written, even when it sits in the second line of
    // the pair. That is why the file is still empty after all the refused writes.
    EXPECT_FALSE(split->WriteFile(out.Ptr(), false));
    EXPECT_EQ(split->Error(), errRecordLineEnd);
    TPtr<CRecord> names = recordOf("|ok", "|a\rb");
    EXPECT_FALSE(names->WriteFile(out.Ptr(), false));
    EXPECT_EQ(names->Error(), errRecordLineEnd);
    EXPECT_FALSE(split->WriteThis(out.Ptr()));
    EXPECT_FALSE(split->Save(path("saved").c_str()));
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(ReadText(path("broken")), "");

    // A foreign file with a line longer than any record, and a read that fails half-way.
    WriteText(path("long"), "|t\r\n" + std::string(5000, 'x') + "\r\n");
    TPtr<CFile> in = open("long", false);
    CRecord r;
    // The template line reads well and only the text line is too long, yet both come back empty: a
    // failed ReadFile never leaves a template without its text.
    EXPECT_FALSE(r.ReadFile(in.Ptr(), false));
    EXPECT_EQ(r.Error(), errRecordTooLong);
    EXPECT_EQ(r.GetTemplate(), "");
    EXPECT_EQ(r.GetDelimStrD(), "");
    WriteText(path("half"), "|t\r\n");
    EXPECT_FALSE(r.ReadFile(open("half", false).Ptr(), false));
    EXPECT_EQ(r.Error(), errEndOfFile);
    EXPECT_EQ(r.GetTemplate(), "");

    // Writing to a file opened for input fails with the file's code.
    TPtr<CRecord> fine = recordOf("|a", "|n");
    EXPECT_FALSE(fine->WriteFile(open("long", false).Ptr(), false));
    EXPECT_EQ(fine->Error(), errFileNotForOutput);
}

TEST_F(FileForms, RecordLinesAndWholeFiles) {
    // WriteThis stores the bare text without a leading delimiter or template line. ReadThis takes
    // the first character as the delimiter, so "abc|d" returns with 'a' as delimiter and "bc|d" as
    // field 1, and the reader's own template stays.
    CRecord added("abc|d", "|");
    TPtr<CFile> out = open("line", true);
    ASSERT_TRUE(added.WriteThis(out.Ptr()));
    ASSERT_TRUE(out->Close());
    EXPECT_EQ(ReadText(path("line")), "abc|d\r\n");
    CRecord back;
    back.SetTemplate("|kept");
    ASSERT_TRUE(back.ReadThis(open("line", false).Ptr()));
    EXPECT_EQ(back.GetDelimiter(), 'a');
    EXPECT_EQ(back.GetField(1), "bc|d");
    EXPECT_EQ(back.GetTemplate(), "|kept");

    added.SetDirty(true);
    // Unlike WriteThis, Save puts the delimiter in front, so the same record becomes "|abc|d".
    // Load reads just the first line back.
    ASSERT_TRUE(added.Save(path("whole").c_str()));
    EXPECT_FALSE(added.IsDirty());
    EXPECT_EQ(ReadText(path("whole")), "|abc|d\r\n");
    WriteText(path("two"), "/first/line\r\n/second\r\n");
    CRecord loaded;
    ASSERT_TRUE(loaded.Load(path("two").c_str()));
    EXPECT_EQ(loaded.GetDelimStr(), "/first/line");
    EXPECT_FALSE(loaded.Load(path("none").c_str()));
    EXPECT_EQ(loaded.Error(), errFileNotFound);
    WriteText(path("empty"), "");
    // A failed Load keeps the record's earlier text, unlike a failed ReadFile, which clears it.
    EXPECT_FALSE(loaded.Load(path("empty").c_str()));
    EXPECT_EQ(loaded.Error(), errEndOfFile);
    EXPECT_EQ(loaded.GetDelimStr(), "/first/line");
    EXPECT_FALSE(loaded.Load(""));
    EXPECT_EQ(loaded.Error(), errFileNotFound);
}

TEST_F(FileForms, BlocksReadBackEqualBetweenLines) {
    TPtr<CBlock> small = new CBlock("0123456789", 10);
    std::string bytes(200000, '\0');
    // Adding i / 256 keeps neighbouring 256-byte stretches from being identical: offset 0 holds 0
    // but offset 256 holds 1, so a chunk read from the wrong place shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 256);
    TPtr<CBlock> large = new CBlock(bytes.data(), uint32_t(bytes.size()));
    // Four bytes of size plus ten of content.
    EXPECT_EQ(small->BookSize(), 14);

    TPtr<CFile> out = open("blocks", true);
    ASSERT_TRUE(small->WriteFile(out.Ptr(), false));
    ASSERT_TRUE(out->WriteString("between"));
    ASSERT_TRUE(large->WriteFile(out.Ptr(), false));
    ASSERT_TRUE(out->WriteString("after"));
    ASSERT_TRUE(out->Close());
    const std::string file = ReadText(path("blocks"));
    EXPECT_EQ(file.substr(0, 14), std::string("\x0A\0\0\0"
                                              "0123456789",
                                              14));
    // The second size field starts at 23: 14 bytes for the small block, then "between" and its
    // line end, 9 bytes.
    EXPECT_EQ(file.substr(23, 4), std::string("\x40\x0D\x03\0", 4));  // 200000, little-endian

    // Lines are read ahead; the blocks after them must still come from the right place.
    TPtr<CFile> in = open("blocks", false);
    CBlock back;
    ASSERT_TRUE(back.ReadFile(in.Ptr(), false));
    EXPECT_TRUE(back.Equals(small));
    char line[16];
    ASSERT_TRUE(in->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "between");
    ASSERT_TRUE(back.ReadFile(in.Ptr(), false));
    EXPECT_TRUE(back.Equals(large));
    ASSERT_TRUE(in->ReadString(line, sizeof line));
    EXPECT_STREQ(line, "after");
    // The block still holds the 200000 bytes from before, so this also shows that a read at the
    // end of the file empties it.
    EXPECT_FALSE(back.ReadFile(in.Ptr(), false));
    EXPECT_EQ(back.Error(), errEndOfFile);
    EXPECT_TRUE(back.Empty());
}

TEST_F(FileForms, DamagedBlockSizesAreRefused) {
    // The sizes are little-endian, so the second case claims 0x80000000 bytes, 2 GB. A file that
    // ends inside the size field is a short read; one with no bytes at all is an end of file.
    const struct {
        std::string bytes;
        uint32_t error;
    } cases[] = {
        {std::string("\xF0\xFF\xFF\xFF"
                     "abc",
                     7),
         errFileShortRead},  // about 4 GB claimed
        {std::string("\x00\x00\x00\x80"
                     "abc",
                     7),
         errFileShortRead},
        {std::string("\x0A\0\0\0"
                     "012345678",
                     13),
         errFileShortRead},                            // one byte missing
        {std::string("\x0A\0", 2), errFileShortRead},  // a cut size field
        {std::string(), errEndOfFile},
    };
    for (const auto& c : cases) {
        WriteText(path("damaged"), c.bytes);
        // Address space for little more than the process has now: a block of the size
        // claimed could not be had, so the refusal must come before any allocation.
        std::fflush(stdout);
        // The limit holds for a whole process, so it is set in a child and the test itself stays
        // unrestricted. The exit code tells what went wrong: 2 the limit was not set, 3 the open
        // failed or the read succeeded, 4 the error was wrong or the block not empty.
        const int code = tltest::RunInChild([&] {
            if (!limitAddressSpace(size_t(1) << 30)) return 2;
            CBlock block("old", 0);
            TPtr<CFile> file = new CFile(path("damaged").c_str());
            if (!file->OpenInput() || block.ReadFile(file.Ptr(), false)) return 3;
            return block.Error() == c.error && block.Empty() ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << c.bytes.size();
    }
    // A stored size of 0 stands for an empty block.
    WriteText(path("zero"), std::string("\0\0\0\0", 4));
    CBlock block("old", 0);
    EXPECT_TRUE(block.ReadFile(open("zero", false).Ptr(), false));
    EXPECT_TRUE(block.Empty());
}

TEST_F(FileForms, BlockLoadAndSave) {
    const std::string bytes = std::string("ab\0cd", 5);
    WriteText(path("bytes"), bytes);
    CBlock block;
    // Load adds a zero byte after the file's content, so five bytes become a block of six.
    ASSERT_TRUE(block.Load(path("bytes").c_str()));
    EXPECT_EQ(block.GetSize(), 6u);
    EXPECT_EQ(std::string(static_cast<const char*>(block.Handle()), 6), bytes + '\0');

    EXPECT_TRUE(block.TextMode());
    // In text mode Save stops at the first zero byte and adds a line end, so "cd" is dropped. In
    // binary mode all six bytes go out, the added zero included.
    ASSERT_TRUE(block.Save(path("text").c_str()));
    EXPECT_EQ(ReadText(path("text")), "ab\r\n");
    block.SetTextMode(false);
    ASSERT_TRUE(block.Save(path("binary").c_str()));
    EXPECT_EQ(ReadText(path("binary")), bytes + '\0');

    WriteText(path("empty"), "");
    // Here a failed Load does empty the block, and an empty block then refuses to be saved.
    EXPECT_FALSE(block.Load(path("empty").c_str()));
    EXPECT_EQ(block.Error(), errEndOfFile);
    EXPECT_TRUE(block.Empty());
    EXPECT_FALSE(block.Save(path("nothing").c_str()));
    EXPECT_FALSE(block.Load(path("none").c_str()));
    EXPECT_EQ(block.Error(), errFileNotFound);
    CBlock text("abc", 0);
    EXPECT_FALSE(text.Save(path("no/such/dir/file").c_str()));
    EXPECT_EQ(text.Error(), errFileOpen);
}

}  // namespace

namespace {

// A stored list is read in windows, not one system call per 2-byte code or 4-byte size, and a
// Seek between reads still reads the file's bytes of that moment.
TEST_F(FileForms, SmallReadsOfAStoredListShareOneSystemCall) {
    CFactory::CreateInstance();
    TPtr<CList> list = new CList;
    // The blocks hold "1000" to "1499". One system call per stored size alone would make 500, far
    // above the 4 allowed below.
    for (int32_t i = 0; i < 500; ++i)
        list->Insert(new CBlock(std::to_string(1000 + i).c_str(), 4), atTail);
    TPtr<CFile> out = open("list", true);
    ASSERT_TRUE(list->WriteFile(out, true));
    out->Close();

    TPtr<CList> back = new CList;
    TPtr<CFile> in = open("list", false);
    {
        // No fault is set, so this only counts the read calls, and the inner scope ends the
        // counting before the later reads.
        tltest::SyscallFault<&os::Syscalls::read> reads;
        ASSERT_TRUE(back->ReadFile(in, true));
        EXPECT_LE(reads.Calls(), 4u);
    }
    ASSERT_EQ(back->Number(), 500);
    // Items are numbered from 1, so 500 is the last one.
    EXPECT_EQ(std::string(tlCast<CBlock>(back->Item(500))->Lock(), 4), "1499");
    in->Close();

    TPtr<CFile> both = new CFile(path("list").c_str());
    ASSERT_TRUE(both->OpenUpdate());
    char bytes[4];
    // The read may fetch more than four bytes from the system, but the write after it must land at
    // offset 4, where the caller's position is.
    ASSERT_TRUE(both->ReadBlock(bytes, 4, nullptr));
    ASSERT_TRUE(both->WriteBlock("\x01\x02", 2));
    ASSERT_TRUE(both->Seek(4, fromStart));
    ASSERT_TRUE(both->ReadBlock(bytes, 2, nullptr));
    EXPECT_EQ(std::string(bytes, 2), "\x01\x02");
    EXPECT_EQ(both->Where(), 6u);
    // Positioned forms leave the position alone, and bytes read ahead never hide their writes.
    ASSERT_TRUE(both->WriteBlockAt(6, "\x03\x04", 2));
    EXPECT_EQ(both->Where(), 6u);
    // The read at offset 4 may already have fetched bytes 6 and 7, so this one must return the
    // newly written pair and not the older copy.
    ASSERT_TRUE(both->ReadBlock(bytes, 2, nullptr));
    EXPECT_EQ(std::string(bytes, 2), "\x03\x04");
    // The four bytes span both writes, and the position stays at 8, where the previous read left
    // it.
    ASSERT_TRUE(both->ReadBlockAt(4, bytes, 4, nullptr));
    EXPECT_EQ(std::string(bytes, 4), "\x01\x02\x03\x04");
    EXPECT_EQ(both->Where(), 8u);
    // Starting from 9 shows that the count is really set: only one byte is left at the last
    // offset, and it is reported even though the call fails.
    uint32_t got = 9;
    EXPECT_FALSE(both->ReadBlockAt(both->Size() - 1, bytes, 4, &got));
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(both->Error(), errFileShortRead);
    both->Close();
    CFactory::DeleteInstance();
}

}  // namespace
