// The rollback journal of a book file: what a stopped operation overwrote is put back, a record
// cut short or damaged ends the journal, and the local book's failed or killed writes leave every
// part and name as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/book/journal.h"
#include "base/core/file.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Lines;
using booktest::MakeBook;
using booktest::Manifest;
using booktest::OpenBook;
using booktest::Text;

using Recovery = aJournal::Recovery;

// A file of 64 bytes 'a' standing for a book, open for update; its journals begin at change 0.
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
    const aJournal::Binding kBinding{};
    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
    TPtr<CFile> book;
};

TEST_F(JournalFile, APutBackLeavesTheBytesAsTheyWereBeforeTheOperation) {
    aJournal journal(path);
    EXPECT_EQ(journal.Path(), path + "-journal");
    EXPECT_FALSE(journal.Exists());
    ASSERT_TRUE(journal.Start(*book, 0));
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
    ASSERT_EQ(next.RollBack(*book, kBinding), Recovery::putBack);
    EXPECT_EQ(Bytes(), kOld + "dddddded");
    EXPECT_FALSE(next.Exists());
    EXPECT_EQ(next.RollBack(*book, kBinding), Recovery::nothing);
}

TEST_F(JournalFile, AFinishedOperationKeepsItsBytes) {
    aJournal journal(path);
    ASSERT_TRUE(journal.Start(*book, 0));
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
        ASSERT_TRUE(journal.Start(*book, 0));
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
        ASSERT_NE(next.RollBack(*book, kBinding), Recovery::failed);
        EXPECT_EQ(Bytes(), expect);
        EXPECT_FALSE(next.Exists());
    }
}

// A byte changed in a record (a power loss before its sync) fails its check: that record and
// those after it are not put back. A journal whose header fails is set aside whole.
TEST_F(JournalFile, ADamagedRecordEndsTheJournal) {
    std::string whole;
    {
        aJournal journal(path);
        ASSERT_TRUE(journal.Start(*book, 0));
        SaveAndOverwrite(journal, {0, 4}, 'x');
        SaveAndOverwrite(journal, {8, 4}, 'y');
        SaveAndOverwrite(journal, {16, 4}, 'z');
        whole = tltest::ReadText(journal.Path());
    }
    const std::string overwritten = Bytes();
    const size_t header = whole.size() - 3 * 16;
    const struct {
        const char* name;
        size_t at;
        Recovery found;
        std::string expect;
    } cases[] = {
        {"header", 9, Recovery::setAside, overwritten},
        {"second record", header + 16 + 9, Recovery::putBack, "aaaa" + overwritten.substr(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Overwrite(0, overwritten);
        std::string damaged = whole;
        damaged[c.at] ^= 0x20;
        tltest::WriteText(path + "-journal", damaged);
        aJournal next(path);
        ASSERT_EQ(next.RollBack(*book, kBinding), c.found);
        EXPECT_EQ(Bytes(), c.expect);
        EXPECT_FALSE(next.Exists());
    }
}

class BookJournal : public ::testing::Test {
protected:
    // The bytes of the journal a writer of the file left when it was gone after saving the
    // ranges, begun at the change given; the journal itself is taken away.
    static std::string JournalLeft(const std::string& file, uint64_t counter,
                                   const std::vector<aJournal::Range>& ranges) {
        TPtr<CFile> target = new CFile(file.c_str());
        EXPECT_TRUE(target->OpenUpdate());
        aJournal journal(target->Name());
        EXPECT_TRUE(journal.Start(*target, counter));
        EXPECT_TRUE(journal.Save(*target, ranges));
        target->Close();
        const std::string bytes = tltest::ReadText(journal.Path());
        std::filesystem::remove(journal.Path());
        return bytes;
    }

    uint64_t Counter() {
        TPtr<CLocalBook> book = OpenBook(path);
        uint64_t counter = 0;
        EXPECT_TRUE(book && book->ChangeCount(counter));
        return counter;
    }

    std::string SetAside(int n) const { return path + "-journal." + std::to_string(n) + ".bak"; }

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

// Journals with whole, valid records that were not written for the book as it is now, planted
// beside it: each is set aside whole (renamed, never over one set aside before), and the book
// opens as it is, byte for byte, and takes writes as before. The book is the 702-byte one of
// the fuzzing report, where a journal of size 0xFFFFFFFF with a record at 0xFFFFFF00 grew the
// file to 4 GiB and left every later node unmade.
TEST_F(BookJournal, AJournalNotWrittenForTheBookAsItIsIsSetAsideAndTheBookOpensAsItIs) {
    CFactory::CreateInstance();
    ASSERT_TRUE(TPtr<CLocalBook>(new CLocalBook(path.c_str()))->Create(2, 8, 2, 64, 1));
    ASSERT_EQ(std::filesystem::file_size(path), 702u);
    const uint64_t counter = Counter();
    const std::string book = tltest::ReadText(path);
    const std::string copy = dir / "copy.tov";
    tltest::WriteText(copy, book);
    const std::string longer = dir / "longer.tov";
    tltest::WriteText(longer, book + std::string(100, 'x'));
    const std::string huge = dir / "huge.tov";
    tltest::WriteText(huge, "");
    std::filesystem::resize_file(huge, 0xFFFFFFFFu);
    const struct {
        const char* name;
        std::string journal;
    } cases[] = {
        {"begun on a longer file", JournalLeft(longer, counter, {{600, 16}})},
        {"size 0xFFFFFFFF, a record at 0xFFFFFF00", JournalLeft(huge, counter, {{0xFFFFFF00u, 16}})},
        {"a record in the header", JournalLeft(copy, counter, {{504, 8}})},
        {"begun two changes later", JournalLeft(copy, counter + 2, {{600, 16}})},
        {"an older form", "TVJRNL01" + std::string(36, '\x01')},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        tltest::WriteText(path + "-journal", c.journal);
        {
            TPtr<CLocalBook> opened = OpenBook(path);
            ASSERT_TRUE(opened);
            EXPECT_EQ(tltest::ReadText(path), book);
            ASSERT_TRUE(opened->Close());
        }
        EXPECT_EQ(tltest::ReadText(path), book);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        EXPECT_EQ(tltest::ReadText(SetAside(n)), c.journal);
    }
    TPtr<CLocalBook> opened = OpenBook(path);
    ASSERT_TRUE(opened);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(opened->CreateNode(node, Manifest("made"), Lines(2, 10), "")) << opened->Error();
    ASSERT_TRUE(opened->MakeBookKey('N', "made", node, false)) << opened->Error();
    EXPECT_EQ(booktest::Hits(*opened, 'N', "made"), std::vector<uint32_t>{node->Loc()});
    EXPECT_LT(std::filesystem::file_size(path), 4096u);
}

// A journal left by a writer that is gone is put back when it began at the book's change now,
// or at the one before (its writer raised the counter after its overwrites); begun at any other
// change, it is set aside and the book keeps its bytes.
TEST_F(BookJournal, AJournalIsPutBackOnlyAtItsOwnChangeOfTheBook) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(4, 20, 'o'), ""));
    ASSERT_TRUE(book->MakeBookKey('N', "n", node, false));
    const std::string old = Text(book->GetContent(node));
    const uint32_t where = booktest::PartEntry(*book, node->Loc(), 1).where;
    ASSERT_TRUE(book->Close());
    const uint64_t counter = Counter();
    ASSERT_GE(counter, 2u);
    const std::string original = tltest::ReadText(path);
    const struct {
        const char* name;
        uint64_t begun;
        bool putBack;
    } cases[] = {
        {"its own change", counter, true},
        {"the change before", counter - 1, true},
        {"two changes before", counter - 2, false},
        {"the change after", counter + 1, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::WriteText(path, original);
        const std::string journal = JournalLeft(path, c.begun, {{where, 24}});
        {
            TPtr<CFile> file = new CFile(path.c_str());
            ASSERT_TRUE(file->OpenUpdate());
            ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Z').data(), 24));
            file->Close();
        }
        tltest::WriteText(path + "-journal", journal);
        const std::string overwritten = tltest::ReadText(path);
        TPtr<CLocalBook> opened = OpenBook(path);
        ASSERT_TRUE(opened);
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        if (c.putBack) {
            EXPECT_EQ(Text(opened->GetContent(node)), old);
            EXPECT_FALSE(std::filesystem::exists(SetAside(n + 1)));
        } else {
            EXPECT_EQ(tltest::ReadText(path), overwritten);
            EXPECT_EQ(tltest::ReadText(SetAside(++n)), journal);
        }
    }
}

// The header's bytes are the book's own: no region lock but the book lock's reaches them (a lock
// over the change counter would stall every write of the book).
TEST_F(BookJournal, NoLockButTheBookLockReachesIntoTheHeader) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(1, 8), ""));
    TPtr<CLocalBook> other = OpenBook(path);
    ASSERT_TRUE(other);
    for (const uint32_t location : {1u, 2u, 256u, 503u, 504u, 508u, 511u}) {
        SCOPED_TRACE(location);
        EXPECT_FALSE(other->Lock(new CRef(location), noWait));
        EXPECT_EQ(other->Error(), errBookLocation);
    }
    ASSERT_TRUE(other->Lock(new CRef(0), noWait));
    ASSERT_TRUE(other->Unlock(new CRef(0)));
    ASSERT_TRUE(other->Lock(new CRef(node->Loc()), noWait));
    EXPECT_TRUE(book->WritePart(node, 1, Lines(1, 9), ""));
    EXPECT_TRUE(other->Unlock(new CRef(node->Loc())));
}

}  // namespace
