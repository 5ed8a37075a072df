// The rollback journal of a book file: what a stopped operation overwrote is put back, a record
// cut short or damaged ends the journal, and the local book's failed or killed writes leave every
// part and name as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/book/journal.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Lines;
using booktest::MakeBook;
using booktest::Manifest;
using booktest::OpenBook;
using booktest::Text;

// A file of 64 bytes 'a' standing for a book, open for update.
class JournalFile : public ::testing::Test {
protected:
    void SetUp() override {
        tltest::WriteText(path, kOld);
        book = new CFile(path.c_str());
        ASSERT_TRUE(book->OpenUpdate());
    }

    std::string Bytes() const { return tltest::ReadText(path); }
    void Overwrite(uint32_t at, const std::string& bytes) {
        ASSERT_TRUE(book->WriteBlockAt(at, bytes.data(), uint32_t(bytes.size())));
    }
    // Saves the range in the journal, then overwrites it with the letter.
    void SaveAndOverwrite(aJournal& journal, aJournal::Range range, char letter) {
        ASSERT_TRUE(journal.Save(*book, {range}));
        Overwrite(range.offset, std::string(range.length, letter));
    }

    const std::string kOld = std::string(64, 'a');
    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
    TPtr<CFile> book;
};

TEST_F(JournalFile, APutBackLeavesTheBytesAsTheyWereBeforeTheOperation) {
    aJournal journal(path);
    EXPECT_EQ(journal.Path(), path + "-journal");
    EXPECT_FALSE(journal.Exists());
    ASSERT_TRUE(journal.Start(*book));
    EXPECT_TRUE(journal.Exists());
    SaveAndOverwrite(journal, {10, 4}, 'b');
    // Saved again, partly: the second record holds bytes the first overwrote, and the put back
    // still ends with the bytes before both.
    SaveAndOverwrite(journal, {12, 6}, 'c');
    // Bytes past the size when the journal began are appended ones: not saved, not put back.
    Overwrite(64, "appended");
    SaveAndOverwrite(journal, {60, 10}, 'd');

    // The operation stops here; whoever comes next finds the journal.
    aJournal next(path);
    ASSERT_TRUE(next.Exists());
    ASSERT_TRUE(next.RollBack(*book));
    EXPECT_EQ(Bytes(), kOld + "dddddded");
    EXPECT_FALSE(next.Exists());
    EXPECT_TRUE(next.RollBack(*book));
}

TEST_F(JournalFile, AFinishedOperationKeepsItsBytes) {
    aJournal journal(path);
    ASSERT_TRUE(journal.Start(*book));
    SaveAndOverwrite(journal, {0, 8}, 'n');
    ASSERT_TRUE(journal.Finish());
    EXPECT_FALSE(journal.Started());
    EXPECT_FALSE(journal.Exists());
    EXPECT_EQ(Bytes(), std::string(8, 'n') + std::string(56, 'a'));
}

// A journal cut at every length puts back exactly the records that are whole before the cut:
// a record cut short was never followed by its overwrite.
TEST_F(JournalFile, ARecordCutShortEndsTheJournal) {
    const aJournal::Range ranges[] = {{0, 8}, {20, 3}, {40, 16}};
    std::vector<size_t> ends;
    std::string overwritten;
    std::string whole;
    {
        aJournal journal(path);
        ASSERT_TRUE(journal.Start(*book));
        for (const aJournal::Range& range : ranges) {
            SaveAndOverwrite(journal, range, 'x');
            ends.push_back(std::filesystem::file_size(journal.Path()));
        }
        overwritten = Bytes();
        whole = tltest::ReadText(journal.Path());
    }
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Overwrite(0, overwritten);
        tltest::WriteText(path + "-journal", whole.substr(0, cut));
        std::string expect = overwritten;
        for (size_t r = 0; r < ends.size() && ends[r] <= cut; ++r) {
            expect.replace(ranges[r].offset, ranges[r].length, ranges[r].length, 'a');
        }
        aJournal next(path);
        ASSERT_TRUE(next.RollBack(*book));
        EXPECT_EQ(Bytes(), expect);
        EXPECT_FALSE(next.Exists());
    }
}

// A byte changed in a record (a power loss before its sync) fails its check: that record and
// those after it are not put back, and neither is anything of a journal whose header fails.
TEST_F(JournalFile, ADamagedRecordEndsTheJournal) {
    std::string whole;
    {
        aJournal journal(path);
        ASSERT_TRUE(journal.Start(*book));
        SaveAndOverwrite(journal, {0, 4}, 'x');
        SaveAndOverwrite(journal, {8, 4}, 'y');
        SaveAndOverwrite(journal, {16, 4}, 'z');
        whole = tltest::ReadText(journal.Path());
    }
    const std::string overwritten = Bytes();
    const struct {
        const char* name;
        size_t at;
        std::string expect;
    } cases[] = {
        {"header", 9, overwritten},
        {"second record", 16 + 16 + 9, "aaaa" + overwritten.substr(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Overwrite(0, overwritten);
        std::string damaged = whole;
        damaged[c.at] ^= 0x20;
        tltest::WriteText(path + "-journal", damaged);
        aJournal next(path);
        ASSERT_TRUE(next.RollBack(*book));
        EXPECT_EQ(Bytes(), c.expect);
    }
}

class BookJournal : public ::testing::Test {
protected:
    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
};

// Each write and sync of a rewrite in place fails in turn: the rewrite is refused, and the part
// reads back as the old one, whole.
TEST_F(BookJournal, AFailedRewriteInPlacePutsTheOldPartBack) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(20, 30, 'o'), ""));
    const std::string old = Text(book->GetContent(node));
    uint32_t writes = 0;
    uint32_t syncs = 0;
    {
        tltest::SyscallFault<&os::Syscalls::write> writeCounter;
        tltest::SyscallFault<&os::Syscalls::fsync> syncCounter;
        ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'p'), ""));
        writes = writeCounter.Calls();
        syncs = syncCounter.Calls();
    }
    ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'o'), ""));
    ASSERT_GT(writes, 20u);
    const auto rewrite = [&](auto& fault, uint32_t nth) {
        SCOPED_TRACE(std::to_string(nth));
        fault.Fail(nth, EIO);
        EXPECT_FALSE(book->WritePart(node, 1, Lines(20, 30, 'n'), ""));
        EXPECT_NE(book->Error(), 0u);
        EXPECT_EQ(Text(book->GetContent(node)), old);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    };
    for (uint32_t nth = 1; nth <= writes; ++nth) {
        tltest::SyscallFault<&os::Syscalls::write> fault;
        rewrite(fault, nth);
    }
    ASSERT_GT(syncs, 0u);
    for (uint32_t nth = 1; nth <= syncs; ++nth) {
        tltest::SyscallFault<&os::Syscalls::fsync> fault;
        rewrite(fault, nth);
    }
    ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'n'), ""));
    EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(20, 30, 'n')));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

// A rename takes the old name out of its bucket and enters the new one: a writer killed at each
// bucket write in turn leaves the node named by one of the two.
TEST_F(BookJournal, ANodeKeepsANameWhenItsRenameIsKilled) {
    for (uint32_t nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(std::to_string(nth));
        std::filesystem::remove(path);
        TPtr<CLocalBook> book = MakeBook(path);
        TPtr<CRef> node = new CRef;
        ASSERT_TRUE(book->CreateNode(node, Manifest("old"), TPtr<CAtom>(), ""));
        ASSERT_TRUE(book->MakeBookKey('N', "old name", node, false));
        ASSERT_TRUE(book->Close());
        const int code = tltest::RunInChild([&] {
            TPtr<CLocalBook> renamer = OpenBook(path);
            if (!renamer) return 1;
            tltest::SyscallFault<&os::Syscalls::pwrite> kill;
            kill.Exit(nth, 9);
            return renamer->RenameNode("old name", "new name", false) ? 0 : 2;
        });
        ASSERT_TRUE(code == 9 || code == 0) << code;
        book = OpenBook(path);
        ASSERT_TRUE(book);
        const std::vector<uint32_t> old = booktest::Hits(*book, 'N', "old name");
        const std::vector<uint32_t> renamed = booktest::Hits(*book, 'N', "new name");
        EXPECT_EQ(old.size() + renamed.size(), 1u);
        EXPECT_TRUE(old == std::vector<uint32_t>{node->Loc()} ||
                    renamed == std::vector<uint32_t>{node->Loc()});
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

// A journal without its book was left by a book removed since: making a book of that name
// removes it. The journal's lock byte is no node's, and Lock refuses it.
TEST_F(BookJournal, AJournalLeftWithoutItsBookNeverReachesANewOne) {
    tltest::WriteText(path + "-journal", "left behind");
    TPtr<CLocalBook> book = MakeBook(path);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(book->Lock(new CRef(CLocalBook::kJournalLockAt), noWait));
    EXPECT_EQ(book->Error(), errBookLocation);
}

}  // namespace
