// Local books: the file layout that Create makes, opening and closing, region locks in one
// process, nodes and parts, and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/file.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/resident.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Hits;
using booktest::Lines;
using booktest::MakeBook;
using booktest::Manifest;
using booktest::OpenBook;
using booktest::PartEntry;
using booktest::StoredBlock;
using booktest::Text;

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

uint16_t Le16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

uint32_t Named(CLocalBook& book, const std::string& key) {
    std::string stored = key;
    TPtr<CRef> ref = new CRef;
    return book.GetFile()->FindKey(stored.data(), ref) ? ref->Loc() : 0;
}

class LocalBookTest : public ::testing::Test {
protected:
    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
};

TEST_F(LocalBookTest, CreateLaysOutHeaderHashAndRootNodes) {
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    ASSERT_TRUE(book->Create(2, 8, 16, 48, 5000)) << book->Error();
    const std::string bytes = tltest::ReadText(path);
    const size_t bucketSize = 8 + 16 * (48 + 4);
    ASSERT_EQ(bucketSize, 840u);
    const size_t first = 524 + 397 * bucketSize;
    ASSERT_EQ(bytes.size(), first + 2 * 17);
    EXPECT_EQ(Le16(bytes, 512), 0);
    EXPECT_EQ(Le16(bytes, 514), 8);
    EXPECT_EQ(Le32(bytes, 516), 397u);
    EXPECT_EQ(Le16(bytes, 520), 16);
    EXPECT_EQ(Le16(bytes, 522), 48);
    EXPECT_EQ(bytes.substr(first), std::string(34, '\0'));

    ASSERT_TRUE(book->Open()) << book->Error();
    EXPECT_EQ(Named(*book, "<Book>"), first);
    EXPECT_EQ(Named(*book, "<Home>"), first + 17);
    for (auto [field, value] : {std::pair{"nrParts", "2"},
                                {"nrRefs", "8"},
                                {"nrHash", "16"},
                                {"szKey", "48"},
                                {"nrKeys", "5000"},
                                {"shared", "1"}}) {
        EXPECT_EQ(book->GetInfoField(field), value) << field;
    }
    EXPECT_EQ(book->Name(), path);
    EXPECT_TRUE(book->Close());
}

// A book is never replaced by Create and never made by Open.
TEST_F(LocalBookTest, CreateRefusesAnExistingFileAndOpenMakesNone) {
    TPtr<CLocalBook> book = MakeBook(path);
    book->Close();
    const std::string before = tltest::ReadText(path);
    EXPECT_FALSE(book->Create(2, 8, 16, 48, 100));
    EXPECT_EQ(book->Error(), errBookOpen);
    EXPECT_EQ(book->Error(), 0u);  // handed out once
    EXPECT_EQ(tltest::ReadText(path), before);
    book->Error(errBookLocked);  // stored as SetError stores it
    EXPECT_EQ(book->Error(), errBookLocked);
    EXPECT_EQ(book->Error(), 0u);

    const std::string missing = dir / "missing.tov";
    TPtr<CLocalBook> none = new CLocalBook(missing.c_str());
    EXPECT_FALSE(none->Open());
    EXPECT_EQ(none->Error(), errBookOpen);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(none->IsOpen());
}

TEST_F(LocalBookTest, OpenChecksTheVersion) {
    struct Case {
        const char* name;
        const char* version;
        uint32_t error;
    };
    for (const Case& c : {Case{"3.01 opens", "3.01", 0}, Case{"2.00 is refused", "2.00", 2302}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        TPtr<CLocalBook> book = MakeBook(path);
        ASSERT_TRUE(book->PutInfoField("version", c.version));
        ASSERT_TRUE(book->Close());  // a changed header is written
        TPtr<CLocalBook> again = new CLocalBook(path.c_str());
        EXPECT_EQ(again->Open(), c.error == 0);
        EXPECT_EQ(again->Error(), c.error);
        EXPECT_EQ(again->IsOpen(), c.error == 0);
    }
}

TEST_F(LocalBookTest, UpdateInfoWritesTheHeaderUnderTheBookLock) {
    TPtr<CLocalBook> book = MakeBook(path);
    ASSERT_TRUE(book->PutInfoField("owner", "ann"));
    TPtr<CLocalBook> other = OpenBook(path);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Lock(new CRef(0), noWait));
    EXPECT_FALSE(book->Lock(new CRef(0), noWait));
    EXPECT_EQ(book->Error(), errBookLocked);
    ASSERT_TRUE(other->Unlock(new CRef(0)));
    ASSERT_TRUE(book->UpdateInfo()) << book->Error();
    EXPECT_EQ(OpenBook(path)->GetInfoField("owner"), "ann");
    book->Close();
    EXPECT_FALSE(book->UpdateInfo());
}

// Two book objects on one file exclude each other even in one process.
TEST_F(LocalBookTest, LocksNestAndCloseReleasesThem) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CLocalBook> other = OpenBook(path);
    ASSERT_TRUE(other);
    TPtr<CRef> at = new CRef(700);
    ASSERT_TRUE(book->Lock(at, noWait));
    ASSERT_TRUE(book->Lock(at, noWait));
    EXPECT_FALSE(other->Lock(at, noWait));
    ASSERT_TRUE(book->Unlock(at));
    EXPECT_FALSE(other->Lock(at, noWait));
    ASSERT_TRUE(book->Unlock(at));
    EXPECT_TRUE(other->Lock(at, noWait));
    EXPECT_TRUE(other->Unlock(at));

    EXPECT_FALSE(book->Unlock(at));
    EXPECT_EQ(book->Error(), errBookLocked);

    ASSERT_TRUE(book->Lock(new CRef(701), noWait));
    ASSERT_TRUE(book->Lock(new CRef(702), noWait));
    EXPECT_TRUE(book->Close());
    EXPECT_TRUE(other->Lock(new CRef(701), noWait));
    EXPECT_TRUE(other->Lock(new CRef(702), noWait));
}

// ---- nodes and parts ----

class PartTest : public LocalBookTest {
protected:
    void SetUp() override {
        book = MakeBook(path);
        node = new CRef;
        ASSERT_TRUE(book->CreateNode(node, Manifest("n"), TPtr<CAtom>(), ""));
    }
    booktest::Entry Content() { return PartEntry(*book, node->Loc(), 1); }

    TPtr<CLocalBook> book;
    TPtr<CRef> node;
};

TEST_F(PartTest, PartsGrowInPlaceWithinTheirReserveAndMoveBeyondIt) {
    EXPECT_EQ(Content().where, 0u);  // no content yet
    EXPECT_FALSE(book->GetContent(node));
    EXPECT_EQ(book->Error(), errBookLocation);

    ASSERT_TRUE(book->WritePart(node, 1, StoredBlock(100), ""));
    const booktest::Entry first = Content();
    EXPECT_EQ(first.type, iBlock);
    EXPECT_EQ(first.reserve, 256u);
    EXPECT_EQ(first.where + 256, std::filesystem::file_size(path));

    ASSERT_TRUE(book->WritePart(node, 1, StoredBlock(250, 'c'), ""));
    EXPECT_EQ(Content().where, first.where);
    EXPECT_EQ(Text(book->GetContent(node)), std::string(246, 'c'));

    ASSERT_TRUE(book->WritePart(node, 1, StoredBlock(300, 'd'), ""));
    const booktest::Entry moved = Content();
    EXPECT_GT(moved.where, first.where);
    EXPECT_EQ(moved.reserve, 375u);
    EXPECT_EQ(Text(book->GetContent(node)), std::string(296, 'd'));

    TPtr<CAtom> manifest = book->GetManifest(node);
    ASSERT_TRUE(manifest && manifest->Isa(iManifest));
    EXPECT_EQ(Text(manifest), "[Manifest]\nName=n");
}

// A reader keeps the largest file size it has seen and reads a part behind its descriptor
// from one read: what another handle appends, rewrites in place or moves must still show.
TEST_F(PartTest, AnotherHandleSeesNodesAppendedAndPartsRewrittenOrMoved) {
    TPtr<CLocalBook> reader = OpenBook(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(Text(reader->GetManifest(node)), "[Manifest]\nName=n");

    TPtr<CRef> later = new CRef;
    ASSERT_TRUE(book->CreateNode(later, Manifest("later"), StoredBlock(100, 'x'), ""));
    EXPECT_EQ(Text(reader->GetManifest(later)), "[Manifest]\nName=later");
    EXPECT_EQ(Text(reader->GetContent(later)), std::string(96, 'x'));

    const uint32_t before = PartEntry(*book, node->Loc(), 0).where;
    ASSERT_TRUE(book->WritePart(node, 0, Manifest("m"), ""));
    EXPECT_EQ(PartEntry(*book, node->Loc(), 0).where, before);
    EXPECT_EQ(Text(reader->GetManifest(node)), "[Manifest]\nName=m");

    const std::string longName(400, 'y');
    ASSERT_TRUE(book->WritePart(node, 0, Manifest(longName), ""));
    EXPECT_GT(PartEntry(*book, node->Loc(), 0).where, before);
    EXPECT_EQ(Text(reader->GetManifest(node)), "[Manifest]\nName=" + longName);
}

TEST_F(PartTest, ReserveRuleBySizeClass) {
    EXPECT_EQ(book->calcSize(100), 256u);
    EXPECT_EQ(book->calcSize(300), 375u);
    EXPECT_EQ(book->calcSize(16000000), 16777215u);  // never more than an entry holds
    book->Close();
    // The size classes come from the preferences; a subclass stands in for them here.
    struct Sized : CLocalBook {
        explicit Sized(const char* p) : CLocalBook(p) { Sizes()->NewRecord("|50|10"); }
    };
    TPtr<Sized> sized = new Sized(path.c_str());
    struct Case {
        uint32_t used;
        uint32_t reserve;
    };
    for (const Case& c : {Case{200, 300}, Case{300, 330}, Case{1024, 1126},
                          Case{5000, 5500}}) {  // beyond the last class, its rule goes on
        EXPECT_EQ(sized->calcSize(c.used), c.reserve) << c.used;
    }
}

// A string list writes fewer bytes than its BookSize: the reserve must be what was written, so
// that a later in-place write of fewer, longer lines cannot reach the next part.
TEST_F(PartTest, AStringListRewrittenInPlaceStaysInsideItsReserve) {
    ASSERT_TRUE(book->WritePart(node, 1, Lines(100, 1), ""));
    TPtr<CRef> neighbour = new CRef;
    ASSERT_TRUE(book->CreateNode(neighbour, Manifest("next"), Lines(3, 5, 'z'), ""));
    const booktest::Entry list = Content();
    EXPECT_LE(uint64_t(list.where) + list.reserve, neighbour->Loc());

    ASSERT_TRUE(book->WritePart(node, 1, Lines(20, 20, 'w'), ""));
    EXPECT_EQ(Text(book->GetContent(node)), Text(Lines(20, 20, 'w')));
    EXPECT_EQ(Text(book->GetContent(neighbour)), "zzzzz\nzzzzz\nzzzzz");
    EXPECT_EQ(Text(book->GetManifest(neighbour)), "[Manifest]\nName=next");
}

// Writing stamps a manifest's dates, so it writes more than its lines held before: a rewrite
// that fits only without the dates must move rather than run into the next node.
TEST_F(PartTest, AManifestStampedOnWritingStaysInsideItsReserve) {
    TPtr<CRef> neighbour = new CRef;
    ASSERT_TRUE(book->CreateNode(neighbour, Manifest("next"), Lines(1, 4, 'z'), ""));
    EXPECT_EQ(PartEntry(*book, node->Loc(), 0).reserve, 256u);
    TPtr<CManifest> dated = Manifest("n");
    dated->StrInsert("FirstDate=", atTail);
    dated->StrInsert("LastDate=", atTail);
    dated->StrInsert(("Title=" + std::string(180, 't')).c_str(), atTail);
    ASSERT_LE(dated->CIniList::BookSize(), 256);
    ASSERT_TRUE(book->WritePart(node, 0, dated, ""));
    EXPECT_GT(PartEntry(*book, node->Loc(), 0).where, neighbour->Loc());  // it moved
    TPtr<CAtom> read = book->GetManifest(node);
    ASSERT_TRUE(read && read->Isa(iManifest));
    EXPECT_EQ(static_cast<CManifest*>(read.Ptr())->GetManifestField("Title"),
              std::string(180, 't'));
    EXPECT_EQ(Text(book->GetManifest(neighbour)), "[Manifest]\nName=next");
    EXPECT_EQ(Text(book->GetContent(neighbour)), "zzzz");
}

TEST_F(PartTest, RefusalsLeaveTheDescriptorAsItWas) {
    ASSERT_TRUE(book->WritePart(node, 1, StoredBlock(100), ""));
    const booktest::Entry before = Content();
    {
        // The move to the end of the file fails half-way.
        tltest::SyscallFault<&os::Syscalls::write> disk;
        disk.Fail(2, ENOSPC);
        EXPECT_FALSE(book->WritePart(node, 1, StoredBlock(2000, 'e'), ""));
        EXPECT_NE(book->Error(), 0u);
    }
    EXPECT_EQ(Content().where, before.where);
    EXPECT_EQ(Content().reserve, before.reserve);
    EXPECT_EQ(Text(book->GetContent(node)), std::string(96, 'b'));

    TPtr<CBlock> huge = new CBlock;
    ASSERT_TRUE(huge->Alloc(aDesc::kMaxSize));
    EXPECT_FALSE(book->WritePart(node, 1, huge, ""));
    EXPECT_EQ(book->Error(), errBookPartSize);
    EXPECT_EQ(Content().where, before.where);

    EXPECT_FALSE(book->WritePart(node, 2, StoredBlock(10), ""));
    EXPECT_EQ(book->Error(), errBookLocation);
    EXPECT_FALSE(book->ReadPart(new CRef(0), 1, ""));
    EXPECT_EQ(book->Error(), errBookLocation);
    EXPECT_FALSE(book->WritePart(new CRef(1u << 30), 1, StoredBlock(10), ""));
    EXPECT_EQ(book->Error(), errBookLocation);
}

// A part reads nothing past its reserve: a damaged count or size that the reserve cannot hold
// is refused, however many bytes follow in the file, and the read takes no more memory than the
// reserve's bytes could make. (A count of 4 G over the megabyte of zeros behind asked for more
// than 150 MB, one string per zero byte; over a larger book, gigabytes.)
TEST_F(PartTest, APartReadsNothingPastItsReserve) {
    const struct {
        const char* name;
        TPtr<CAtom> content;
        uint32_t damaged;
    } cases[] = {
        {"a string list's count", Lines(1, 3), 300},
        {"a block's size", StoredBlock(100), 1000},
        {"a string list's count of 4 G", Lines(1, 3), 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(book->WritePart(node, 1, c.content, ""));
        ASSERT_EQ(Content().reserve, 256u);
        TPtr<CRef> behind = new CRef;
        const std::string zeros(1 << 20, '\0');
        ASSERT_TRUE(book->CreateNode(behind, Manifest("behind"),
                                     new CBlock(zeros.data(), uint32_t(zeros.size())), ""));
        {
            TPtr<CFile> file = new CFile(path.c_str());
            ASSERT_TRUE(file->OpenUpdate());
            const char count[4] = {char(c.damaged), char(c.damaged >> 8), char(c.damaged >> 16),
                                   char(c.damaged >> 24)};
            ASSERT_TRUE(file->WriteBlockAt(Content().where, count, 4));
            file->Close();
        }
        const int64_t before = tltest::Resident();
        EXPECT_FALSE(book->GetContent(node));
        EXPECT_NE(book->Error(), 0u);
        EXPECT_LT(tltest::Resident() - before, int64_t(32) << 20);
        EXPECT_EQ(Text(book->GetManifest(behind)), "[Manifest]\nName=behind");
    }
    ASSERT_TRUE(book->WritePart(node, 1, Lines(2, 3), ""));
    EXPECT_EQ(Text(book->GetContent(node)), "xxx\nxxx");
}

// Lines handed over by ReadPartLines, one at a time; a part file is loaded only when it is no
// larger than the reader takes.
class LineTaker : public CStrReader {
public:
    std::vector<std::string> taken;
    uint64_t largestFile = UINT64_MAX;

    bool Load(const char* name) override {
        if (std::filesystem::file_size(name) > largestFile) return Fail(errBookPartSize);
        return CStrReader::Load(name);
    }

protected:
    bool line(std::string_view text) override {
        taken.emplace_back(text);
        return true;
    }
};

std::vector<std::string> LinesOf(TPtr<CAtom> part) {
    std::vector<std::string> lines;
    CStrList* list = static_cast<CStrList*>(part.Ptr());
    for (CItem* item = list->HeadRaw(); item; item = item->NextRaw())
        lines.push_back(static_cast<CStrItem*>(item)->GetString());
    return lines;
}

// A part's lines go to a reader as ReadPart would have made them into a list; a part that is no
// list is not read, and a part file is the reader's to refuse before it is read.
TEST_F(PartTest, PartLinesGoToAReader) {
    ASSERT_TRUE(book->WritePart(node, 1, Lines(3, 5), ""));
    TPtr<LineTaker> body = new LineTaker;
    ASSERT_TRUE(book->ReadPartLines(node, 1, "", TPtr<CStrReader>(body))) << book->Error();
    EXPECT_EQ(body->taken, LinesOf(book->GetContent(node)));
    EXPECT_EQ(body->StoredType(), iStrList);
    TPtr<LineTaker> manifest = new LineTaker;
    ASSERT_TRUE(book->ReadPartLines(node, 0, "", TPtr<CStrReader>(manifest))) << book->Error();
    EXPECT_EQ(manifest->taken, LinesOf(book->GetManifest(node)));
    EXPECT_EQ(manifest->StoredType(), iManifest);

    tltest::WriteText(dir / "body.txt", std::string(1500, 'l') + "\r\nnext\n");
    TPtr<LineTaker> file = new LineTaker;
    ASSERT_TRUE(book->ReadPartLines(node, 1, "body.txt", TPtr<CStrReader>(file)));
    EXPECT_EQ(file->taken, LinesOf(book->ReadPart(node, 1, "body.txt")));
    TPtr<LineTaker> refusing = new LineTaker;
    refusing->largestFile = 1000;
    EXPECT_FALSE(book->ReadPartLines(node, 1, "body.txt", TPtr<CStrReader>(refusing)));
    EXPECT_EQ(book->Error(), errBookPartSize);
    EXPECT_TRUE(refusing->taken.empty());

    ASSERT_TRUE(book->WritePart(node, 1, StoredBlock(10), ""));
    TPtr<LineTaker> block = new LineTaker;
    EXPECT_FALSE(book->ReadPartLines(node, 1, "", TPtr<CStrReader>(block)));
    EXPECT_EQ(book->Error(), errRemotePartType);
    EXPECT_EQ(block->StoredType(), iBlock);
    EXPECT_TRUE(block->taken.empty());
    EXPECT_FALSE(book->ReadPartLines(new CRef(0), 1, "", TPtr<CStrReader>(block)));
    EXPECT_EQ(book->Error(), errBookLocation);
}

// Part files lie in the book's folder whatever the current directory is; names that would
// leave the folder are refused.
TEST_F(PartTest, PartFilesStayInTheBooksFolder) {
    const std::filesystem::path home = std::filesystem::current_path();
    booktest::ScratchDir elsewhere;
    std::filesystem::current_path(elsewhere.Path());
    EXPECT_TRUE(book->WritePart(node, 1, Lines(2, 3, 'f'), "body.txt"));
    EXPECT_EQ(Content().type, iStrList);
    EXPECT_EQ(Content().where, 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / "body.txt"));
    EXPECT_EQ(Text(book->ReadPart(node, 1, "body.txt")), "fff\nfff");
    EXPECT_EQ(std::filesystem::current_path(), elsewhere.Path());
    for (const char* name : {"../out.txt", "sub/x", "a\\b", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(book->WritePart(node, 1, Lines(1, 1), name));
        EXPECT_EQ(book->Error(), errBookPartName);
        EXPECT_FALSE(book->ReadPart(node, 1, name));
        EXPECT_EQ(book->Error(), errBookPartName);
    }
    EXPECT_EQ(Content().type, iStrList);
    std::filesystem::current_path(home);
}

// A part file is replaced by a new file when its run lands: the new file keeps the old one's
// permissions, so a body its owner made private stays private.
TEST_F(PartTest, ARewrittenPartFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_all | fs::perms::group_read}) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(book->WritePart(node, 1, Lines(1, 2, 'a'), "private.txt"));
        fs::permissions(dir / "private.txt", mode);
        ASSERT_TRUE(book->WritePart(node, 1, Lines(2, 2, 'b'), "private.txt"));
        EXPECT_EQ(Text(book->ReadPart(node, 1, "private.txt")), "bb\nbb");
        EXPECT_EQ(fs::status(dir / "private.txt").permissions(), mode);
    }
}

// A part file that is a hard link (as "cp -al" and "ln" backups make) or a symbolic link to a file
// of the book's folder was read by earlier releases, then refused (2322, and no log line). It is
// read where its links lead (a link to a link, one that leaves the folder and comes back) when
// that is inside the folder or a folder below it; a write gives the name a plain file of its own
// and leaves the file the link led to as it was. A link that leads out of the folder is refused,
// for reading and writing, and the log says why; one that leads nowhere is a missing file until
// a write replaces it. A folder or a pipe is no part file, and a pipe does not hold a reader up.
TEST_F(PartTest, APartFileIsReadThroughLinksThatEndInItsFolder) {
    namespace fs = std::filesystem;
    booktest::LoggedLines log;
    const booktest::ScratchDir outside;
    tltest::WriteText(outside / "secret.txt", "secret\n");
    tltest::WriteText(dir / "keys.txt", "keys\n");
    fs::create_directory(dir / "sub");
    tltest::WriteText(dir / "sub/inner.txt", "inner\n");
    fs::create_hard_link(dir / "keys.txt", dir / "hard.txt");
    fs::create_symlink(dir / "keys.txt", dir / "soft.txt");
    fs::create_symlink("keys.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "chain.txt");
    fs::create_symlink("sub/inner.txt", dir / "deep.txt");
    fs::create_symlink(dir / "keys.txt", outside / "back.txt");
    fs::create_symlink(outside / "back.txt", dir / "roundabout.txt");
    fs::create_symlink(outside / "secret.txt", dir / "out.txt");
    fs::create_symlink("none.txt", dir / "dangling.txt");
    fs::create_directory(dir / "folder.txt");
    ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    // The part's type, which a read makes its object of, is stored with it.
    ASSERT_TRUE(book->WritePart(node, 1, Lines(1, 2), "")) << book->Error();
    const struct {
        const char* name;
        const char* read;  // the text read, or null
        uint32_t error;    // when none is read; 0 when written too
    } cases[] = {
        {"hard.txt", "keys", 0},
        {"soft.txt", "keys", 0},
        {"chain.txt", "keys", 0},
        {"deep.txt", "inner", 0},
        {"roundabout.txt", "keys", 0},
        {"dangling.txt", nullptr, errFileNotFound},
        {"out.txt", nullptr, errBookPartName},
        {"folder.txt", nullptr, errBookPartName},
        {"pipe.txt", nullptr, errBookPartName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPtr<CAtom> read = book->ReadPart(node, 1, c.name);
        EXPECT_EQ(Text(read), c.read ? c.read : "(none)");
        EXPECT_EQ(book->Error(), c.read ? 0u : c.error);
        const bool writes = c.error != errBookPartName;
        EXPECT_EQ(book->WritePart(node, 1, Lines(1, 2, 'w'), c.name), writes);
        EXPECT_EQ(book->Error(), writes ? 0u : errBookPartName);
        if (writes) {
            EXPECT_FALSE(fs::is_symlink(dir / c.name));
            EXPECT_EQ(fs::hard_link_count(dir / c.name), 1u);
            EXPECT_EQ(Text(book->ReadPart(node, 1, c.name)), "ww");
            continue;
        }
        EXPECT_FALSE(book->CreateNode(new CRef, Manifest("made"), Lines(1, 2), c.name));
        EXPECT_EQ(book->Error(), errBookPartName);
    }
    EXPECT_TRUE(log.Holds("out.txt", "a symbolic link that leads out of its folder")) << log.Text();
    EXPECT_TRUE(log.Holds("folder.txt", "a folder")) << log.Text();
    EXPECT_TRUE(log.Holds("pipe.txt", "no plain file")) << log.Text();
    EXPECT_EQ(tltest::ReadText(dir / "keys.txt"), "keys\n");
    EXPECT_EQ(fs::hard_link_count(dir / "keys.txt"), 1u);
    EXPECT_EQ(tltest::ReadText(dir / "sub/inner.txt"), "inner\n");
    EXPECT_EQ(tltest::ReadText(outside / "secret.txt"), "secret\n");
    EXPECT_TRUE(fs::is_symlink(dir / "out.txt"));
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
}

// The files the system keeps beside its books: a part written over one destroyed it (over its
// book every node was gone and every later Open 2303; over a journal, the next opening set the
// part aside; over a file being made, the next opening removed it). They are judged by what
// stands in the folder: a write never takes the book, another book, a journal of a book of the
// folder or one set aside, preferences, a log or a file being made; and a name where no file
// stands yet is refused when it ends as books, indexes, journals and preferences do, in any
// case. A read refuses only the book and its journal. Nothing is touched, and a run holding such
// a write lands none of it.
TEST_F(PartTest, APartFileNeverTakesAFileKeptBesideBooks) {
    {
        TPtr<CLocalBook> other = MakeBook(dir / "other.tov");
        ASSERT_TRUE(other->CreateNode(new CRef, Manifest("o"), Lines(1, 2), ""));
        ASSERT_TRUE(other->Close());
        TPtr<CLocalBook> travel = MakeBook(dir / "TRAVEL");
        ASSERT_TRUE(travel->CreateNode(new CRef, Manifest("t"), Lines(1, 2), ""));
        ASSERT_TRUE(travel->Close());
    }
    TPtr<CLocalBook> bare = MakeBook(dir / "notes");
    TPtr<CRef> bareNode = new CRef;
    ASSERT_TRUE(bare->CreateNode(bareNode, Manifest("b"), Lines(1, 2), ""));
    // The part's type, which a read makes its object of, is stored with it; the write leaves the
    // book's journal beside it.
    ASSERT_TRUE(book->WritePart(node, 1, Lines(1, 2), ""));
    for (const char* name : {"other.tov-journal", "TRAVEL-journal", "book.tov-journal"})
        ASSERT_TRUE(std::filesystem::exists(dir / name)) << name;
    for (const char* name : {"other.tov-journal.1.bak", "book.kpf", "book.kpf.bak", "tolvane.kpf",
                             "tolvane.log", "http.log"})
        tltest::WriteText(dir / name, std::string(name) + "\n");
    const std::string id = ".0123456789ABCDEF0123456789abcdef.new";
    const struct {
        std::string name;
        TPtr<CLocalBook> in;
        TPtr<CRef> node;
        bool read;  // refused for reading too
    } cases[] = {
        {"book.tov", book, node, true},  // the book itself, and its journal
        {"book.tov-journal", book, node, true},
        {"notes", bare, bareNode, true},
        {"other.tov", book, node, false},  // another book, its journal, one set aside
        {"other.tov-journal", book, node, false},
        {"other.tov-journal.1.bak", book, node, false},
        {"TRAVEL-journal", book, node, false},
        {"book.kpf", book, node, false},  // preferences: the book's, the program's, backups
        {"book.kpf.bak", book, node, false},
        {"tolvane.kpf", book, node, false},
        {"tolvane.log", book, node, false},  // the program's logs
        {"http.log", book, node, false},
        {"book.tov" + id, book, node, false},  // files being made: a book, a part file
        {"body.txt" + id, book, node, false},
        {"notes" + id, bare, bareNode, false},
        {"OTHER.TOV", book, node, false},  // new files that books would take, in any case
        {"book.ndx", book, node, false},
        {"new-Journal", book, node, false},
        {"other.tov-journal.2.bak", book, node, false},
        {"notes.KPF", book, node, false},
        {"KIVRUN.LOG", book, node, false},
    };
    const auto before = booktest::FolderEntries(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.in->WritePart(c.node, 1, Lines(2, 3), c.name.c_str()));
        EXPECT_EQ(c.in->Error(), errBookPartName);
        EXPECT_FALSE(c.in->CreateNode(new CRef, Manifest("made"), Lines(2, 3), c.name.c_str()));
        EXPECT_EQ(c.in->Error(), errBookPartName);
        c.in->ReadPart(c.node, 1, c.name.c_str());
        EXPECT_EQ(c.in->Error() == errBookPartName, c.read);
        EXPECT_EQ(booktest::FolderEntries(dir.Path()), before);
    }
    EXPECT_EQ(Text(book->ReadPart(node, 1, "book.kpf")), "book.kpf");
    ASSERT_TRUE(book->BeginWrites());
    EXPECT_TRUE(book->WritePart(node, 0, Manifest("renamed"), ""));
    EXPECT_FALSE(book->WritePart(node, 1, Lines(2, 3), "book.tov"));
    EXPECT_FALSE(book->EndWrites(true));
    EXPECT_EQ(book->Error(), errBookWritesDropped);
    ASSERT_TRUE(book->Close());
    ASSERT_TRUE(bare->Close());
    const TPtr<CLocalBook> opened[] = {OpenBook(path), OpenBook(dir / "notes")};
    ASSERT_TRUE(opened[0] && opened[1]);
    EXPECT_EQ(Text(opened[0]->GetManifest(node)), "[Manifest]\nName=n");
    EXPECT_EQ(Text(opened[1]->GetManifest(bareNode)), "[Manifest]\nName=b");
}

// A part's file is written under a fresh name of 37 bytes more, which the folder refuses past 255
// bytes: a write to a name of 219 to 255 bytes failed with 2029, saying nothing of the name. It
// is refused before any file is touched, as too long, and the log says so; a file already stored
// under such a name is still read.
TEST_F(PartTest, APartFileNameTooLongForItsFreshFileIsRefusedAsTooLong) {
    booktest::LoggedLines log;
    const std::string longest(218, 'l');
    EXPECT_TRUE(book->WritePart(node, 1, Lines(1, 2), longest.c_str())) << book->Error();
    EXPECT_EQ(Text(book->ReadPart(node, 1, longest.c_str())), "xx");
    const auto before = booktest::FolderEntries(dir.Path());
    for (const size_t size : {size_t(219), size_t(255)}) {
        SCOPED_TRACE(size);
        const std::string name(size, 'l');
        EXPECT_FALSE(book->WritePart(node, 1, Lines(1, 2), name.c_str()));
        EXPECT_EQ(book->Error(), errBookPartName);
        EXPECT_FALSE(book->CreateNode(new CRef, Manifest("made"), Lines(1, 2), name.c_str()));
        EXPECT_EQ(book->Error(), errBookPartName);
        EXPECT_TRUE(log.Holds(name, "too long")) << log.Text();
    }
    EXPECT_EQ(booktest::FolderEntries(dir.Path()), before);
    const std::string stored(240, 's');
    tltest::WriteText(dir / stored, "stored\n");
    EXPECT_EQ(Text(book->ReadPart(node, 1, stored.c_str())), "stored");
}

// Part files the last release stored under names that were legal then (a topic's "CHANGES.LOG",
// "TRAVEL-JOURNAL" with no book "TRAVEL", "A.TOV" holding text, a script's "notes.log", "x.bak"
// or "prefs.kpf" that are no preferences) failed ReadPart, WritePart and CreateNode with 2322.
// They are read and written as then; "TRAVEL-JOURNAL" stays a part file beside a book "TRAVEL",
// whose journal, "TRAVEL-journal", it is not in a folder of case-sensitive names. The book and
// its journal are still refused.
TEST_F(LocalBookTest, PartsTheLastReleaseStoredUnderAnyNameAreReadAndWritten) {
    booktest::CopyOldNamesBook(dir.Path());
    CFactory::CreateInstance();
    TPtr<CLocalBook> old = OpenBook(dir / "old.tov");
    ASSERT_TRUE(old);
    {
        TPtr<CLocalBook> travel = MakeBook(dir / "TRAVEL");
        ASSERT_TRUE(travel->CreateNode(new CRef, Manifest("t"), Lines(1, 2), ""));
        ASSERT_TRUE(travel->Close());
    }
    for (const std::string& name : booktest::OldPartNames()) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> nodes = Hits(*old, 'N', name);
        ASSERT_EQ(nodes.size(), 1u);
        TPtr<CRef> node = new CRef(nodes[0]);
        EXPECT_EQ(Text(old->ReadPart(node, 1, name.c_str())), "text of " + name);
        EXPECT_EQ(old->Error(), 0u);
        TPtr<CStrList> edited = new CStrList;
        edited->StrInsert(("edited " + name).c_str(), atTail);
        EXPECT_TRUE(old->WritePart(node, 1, TPtr<CAtom>(edited), name.c_str())) << old->Error();
        EXPECT_EQ(tltest::ReadText(dir / name), "edited " + name + "\r\n");
        EXPECT_EQ(Text(old->ReadPart(node, 1, name.c_str())), "edited " + name);
        EXPECT_TRUE(old->CreateNode(new CRef, Manifest("again"), Lines(1, 2), name.c_str()))
            << old->Error();
        EXPECT_EQ(tltest::ReadText(dir / name), "xx\r\n");
    }
    TPtr<CRef> node = new CRef(Hits(*old, 'N', "notes.log").at(0));
    for (const char* kept : {"old.tov", "old.tov-journal", "TRAVEL-journal", "old.kpf"}) {
        SCOPED_TRACE(kept);
        EXPECT_FALSE(old->WritePart(node, 1, Lines(1, 2), kept));
        EXPECT_EQ(old->Error(), errBookPartName);
    }
    EXPECT_TRUE(old->Close());
}

// ---- keys ----

class KeyTest : public LocalBookTest {
protected:
    void SetUp() override {
        book = MakeBook(path);
        for (TPtr<CRef>& n : nodes) {
            n = new CRef;
            ASSERT_TRUE(book->CreateNode(n, Manifest("x"), TPtr<CAtom>(), ""));
        }
    }
    uint32_t loc(int i) { return nodes[i]->Loc(); }

    TPtr<CLocalBook> book;
    TPtr<CRef> nodes[3];
};

TEST_F(KeyTest, NamesPrepareToOneStoredKey) {
    ASSERT_TRUE(book->MakeBookKey('N', "Hello World", nodes[0], false));
    EXPECT_TRUE(book->IfBookKey('N', "helloworld", false));
    EXPECT_EQ(Hits(*book, 'N', "HELLO WORLD"), std::vector<uint32_t>{loc(0)});
    EXPECT_EQ(Hits(*book, '$', "NHELLOWORLD"), std::vector<uint32_t>{loc(0)});
    EXPECT_TRUE(Hits(*book, '$', "Nhelloworld").empty());
    EXPECT_TRUE(book->MakeBookKey('N', "hello world", nodes[0], false));  // names it already

    // A name names one node: another node is refused, and so are deleting it for another node,
    // renaming a missing name and renaming onto a taken one.
    EXPECT_FALSE(book->MakeBookKey('N', "Hello World", nodes[1], false));
    EXPECT_EQ(book->Error(), errBookNameTaken);
    EXPECT_FALSE(book->DeleteBookKey('N', "Hello World", new CRef(loc(1)), false));
    EXPECT_EQ(book->Error(), errBookNameTaken);
    ASSERT_TRUE(book->MakeBookKey('N', "second", nodes[1], false));
    EXPECT_FALSE(book->RenameNode("nobody", "third", false));
    EXPECT_EQ(book->Error(), errBookNoName);
    EXPECT_FALSE(book->IfBookKey('N', "third", false));
    EXPECT_FALSE(book->RenameNode("second", "hello world", false));
    EXPECT_EQ(book->Error(), errBookNameTaken);
    EXPECT_EQ(Hits(*book, 'N', "second"), std::vector<uint32_t>{loc(1)});

    ASSERT_TRUE(book->RenameNode("second", "renamed", false));
    EXPECT_FALSE(book->IfBookKey('N', "second", false));
    EXPECT_EQ(Hits(*book, 'N', "renamed"), std::vector<uint32_t>{loc(1)});

    TPtr<CRef> gone = new CRef(loc(1));
    EXPECT_TRUE(book->DeleteBookKey('N', "renamed", gone, false));
    EXPECT_EQ(gone->Loc(), loc(1));
    TPtr<CRef> any = new CRef(0);
    EXPECT_TRUE(book->DeleteBookKey('N', "never made", any, false));
    EXPECT_EQ(any->Loc(), 0u);
}

TEST_F(KeyTest, ChainsListTheirNodesInOrder) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(book->MakeBookKey('K', "topic", nodes[i], false));
    EXPECT_EQ(Hits(*book, 'K', "topic"), (std::vector<uint32_t>{loc(0), loc(1), loc(2)}));
    ASSERT_TRUE(book->DeleteBookKey('K', "topic", nodes[1], false));
    EXPECT_EQ(Hits(*book, 'K', "topic"), (std::vector<uint32_t>{loc(0), loc(2)}));
    ASSERT_TRUE(book->DeleteBookKey('K', "topic", nodes[0], false));
    ASSERT_TRUE(book->DeleteBookKey('K', "topic", nodes[2], false));
    EXPECT_FALSE(book->IfBookKey('K', "topic", false));

    // Kind 'A' finds the node of the same name first.
    ASSERT_TRUE(book->MakeBookKey('N', "alpha", nodes[2], false));
    ASSERT_TRUE(book->MakeBookKey('A', "alpha", nodes[0], false));
    EXPECT_EQ(Hits(*book, 'A', "alpha"), (std::vector<uint32_t>{loc(2), loc(0)}));
}

// MakeNewNodeKey answers as MakeBookKey does, on a book of its own made the same way: the same
// refusals and codes, and a kind 'A' key of the text that names the node already makes nothing.
TEST_F(KeyTest, NewNodeKeysKeepTheChecksOfMakeBookKey) {
    TPtr<CLocalBook> other = MakeBook(dir / "other.tov");
    for (int i = 0; i < 3; ++i) {
        TPtr<CRef> node = new CRef;
        ASSERT_TRUE(other->CreateNode(node, Manifest("x"), TPtr<CAtom>(), ""));
        ASSERT_EQ(node->Loc(), loc(i));
    }
    struct Case {
        const char* name;
        char kind;
        std::string key;
        uint32_t node;
        bool cut;
    };
    const Case cases[] = {
        {"a name", 'N', "alpha", loc(2), false},
        {"a name taken", 'N', "alpha", loc(1), false},
        {"the name's text as an alias", 'A', "alpha", loc(2), false},
        {"an alias", 'A', "alpha", loc(0), false},
        {"the same alias again", 'A', "alpha", loc(0), false},
        {"a prepared key", '$', "KPREPARED", loc(0), false},
        {"too long", 'K', std::string(47, 'k'), loc(0), false},
        {"too long, cut", 'K', std::string(47, 'k'), loc(0), true},
        {"empty", 'K', "", loc(0), false},
        {"no node", 'K', "k", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool made = book->MakeBookKey(c.kind, c.key.c_str(), new CRef(c.node), c.cut);
        EXPECT_EQ(other->MakeNewNodeKey(c.kind, c.key.c_str(), new CRef(c.node), c.cut), made);
        EXPECT_EQ(other->Error(), book->Error());
    }
    for (const auto& [kind, key] : {std::pair{'A', "alpha"}, {'N', "alpha"}, {'$', "KPREPARED"}}) {
        EXPECT_EQ(Hits(*other, kind, key), Hits(*book, kind, key)) << key;
    }
    EXPECT_EQ(Hits(*other, 'A', "alpha"), (std::vector<uint32_t>{loc(2), loc(0)}));
}

// New nodes keyed with MakeNewNodeKey leave the book that MakeBookKey leaves: the same hits in
// the same order and the same bytes, through deletions, keys made again for old nodes, and
// chains of many buckets.
TEST_F(KeyTest, NewNodeKeysWriteWhatMakeBookKeyWrites) {
    TPtr<CLocalBook> books[] = {MakeBook(dir / "old.tov"), MakeBook(dir / "new.tov")};
    std::vector<uint32_t> made;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "node " + std::to_string(i);
        for (int b = 0; b < 2; ++b) {
            CLocalBook& one = *books[b];
            TPtr<CRef> node = new CRef;
            ASSERT_TRUE(one.CreateNode(node, Manifest(name), TPtr<CAtom>(), ""));
            ASSERT_TRUE(one.MakeBookKey('N', name.c_str(), node, false));
            for (const char* key : {"Section", "Section two"}) {
                ASSERT_TRUE(b == 0 ? one.MakeBookKey('A', key, node, true)
                                   : one.MakeNewNodeKey('A', key, node, true));
            }
            if (b == 0) made.push_back(node->Loc());
            if (i % 9 == 8) {
                ASSERT_TRUE(one.DeleteBookKey('A', "Section", new CRef(made[size_t(i - 5)]), true));
            }
            if (i % 13 == 12) {
                ASSERT_TRUE(one.MakeBookKey('A', "Section", new CRef(made[size_t(i - 9)]), true));
            }
        }
        for (const char* key : {"Section", "Section two"}) {
            ASSERT_EQ(Hits(*books[1], 'A', key), Hits(*books[0], 'A', key)) << key;
        }
    }
    EXPECT_EQ(Hits(*books[1], 'A', "Section two"), made);
    EXPECT_LT(Hits(*books[1], 'A', "Section").size(), made.size());
    for (TPtr<CLocalBook>& one : books) ASSERT_TRUE(one->Close());
    // The header area names each book's own file; everything after it is the same.
    const std::string older = tltest::ReadText(dir / "old.tov");
    const std::string newer = tltest::ReadText(dir / "new.tov");
    ASSERT_EQ(newer.size(), older.size());
    EXPECT_TRUE(newer.compare(CBookInfo::kBookHeaderSize, std::string::npos, older,
                              CBookInfo::kBookHeaderSize) == 0);
}

TEST_F(KeyTest, KeyChecks) {
    const std::string long47(47, 'k');
    EXPECT_FALSE(book->MakeBookKey('K', long47.c_str(), nodes[0], false));
    EXPECT_EQ(book->Error(), errBookKeyLong);
    EXPECT_TRUE(book->MakeBookKey('K', long47.c_str(), nodes[0], true));
    EXPECT_TRUE(book->IfBookKey('K', long47.c_str(), true));
    EXPECT_TRUE(book->MakeBookKey('K', std::string(46, 'j').c_str(), nodes[0], false));
    EXPECT_FALSE(book->IfBookKey('K', "", false));
    EXPECT_EQ(book->Error(), errBookKeyEmpty);
    EXPECT_FALSE(book->RenameNode("", "x", false));
    EXPECT_EQ(book->Error(), errBookKeyEmpty);
    EXPECT_FALSE(book->MakeBookKey('K', "k", new CRef(0), false));
    EXPECT_EQ(book->Error(), errBookLocation);
    const std::string huge(2000, 'h');
    EXPECT_FALSE(book->IfBookKey('K', huge.c_str(), true));
    EXPECT_EQ(book->Error(), errBookKeyLong);
}

}  // namespace
