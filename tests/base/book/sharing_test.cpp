// Local books shared between processes: nodes read back in another process, node I/O locks
// that make ReadPart wait and give up, two writers at once, writers killed at chosen moments (also
// while they rewrite parts in place), and every write of a node update failed in turn.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/syscallfault.h"

namespace {

using booktest::Hits;
using booktest::Lines;
using booktest::MakeBook;
using booktest::Manifest;
using booktest::OpenBook;
using booktest::StoredBlock;
using booktest::Text;

// A forked child running a body, with a pipe from it and one to it.
class Child {
public:
    explicit Child(const std::function<int(Child&)>& body) {
        if (pipe(up_) != 0 || pipe(down_) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(up_[0]);
            close(down_[1]);
            _exit(body(*this));
        }
        close(up_[1]);
        close(down_[0]);
    }
    ~Child() {
        close(up_[0]);
        close(down_[1]);
        if (pid_ > 0 && status_ < -1) Wait();
    }

    // In the child: a line to the parent, and waiting for the parent's word.
    void Tell(const std::string& line) const {
        const std::string text = line + "\n";
        [[maybe_unused]] ssize_t n = write(up_[1], text.data(), text.size());
    }
    void AwaitParent() const {
        char c;
        [[maybe_unused]] ssize_t n = read(down_[0], &c, 1);
    }

    // In the parent: the child's next line (empty when it has ended), the word to go on, and
    // its exit code (-1 when it did not exit normally).
    std::string Hear() const {
        std::string line;
        char c;
        while (read(up_[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    void Release() const { [[maybe_unused]] ssize_t n = write(down_[1], "g", 1); }
    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return status_ = -1;
        return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int up_[2] = {-1, -1};
    int down_[2] = {-1, -1};
    pid_t pid_ = -1;
    int status_ = -2;
};

// The name in a node's manifest; empty when it cannot be read.
std::string NameOf(CBook& book, uint32_t node) {
    TPtr<CAtom> manifest = book.GetManifest(new CRef(node));
    if (!manifest || !manifest->Isa(iIniList)) return "";
    auto* ini = static_cast<CIniList*>(manifest.Ptr());
    return ini->FindSection("Manifest") && ini->FindFirstName("Name") ? ini->GetValue() : "";
}

class SharingTest : public ::testing::Test {
protected:
    booktest::ScratchDir dir;
    std::string path = dir / "book.tov";
};

// Nodes made, named, chained, renamed and deleted in one process read back in another.
TEST_F(SharingTest, NodesReadBackInAnotherProcess) {
    MakeBook(path)->Close();
    Child writer([&](Child&) {
        TPtr<CLocalBook> book = OpenBook(path);
        if (!book) return 1;
        for (int i = 0; i < 4; ++i) {
            TPtr<CRef> node = new CRef;
            const std::string name = "node " + std::to_string(i);
            if (!book->CreateNode(node, Manifest(name), Lines(i + 1, 8, char('a' + i)), "") ||
                !book->MakeBookKey('N', name.c_str(), node, false) ||
                !book->MakeBookKey('K', "all", node, false)) {
                return 2;
            }
        }
        TPtr<CRef> gone = new CRef;
        if (!book->RenameNode("node 1", "first", false) ||
            !book->DeleteBookKey('N', "node 3", gone, false) ||
            !book->DeleteBookKey('K', "all", gone, false) ||
            !book->WritePart(new CRef(Hits(*book, 'N', "node 0")[0]), 1, StoredBlock(5000), "")) {
            return 3;
        }
        return book->Close() ? 0 : 4;
    });
    ASSERT_EQ(writer.Wait(), 0);

    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    const std::vector<uint32_t> all = Hits(*book, 'K', "all");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(NameOf(*book, all[0]), "node 0");
    EXPECT_EQ(Text(book->GetContent(new CRef(all[0]))), std::string(4996, 'b'));
    EXPECT_EQ(Hits(*book, 'N', "first"), std::vector<uint32_t>{all[1]});
    EXPECT_EQ(Text(book->GetContent(new CRef(all[1]))), "bbbbbbbb\nbbbbbbbb");
    EXPECT_FALSE(book->IfBookKey('N', "node 1", false));
    EXPECT_FALSE(book->IfBookKey('N', "node 3", false));
    EXPECT_EQ(NameOf(*book, all[2]), "node 2");
}

// Pause stands still on a clock that the test moves: the waits cost no time.
struct FakeSleep {
    explicit FakeSleep(tltest::TestClock& clock) : real(os::sys.nanosleep) {
        theClock = &clock;
        sleeps = 0;
        os::sys.nanosleep = [](const timespec* wanted, timespec*) {
            ++sleeps;
            theClock->Advance(int64_t(wanted->tv_sec) * 1000 + wanted->tv_nsec / 1000000);
            return 0;
        };
    }
    ~FakeSleep() { os::sys.nanosleep = real; }
    decltype(os::Syscalls::nanosleep) real;
    static inline tltest::TestClock* theClock = nullptr;
    static inline int sleeps = 0;
};

TEST_F(SharingTest, ANodeIoLockHeldElsewhereMakesReadPartGiveUp) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("held"), Lines(1, 3), ""));
    Child holder([&](Child& self) {
        TPtr<CLocalBook> other = OpenBook(path);
        if (!other || !other->Lock(new CRef(node->Loc() + 1), noWait)) return 1;
        self.Tell("held");
        self.AwaitParent();
        return 0;
    });
    ASSERT_EQ(holder.Hear(), "held");
    {
        tltest::TestClock clock(tltest::TestClock::At(2026, 1, 1));
        FakeSleep sleep(clock);
        EXPECT_FALSE(book->Lock(new CRef(node->Loc() + 1), noWait));
        EXPECT_EQ(book->Error(), errBookLocked);
        EXPECT_EQ(FakeSleep::sleeps, 0);

        EXPECT_FALSE(book->GetContent(node));
        EXPECT_EQ(book->Error(), errBookLocked);
        EXPECT_GE(GetTicks(), CLocalBook::kLockWaitMs);
        EXPECT_LE(GetTicks(), CLocalBook::kLockWaitMs + CLocalBook::kLockPauseMs);
        // The node lock itself (another byte) stops nobody's reading.
        EXPECT_TRUE(book->Lock(node, noWait));
        EXPECT_TRUE(book->Unlock(node));
    }
    holder.Release();
    ASSERT_EQ(holder.Wait(), 0);
    EXPECT_EQ(Text(book->GetContent(node)), "xxx");
}

// Two processes add named nodes at once into shared chains, their names crowded into two home
// buckets so that both extend the same overflow chains.
TEST_F(SharingTest, TwoWritersShareChainsAndCollidingBuckets) {
    constexpr int kNodes = 500;
    constexpr int kChains = 7;
    MakeBook(path, 20)->Close();
    auto body = [&](int writer) {
        return [&, writer](Child&) {
            TPtr<CLocalBook> book = OpenBook(path);
            if (!book) return 1;
            for (int i = 0; i < kNodes; ++i) {
                const std::string name = "w" + std::to_string(writer) + "n" + std::to_string(i);
                const std::string chain = "chain" + std::to_string(i % kChains);
                TPtr<CRef> node = new CRef;
                if (!book->CreateNode(node, Manifest(name), TPtr<CAtom>(), "") ||
                    !book->MakeBookKey('N', name.c_str(), node, false) ||
                    !book->MakeBookKey('K', chain.c_str(), node, false)) {
                    return 2;
                }
            }
            return book->Close() ? 0 : 3;
        };
    };
    Child first(body(1));
    Child second(body(2));
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);

    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->GetFile()->NrBuckets(), 2u);
    std::map<std::string, std::set<std::string>> expected;
    for (int writer = 1; writer <= 2; ++writer) {
        for (int i = 0; i < kNodes; ++i) {
            const std::string name = "w" + std::to_string(writer) + "n" + std::to_string(i);
            const std::vector<uint32_t> named = Hits(*book, 'N', name);
            ASSERT_EQ(named.size(), 1u) << name;
            ASSERT_EQ(NameOf(*book, named[0]), name);
            expected["chain" + std::to_string(i % kChains)].insert(name);
        }
    }
    for (const auto& [chain, names] : expected) {
        std::set<std::string> found;
        for (uint32_t node : Hits(*book, 'K', chain)) found.insert(NameOf(*book, node));
        EXPECT_EQ(found, names) << chain;
        EXPECT_EQ(Hits(*book, 'K', chain).size(), names.size()) << chain;
    }
}

// A new node named and added to a chain with MakeNewNodeKey; its location.
uint32_t AddNew(CLocalBook& book, const std::string& name, const char* chain) {
    TPtr<CRef> node = new CRef;
    if (!book.CreateNode(node, Manifest(name), TPtr<CAtom>(), "") ||
        !book.MakeBookKey('N', name.c_str(), node, false) ||
        !book.MakeNewNodeKey('K', chain, node, false)) {
        return 0;
    }
    return node->Loc();
}

// Two book objects on one file take turns adding new nodes to one chain of many buckets. Each
// goes on after the other's nodes; a slot the other freed in the last bucket is taken at once,
// one freed further up once the other has written at the file's end.
TEST_F(SharingTest, TwoBooksOnOneFileGoOnAfterEachOthersNewNodes) {
    TPtr<CLocalBook> first = MakeBook(path);
    TPtr<CLocalBook> second = OpenBook(path);
    ASSERT_TRUE(second);
    std::vector<uint32_t> order;
    auto add = [&](CLocalBook& book, const std::string& name) {
        const uint32_t node = AddNew(book, name, "shared");
        ASSERT_NE(node, 0u) << name;
        order.push_back(node);
    };
    for (int i = 0; i < 20; ++i) add(*first, "a" + std::to_string(i));
    for (int i = 0; i < 5; ++i) add(*second, "b" + std::to_string(i));
    for (int i = 20; i < 30; ++i) add(*first, "a" + std::to_string(i));
    EXPECT_EQ(Hits(*first, 'K', "shared"), order);
    EXPECT_EQ(Hits(*second, 'K', "shared"), order);

    // The last bucket holds the last six nodes (30 = 3 x 8 + 6).
    const uint32_t late = order[27];
    ASSERT_TRUE(second->DeleteBookKey('K', "shared", new CRef(late), false));
    order.erase(order.begin() + 27);
    add(*first, "a30");
    EXPECT_EQ(Hits(*first, 'K', "shared"), order);

    const uint32_t early = order[3];
    ASSERT_TRUE(second->DeleteBookKey('K', "shared", new CRef(early), false));
    TPtr<CRef> elsewhere = new CRef;
    ASSERT_TRUE(second->CreateNode(elsewhere, Manifest("elsewhere"), TPtr<CAtom>(), ""));
    order.erase(order.begin() + 3);
    add(*first, "a31");
    std::rotate(order.begin() + 7, order.end() - 1, order.end());
    EXPECT_EQ(Hits(*second, 'K', "shared"), order);
}

// Two processes add new nodes to the same chains at once: every node is in its chains once,
// and each process's nodes stand in the order it made them.
TEST_F(SharingTest, TwoWritersAddNewNodesToTheSameChains) {
    constexpr int kNodes = 400;
    constexpr int kChains = 3;
    MakeBook(path, 4 * kNodes)->Close();
    auto body = [&](int writer) {
        return [&, writer](Child&) {
            TPtr<CLocalBook> book = OpenBook(path);
            if (!book) return 1;
            for (int i = 0; i < kNodes; ++i) {
                const std::string name = "w" + std::to_string(writer) + "n" + std::to_string(i);
                const std::string chain = "chain" + std::to_string(i % kChains);
                if (AddNew(*book, name, chain.c_str()) == 0) return 2;
            }
            return book->Close() ? 0 : 3;
        };
    };
    Child first(body(1));
    Child second(body(2));
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);

    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    for (int c = 0; c < kChains; ++c) {
        const std::string chain = "chain" + std::to_string(c);
        SCOPED_TRACE(chain);
        std::vector<std::string> made[2];
        for (uint32_t node : Hits(*book, 'K', chain)) {
            const std::string name = NameOf(*book, node);
            ASSERT_FALSE(name.empty());
            made[name[1] - '1'].push_back(name);
        }
        for (int writer = 1; writer <= 2; ++writer) {
            std::vector<std::string> expected;
            for (int i = c; i < kNodes; i += kChains) {
                expected.push_back("w" + std::to_string(writer) + "n" + std::to_string(i));
            }
            EXPECT_EQ(made[writer - 1], expected) << writer;
        }
    }
}

// What a book shows of the nodes "a" and "b" and of the chain "ch". The title and the chain
// read as a caller's own copies and as the book hands them to readers that share them must
// agree.
struct Seen {
    std::string titleOfA;
    std::string contentOfA;
    std::vector<std::string> chain;
    // What the relation lookup of "ch" lists: the node of that name, and those of its chain.
    std::vector<std::string> related;
    bool bNamed = false;
    bool cNamed = false;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "title " << seen.titleOfA.size() << ":" << seen.titleOfA.substr(0, 8) << " chain";
    for (const std::string& name : seen.chain) *out << " " << name;
    *out << " content " << seen.contentOfA.size() << " related";
    for (const std::string& name : seen.related) *out << " " << name;
    *out << " b " << seen.bNamed << " c " << seen.cNamed;
}

Seen Look(CLocalBook& book) {
    CBookReading reading{TPtr<CBook>(&book)};
    Seen seen;
    const std::vector<uint32_t> a = Hits(book, 'N', "a");
    if (a.size() == 1) {
        TPtr<CAtom> manifest = book.GetManifest(new CRef(a[0]));
        if (manifest && manifest->Isa(iManifest))
            seen.titleOfA = static_cast<CManifest*>(manifest.Ptr())->Title();
        TPtr<CAtom> shared = book.ReadSharedManifest(new CRef(a[0]));
        EXPECT_TRUE(shared && shared->Isa(iManifest));
        if (shared && shared->Isa(iManifest)) {
            EXPECT_EQ(static_cast<CManifest*>(shared.Ptr())->FieldText("Title"), seen.titleOfA);
        }
        seen.contentOfA = Text(book.GetContent(new CRef(a[0])));
    }
    std::vector<uint32_t> related;
    book.FindBookRefs('A', "ch", related, false);
    for (uint32_t node : related) seen.related.push_back(NameOf(book, node));
    const std::vector<uint32_t> chain = Hits(book, 'K', "ch");
    std::vector<uint32_t> refs;
    book.FindBookRefs('K', "ch", refs, false);
    EXPECT_EQ(refs, chain);
    for (uint32_t node : chain) seen.chain.push_back(NameOf(book, node));
    seen.bNamed = book.IfBookKey('N', "b", false);
    seen.cNamed = book.IfBookKey('N', "c", false);
    return seen;
}

TPtr<CManifest> Titled(const std::string& name, const std::string& title) {
    TPtr<CManifest> manifest = Manifest(name);
    manifest->Title(title.c_str());
    return manifest;
}

// A book whose reads are kept sees, at its next read, every kind of write made after its last
// one by another process or by itself (which forgets only what it wrote): a node appended, a
// manifest rewritten in place and one moved, a content written, keys added, deleted and renamed,
// a name given to the text of a relation lookup.
void KeptReadsSeeEveryWrite(const std::string& path, bool own) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> a = new CRef;
    ASSERT_TRUE(book->CreateNode(a, Titled("a", "one"), StoredBlock(40), ""));
    ASSERT_TRUE(book->MakeBookKey('N', "a", a, false));
    ASSERT_TRUE(book->MakeBookKey('K', "ch", a, false));
    ASSERT_TRUE(book->MakeBookKey('A', "ch", a, false));
    const struct {
        const char* write;
        std::function<bool(CLocalBook&)> make;
        std::function<void(Seen&)> expect;
    } cases[] = {
        {"append",
         [](CLocalBook& other) {
             TPtr<CRef> b = new CRef;
             return other.CreateNode(b, Manifest("b"), TPtr<CAtom>(), "") &&
                    other.MakeBookKey('N', "b", b, false) &&
                    other.MakeNewNodeKey('K', "ch", b, false);
         },
         [](Seen& seen) {
             seen.bNamed = true;
             seen.chain.push_back("b");
         }},
        {"rewrite in place",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "a")[0];
             return other.WritePart(new CRef(at), 0, Titled("a", "two"), "");
         },
         [](Seen& seen) { seen.titleOfA = "two"; }},
        {"move",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "a")[0];
             return other.WritePart(new CRef(at), 0, Titled("a", std::string(600, 't')), "");
         },
         [](Seen& seen) { seen.titleOfA = std::string(600, 't'); }},
        {"key delete",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "b")[0];
             return other.DeleteBookKey('K', "ch", new CRef(at), false);
         },
         [](Seen& seen) { seen.chain.pop_back(); }},
        {"key add",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "b")[0];
             return other.MakeBookKey('K', "ch", new CRef(at), false);
         },
         [](Seen& seen) { seen.chain.push_back("b"); }},
        {"rename", [](CLocalBook& other) { return other.RenameNode("b", "c", false); },
         [](Seen& seen) {
             seen.bNamed = false;
             seen.cNamed = true;
         }},
        {"content",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "a")[0];
             return other.WritePart(new CRef(at), 1, StoredBlock(900), "");
         },
         [](Seen& seen) { seen.contentOfA = std::string(896, 'b'); }},
        {"name of a relation text",
         [](CLocalBook& other) {
             const uint32_t at = Hits(other, 'N', "c")[0];
             return other.MakeBookKey('N', "ch", new CRef(at), false);
         },
         // The node renamed "c" keeps the name "b" in its manifest.
         [](Seen& seen) { seen.related.insert(seen.related.begin(), "b"); }},
    };
    Seen expected = Look(*book);
    ASSERT_EQ(expected.titleOfA, "one");
    ASSERT_EQ(expected.chain, std::vector<std::string>{"a"});
    ASSERT_EQ(expected.related, std::vector<std::string>{"a"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        // Read twice, so that the second read answers from what the first kept.
        EXPECT_EQ(Look(*book), expected);
        EXPECT_EQ(Look(*book), expected);
        if (own) {
            ASSERT_TRUE(c.make(*book));
        } else {
            Child writer([&](Child&) {
                TPtr<CLocalBook> other = OpenBook(path);
                return other && c.make(*other) && other->Close() ? 0 : 1;
            });
            ASSERT_EQ(writer.Wait(), 0);
        }
        c.expect(expected);
        EXPECT_EQ(Look(*book), expected);
        // Nothing kept answers otherwise than a book object that has kept nothing.
        TPtr<CLocalBook> fresh = OpenBook(path);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(Look(*fresh), expected);
    }
    uint64_t count = 0;
    ASSERT_TRUE(book->ChangeCount(count));
    EXPECT_GE(count, 14u);
}

TEST_F(SharingTest, KeptReadsSeeEveryWriteOfAnotherProcess) { KeptReadsSeeEveryWrite(path, false); }

TEST_F(SharingTest, KeptReadsSeeEveryWriteOfTheirOwnBook) { KeptReadsSeeEveryWrite(path, true); }

// What a reader made of its reads is kept for the next reader of its type, handed over once: a
// write of this book object keeps it (the reader checks what it made before using it), one of
// another process drops it, and nothing is kept outside a read, from a generation the book has
// not reached or from one before it forgot everything.
TEST_F(SharingTest, WhatAReaderMadeIsKeptUntilTheBookForgetsEverything) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> a = new CRef;
    ASSERT_TRUE(book->CreateNode(a, Titled("a", "one"), TPtr<CAtom>(), ""));
    TPtr<CAtom> made = new CStrList;
    const auto generation = [&] {
        CBookReading reading{TPtr<CBook>(book)};
        uint64_t now = 0;
        EXPECT_TRUE(book->ReadGeneration(now));
        return now;
    };
    // Keeps the object in a read of its own, as made in the generation given.
    const auto keepAs = [&](uint64_t made_in) {
        CBookReading reading{TPtr<CBook>(book)};
        book->KeepDerived(made, made_in);
    };
    const auto keep = [&] { keepAs(generation()); };
    const auto take = [&](int16_t type) {
        CBookReading reading{TPtr<CBook>(book)};
        return book->TakeDerived(type);
    };
    const auto writeElsewhere = [&](const char* title) {
        Child writer([&](Child&) {
            TPtr<CLocalBook> other = OpenBook(path);
            return other && other->WritePart(new CRef(a->Loc()), 0, Titled("a", title), "") &&
                           other->Close()
                       ? 0
                       : 1;
        });
        ASSERT_EQ(writer.Wait(), 0);
    };
    keep();
    EXPECT_FALSE(take(iRecord));
    EXPECT_EQ(take(iStrList), made);
    EXPECT_FALSE(take(iStrList));

    book->KeepDerived(made, 0);
    EXPECT_FALSE(take(iStrList));
    keepAs(generation() + 1);
    EXPECT_FALSE(take(iStrList));
    keep();
    EXPECT_FALSE(book->TakeDerived(iStrList));

    keep();
    ASSERT_TRUE(book->WritePart(a, 0, Titled("a", "two"), ""));
    EXPECT_EQ(take(iStrList), made);

    keep();
    writeElsewhere("three");
    EXPECT_FALSE(take(iStrList));
    const uint64_t before = generation();
    writeElsewhere("four");
    keepAs(before);
    EXPECT_FALSE(take(iStrList));
    keep();
    EXPECT_EQ(take(iStrList), made);
}

// Reads past what the book keeps empty its store, but the book reads as it did: the read
// generation stays, and what a reader made before is kept for the next reader.
TEST_F(SharingTest, AFullStoreOfReadsKeepsTheReadGeneration) {
    TPtr<CLocalBook> book = MakeBook(path);
    CBookReading reading{TPtr<CBook>(book)};
    uint64_t before = 0;
    ASSERT_TRUE(book->ReadGeneration(before));
    std::vector<uint32_t> found;
    aReadMark first;
    book->FindMarkedRefs('K', "missing", found, false, first);
    ASSERT_TRUE(book->RefsHold(first));
    int32_t lookups = 0;
    for (; book->RefsHold(first) && lookups < 1000000; ++lookups) {
        book->FindBookRefs('K', ("missing" + std::to_string(lookups)).c_str(), found, false);
    }
    EXPECT_FALSE(book->RefsHold(first));
    EXPECT_TRUE(found.empty());
    uint64_t after = 0;
    ASSERT_TRUE(book->ReadGeneration(after));
    EXPECT_EQ(after, before);
    TPtr<CAtom> made = new CStrList;
    book->KeepDerived(made, before);
    EXPECT_EQ(book->TakeDerived(iStrList), made);
}

// A larger book keeps more reads, an entry for every 128 bytes of its file: lookups past the
// store of a small book leave what was read before in place.
TEST_F(SharingTest, ALargerBookKeepsMoreReads) {
    TPtr<CRef> node = new CRef;
    {
        TPtr<CLocalBook> made = MakeBook(path);
        ASSERT_TRUE(made->CreateNode(node, Manifest("node"), TPtr<CAtom>(), ""));
        made->Close();
    }
    // Free room past the nodes, as a book that grew and was emptied holds.
    std::filesystem::resize_file(path, uint64_t(64) << 20);
    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    CBookReading reading{TPtr<CBook>(book)};
    ASSERT_TRUE(book->GetManifest(node));
    std::vector<uint32_t> found;
    aReadMark first;
    book->FindMarkedRefs('K', "missing", found, false, first);
    for (int32_t lookups = 0; lookups < 70000; ++lookups) {
        book->FindBookRefs('K', ("missing" + std::to_string(lookups)).c_str(), found, false);
    }
    EXPECT_TRUE(book->RefsHold(first));
    EXPECT_TRUE(found.empty());
}

// A write of this book object forgets what it wrote and keeps the rest, each answer as it was;
// a write of another process forgets everything.
TEST_F(SharingTest, AWriteOfTheBookObjectKeepsWhatItDidNotTouch) {
    TPtr<CLocalBook> book = MakeBook(path);
    TPtr<CRef> nodes[2] = {new CRef, new CRef};
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "a" : "b";
        ASSERT_TRUE(book->CreateNode(nodes[i], Titled(name, "one"), TPtr<CAtom>(), ""));
        ASSERT_TRUE(book->MakeBookKey('K', name.c_str(), nodes[i], false));
    }
    struct Held {
        bool manifestA, manifestB, chainA, chainB;
        bool operator==(const Held&) const = default;
    };
    // Reads both manifests and both chains, and tells which of the answers read before still
    // hold; the first time nothing was read before.
    TPtr<CAtom> manifests[2];
    aReadMark marks[2];
    const auto look = [&] {
        CBookReading reading{TPtr<CBook>(book)};
        bool held[4] = {};
        for (int i = 0; i < 2; ++i) {
            held[i] = book->ManifestHolds(nodes[i]->Loc(), manifests[i].Ptr());
            held[2 + i] = book->RefsHold(marks[i]);
            manifests[i] = book->ReadSharedManifest(nodes[i]);
            std::vector<uint32_t> found;
            EXPECT_TRUE(book->FindMarkedRefs('K', i == 0 ? "a" : "b", found, false, marks[i]));
            EXPECT_NE(std::find(found.begin(), found.end(), nodes[i]->Loc()), found.end());
            EXPECT_TRUE(book->ManifestHolds(nodes[i]->Loc(), manifests[i].Ptr()));
            EXPECT_TRUE(book->RefsHold(marks[i]));
        }
        return Held{held[0], held[1], held[2], held[3]};
    };
    const struct {
        const char* write;
        std::function<bool()> make;
        Held held;
    } cases[] = {
        {"nothing", [] { return true; }, {true, true, true, true}},
        {"manifest of a", [&] { return book->WritePart(nodes[0], 0, Titled("a", "two"), ""); },
         {false, true, true, true}},
        {"content of a", [&] { return book->WritePart(nodes[0], 1, StoredBlock(90), ""); },
         {true, true, true, true}},
        {"chain of b",
         [&] { return book->MakeBookKey('K', "b", nodes[0], false); },
         {true, true, true, false}},
        {"another node",
         [&] {
             TPtr<CRef> c = new CRef;
             return book->CreateNode(c, Titled("c", "one"), TPtr<CAtom>(), "") &&
                    book->MakeBookKey('N', "c", c, false);
         },
         {true, true, true, true}},
        {"another process",
         [&] {
             Child writer([&](Child&) {
                 TPtr<CLocalBook> other = OpenBook(path);
                 TPtr<CRef> d = new CRef;
                 return other && other->CreateNode(d, Titled("d", "one"), TPtr<CAtom>(), "") &&
                                other->Close()
                            ? 0
                            : 1;
             });
             return writer.Wait() == 0;
         },
         {false, false, false, false}},
    };
    look();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        ASSERT_TRUE(c.make());
        EXPECT_EQ(look(), c.held);
    }
}

// A book made before the change counter (zeros where it lies) reads as counter 0, and its
// first write raises it.
TEST_F(SharingTest, ABookWithoutACounterReadsAsZero) {
    TPtr<CLocalBook> book = MakeBook(path);
    uint64_t count = 1;
    ASSERT_TRUE(book->ChangeCount(count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Look(*book).chain, std::vector<std::string>{});
    TPtr<CRef> a = new CRef;
    ASSERT_TRUE(book->CreateNode(a, Manifest("a"), TPtr<CAtom>(), ""));
    ASSERT_TRUE(book->MakeBookKey('K', "ch", a, false));
    ASSERT_TRUE(book->ChangeCount(count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Look(*book).chain, std::vector<std::string>{"a"});
}

// A header made before the counter whose texts reach into the counter's bytes stays whole:
// its book counts nothing and keeps no reads, and sees another process's writes.
TEST_F(SharingTest, AHeaderReachingIntoTheCounterIsNeverOverwritten) {
    MakeBook(path)->Close();
    std::string bytes = tltest::ReadText(path);
    const size_t namesEnd = bytes.find('\0');
    const size_t textEnd = bytes.find('\0', namesEnd + 1);
    std::string names = bytes.substr(0, namesEnd) + "|pad";
    std::string text = bytes.substr(namesEnd + 1, textEnd - namesEnd - 1) + "|";
    text += std::string(508 - names.size() - text.size(), 'p');
    const std::string area = names + '\0' + text + '\0';
    ASSERT_EQ(area.size(), 510u);
    bytes.replace(0, area.size(), area);
    tltest::WriteText(path, bytes);

    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    uint64_t count = 1;
    ASSERT_TRUE(book->ChangeCount(count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Look(*book).chain, std::vector<std::string>{});
    Child writer([&](Child&) {
        TPtr<CLocalBook> other = OpenBook(path);
        TPtr<CRef> a = new CRef;
        return other && other->CreateNode(a, Manifest("a"), TPtr<CAtom>(), "") &&
                       other->MakeBookKey('K', "ch", a, false) && other->Close()
                   ? 0
                   : 1;
    });
    ASSERT_EQ(writer.Wait(), 0);
    EXPECT_EQ(Look(*book).chain, std::vector<std::string>{"a"});
    EXPECT_TRUE(book->Close());
    EXPECT_EQ(tltest::ReadText(path).substr(0, 512), area + std::string(2, '\0'));
}

// What a run has committed: names with their contents, and the members of one chain; and the
// content a writer was writing when it stopped, which may have landed before its write returned.
struct Committed {
    std::map<std::string, std::string> contents;
    std::map<std::string, std::set<std::string>> chained;
    std::map<std::string, std::string> writing;
};

// Every committed key names its node in the book; the nodes' manifests and contents are read
// for the names accepted (all of them when none are given).
void ExpectBookHolds(CLocalBook& book, const Committed& committed,
                     const std::set<std::string>& read = {}) {
    std::map<std::string, uint32_t> nodes;
    for (const auto& [name, content] : committed.contents) {
        const std::vector<uint32_t> named = Hits(book, 'N', name);
        ASSERT_EQ(named.size(), 1u) << name;
        nodes[name] = named[0];
        if (!read.empty() && !read.count(name)) continue;
        EXPECT_EQ(NameOf(book, named[0]), name);
        const std::string read = Text(book.GetContent(new CRef(named[0])));
        const auto writing = committed.writing.find(name);
        if (writing == committed.writing.end() || read != writing->second) {
            EXPECT_EQ(read, content) << name;
        }
    }
    for (const auto& [chain, names] : committed.chained) {
        const std::vector<uint32_t> members = Hits(book, 'K', chain);
        const std::set<uint32_t> found(members.begin(), members.end());
        EXPECT_EQ(found.size(), members.size()) << chain;
        for (const std::string& name : names) EXPECT_TRUE(found.count(nodes[name])) << name;
    }
}

// The book opens and holds what was committed.
void ExpectHolds(const std::string& path, const Committed& committed,
                 const std::set<std::string>& read = {}) {
    TPtr<CLocalBook> book = OpenBook(path);
    ASSERT_TRUE(book);
    ExpectBookHolds(*book, committed, read);
    EXPECT_TRUE(book->Close());
}

// The chain a node update adds its node to: one per writer's round ("r12u0" goes to "cr12"),
// so that chains stay short; one for the failed updates.
std::string ChainOf(const std::string& name) {
    const size_t round = name.find('u');
    return round == std::string::npos ? "cf" : "c" + name.substr(0, round);
}

// The one long chain that every update also adds its new node to.
constexpr char kAll[] = "all";

// One node update: a node made, named, chained, then its content grown so that it moves.
// Tells each step that is committed: 'N' and 'G' with the content's size, 'K' and 'A' for the
// chains; and 'W' with the size before the content is written.
bool Update(CLocalBook& book, const std::string& name, const std::function<void(char, int)>& done) {
    TPtr<CRef> node = new CRef;
    if (!book.CreateNode(node, Manifest(name), StoredBlock(40), "") ||
        !book.MakeBookKey('N', name.c_str(), node, false)) {
        return false;
    }
    done('N', 40);
    if (!book.MakeBookKey('K', ChainOf(name).c_str(), node, false)) return false;
    done('K', 0);
    if (!book.MakeNewNodeKey('K', kAll, node, false)) return false;
    done('A', 0);
    done('W', 400);
    if (!book.WritePart(node, 1, StoredBlock(400, 'g'), "")) return false;
    done('G', 400);
    return true;
}

std::string Content(int size) { return std::string(size_t(size - 4), size == 40 ? 'b' : 'g'); }

void Commit(Committed& committed, char step, const std::string& name, int size) {
    if (step == 'K') committed.chained[ChainOf(name)].insert(name);
    if (step == 'A') committed.chained[kAll].insert(name);
    if (step == 'N' || step == 'G') committed.contents[name] = Content(size);
    if (step == 'W') committed.writing[name] = Content(size);
}

// A writer of two node updates that ends at the nth call of write or pwrite (never when
// nth is 0), telling each step it has committed; a round's updates are named r<round>u<i>.
int Writer(Child& self, const std::string& path, int round, bool positional, uint32_t nth) {
    TPtr<CLocalBook> book = OpenBook(path);
    if (!book) return 1;
    tltest::SyscallFault<&os::Syscalls::write> plain;
    tltest::SyscallFault<&os::Syscalls::pwrite> at;
    if (nth != 0 && positional) at.Exit(nth, 9);
    if (nth != 0 && !positional) plain.Exit(nth, 9);
    for (int i = 0; i < 2; ++i) {
        const std::string name = "r" + std::to_string(round) + "u" + std::to_string(i);
        if (!Update(*book, name, [&](char step, int size) {
                self.Tell(std::string(1, step) + std::to_string(size) + " " + name);
            })) {
            return 2;
        }
    }
    self.Tell("calls " + std::to_string(plain.Calls()) + " " + std::to_string(at.Calls()));
    return 0;
}

// Takes what a writer told; the names go to fresh.
void Gather(Child& writer, Committed& committed, std::set<std::string>& fresh, uint32_t calls[2]) {
    for (std::string line = writer.Hear(); !line.empty(); line = writer.Hear()) {
        if (line.rfind("calls ", 0) == 0) {
            std::sscanf(line.c_str(), "calls %u %u", &calls[0], &calls[1]);
            continue;
        }
        const std::string name = line.substr(line.find(' ') + 1);
        fresh.insert(name);
        Commit(committed, line[0], name, std::stoi(line.substr(1)));
    }
}

// Writers, four at a time, end at a write or pwrite chosen by a seeded draw among those that
// two updates make, 100 times; after each four, the book opens and holds all that the
// writers had committed, and so does a book open all along whose reads are kept across the
// rounds.
TEST_F(SharingTest, WritersKilledAtChosenWritesLeaveABookThatHoldsWhatWasCommitted) {
    constexpr int kKills = 100;
    constexpr int kAtOnce = 4;
    MakeBook(path, 1000)->Close();
    Committed committed;
    std::set<std::string> fresh;
    uint32_t calls[2] = {0, 0};
    Child counter([&](Child& self) { return Writer(self, path, kKills, false, 0); });
    Gather(counter, committed, fresh, calls);
    ASSERT_EQ(counter.Wait(), 0);
    ASSERT_GT(calls[0], 3u);
    ASSERT_GT(calls[1], 3u);

    TPtr<CLocalBook> kept = OpenBook(path);
    ASSERT_TRUE(kept);
    std::mt19937 draw(20261214);
    int killed = 0;
    for (int round = 0; round < kKills; round += kAtOnce) {
        std::vector<std::unique_ptr<Child>> writers;
        for (int k = round; k < round + kAtOnce; ++k) {
            const bool positional = draw() % 2 == 0;
            const uint32_t nth = 1 + draw() % calls[positional ? 1 : 0];
            writers.push_back(std::make_unique<Child>([&, k, positional, nth](Child& self) {
                return Writer(self, path, k, positional, nth);
            }));
        }
        fresh = {""};  // reads no node when the writers committed nothing
        for (auto& writer : writers) {
            uint32_t ignored[2];
            Gather(*writer, committed, fresh, ignored);
            const int code = writer->Wait();
            ASSERT_TRUE(code == 0 || code == 9) << "round " << round << ": " << code;
            killed += code == 9;
        }
        ExpectHolds(path, committed, fresh);
        {
            CBookReading reading{TPtr<CBook>(kept)};
            ExpectBookHolds(*kept, committed);
        }
        if (HasFatalFailure()) return;
    }
    ExpectHolds(path, committed);
    EXPECT_GE(killed, kKills * 9 / 10);
    EXPECT_GT(committed.contents.size(), 50u);
}

// Fails the nth call of an entry from now on; Off stops failing.
template <auto Entry>
struct FaultSwitch {
    void Reset(uint32_t nth) {
        fault.reset();
        fault.emplace();
        fault->Fail(nth, EIO);
    }
    uint32_t Calls() const { return fault->Calls(); }
    void Off() { fault.reset(); }
    std::optional<tltest::SyscallFault<Entry>> fault;
};

// Each write and sync of a node update fails in turn; the failed update is refused and the
// book still holds everything committed before, the node's old content included. Only the
// clearing of a landed run's journal (a pwrite) may fail and leave the update whole: its raised
// counter, on the disk, already says the run landed.
TEST_F(SharingTest, EveryFailedWriteOfANodeUpdateLeavesTheBookWhole) {
    MakeBook(path, 1000)->Close();
    Committed committed;
    int updates = 0;
    int landed = 0;
    auto run = [&](auto& fault, const char* entry) {
        for (uint32_t nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(entry) + " " + std::to_string(nth));
            TPtr<CLocalBook> book = OpenBook(path);
            ASSERT_TRUE(book);
            const std::string name = "f" + std::to_string(updates++);
            fault.Reset(nth);
            const bool done = Update(
                *book, name, [&](char step, int size) { Commit(committed, step, name, size); });
            const uint32_t calls = fault.Calls();
            fault.Off();
            book->Close();
            ExpectHolds(path, committed);
            if (HasFatalFailure() || calls < nth) {
                EXPECT_TRUE(done);
                return;
            }
            if (done) {
                EXPECT_STREQ(entry, "pwrite");
                EXPECT_FALSE(booktest::JournalHot(path));
                ++landed;
            }
        }
    };
    FaultSwitch<&os::Syscalls::write> write;
    FaultSwitch<&os::Syscalls::pwrite> pwrite;
    FaultSwitch<&os::Syscalls::fsync> fsync;
    FaultSwitch<&os::Syscalls::fdatasync> fdatasync;
    run(write, "write");
    run(pwrite, "pwrite");
    run(fsync, "fsync");
    run(fdatasync, "fdatasync");
    EXPECT_GT(updates, 10);
    EXPECT_LT(landed, updates / 4);
}

// ---- writers killed while they rewrite parts in place ----

constexpr int kTopics = 6;
constexpr int kWriters = 3;
constexpr int kBodyLines = 20;
// Each writer rewrites each of its topics this many times a round.
constexpr int kCycles = 1;

// A body of lines that all carry its version; every version has the same size, so that each
// rewrite lands in place.
TPtr<CStrList> VersionedBody(int version) {
    TPtr<CStrList> lines = new CStrList;
    for (int i = 0; i < kBodyLines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "version %06d, line %02d of the body", version, i);
        lines->StrInsert(line, atTail);
    }
    return lines;
}

// The version all lines of a body carry; -1 when it is no whole body of one version.
int VersionOf(TPtr<CAtom> body) {
    const std::string text = Text(body);
    int version = -1;
    int lines = 0;
    for (size_t at = 0; at <= text.size(); ++lines) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        int v = -1;
        int line = -1;
        if (std::sscanf(text.substr(at, end - at).c_str(), "version %d, line %d", &v, &line) != 2 ||
            line != lines || (version != -1 && v != version)) {
            return -1;
        }
        version = v;
        at = end + 1;
    }
    return lines == kBodyLines ? version : -1;
}

// A writer rewriting its topics (every kWriters-th from its own) kCycles times, each rewrite a
// version above all of earlier rounds, through a book of its own; it tells "<topic> <version>"
// after each rewrite that returned.
bool Rewrite(Child& self, const std::string& path, const std::vector<uint32_t>& topics, int writer,
             int round) {
    TPtr<CLocalBook> book = OpenBook(path);
    if (!book) return false;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        for (int t = writer; t < kTopics; t += kWriters) {
            const int version = round * kCycles + cycle;
            if (!book->WritePart(new CRef(topics[size_t(t)]), 1, VersionedBody(version), "")) {
                return false;
            }
            self.Tell(std::to_string(t) + " " + std::to_string(version));
        }
    }
    return true;
}

// A process with kWriters writers at once, as a book server's sessions are, that is killed at
// the nth call of write among them all (never when nth is 0).
int Rewriters(Child& self, const std::string& path, const std::vector<uint32_t>& topics, int round,
              uint32_t nth) {
    tltest::SyscallFault<&os::Syscalls::write> plain;
    if (nth != 0) plain.Kill(nth);
    std::atomic<bool> failed{false};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back([&, writer] {
            if (!Rewrite(self, path, topics, writer, round)) failed = true;
        });
    }
    for (std::thread& writer : writers) writer.join();
    self.Tell("calls " + std::to_string(plain.Calls()));
    return failed ? 2 : 0;
}

// What the writers committed of each topic, and the version each writes next: a topic must
// read as one of the two.
struct Versions {
    int committed[kTopics] = {};
    int next[kTopics] = {};
};

void GatherVersions(Child& writer, Versions& versions, uint32_t& calls) {
    for (std::string line = writer.Hear(); !line.empty(); line = writer.Hear()) {
        int topic = 0;
        int version = 0;
        if (std::sscanf(line.c_str(), "calls %u", &calls) == 1) continue;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &topic, &version), 2) << line;
        versions.committed[topic] = version;
        versions.next[topic] = version + 1;
    }
}

// The version each topic reads as, each one that its writer committed or was writing.
std::vector<int> WholeVersions(CLocalBook& book, const std::vector<uint32_t>& topics,
                               const Versions& versions) {
    std::vector<int> seen;
    for (int t = 0; t < kTopics; ++t) {
        seen.push_back(VersionOf(book.GetContent(new CRef(topics[size_t(t)]))));
        EXPECT_TRUE(seen.back() == versions.committed[t] || seen.back() == versions.next[t])
            << "topic " << t << " reads as version " << seen.back() << ", committed "
            << versions.committed[t];
    }
    return seen;
}

// The book checker lists every key, chain and node of the file and finds nothing broken; the
// topics' descriptors are those the library reads.
void ExpectCheckerFindsNothingBroken(const std::string& path, CLocalBook& book,
                                     const std::vector<uint32_t>& topics) {
    const std::string out =
        tltest::CommandOutput("python3 " TL_TEST_DATA "/book_reader.py '" + path + "' 512 --nodes");
    for (int t = 0; t < kTopics; ++t) {
        TPtr<CRecord> desc = new CRecord;
        ASSERT_TRUE(book.GetDesc(topics[size_t(t)], desc));
        const std::string fields = desc->GetDelimStrD();
        const std::string line = "NODE|NTOPIC" + std::to_string(t) + fields + "\n";
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
}

// Three writers in one process rewrite six topics' bodies in place, and the process is killed at
// a write chosen by a seeded draw among all that their rewrites make, 50 times. After each round, a
// book that stayed open all along, and a book opened afresh, read every body as one whole version:
// the last one a writer committed or the one it was writing. The checker then finds the file whole.
TEST_F(SharingTest, WritersKilledWhileRewritingInPlaceLeaveEveryPartWhole) {
    constexpr int kRounds = 50;
    TPtr<CLocalBook> kept = MakeBook(path);
    std::vector<uint32_t> topics;
    for (int t = 0; t < kTopics; ++t) {
        TPtr<CRef> node = new CRef;
        const std::string name = "topic" + std::to_string(t);
        ASSERT_TRUE(kept->CreateNode(node, Manifest(name), VersionedBody(0), ""));
        ASSERT_TRUE(kept->MakeBookKey('N', name.c_str(), node, false));
        topics.push_back(node->Loc());
    }
    Versions versions;
    for (int t = 0; t < kTopics; ++t) versions.next[t] = 1;
    uint32_t calls = 0;
    Child counter([&](Child& self) { return Rewriters(self, path, topics, 0, 0); });
    GatherVersions(counter, versions, calls);
    ASSERT_EQ(counter.Wait(), 0);
    ASSERT_GT(calls, uint32_t(kCycles * kTopics * kBodyLines));

    std::mt19937 draw(20260307);
    int hot = 0;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int t = 0; t < kTopics; ++t) versions.next[t] = round * kCycles + 1;
        const uint32_t nth = 1 + draw() % calls;
        Child writers([&](Child& self) { return Rewriters(self, path, topics, round, nth); });
        uint32_t ignored = 0;
        GatherVersions(writers, versions, ignored);
        // Killed, or done before the chosen write came.
        const int code = writers.Wait();
        ASSERT_TRUE(code == 0 || code == -1) << code;
        hot += booktest::JournalHot(path);
        const std::vector<int> seen = WholeVersions(*kept, topics, versions);
        {
            TPtr<CLocalBook> fresh = OpenBook(path);
            ASSERT_TRUE(fresh);
            EXPECT_EQ(WholeVersions(*fresh, topics, versions), seen);
        }
        // A rewrite that ended before its writer could tell is committed too.
        for (int t = 0; t < kTopics; ++t) versions.committed[t] = seen[size_t(t)];
        EXPECT_FALSE(booktest::JournalHot(path));
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
    EXPECT_GE(hot, kRounds / 5) << hot;
    ExpectCheckerFindsNothingBroken(path, *kept, topics);
}

}  // namespace
