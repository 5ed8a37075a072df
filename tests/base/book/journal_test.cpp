// The rollback journal of a book file: what a stopped operation overwrote is put back, a record
// cut short or damaged ends the journal, and the local book's failed or killed writes leave every
// part and name as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/book/journal.h"
#include "base/core/file.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/child.h"
#include "tests/support/powercut.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Lines;
using booktest::MakeBook;
using booktest::Manifest;
using booktest::OpenBook;
using booktest::Text;

using Recovery = aJournal::Recovery;
using Whose = aJournal::Whose;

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
    EXPECT_TRUE(journal.Hot());
    SaveAndOverwrite(journal, {10, 4}, 'b');
    // Saved again, partly: only the bytes the first did not hold are saved, and the put back
    // still ends with the bytes before both.
    SaveAndOverwrite(journal, {12, 6}, 'c');
    // Bytes past the size when the journal began are appended ones: not saved, and cut away.
    Overwrite(64, "appended");
    SaveAndOverwrite(journal, {60, 10}, 'd');
    // Three records of four bytes each, behind the header: no byte is saved twice.
    EXPECT_EQ(std::filesystem::file_size(journal.Path()), 40u + 3 * (12 + 4));

    // The operation stops here; whoever comes next finds the journal.
    aJournal next(path);
    ASSERT_TRUE(next.Hot());
    ASSERT_EQ(next.RollBack(*book, kBinding, Whose::found), Recovery::putBack);
    EXPECT_EQ(Bytes(), kOld);
    EXPECT_FALSE(next.Hot());
    EXPECT_EQ(next.RollBack(*book, kBinding, Whose::found), Recovery::nothing);
}

TEST_F(JournalFile, AFinishedOperationKeepsItsBytes) {
    aJournal journal(path);
    ASSERT_TRUE(journal.Start(*book, 0));
    SaveAndOverwrite(journal, {0, 8}, 'n');
    ASSERT_TRUE(journal.Finish());
    EXPECT_FALSE(journal.Started());
    // The file stays for the next journal, its header cleared.
    EXPECT_TRUE(journal.Exists());
    EXPECT_FALSE(journal.Hot());
    EXPECT_EQ(Bytes(), std::string(8, 'n') + std::string(56, 'a'));
}

// The file is written over from one journal to the next: what an earlier, longer journal left
// past the records of a later one, and under its own seed, is never put back.
TEST_F(JournalFile, ALaterJournalPutsBackOnlyItsOwnRecords) {
    {
        aJournal earlier(path);
        ASSERT_TRUE(earlier.Start(*book, 0));
        SaveAndOverwrite(earlier, {0, 8}, 'x');
        SaveAndOverwrite(earlier, {20, 3}, 'x');
        SaveAndOverwrite(earlier, {40, 16}, 'x');
        ASSERT_TRUE(earlier.Finish());
    }
    const std::string landed = Bytes();
    const size_t length = std::filesystem::file_size(path + "-journal");
    aJournal later(path);
    ASSERT_TRUE(later.Start(*book, 0));
    SaveAndOverwrite(later, {0, 8}, 'y');
    EXPECT_EQ(std::filesystem::file_size(path + "-journal"), length);
    aJournal next(path);
    ASSERT_EQ(next.RollBack(*book, kBinding, Whose::found), Recovery::putBack);
    EXPECT_EQ(Bytes(), landed);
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
        ASSERT_NE(next.RollBack(*book, kBinding, Whose::found), Recovery::failed);
        EXPECT_EQ(Bytes(), expect);
        EXPECT_FALSE(next.Hot());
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
        ASSERT_EQ(next.RollBack(*book, kBinding, Whose::found), c.found);
        EXPECT_EQ(Bytes(), c.expect);
        EXPECT_FALSE(next.Hot());
    }
}

class BookJournal : public ::testing::Test {
protected:
    // The bytes of the journal a writer of the file left when it was gone after naming the fresh
    // files and saving the ranges, begun at the change given, with the identity of the book the
    // file's header holds or the one given; the journal itself is taken away.
    static std::string JournalLeft(const std::string& file, uint64_t counter,
                                   const std::vector<aJournal::Range>& ranges,
                                   std::optional<uint64_t> identity = std::nullopt,
                                   const std::vector<std::string>& fresh = {}) {
        TPtr<CFile> target = new CFile(file.c_str());
        EXPECT_TRUE(target->OpenUpdate());
        if (!identity) identity = IdentityOf(target);
        aJournal journal(target->Name());
        EXPECT_TRUE(journal.Start(*target, counter, *identity));
        for (const std::string& name : fresh) EXPECT_TRUE(journal.SaveName(name)) << name;
        EXPECT_TRUE(journal.Save(*target, ranges));
        target->Close();
        const std::string bytes = tltest::ReadText(journal.Path());
        std::filesystem::remove(journal.Path());
        return bytes;
    }

    static uint64_t IdentityOf(const TPtr<CFile>& file) {
        TPtr<CBookInfo> header = new CBookInfo(CBookInfo::kBookHeaderSize);
        const bool read = header->ReadFile(TPtr<CAtom>(file.Ptr()), true);
        file->Error();
        return read ? header->Identity() : 0;
    }

    uint64_t Counter() {
        TPtr<CLocalBook> book = OpenBook(path);
        uint64_t counter = 0;
        EXPECT_TRUE(book && book->ChangeCount(counter));
        return counter;
    }

    std::string SetAside(int n) const { return path + "-journal." + std::to_string(n) + ".bak"; }

    // A book of one node, named "n" by a key, closed: where the node's body lies.
    uint32_t MakeOneNodeBook(const TPtr<CRef>& node) {
        TPtr<CLocalBook> book = MakeBook(path);
        EXPECT_TRUE(book->CreateNode(node, Manifest("n"), Lines(4, 20, 'o'), ""));
        EXPECT_TRUE(book->MakeBookKey('N', "n", node, false));
        const uint32_t where = booktest::PartEntry(*book, node->Loc(), 1).where;
        EXPECT_TRUE(book->Close());
        return where;
    }

    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
};

// Each write and sync of a rewrite in place fails in turn: the rewrite is refused and the part
// reads back as the old one, whole; or, when the failure came after the run landed (the
// journal's header not cleared), it is the new one, whole.
TEST_F(BookJournal, AFailedRewriteInPlacePutsTheOldPartBack) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(20, 30, 'o'), ""));
    const std::string old = Text(book->GetContent(node));
    const std::string fresh = Text(Lines(20, 30, 'n'));
    uint32_t writes = 0;
    uint32_t pwrites = 0;
    uint32_t syncs = 0;
    {
        tltest::SyscallFault<&os::Syscalls::write> writeCounter;
        tltest::SyscallFault<&os::Syscalls::pwrite> pwriteCounter;
        tltest::SyscallFault<&os::Syscalls::fdatasync> syncCounter;
        ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'p'), ""));
        writes = writeCounter.Calls();
        pwrites = pwriteCounter.Calls();
        syncs = syncCounter.Calls();
    }
    ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'o'), ""));
    ASSERT_GT(writes, 20u);
    ASSERT_GT(pwrites, 2u);
    ASSERT_GT(syncs, 2u);
    const auto rewrite = [&](auto& fault, uint32_t nth) {
        SCOPED_TRACE(std::to_string(nth));
        fault.Fail(nth, EIO);
        const bool landed = book->WritePart(node, 1, Lines(20, 30, 'n'), "");
        EXPECT_EQ(book->Error() != 0, !landed);
        EXPECT_EQ(Text(book->GetContent(node)), landed ? fresh : old);
        EXPECT_FALSE(booktest::JournalHot(path));
        ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'o'), ""));
    };
    for (uint32_t nth = 1; nth <= writes; ++nth) {
        tltest::SyscallFault<&os::Syscalls::write> fault;
        rewrite(fault, nth);
    }
    for (uint32_t nth = 1; nth <= pwrites; ++nth) {
        tltest::SyscallFault<&os::Syscalls::pwrite> fault;
        rewrite(fault, nth);
    }
    for (uint32_t nth = 1; nth <= syncs; ++nth) {
        tltest::SyscallFault<&os::Syscalls::fdatasync> fault;
        rewrite(fault, nth);
    }
    ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 30, 'n'), ""));
    EXPECT_EQ(Text(book->GetContent(node)), fresh);
    EXPECT_FALSE(booktest::JournalHot(path));
}

// A rename takes the old name out of its bucket and enters the new one: a writer killed at each
// of its writes in turn leaves the node named by one of the two.
TEST_F(BookJournal, ANodeKeepsANameWhenItsRenameIsKilled) {
    uint32_t pwrites = 0;
    for (uint32_t nth = 0; nth <= pwrites; ++nth) {
        SCOPED_TRACE(std::to_string(nth));
        std::filesystem::remove(path);
        TPtr<CLocalBook> book = MakeBook(path);
        TPtr<CRef> node = new CRef;
        ASSERT_TRUE(book->CreateNode(node, Manifest("old"), TPtr<CAtom>(), ""));
        ASSERT_TRUE(book->MakeBookKey('N', "old name", node, false));
        ASSERT_TRUE(book->Close());
        // The first round counts the writes; each later one is killed at one of them.
        if (nth == 0) {
            TPtr<CLocalBook> renamer = OpenBook(path);
            tltest::SyscallFault<&os::Syscalls::pwrite> counter;
            ASSERT_TRUE(renamer->RenameNode("old name", "new name", false));
            pwrites = counter.Calls();
            ASSERT_GT(pwrites, 3u);
            continue;
        }
        const int code = tltest::RunInChild([&] {
            TPtr<CLocalBook> renamer = OpenBook(path);
            if (!renamer) return 1;
            tltest::SyscallFault<&os::Syscalls::pwrite> kill;
            kill.Exit(nth, 9);
            return renamer->RenameNode("old name", "new name", false) ? 0 : 2;
        });
        ASSERT_EQ(code, 9);
        book = OpenBook(path);
        ASSERT_TRUE(book);
        const std::vector<uint32_t> old = booktest::Hits(*book, 'N', "old name");
        const std::vector<uint32_t> renamed = booktest::Hits(*book, 'N', "new name");
        EXPECT_EQ(old.size() + renamed.size(), 1u);
        EXPECT_TRUE(old == std::vector<uint32_t>{node->Loc()} ||
                    renamed == std::vector<uint32_t>{node->Loc()});
        EXPECT_FALSE(booktest::JournalHot(path));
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
        {"size 0xFFFFFFFF, a record at 0xFFFFFF00",
         JournalLeft(huge, counter, {{0xFFFFFF00u, 16}})},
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

// The largest count a read at an offset asks of the system while it lives.
class LargestRead {
public:
    LargestRead() {
        real_ = os::sys.pread;
        largest_ = 0;
        os::sys.pread = &Read;
    }
    ~LargestRead() { os::sys.pread = real_; }
    LargestRead(const LargestRead&) = delete;
    LargestRead& operator=(const LargestRead&) = delete;
    size_t Largest() const { return largest_; }

private:
    static ssize_t Read(int fd, void* buffer, size_t count, off_t offset) {
        largest_ = std::max(largest_, count);
        return real_(fd, buffer, count, offset);
    }
    static inline decltype(os::Syscalls::pread) real_ = nullptr;
    static inline size_t largest_ = 0;
};

// A journal is judged by its header before its records are read: one begun on a larger file,
// with a MiB of records, planted beside the book is set aside after a read of its header, not
// read whole first.
TEST_F(BookJournal, AJournalIsJudgedByItsHeaderBeforeItsRecordsAreRead) {
    CFactory::CreateInstance();
    ASSERT_TRUE(TPtr<CLocalBook>(new CLocalBook(path.c_str()))->Create(2, 8, 2, 64, 1));
    const uint32_t records = 1u << 20;
    const std::string larger = dir / "larger.tov";
    tltest::WriteText(larger, "");
    std::filesystem::resize_file(larger, 512 + records);
    const std::string journal = JournalLeft(larger, Counter(), {{512, records}});
    ASSERT_GT(journal.size(), records);
    tltest::WriteText(path + "-journal", journal);
    size_t largest = 0;
    {
        LargestRead reads;
        ASSERT_TRUE(OpenBook(path));
        largest = reads.Largest();
    }
    EXPECT_LT(largest, 64u * 1024);
    EXPECT_EQ(tltest::ReadText(SetAside(1)), journal);
}

// A journal left by a writer that is gone is put back when it began at the book's change now.
// Begun at the change before, it belongs to a run that landed (the run's last write raised the
// counter): it is only cleared, and the book keeps its bytes. Begun two or more changes before,
// the book has moved past it (its clear was lost with the power): it is cleared too, and kept
// nowhere. Begun at a change the book has not reached, it is set aside and the book keeps its
// bytes too.
TEST_F(BookJournal, AJournalIsPutBackOnlyAtItsOwnChangeOfTheBook) {
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const std::string old = Text(OpenBook(path)->GetContent(node));
    const uint64_t counter = Counter();
    ASSERT_GE(counter, 2u);
    const std::string original = tltest::ReadText(path);
    enum class Found { putBack, landed, setAside };
    const struct {
        const char* name;
        uint64_t begun;
        Found found;
    } cases[] = {
        {"its own change", counter, Found::putBack},
        {"the change before", counter - 1, Found::landed},
        {"two changes before", counter - 2, Found::landed},
        {"the change after", counter + 1, Found::setAside},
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
        EXPECT_FALSE(booktest::JournalHot(path));
        if (c.found == Found::putBack) {
            EXPECT_EQ(Text(opened->GetContent(node)), old);
        } else {
            EXPECT_EQ(tltest::ReadText(path), overwritten);
        }
        if (c.found == Found::setAside) {
            EXPECT_EQ(tltest::ReadText(SetAside(++n)), journal);
        } else {
            EXPECT_FALSE(std::filesystem::exists(SetAside(n + 1)));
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

// ---- runs of writes ----

// A run of writes: a node with its name and two relation keys, as a topic is made.
bool MakeTopicLike(CLocalBook& book, const std::string& name, TPtr<CRef> node) {
    return book.CreateNode(node, Manifest(name), Lines(2, 10), "") &&
           book.MakeBookKey('N', name.c_str(), node, false) &&
           book.MakeNewNodeKey('A', ("ATitle of " + name).c_str(), node, true) &&
           book.MakeNewNodeKey('A', "ACChild of Root", node, true);
}

// The calls a run makes that the kills below cut at.
struct RunCalls {
    uint32_t pwrites = 0;
    uint32_t writes = 0;
    uint32_t syncs = 0;
};

// Opens the book and runs `run` on it, counting its calls; the run must answer true.
template <typename Run>
RunCalls CountedRun(const std::string& path, Run&& run) {
    TPtr<CLocalBook> book = OpenBook(path);
    EXPECT_TRUE(book);
    if (!book) return {};
    tltest::SyscallFault<&os::Syscalls::pwrite> pwrites;
    tltest::SyscallFault<&os::Syscalls::write> writes;
    tltest::SyscallFault<&os::Syscalls::fdatasync> syncs;
    EXPECT_TRUE(run(*book));
    return {pwrites.Calls(), writes.Calls(), syncs.Calls()};
}

// Opens the book in a child and runs `run` there, the nth call that `Fault` watches ending the
// child as a kill would; true when the child ended so.
template <typename Fault, typename Run>
bool KilledInChild(const std::string& path, uint32_t nth, Run&& run) {
    const int code = tltest::RunInChild([&] {
        TPtr<CLocalBook> book = OpenBook(path);
        if (!book) return 1;
        Fault kill;
        kill.Exit(nth, 9);
        return run(*book) ? 0 : 2;
    });
    return code == 9;
}

bool MadeWhole(CLocalBook& book, const std::string& name, uint32_t node) {
    const std::vector<uint32_t> children = booktest::Hits(book, 'A', "ACChild of Root");
    return booktest::Hits(book, 'N', name) == std::vector<uint32_t>{node} &&
           booktest::Hits(book, 'A', "ATitle of " + name) == std::vector<uint32_t>{node} &&
           std::count(children.begin(), children.end(), node) == 1;
}

// Nothing of the run: neither its keys nor a node of it in the shared chain, which holds the
// nodes given.
bool MadeNothing(CLocalBook& book, const std::string& name, size_t children) {
    return booktest::Hits(book, 'N', name).empty() &&
           booktest::Hits(book, 'A', "ATitle of " + name).empty() &&
           booktest::Hits(book, 'A', "ACChild of Root").size() == children;
}

// The writes of a run land together: kept, every one is there, in this book and in another;
// dropped, or ended with one of them failed, none is, and the book goes on as before.
TEST_F(BookJournal, ARunsWritesLandTogetherOrNotAtAll) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> kept = new CRef;
    ASSERT_TRUE(book->BeginWrites());
    ASSERT_TRUE(MakeTopicLike(*book, "kept", kept));
    ASSERT_TRUE(book->EndWrites(true)) << book->Error();
    EXPECT_TRUE(MadeWhole(*book, "kept", kept->Loc()));
    EXPECT_TRUE(MadeWhole(*OpenBook(path), "kept", kept->Loc()));

    ASSERT_TRUE(book->BeginWrites());
    ASSERT_TRUE(MakeTopicLike(*book, "dropped", new CRef));
    EXPECT_TRUE(book->EndWrites(false)) << book->Error();
    EXPECT_TRUE(MadeNothing(*book, "dropped", 1));
    EXPECT_TRUE(MadeNothing(*OpenBook(path), "dropped", 1));

    ASSERT_TRUE(book->BeginWrites());
    ASSERT_TRUE(MakeTopicLike(*book, "failed", new CRef));
    EXPECT_FALSE(book->MakeBookKey('N', "kept", new CRef(kept->Loc() + 1), false));
    EXPECT_EQ(book->Error(), errBookNameTaken);
    EXPECT_FALSE(book->EndWrites(true));
    EXPECT_EQ(book->Error(), errBookWritesDropped);
    EXPECT_TRUE(MadeNothing(*book, "failed", 1));
    EXPECT_TRUE(MadeWhole(*book, "kept", kept->Loc()));
    EXPECT_FALSE(booktest::JournalHot(path));

    TPtr<CRef> after = new CRef;
    ASSERT_TRUE(MakeTopicLike(*book, "after", after));
    EXPECT_TRUE(MadeWhole(*OpenBook(path), "after", after->Loc()));
}

// A run killed at each of its writes and syncs in turn leaves every write of it or none: the
// next book to open the file puts back or clears what the run left.
TEST_F(BookJournal, ARunKilledAnywhereLeavesItsWritesWholeOrNone) {
    const auto fresh = [&] {
        std::filesystem::remove(path);
        TPtr<CLocalBook> book = MakeBook(path);
        TPtr<CRef> before = new CRef;
        EXPECT_TRUE(MakeTopicLike(*book, "before", before));
        return before->Loc();
    };
    const auto run = [&](CLocalBook& book) {
        TPtr<CRef> node = new CRef;
        return book.BeginWrites() && MakeTopicLike(book, "run", node) && book.EndWrites(true);
    };
    fresh();
    const RunCalls count = CountedRun(path, run);
    ASSERT_GT(count.pwrites, 3u);
    ASSERT_GT(count.syncs, 1u);
    int whole = 0;
    int none = 0;
    // The fault is made in the child, counting from the run's first call.
    const auto killAt = [&](auto fault, uint32_t nth, const char* call) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
        const uint32_t before = fresh();
        ASSERT_TRUE(KilledInChild<typename decltype(fault)::type>(path, nth, run));
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        EXPECT_FALSE(booktest::JournalHot(path));
        EXPECT_TRUE(MadeWhole(*book, "before", before));
        const std::vector<uint32_t> run = booktest::Hits(*book, 'N', "run");
        if (run.empty()) {
            EXPECT_TRUE(MadeNothing(*book, "run", 1));
            ++none;
        } else {
            EXPECT_TRUE(MadeWhole(*book, "run", run.front()));
            ++whole;
        }
    };
    for (uint32_t nth = 1; nth <= count.pwrites; ++nth) {
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::pwrite>>(), nth, "pwrite");
    }
    for (uint32_t nth = 1; nth <= count.writes; ++nth) {
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::write>>(), nth, "write");
    }
    for (uint32_t nth = 1; nth <= count.syncs; ++nth) {
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::fdatasync>>(), nth,
               "fdatasync");
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

// A run waits for the disk three times, however many writes it holds: once for its journal's
// records, once for its bytes, once for its raise of the counter; and its journal's file,
// made with the first run, is kept and written over, never made or removed again.
TEST_F(BookJournal, ARunWaitsForTheDiskThreeTimesWithItsJournalKept) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> first = new CRef;
    ASSERT_TRUE(MakeTopicLike(*book, "first", first));
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    for (const char* name : {"second", "third"}) {
        SCOPED_TRACE(name);
        tltest::SyscallFault<&os::Syscalls::fdatasync> syncs;
        tltest::SyscallFault<&os::Syscalls::fsync> folderSyncs;
        tltest::SyscallFault<&os::Syscalls::unlink> removals;
        ASSERT_TRUE(book->BeginWrites());
        ASSERT_TRUE(MakeTopicLike(*book, name, new CRef));
        ASSERT_TRUE(book->EndWrites(true));
        EXPECT_EQ(syncs.Calls(), 3u);
        EXPECT_EQ(folderSyncs.Calls(), 0u);
        EXPECT_EQ(removals.Calls(), 0u);
    }
    EXPECT_FALSE(booktest::JournalHot(path));
}

// Inside a run the key index holds its overwrites back until the run lands, and a lookup still
// finds what the run wrote: a node added to a tag's chain in a slot of a bucket in the file, and
// one taken out of it.
TEST_F(BookJournal, InsideARunALookupFindsWhatTheRunWrote) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> first = new CRef;
    ASSERT_TRUE(book->CreateNode(first, Manifest("first"), Lines(1, 8), ""));
    ASSERT_TRUE(book->MakeBookKey('T', "Ttag", first, false));
    ASSERT_TRUE(book->BeginWrites());
    TPtr<CRef> second = new CRef;
    ASSERT_TRUE(book->CreateNode(second, Manifest("second"), Lines(1, 8), ""));
    ASSERT_TRUE(book->MakeBookKey('T', "Ttag", second, false));
    EXPECT_EQ(booktest::Hits(*book, 'T', "Ttag"),
              (std::vector<uint32_t>{first->Loc(), second->Loc()}));
    ASSERT_TRUE(book->DeleteBookKey('T', "Ttag", first, false));
    EXPECT_EQ(booktest::Hits(*book, 'T', "Ttag"), std::vector<uint32_t>{second->Loc()});
    ASSERT_TRUE(book->EndWrites(true));
    EXPECT_EQ(booktest::Hits(*book, 'T', "Ttag"), std::vector<uint32_t>{second->Loc()});
    EXPECT_EQ(booktest::Hits(*OpenBook(path), 'T', "Ttag"), std::vector<uint32_t>{second->Loc()});
}

// Inside a run, which holds the book lock, a part's write or read tries its node's I/O lock once:
// held elsewhere, it is refused at once rather than waited for behind the book lock. A write so
// refused fails the run, as every failed write does: the run's later writes answer false without
// touching the book, and the run is put back whole at EndWrites (its tag, made before the
// refusal, is not kept). A read refused leaves the run as it was.
TEST_F(BookJournal, InsideARunANodesLockIsTriedOnceAndAWriteRefusedFailsTheRun) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(2, 10), ""));
    TPtr<CLocalBook> other = OpenBook(path);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Lock(new CRef(node->Loc() + 1), noWait));
    ASSERT_TRUE(book->BeginWrites());
    ASSERT_TRUE(book->MakeBookKey('T', "Tbefore", node, false));
    EXPECT_FALSE(book->GetContent(node));
    EXPECT_EQ(book->Error(), errBookLocked);
    ASSERT_TRUE(book->MakeBookKey('T', "Tread", node, false)) << book->Error();
    EXPECT_FALSE(book->WritePart(node, 1, Lines(3, 10), ""));
    EXPECT_EQ(book->Error(), errBookLocked);
    const uint64_t size = std::filesystem::file_size(path);
    EXPECT_FALSE(book->MakeBookKey('T', "Tafter", node, false));
    EXPECT_EQ(book->Error(), errBookWritesDropped);
    EXPECT_FALSE(book->CreateNode(new CRef, Manifest("m"), Lines(2, 10), ""));
    EXPECT_EQ(book->Error(), errBookWritesDropped);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_FALSE(book->EndWrites(true));
    EXPECT_EQ(book->Error(), errBookWritesDropped);
    for (const char* tag : {"Tbefore", "Tread", "Tafter"}) {
        EXPECT_TRUE(booktest::Hits(*book, 'T', tag).empty()) << tag;
        EXPECT_TRUE(booktest::Hits(*other, 'T', tag).empty()) << tag;
    }
    ASSERT_TRUE(other->Unlock(new CRef(node->Loc() + 1)));
    ASSERT_TRUE(book->BeginWrites());
    EXPECT_TRUE(book->WritePart(node, 1, Lines(3, 10), ""));
    EXPECT_TRUE(book->MakeBookKey('T', "Tafter", node, false));
    EXPECT_TRUE(book->EndWrites(true));
    EXPECT_EQ(Text(other->GetContent(node)), Text(Lines(3, 10)));
    EXPECT_EQ(booktest::Hits(*other, 'T', "Tafter"), std::vector<uint32_t>{node->Loc()});
}

// Every way a write of a run can fail before it writes (a refused key, name or location, a node
// lock held elsewhere) fails the run: EndWrites(true) keeps none of it.
TEST_F(BookJournal, EveryWriteRefusedInsideARunFailsIt) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Lines(2, 10), ""));
    ASSERT_TRUE(book->MakeBookKey('N', "n", node, false));
    TPtr<CLocalBook> other = OpenBook(path);
    ASSERT_TRUE(other);
    const std::string tooLong(200, 'k');
    const struct {
        const char* name;
        std::function<bool()> write;
        uint32_t error;
        // Another book holds the node's I/O lock from before the run.
        bool held = false;
    } cases[] = {
        {"an empty key", [&] { return book->MakeBookKey('T', "", node, false); }, errBookKeyEmpty},
        {"a key too long", [&] { return book->MakeNewNodeKey('T', tooLong.c_str(), node, false); },
         errBookKeyLong},
        {"a key deleted for no node",
         [&] { return book->DeleteBookKey('T', "Tx", TPtr<CRef>(), false); }, errBookLocation},
        {"a rename to an empty name", [&] { return book->RenameNode("n", "", false); },
         errBookKeyEmpty},
        {"a part outside the book",
         [&] { return book->WritePart(new CRef(1u << 30), 1, Lines(1, 4), ""); }, errBookLocation},
        {"a part file name refused",
         [&] { return book->WritePart(node, 1, Lines(1, 4), "book.tov"); }, errBookPartName},
        {"a node's lock held elsewhere", [&] { return book->WritePart(node, 1, Lines(1, 4), ""); },
         errBookLocked, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CRef> io = new CRef(node->Loc() + 1);
        if (c.held) {
            ASSERT_TRUE(other->Lock(io, noWait));
        }
        ASSERT_TRUE(book->BeginWrites());
        ASSERT_TRUE(book->MakeBookKey('T', "Trun", node, false));
        EXPECT_FALSE(c.write());
        EXPECT_EQ(book->Error(), c.error);
        EXPECT_FALSE(book->EndWrites(true));
        EXPECT_EQ(book->Error(), errBookWritesDropped);
        if (c.held) {
            ASSERT_TRUE(other->Unlock(io));
        }
        EXPECT_TRUE(booktest::Hits(*other, 'T', "Trun").empty());
        EXPECT_FALSE(booktest::JournalHot(path));
    }
}

// A book of two nodes "a" and "b", part 1 of "a" rewritten and acknowledged before; a run
// rewrites both parts in place, tags "a", makes a node "c" with its name. Each write and sync of
// the run fails once in turn, as a full (ENOSPC) or failing (EIO) disk fails it, and the run goes
// on to EndWrites(true) with every write tried; or its writer is killed at that call. A failed
// record of the journal left a hole behind which the records of later writes went, and the put
// back, stopping at the hole, kept those writes. Now the book holds all of the run (only when it
// answered that it landed) or none of it, and the acknowledged write.
TEST_F(BookJournal, EachCallOfARunFailingOnceLeavesAllOfItOrNone) {
    TPtr<CRef> a = new CRef;
    TPtr<CRef> b = new CRef;
    {
        TPtr<CLocalBook> book = MakeBook(path);
        ASSERT_TRUE(book->CreateNode(a, Manifest("a"), Lines(4, 20, 'a'), ""));
        ASSERT_TRUE(book->CreateNode(b, Manifest("b"), Lines(4, 20, 'b'), ""));
        ASSERT_TRUE(book->MakeBookKey('N', "a", a, false));
        ASSERT_TRUE(book->WritePart(a, 1, Lines(4, 20, 'k'), ""));
        ASSERT_TRUE(book->Close());
    }
    const std::string bookBytes = tltest::ReadText(path);
    const std::string journalBytes = tltest::ReadText(path + "-journal");
    const auto restore = [&] {
        tltest::WriteText(path, bookBytes);
        tltest::WriteText(path + "-journal", journalBytes);
    };
    // Every write is tried, whatever the one before answered.
    const auto run = [&](CLocalBook& book) {
        if (!book.BeginWrites()) return false;
        bool all = book.WritePart(a, 1, Lines(4, 20, 'r'), "");
        all = book.MakeBookKey('T', "Ttag", a, false) && all;
        all = book.WritePart(b, 1, Lines(4, 20, 's'), "") && all;
        TPtr<CRef> c = new CRef;
        all = book.CreateNode(c, Manifest("c"), Lines(2, 10, 'c'), "") && all;
        all = book.MakeBookKey('N', "c", c, false) && all;
        return book.EndWrites(true) && all;
    };
    // The book as it stands: the whole run (true) or none of it, and "a"'s acknowledged part.
    const auto judge = [&](CLocalBook& book, std::optional<bool> answered) {
        const bool landed = !booktest::Hits(book, 'T', "Ttag").empty();
        if (answered) {
            EXPECT_EQ(landed, *answered);
        }
        EXPECT_EQ(Text(book.GetContent(a)), Text(Lines(4, 20, landed ? 'r' : 'k')));
        EXPECT_EQ(Text(book.GetContent(b)), Text(Lines(4, 20, landed ? 's' : 'b')));
        EXPECT_EQ(booktest::Hits(book, 'N', "c").size(), landed ? 1u : 0u);
        EXPECT_EQ(booktest::Hits(book, 'N', "a"), std::vector<uint32_t>{a->Loc()});
        return landed;
    };
    const RunCalls count = CountedRun(path, run);
    ASSERT_GT(count.pwrites, 4u);
    ASSERT_GT(count.writes, 1u);
    ASSERT_GT(count.syncs, 2u);
    int landed = 0;
    int none = 0;
    const auto failAt = [&](auto fault, uint32_t nth, int error) {
        restore();
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        bool answered = false;
        {
            typename decltype(fault)::type failing;
            failing.Fail(nth, error);
            answered = run(*book);
        }
        book->Error();
        judge(*book, answered);
        ASSERT_TRUE(book->Close());
        TPtr<CLocalBook> again = OpenBook(path);
        ASSERT_TRUE(again);
        ++(judge(*again, answered) ? landed : none);
        EXPECT_FALSE(booktest::JournalHot(path));
    };
    const auto killAt = [&](auto fault, uint32_t nth) {
        restore();
        ASSERT_TRUE(KilledInChild<typename decltype(fault)::type>(path, nth, run));
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        ++(judge(*book, std::nullopt) ? landed : none);
        EXPECT_FALSE(booktest::JournalHot(path));
    };
    using PWrite = std::type_identity<tltest::SyscallFault<&os::Syscalls::pwrite>>;
    using Write = std::type_identity<tltest::SyscallFault<&os::Syscalls::write>>;
    using Sync = std::type_identity<tltest::SyscallFault<&os::Syscalls::fdatasync>>;
    for (uint32_t nth = 1; nth <= count.pwrites; ++nth) {
        SCOPED_TRACE("pwrite " + std::to_string(nth));
        failAt(PWrite(), nth, nth % 2 ? EIO : ENOSPC);
        killAt(PWrite(), nth);
    }
    for (uint32_t nth = 1; nth <= count.writes; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth));
        failAt(Write(), nth, nth % 2 ? ENOSPC : EIO);
        killAt(Write(), nth);
    }
    for (uint32_t nth = 1; nth <= count.syncs; ++nth) {
        SCOPED_TRACE("fdatasync " + std::to_string(nth));
        failAt(Sync(), nth, EIO);
        killAt(Sync(), nth);
    }
    EXPECT_GT(landed, 0);
    EXPECT_GT(none, 0);
}

// ---- part files in runs ----

// A book whose node "n" keeps its part 1 in the file f.dat, holding "old version"; a run
// rewrites that file with "new version" among other changes (a tag, a part in the book).
class PartFileRun : public BookJournal {
protected:
    void SetUp() override {
        TPtr<CLocalBook> book = MakeBook(path);
        node = new CRef;
        ASSERT_TRUE(book->CreateNode(node, Manifest("n"), Version("old"), "f.dat"));
        ASSERT_TRUE(book->MakeBookKey('N', "n", node, false));
        ASSERT_TRUE(book->Close());
        old = tltest::ReadText(file);
        ASSERT_EQ(old.find("old version"), 0u);
    }

    static TPtr<CAtom> Version(const std::string& which) {
        const std::string text = which + " version";
        return TPtr<CAtom>(new CBlock(text.data(), uint32_t(text.size())));
    }

    // The run's writes, between BeginWrites and EndWrites.
    bool Writes(CLocalBook& book) {
        return book.WritePart(node, 1, Version("new"), "f.dat") &&
               book.MakeBookKey('T', "Ttag", node, false) &&
               book.MakeBookKey('N', "m", node, false);
    }

    // The book as it stands in the folder holds the run whole (true) or none of it (false):
    // anything else is a failure. No fresh file is left beside it.
    void ExpectRun(bool landed) {
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        EXPECT_FALSE(booktest::JournalHot(path));
        const std::string bytes = tltest::ReadText(file);
        EXPECT_EQ(bytes.find(landed ? "new version" : "old version"), 0u) << bytes;
        EXPECT_EQ(booktest::Hits(*book, 'T', "Ttag").size(), landed ? 1u : 0u);
        EXPECT_EQ(booktest::Hits(*book, 'N', "m").size(), landed ? 1u : 0u);
        EXPECT_EQ(Text(book->ReadPart(node, 1, "f.dat")).find(landed ? "new" : "old"), 0u);
        EXPECT_EQ(FreshFiles(), std::vector<std::string>{});
    }

    std::vector<std::string> FreshFiles() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".new")) left.push_back(name);
        }
        return left;
    }

    TPtr<CRef> node;
    std::string file = dir / "f.dat";
    std::string old;
};

// Kept, the file's new version lands with the run; dropped, the file keeps its old version as
// the book keeps none of the run's keys. Inside the run the node's part reads the new version,
// while the file still holds the old one.
TEST_F(PartFileRun, APartFileLandsWithItsRunAndOnlyWithIt) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "dropped");
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        ASSERT_TRUE(book->BeginWrites());
        ASSERT_TRUE(Writes(*book)) << book->Error();
        ASSERT_TRUE(book->WritePart(node, 1, Version("newer"), "f.dat"));
        EXPECT_EQ(Text(book->ReadPart(node, 1, "f.dat")).find("newer version"), 0u);
        EXPECT_EQ(tltest::ReadText(file), old);
        EXPECT_TRUE(book->EndWrites(keep)) << book->Error();
        ASSERT_TRUE(book->Close());
        const std::string bytes = tltest::ReadText(file);
        EXPECT_EQ(bytes.find(keep ? "newer version" : "old version"), 0u) << bytes;
        EXPECT_EQ(FreshFiles(), std::vector<std::string>{});
        if (!keep) ExpectRun(false);
    }
}

// Each write and each sync of the run fails in turn, as a full or failing disk fails it: a run
// that answers failure leaves the old file and none of its keys at the next open, one that
// answers success all of it.
TEST_F(PartFileRun, EachFailedWriteOrSyncOfTheRunLeavesAllOfItOrNone) {
    const std::string book = tltest::ReadText(path);
    const auto run = [&](const std::function<void(tltest::PowerCutDisk&)>& fault) {
        tltest::WriteText(path, book);
        tltest::WriteText(file, old);
        std::filesystem::remove(path + "-journal");
        TPtr<CLocalBook> opened = OpenBook(path);
        EXPECT_TRUE(opened);
        if (!opened) return std::make_pair(0u, 0u);
        tltest::PowerCutDisk disk(dir.Path());
        fault(disk);
        const bool landed = opened->BeginWrites() && Writes(*opened) && opened->EndWrites(true);
        opened->Close();
        const auto calls = std::make_pair(disk.Writes(), disk.Syncs());
        SCOPED_TRACE(landed ? "answered success" : "answered failure");
        ExpectRun(landed);
        return calls;
    };
    const auto [writes, syncs] = run([](tltest::PowerCutDisk&) {});
    ASSERT_GT(writes, 3u);
    ASSERT_GT(syncs, 3u);
    for (uint32_t nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth));
        run([&](tltest::PowerCutDisk& disk) { disk.FailWrite(nth, nth % 2 ? EIO : ENOSPC); });
    }
    for (uint32_t nth = 1; nth <= syncs; ++nth) {
        SCOPED_TRACE("sync " + std::to_string(nth));
        run([&](tltest::PowerCutDisk& disk) { disk.FailSync(nth, EIO); });
    }
}

// A writer killed at each write, sync and rename of the run in turn leaves the file's old
// version with none of the run, or the new one with all of it, and no fresh file once the book
// has been opened again.
TEST_F(PartFileRun, AKilledRunLeavesTheFileWithItsRunAndNoFreshFile) {
    const std::string book = tltest::ReadText(path);
    const auto run = [&] {
        TPtr<CLocalBook> opened = OpenBook(path);
        return opened && opened->BeginWrites() && Writes(*opened) && opened->EndWrites(true);
    };
    struct Count {
        uint32_t pwrites = 0;
        uint32_t writes = 0;
        uint32_t syncs = 0;
        uint32_t renames = 0;
    } count;
    {
        tltest::SyscallFault<&os::Syscalls::pwrite> pwrites;
        tltest::SyscallFault<&os::Syscalls::write> writes;
        tltest::SyscallFault<&os::Syscalls::fdatasync> syncs;
        tltest::SyscallFault<&os::Syscalls::renameat2> renames;
        ASSERT_TRUE(run());
        count = {pwrites.Calls(), writes.Calls(), syncs.Calls(), renames.Calls()};
    }
    ASSERT_GT(count.writes, 0u);
    ASSERT_GT(count.renames, 0u);
    int landed = 0;
    int none = 0;
    const auto killAt = [&](auto fault, uint32_t nth, const char* call) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
        tltest::WriteText(path, book);
        tltest::WriteText(file, old);
        std::filesystem::remove(path + "-journal");
        const int code = tltest::RunInChild([&] {
            typename decltype(fault)::type kill;
            kill.Exit(nth, 9);
            return run() ? 0 : 2;
        });
        ASSERT_EQ(code, 9);
        TPtr<CLocalBook> opened = OpenBook(path);
        ASSERT_TRUE(opened);
        const bool whole = !booktest::Hits(*opened, 'T', "Ttag").empty();
        opened->Close();
        ExpectRun(whole);
        ++(whole ? landed : none);
    };
    for (uint32_t nth = 1; nth <= count.pwrites; ++nth)
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::pwrite>>(), nth, "pwrite");
    for (uint32_t nth = 1; nth <= count.writes; ++nth)
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::write>>(), nth, "write");
    for (uint32_t nth = 1; nth <= count.syncs; ++nth) {
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::fdatasync>>(), nth,
               "fdatasync");
    }
    for (uint32_t nth = 1; nth <= count.renames; ++nth) {
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::renameat2>>(), nth, "rename");
    }
    EXPECT_GT(landed, 0);
    EXPECT_GT(none, 0);
}

// A Create killed at each of its writes leaves its fresh file beside the book's name: the next
// Create of the book, and an opening of it, remove it. A fresh file whose maker still holds it,
// and one of another book, stay.
TEST_F(BookJournal, WhatAKilledCreateLeftIsRemovedAndNothingElse) {
    const std::string other = dir / "other.tov.0123456789ABCDEF0123456789ABCDEF.new";
    const std::string part = dir / "book.tov.x.0123456789ABCDEF0123456789ABCDEF.new";
    const std::string held = dir / "book.tov.FEDCBA9876543210FEDCBA9876543210.new";
    tltest::WriteText(other, "another book's");
    tltest::WriteText(part, "a part file's");
    const auto fresh = [&] {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("book.tov.") && name.ends_with(".new")) left.push_back(name);
        }
        std::sort(left.begin(), left.end());
        return left;
    };
    const std::vector<std::string> kept{std::filesystem::path(part).filename().string()};
    CFactory::CreateInstance();
    const auto create = [&] {
        return TPtr<CLocalBook>(new CLocalBook(path.c_str()))->Create(2, 8, 16, 48, 100);
    };
    uint32_t writes = 0;
    uint32_t pwrites = 0;
    {
        tltest::SyscallFault<&os::Syscalls::write> countWrites;
        tltest::SyscallFault<&os::Syscalls::pwrite> countPwrites;
        ASSERT_TRUE(create());
        writes = countWrites.Calls();
        pwrites = countPwrites.Calls();
        std::filesystem::remove(path);
    }
    ASSERT_GT(writes + pwrites, 0u);
    const auto killAt = [&](auto fault, uint32_t nth, const char* call) {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
        const int code = tltest::RunInChild([&] {
            typename decltype(fault)::type kill;
            kill.Exit(nth, 9);
            return create() ? 0 : 2;
        });
        ASSERT_EQ(code, 9);
        ASSERT_FALSE(std::filesystem::exists(path));
        ASSERT_EQ(fresh().size(), 2u);
        ASSERT_TRUE(create());
        EXPECT_EQ(fresh(), kept);
        std::filesystem::remove(path);
    };
    for (uint32_t nth = 1; nth <= writes; ++nth)
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::write>>(), nth, "write");
    for (uint32_t nth = 1; nth <= pwrites; ++nth)
        killAt(std::type_identity<tltest::SyscallFault<&os::Syscalls::pwrite>>(), nth, "pwrite");
    // Killed again, and the book made meanwhile by another Create elsewhere.
    const int code = tltest::RunInChild([&] {
        tltest::SyscallFault<&os::Syscalls::write> kill;
        kill.Exit(1, 9);
        return create() ? 0 : 2;
    });
    ASSERT_EQ(code, 9);
    const booktest::ScratchDir elsewhere;
    ASSERT_TRUE(MakeBook(elsewhere / "book.tov")->Close());
    std::filesystem::copy_file(elsewhere / "book.tov", path);
    ASSERT_EQ(fresh().size(), 2u);
    {
        os::File maker;
        tltest::WriteText(held, "being made");
        ASSERT_TRUE(maker.Open(held.c_str(), os::OpenMode::UpdateExistingCached));
        ASSERT_TRUE(maker.Lock(0, 1));
        ASSERT_TRUE(OpenBook(path));
        EXPECT_EQ(fresh(), (std::vector<std::string>{
                               std::filesystem::path(held).filename().string(), kept[0]}));
    }
    ASSERT_TRUE(OpenBook(path));
    EXPECT_EQ(fresh(), kept);
    EXPECT_EQ(tltest::ReadText(other), "another book's");
}

// ---- what a journal names ----

// A journal's recovery moved whatever stood at a fresh name it named over whatever file the name
// said: over the book (every node gone), its journal or another book, a symbolic link as well as
// a file; and a folder there kept the book from opening (2029 at every opening). Journals begun
// at the book's change (put back), the change before (landed) and two before (passed), met at
// the opening and at a lock, each name one fresh file: only a plain file whose file may be a part
// file is moved (when its run landed) or removed; anything else stays where it stands, the book's
// own records are put back as before, and the book opens.
TEST_F(BookJournal, ARecoveryMovesOnlyPlainFilesOverPartFiles) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const std::string old = Text(OpenBook(path)->GetContent(node));
    const uint64_t counter = Counter();
    ASSERT_GE(counter, 2u);
    const std::string original = tltest::ReadText(path);
    ASSERT_TRUE(MakeBook(dir / "other.tov")->Close());
    const std::string otherBook = tltest::ReadText(dir / "other.tov");
    const booktest::ScratchDir outside;
    tltest::WriteText(outside / "elsewhere", "elsewhere");
    enum class Stands { file, link, folder };
    const struct {
        const char* target;
        Stands stands;
        bool moves;  // when its run landed; removed when put back or passed
    } named[] = {
        {"book.tov", Stands::file, false},
        {"book.tov", Stands::link, false},
        {"book.tov-journal", Stands::file, false},
        {"book.tov-journal", Stands::link, false},
        {"other.tov", Stands::file, false},
        {"other.tov", Stands::link, false},
        {"f.dat", Stands::file, true},
        {"f.dat", Stands::link, false},
        {"f.dat", Stands::folder, false},
    };
    enum class Found { putBack, landed, passed };
    const struct {
        const char* name;
        Found found;
        uint64_t begun;
    } states[] = {
        {"put back", Found::putBack, counter},
        {"landed", Found::landed, counter - 1},
        {"passed", Found::passed, counter - 2},
    };
    const auto entry = [](const std::map<std::string, std::string>& entries, const char* name) {
        const auto found = entries.find(name);
        return found == entries.end() ? std::string("(none)") : found->second;
    };
    for (const bool atLock : {false, true}) {
        for (const auto& state : states) {
            for (const auto& n : named) {
                const std::string fresh =
                    std::string(n.target) + ".0123456789ABCDEFabcdef0123456789.new";
                SCOPED_TRACE(std::string(atLock ? "at a lock, " : "at the opening, ") + state.name +
                             ", " + fresh +
                             (n.stands == Stands::file   ? " a file"
                              : n.stands == Stands::link ? " a link"
                                                         : " a folder"));
                tltest::WriteText(path, original);
                tltest::WriteText(dir / "f.dat", "part");
                fs::remove(path + "-journal");
                fs::remove_all(dir / fresh);
                const std::string journal =
                    JournalLeft(path, state.begun, {{where, 24}}, std::nullopt, {fresh});
                {
                    TPtr<CFile> file = new CFile(path.c_str());
                    ASSERT_TRUE(file->OpenUpdate());
                    ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Z').data(), 24));
                    file->Close();
                }
                const std::string overwritten = tltest::ReadText(path);
                TPtr<CLocalBook> opened = atLock ? OpenBook(path) : TPtr<CLocalBook>();
                if (n.stands == Stands::file) tltest::WriteText(dir / fresh, "planted");
                if (n.stands == Stands::link)
                    fs::create_symlink(outside / "elsewhere", dir / fresh);
                if (n.stands == Stands::folder) fs::create_directory(dir / fresh);
                tltest::WriteText(path + "-journal", journal);
                const auto before = booktest::FolderEntries(dir.Path());
                if (atLock) {
                    ASSERT_TRUE(opened);
                    ASSERT_TRUE(opened->Lock(new CRef(0), noWait)) << opened->Error();
                    ASSERT_TRUE(opened->Unlock(new CRef(0)));
                } else {
                    opened = OpenBook(path);
                    ASSERT_TRUE(opened);
                }
                ASSERT_TRUE(opened->Close());
                const auto after = booktest::FolderEntries(dir.Path());
                EXPECT_FALSE(booktest::JournalHot(path));
                EXPECT_FALSE(fs::exists(SetAside(1)));
                EXPECT_EQ(entry(after, "book.tov-journal").find("link"), std::string::npos);
                EXPECT_NE(entry(after, "book.tov-journal"), "planted");
                EXPECT_EQ(entry(after, "other.tov"), otherBook);
                const bool moved = n.moves && state.found == Found::landed;
                EXPECT_EQ(entry(after, "f.dat"), moved ? "planted" : "part");
                // What is not the run's stands as it stood; the run's own file is gone.
                const std::string left =
                    n.stands == Stands::file ? "(none)" : entry(before, fresh.c_str());
                if (n.stands != Stands::file || n.moves) {
                    EXPECT_EQ(entry(after, fresh.c_str()), left);
                }
                if (state.found != Found::putBack) {
                    EXPECT_EQ(entry(after, "book.tov"), overwritten);
                    continue;
                }
                TPtr<CLocalBook> again = OpenBook(path);
                ASSERT_TRUE(again);
                EXPECT_EQ(Text(again->GetContent(node)), old);
            }
        }
    }
}

// A run the last release landed but had not finished renaming (stopped between the two) named
// part files under names that release took ("notes.log", "CHANGES.LOG", "A.TOV"...). The next
// opening skipped each, its fresh file left for good and the run half applied, its other writes
// landed. Every part file takes its name; only the files the system keeps beside its books
// (another book or its journal, preferences, a log) are never written over, and the log says
// so.
TEST_F(BookJournal, ALandedRunOfTheLastReleaseGivesEveryPartFileItsName) {
    namespace fs = std::filesystem;
    booktest::LoggedLines log;
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const uint64_t counter = Counter();
    {
        TPtr<CLocalBook> other = MakeBook(dir / "other.tov");
        ASSERT_TRUE(other->CreateNode(new CRef, Manifest("o"), Lines(1, 2), ""));
        ASSERT_TRUE(other->Close());
    }
    for (const char* name : {"book.kpf", "tolvane.log"})
        tltest::WriteText(dir / name, std::string(name) + "\n");
    const std::vector<std::string>& parts = booktest::OldPartNames();
    for (const std::string& name : parts) tltest::WriteText(dir / name, "old " + name);
    const std::vector<std::string> kept = {"other.tov", "other.tov-journal", "book.kpf",
                                           "tolvane.log"};
    const std::string id = ".0123456789ABCDEFabcdef0123456789.new";
    std::vector<std::string> fresh;
    for (const auto* names : {&parts, &kept}) {
        for (const std::string& name : *names) fresh.push_back(name + id);
    }
    const std::string journal = JournalLeft(path, counter - 1, {{where, 24}}, std::nullopt, fresh);
    {
        TPtr<CFile> file = new CFile(path.c_str());
        ASSERT_TRUE(file->OpenUpdate());
        ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Z').data(), 24));
        file->Close();
    }
    const std::string landed = tltest::ReadText(path);
    std::map<std::string, std::string> keptBytes;
    for (const std::string& name : kept) keptBytes[name] = tltest::ReadText(dir / name);
    for (const std::string& name : fresh) tltest::WriteText(dir / name, "new " + name);
    tltest::WriteText(path + "-journal", journal);
    TPtr<CLocalBook> opened = OpenBook(path);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->Close());
    EXPECT_FALSE(booktest::JournalHot(path));
    EXPECT_EQ(tltest::ReadText(path), landed);
    for (const std::string& name : parts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tltest::ReadText(dir / name), "new " + name + id);
        EXPECT_FALSE(fs::exists(dir / (name + id)));
    }
    for (const std::string& name : kept) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tltest::ReadText(dir / name), keptBytes[name]);
        EXPECT_EQ(tltest::ReadText(dir / (name + id)), "new " + name + id);
        EXPECT_TRUE(log.Holds(name + id, "which is no part file")) << log.Text();
    }
}

// A symbolic link at the journal's name was followed: the next run wrote its journal into the
// file it led to, outside the book's folder, or made that file, and a journal there was read and
// put back. The journal is never opened or read through a link: one met at the opening or at a
// lock is set aside (the link itself renamed, leading where it led), and the book writes as
// before, with a journal file of its own.
TEST_F(BookJournal, ALinkAtTheJournalsNameIsSetAsideNeverFollowed) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const std::string original = tltest::ReadText(path);
    const booktest::ScratchDir outside;
    const std::string target = outside / "target";
    const struct {
        const char* name;
        std::optional<std::string> bytes;
    } cases[] = {
        {"an empty file", std::string()},
        {"a cleared header", std::string(8, '\0')},
        {"no file", std::nullopt},
        {"the book's hot journal", JournalLeft(path, Counter(), {{where, 24}})},
    };
    for (const bool atLock : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(atLock ? "at a lock, " : "at the opening, ") + c.name);
            tltest::WriteText(path, original);
            fs::remove(path + "-journal");
            fs::remove(SetAside(1));
            fs::remove(target);
            if (c.bytes) tltest::WriteText(target, *c.bytes);
            TPtr<CLocalBook> opened = atLock ? OpenBook(path) : TPtr<CLocalBook>();
            fs::create_symlink(target, path + "-journal");
            if (!atLock) opened = OpenBook(path);
            ASSERT_TRUE(opened);
            // A run that overwrites: the part rewritten in place.
            EXPECT_TRUE(opened->WritePart(node, 1, Lines(4, 20, 'p'), "")) << opened->Error();
            EXPECT_EQ(Text(opened->GetContent(node)), Text(Lines(4, 20, 'p')));
            ASSERT_TRUE(opened->Close());
            EXPECT_EQ(fs::exists(target), c.bytes.has_value());
            EXPECT_EQ(tltest::ReadText(target), c.bytes.value_or(""));
            EXPECT_TRUE(fs::is_symlink(SetAside(1)));
            EXPECT_FALSE(fs::is_symlink(path + "-journal"));
            EXPECT_FALSE(booktest::JournalHot(path));
        }
    }
}

// ---- a book under another name ----

// A run through a symbolic link to the book, in the book's folder or in another, killed at each of
// its writes: the journal lay beside the link, so the book opened by its own name showed half the
// run, and an acknowledged write through that name was overwritten when the link opened the book
// next and put its journal back. The journal lies beside the book's file: whichever name opens it
// finds the run whole or none of it, and an acknowledged write stays.
TEST_F(BookJournal, ABookReachedThroughASymbolicLinkKeepsOneJournal) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    MakeOneNodeBook(node);
    const std::string original = tltest::ReadText(path);
    const booktest::ScratchDir outside;
    const auto run = [&](CLocalBook& book) {
        TPtr<CRef> made = new CRef;
        return book.BeginWrites() && book.WritePart(node, 1, Lines(4, 20, 'r'), "") &&
               book.MakeBookKey('T', "Ttag", node, false) &&
               book.CreateNode(made, Manifest("m"), Lines(2, 10, 'm'), "") &&
               book.MakeBookKey('N', "m", made, false) && book.EndWrites(true);
    };
    uint32_t pwrites = 0;
    {
        TPtr<CLocalBook> book = OpenBook(path);
        tltest::SyscallFault<&os::Syscalls::pwrite> counter;
        ASSERT_TRUE(run(*book));
        pwrites = counter.Calls();
    }
    ASSERT_GT(pwrites, 3u);
    const struct {
        const char* name;
        std::string alias;
        std::string target;
    } cases[] = {
        {"a link beside the book", dir / "alias.tov", "book.tov"},
        {"a link in another folder", outside / "alias.tov", path},
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.target, c.alias);
        int landed = 0;
        for (uint32_t nth = 1; nth <= pwrites; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", killed at pwrite " + std::to_string(nth));
            tltest::WriteText(path, original);
            fs::remove(path + "-journal");
            const int code = tltest::RunInChild([&] {
                TPtr<CLocalBook> book = OpenBook(c.alias);
                if (!book) return 1;
                tltest::SyscallFault<&os::Syscalls::pwrite> kill;
                kill.Exit(nth, 9);
                return run(*book) ? 0 : 2;
            });
            ASSERT_EQ(code, 9);
            EXPECT_FALSE(fs::exists(c.alias + "-journal"));
            {
                TPtr<CLocalBook> book = OpenBook(path);
                ASSERT_TRUE(book);
                const bool whole = !booktest::Hits(*book, 'T', "Ttag").empty();
                landed += whole;
                EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(4, 20, whole ? 'r' : 'o')));
                EXPECT_EQ(booktest::Hits(*book, 'N', "m").size(), whole ? 1u : 0u);
                ASSERT_TRUE(book->WritePart(node, 1, Lines(4, 20, 'q'), ""));
            }
            TPtr<CLocalBook> alias = OpenBook(c.alias);
            ASSERT_TRUE(alias);
            EXPECT_EQ(alias->Name(), path);
            EXPECT_EQ(Text(alias->GetContent(node)), Text(Lines(4, 20, 'q')));
            EXPECT_FALSE(booktest::JournalHot(path));
        }
        EXPECT_GT(landed, 0);
        EXPECT_LT(landed, int(pwrites));
    }
}

// A book file of more than one name (a hard link) is not opened by any of them (errBookLinked),
// and a run of a book that gained a name while it was open does not begin: a writer reaching the
// file by the other name would keep its journal where this one is not found. A run killed after
// the link was made is put back once the file is one name again; the book then opens and writes.
// So does a book moved while open, opened again by its new name.
TEST_F(BookJournal, ABookFileOfSeveralNamesIsNeitherOpenedNorWritten) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    MakeOneNodeBook(node);
    const std::string original = tltest::ReadText(path);
    const std::string copy = dir / "copy.tov";
    const booktest::ScratchDir outside;
    const std::string away = outside / "away.tov";
    const auto unchanged = [&] {
        EXPECT_TRUE(tltest::ReadText(path) == original);
        EXPECT_FALSE(booktest::JournalHot(path));
    };

    fs::create_hard_link(path, copy);
    fs::create_hard_link(path, away);
    for (const std::string& name : {path, copy, away}) {
        SCOPED_TRACE(name);
        TPtr<CLocalBook> book = new CLocalBook(name.c_str());
        EXPECT_FALSE(book->Open());
        EXPECT_EQ(book->Error(), errBookLinked);
        EXPECT_FALSE(book->IsOpen());
    }
    fs::remove(away);
    unchanged();

    fs::remove(copy);
    {
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        fs::create_hard_link(path, copy);
        EXPECT_FALSE(book->WritePart(node, 1, Lines(4, 20, 'w'), ""));
        EXPECT_EQ(book->Error(), errBookLinked);
        ASSERT_TRUE(book->BeginWrites());
        EXPECT_FALSE(book->MakeBookKey('T', "Ttag", node, false));
        EXPECT_EQ(book->Error(), errBookLinked);
        EXPECT_FALSE(book->EndWrites(true));
        EXPECT_EQ(book->Error(), errBookLinked);
        EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(4, 20, 'o')));
        ASSERT_TRUE(book->Close());
        unchanged();
        fs::remove(copy);
    }

    const int code = tltest::RunInChild([&] {
        TPtr<CLocalBook> book = OpenBook(path);
        if (!book || !book->BeginWrites() || !book->WritePart(node, 1, Lines(4, 20, 'r'), "") ||
            !book->MakeBookKey('T', "Ttag", node, false))
            return 1;
        fs::create_hard_link(path, copy);
        if (!book->WritePart(node, 1, Lines(4, 20, 's'), "")) return 2;
        _exit(9);
    });
    ASSERT_EQ(code, 9);
    EXPECT_FALSE(OpenBook(copy));
    EXPECT_FALSE(OpenBook(path));
    fs::remove(copy);
    {
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        EXPECT_TRUE(booktest::Hits(*book, 'T', "Ttag").empty());
        EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(4, 20, 'o')));
        ASSERT_TRUE(book->Close());
        EXPECT_FALSE(booktest::JournalHot(path));
    }

    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    const std::string moved = dir / "moved.tov";
    fs::rename(path, moved);
    EXPECT_FALSE(book->WritePart(node, 1, Lines(4, 20, 'w'), ""));
    EXPECT_EQ(book->Error(), errBookLinked);
    ASSERT_TRUE(book->Close());
    book = OpenBook(moved);
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->WritePart(node, 1, Lines(4, 20, 'w'), "")) << book->Error();
    EXPECT_EQ(Text(OpenBook(moved)->GetContent(node)), Text(Lines(4, 20, 'w')));
}

// ---- journals set aside ----

// Renames of the journal's name: the first takes the set-aside name given, after creating a
// dangling link there, as another process setting one aside would have done in between.
class NameTakenBeforeRename {
public:
    explicit NameTakenBeforeRename(std::string taken) {
        taken_ = std::move(taken);
        real_ = os::sys.renameat2;
        os::sys.renameat2 = &Rename;
    }
    ~NameTakenBeforeRename() { os::sys.renameat2 = real_; }
    NameTakenBeforeRename(const NameTakenBeforeRename&) = delete;
    NameTakenBeforeRename& operator=(const NameTakenBeforeRename&) = delete;

private:
    static int Rename(int fromDir, const char* from, int toDir, const char* to,
                      unsigned int flags) {
        if (!taken_.empty() && taken_ == to) {
            std::filesystem::create_symlink("nowhere", taken_);
            taken_.clear();
        }
        return real_(fromDir, from, toDir, to, flags);
    }
    static inline std::string taken_;
    static inline decltype(os::Syscalls::renameat2) real_ = nullptr;
};

// A dangling symbolic link set aside as "-journal.1.bak" kept every later set-aside from
// happening (the name was looked at through the link, found free, and the rename refused): the
// book never opened again. Each journal set aside takes the next name that nothing stands at,
// a name taken between the look and the rename included, and the book opens and writes.
TEST_F(BookJournal, EachJournalSetAsideTakesTheNextFreeName) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    MakeOneNodeBook(node);
    const std::string cut = "TVJRNL03" + std::string(6, '\x01');
    const struct {
        const char* name;
        std::function<void()> plant;
        int setAsideAs;
        bool raced;
    } cases[] = {
        {"a dangling link", [&] { fs::create_symlink("nowhere", path + "-journal"); }, 1, false},
        {"a second dangling link", [&] { fs::create_symlink("gone", path + "-journal"); }, 2,
         false},
        {"a journal cut short", [&] { tltest::WriteText(path + "-journal", cut); }, 3, false},
        {"a link, its name taken in between",
         [&] { fs::create_symlink("elsewhere", path + "-journal"); }, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path + "-journal");
        c.plant();
        {
            std::optional<NameTakenBeforeRename> race;
            if (c.raced) race.emplace(SetAside(c.setAsideAs - 1));
            TPtr<CLocalBook> book = OpenBook(path);
            ASSERT_TRUE(book);
            EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(4, 20, 'o')));
        }
        EXPECT_TRUE(fs::is_symlink(SetAside(c.setAsideAs)) ||
                    tltest::ReadText(SetAside(c.setAsideAs)) == cut);
        EXPECT_FALSE(fs::exists(fs::symlink_status(SetAside(c.setAsideAs + 1))));
        TPtr<CLocalBook> book = OpenBook(path);
        ASSERT_TRUE(book);
        EXPECT_TRUE(book->WritePart(node, 1, Lines(4, 20, 'w'), "")) << book->Error();
        ASSERT_TRUE(book->WritePart(node, 1, Lines(4, 20, 'o'), ""));
    }
}

// A hard link at the journal's name was written through: the next run wrote its journal into a
// file outside the book's folder. A file of other names at the journal's name is never written:
// a run sets it aside and makes a journal of its own; a recovery that puts one back (it holds the
// book's own hot journal) removes its name beside the book instead of clearing it. The file
// outside keeps its bytes, and the book writes as before.
TEST_F(BookJournal, AHardLinkAtTheJournalsNameIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const std::string original = tltest::ReadText(path);
    const booktest::ScratchDir outside;
    const std::string target = outside / "target";
    const std::string hot = JournalLeft(path, Counter(), {{where, 24}});
    const struct {
        const char* name;
        std::string bytes;
        bool putBack;
    } cases[] = {
        {"an empty file", "", false},
        {"a cleared header", std::string(64, '\0'), false},
        {"another file", "not a journal at all", false},
        {"the book's hot journal", hot, true},
    };
    for (const bool atLock : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(atLock ? "at a lock, " : "at the opening, ") + c.name);
            tltest::WriteText(path, original);
            fs::remove(path + "-journal");
            for (int n = 1; n <= 2; ++n) fs::remove(SetAside(n));
            tltest::WriteText(target, c.bytes);
            if (c.putBack) {
                TPtr<CFile> file = new CFile(path.c_str());
                ASSERT_TRUE(file->OpenUpdate());
                ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Z').data(), 24));
                file->Close();
            }
            TPtr<CLocalBook> opened = atLock ? OpenBook(path) : TPtr<CLocalBook>();
            fs::create_hard_link(target, path + "-journal");
            if (!atLock) opened = OpenBook(path);
            ASSERT_TRUE(opened);
            EXPECT_EQ(Text(opened->GetContent(node)), Text(Lines(4, 20, 'o')));
            EXPECT_TRUE(opened->WritePart(node, 1, Lines(4, 20, 'p'), "")) << opened->Error();
            EXPECT_TRUE(opened->MakeBookKey('T', "Ttag", node, false)) << opened->Error();
            ASSERT_TRUE(opened->Close());
            EXPECT_EQ(tltest::ReadText(target), c.bytes);
            EXPECT_EQ(fs::hard_link_count(path + "-journal"), 1u);
            EXPECT_FALSE(booktest::JournalHot(path));
            EXPECT_EQ(fs::exists(SetAside(1)), !c.putBack);
            EXPECT_EQ(Text(OpenBook(path)->GetContent(node)), Text(Lines(4, 20, 'p')));
        }
    }
}

// ---- whose journal ----

uint32_t Field32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i) value = value << 8 | uint8_t(bytes[at + i - 1]);
    return value;
}

std::string AsField32(uint32_t value) {
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i) bytes[i] = char(value >> (8 * i));
    return bytes;
}

// The journal's check of a header, as its format gives it: eight bytes at a time, multiplied
// and folded.
uint32_t HeaderCheck(const std::string& bytes) {
    const size_t n = bytes.size();
    uint64_t h = 0x6A09E667F3BCC908ull ^ n;
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
    };
    size_t at = 0;
    for (; at + 8 <= n; at += 8) mix(Field32(bytes, at) | uint64_t(Field32(bytes, at + 4)) << 32);
    uint64_t tail = 0;
    for (size_t i = n; i > at; --i) tail = tail << 8 | uint8_t(bytes[i - 1]);
    mix(tail);
    return uint32_t(h);
}

// The journal in the form written before books had an identity: "TVJRNL02", no identity, the
// header's check at 28, the same records.
std::string FormerJournal(const std::string& journal) {
    std::string header = "TVJRNL02" + journal.substr(8, 16) + AsField32(Field32(journal, 24) - 8);
    header += AsField32(HeaderCheck(header));
    return header + journal.substr(40);
}

// Journals of other books at the book's own count, planted beside it: begun on a file smaller
// than the book's header says it holds (size 0, 600), with no record or with one; or on a copy
// of the book, with a record, under another book's identity (a book made before under the same
// name, or one whose folder was copied over). Each is set aside, never applied: the book opens
// whole, byte for byte, and again after.
TEST_F(BookJournal, AnotherBooksJournalIsSetAsideAndTheBookStaysWhole) {
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const uint64_t counter = Counter();
    const std::string original = tltest::ReadText(path);
    const uint64_t own = [&] {
        TPtr<CFile> file = new CFile(path.c_str());
        EXPECT_TRUE(file->OpenInput());
        return IdentityOf(file);
    }();
    ASSERT_NE(own, 0u);
    const std::string empty = dir / "empty.tov";
    tltest::WriteText(empty, "");
    const std::string cut = dir / "cut.tov";
    tltest::WriteText(cut, original.substr(0, 600));
    const std::string copy = dir / "copy.tov";
    tltest::WriteText(copy, original);
    {
        TPtr<CFile> file = new CFile(copy.c_str());
        ASSERT_TRUE(file->OpenUpdate());
        ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Q').data(), 24));
        file->Close();
    }
    const struct {
        const char* name;
        std::string journal;
    } cases[] = {
        {"size 0, no record", JournalLeft(empty, counter, {}, own)},
        {"size 600, no record", JournalLeft(cut, counter, {}, own)},
        {"size 600, a record", JournalLeft(cut, counter, {{512, 16}}, own)},
        {"size 600, another book's", JournalLeft(cut, counter, {{520, 8}}, own + 1)},
        {"the book's size, another book's", JournalLeft(copy, counter, {{where, 24}}, own + 1)},
        {"no identity", JournalLeft(copy, counter, {{where, 24}}, 0)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::WriteText(path + "-journal", c.journal);
        for (int again = 0; again < 2; ++again) {
            TPtr<CLocalBook> opened = OpenBook(path);
            ASSERT_TRUE(opened);
            EXPECT_EQ(booktest::Hits(*opened, 'N', "n"), std::vector<uint32_t>{node->Loc()});
            EXPECT_EQ(Text(opened->GetContent(node)), Text(Lines(4, 20, 'o')));
            ASSERT_TRUE(opened->Close());
            EXPECT_EQ(tltest::ReadText(path), original);
        }
        EXPECT_EQ(tltest::ReadText(SetAside(++n)), c.journal);
    }
}

// A book made before books had an identity (zeros where it lies), and journals written before
// journals carried one ("TVJRNL02"), are judged as they were: a journal at the book's count is
// put back. A journal of the book's own identity is put back too.
TEST_F(BookJournal, BooksAndJournalsMadeBeforeTheIdentityAreJudgedAsBefore) {
    TPtr<CRef> node = new CRef;
    const uint32_t where = MakeOneNodeBook(node);
    const std::string made = tltest::ReadText(path);
    std::string before = made;
    before.replace(CBookInfo::kBookHeaderSize - 16, 8, std::string(8, '\0'));
    const struct {
        const char* name;
        std::string book;
        bool former;
    } cases[] = {
        {"a book with an identity, its journal", made, false},
        {"a book with an identity, a former journal", made, true},
        {"a book made before, its journal", before, false},
        {"a book made before, a former journal", before, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::WriteText(path, c.book);
        const std::string journal = JournalLeft(path, Counter(), {{where, 24}});
        {
            TPtr<CFile> file = new CFile(path.c_str());
            ASSERT_TRUE(file->OpenUpdate());
            ASSERT_TRUE(file->WriteBlockAt(where, std::string(24, 'Z').data(), 24));
            file->Close();
        }
        tltest::WriteText(path + "-journal", c.former ? FormerJournal(journal) : journal);
        TPtr<CLocalBook> opened = OpenBook(path);
        ASSERT_TRUE(opened);
        EXPECT_FALSE(booktest::JournalHot(path));
        EXPECT_EQ(Text(opened->GetContent(node)), Text(Lines(4, 20, 'o')));
        EXPECT_FALSE(std::filesystem::exists(SetAside(1)));
    }
}

}  // namespace
