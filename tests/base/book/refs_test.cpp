// Node references and reference chains of the key index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/book/bytes.h"
#include "tests/base/book/bookfiles.h"

namespace {

using booktest::Chain;
using booktest::Find;
using booktest::Insert;
using booktest::MakeRefs;
using RefNodes = std::vector<uint32_t>;

uint32_t Add(CRefs& refs, uint32_t chain, uint32_t node) {
    return refs.InsertRef(chain, new CRef(node));
}

bool Remove(CRefs& refs, uint32_t chain, uint32_t node) {
    return refs.DeleteRef(chain, new CRef(node));
}

TEST(Refs, ReferencesCompareByLocation) {
    TPtr<CRef> a = new CRef(5);
    TPtr<CRef> b = new CRef(a);
    b->Loc(6);
    EXPECT_EQ(a->Loc(), 5u);
    EXPECT_TRUE(*a != *b);
    b->Loc(5);
    EXPECT_TRUE(*a == *b);
    b->Clear();
    EXPECT_EQ(b->Loc(), 0u);
}

// In a book file: the reserve, 2 zero bytes, nrRefs, then the hash's sizes and home buckets.
TEST(Refs, TheSlotCountStandsBeforeTheHashSizes) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 8, 16, 48, 5000);
    ASSERT_TRUE(Insert(*refs, "<Book>", 4242));
    refs->Close();
    const std::string bytes = tltest::ReadText(dir / "b");
    EXPECT_EQ(bytes.substr(512, 12), std::string("\0\0\x08\0\x8d\x01\0\0\x10\0\x30\0", 12));
    EXPECT_EQ(bytes.size(), 524u + 397u * 840u);

    TPtr<CRefs> again = new CRefs(512, (dir / "b").c_str());
    ASSERT_TRUE(again->Open());
    EXPECT_EQ(again->NrRefs(), 8);
    EXPECT_EQ(Find(*again, "<Book>"), 4242u);
}

TEST(Refs, ChainsGrowByAppendedBucketsAndNeverNameANodeTwice) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 8, 16, 48, 100);
    const uint32_t size = refs->Size();
    const uint32_t chain = Add(*refs, 0, 1001);
    EXPECT_EQ(chain, size);
    for (uint32_t node = 1002; node <= 1009; ++node) EXPECT_EQ(Add(*refs, chain, node) != 0, true);
    EXPECT_EQ(refs->Size(), size + 2 * 36);
    EXPECT_EQ(Chain(*refs, chain),
              (RefNodes{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
    char next[4];
    ASSERT_TRUE(refs->Seek(chain, fromStart));
    ASSERT_TRUE(refs->ReadBlock(next, 4, nullptr));
    EXPECT_EQ(book::Get32(next), size + 36);

    // A node the chain holds is not added again, before or after a free slot.
    EXPECT_EQ(Add(*refs, chain, 1003), chain);
    EXPECT_FALSE(Remove(*refs, chain, 1002));
    EXPECT_EQ(Add(*refs, chain, 1009), size + 36);
    EXPECT_EQ(Chain(*refs, chain), (RefNodes{1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009}));
    EXPECT_EQ(refs->Size(), size + 2 * 36);

    // The slot freed in the first bucket takes the next node.
    EXPECT_EQ(Add(*refs, chain, 1010), chain);
    EXPECT_EQ(Chain(*refs, chain),
              (RefNodes{1001, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1009}));

    EXPECT_FALSE(Remove(*refs, chain, 4444));
    for (uint32_t node : {1001u, 1003u, 1004u, 1005u, 1006u, 1007u, 1008u, 1010u}) {
        EXPECT_FALSE(Remove(*refs, chain, node));
    }
    EXPECT_TRUE(Remove(*refs, chain, 1009));
    EXPECT_EQ(Chain(*refs, chain), RefNodes{});
    EXPECT_FALSE(Remove(*refs, 0, 1009));
}

TEST(Refs, ASlotMarkedNoNodeIsSkippedAndReused) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 4, 16, 48, 100);
    const uint32_t chain = Add(*refs, 0, 7);
    Add(*refs, chain, 8);
    char none[4];
    book::Put32(none, 0xFFFFFFFF);
    ASSERT_TRUE(refs->Seek(chain + 4, fromStart));
    ASSERT_TRUE(refs->WriteBlock(none, 4));
    EXPECT_EQ(Chain(*refs, chain), RefNodes{8});
    EXPECT_EQ(Add(*refs, chain, 9), chain);
    EXPECT_EQ(Chain(*refs, chain), (RefNodes{9, 8}));
}

// A chain made before this index opened it: buckets of four, slots freed by deletions in the
// first two and one marked no node in the third. InsertNewRef continues it as InsertRef does:
// the same answers, the same walk and the same bytes after every node, also after a deletion
// in between.
TEST(Refs, NewNodesGoWhereInsertRefPutsThem) {
    booktest::ScratchDir dir;
    uint32_t chain = 0;
    {
        TPtr<CRefs> made = MakeRefs(dir / "made", 4, 16, 48, 100);
        chain = Add(*made, 0, 101);
        for (uint32_t node = 102; node <= 112; ++node) ASSERT_NE(Add(*made, chain, node), 0u);
        ASSERT_FALSE(Remove(*made, chain, 102));
        ASSERT_FALSE(Remove(*made, chain, 106));
        const uint32_t third = made->Size() - 20;
        char none[4];
        book::Put32(none, 0xFFFFFFFF);
        ASSERT_TRUE(made->WriteBlockAt(third + 8, none, 4));
        ASSERT_TRUE(made->Close());
    }
    const std::string bytes = tltest::ReadText(dir / "made");
    tltest::WriteText(dir / "old", bytes);
    tltest::WriteText(dir / "new", bytes);
    TPtr<CRefs> old = new CRefs(512, (dir / "old").c_str());
    TPtr<CRefs> fresh = new CRefs(512, (dir / "new").c_str());
    ASSERT_TRUE(old->Open());
    ASSERT_TRUE(fresh->Open());
    EXPECT_EQ(Chain(*fresh, chain), (RefNodes{101, 103, 104, 105, 107, 108, 109, 111, 112}));

    for (uint32_t node = 201; node <= 230; ++node) {
        SCOPED_TRACE(node);
        EXPECT_EQ(fresh->InsertNewRef(chain, new CRef(node)), Add(*old, chain, node));
        if (node == 215) {
            EXPECT_EQ(Remove(*fresh, chain, 107), Remove(*old, chain, 107));
            EXPECT_EQ(Remove(*fresh, chain, 209), Remove(*old, chain, 209));
        }
        ASSERT_EQ(Chain(*fresh, chain), Chain(*old, chain));
        ASSERT_TRUE(tltest::ReadText(dir / "new") == tltest::ReadText(dir / "old"));
        if (node == 203) {
            EXPECT_EQ(Chain(*fresh, chain),
                      (RefNodes{101, 103, 104, 201, 105, 107, 108, 202, 109, 203, 111, 112}));
        }
    }
    EXPECT_EQ(Chain(*fresh, chain).size(), 37u);
}

// A node standing in the bucket that InsertNewRef would write is not added again; a new chain
// is made as InsertRef makes it.
TEST(Refs, NewNodesAreNotAddedTwiceWhereTheyAreSeen) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 4, 16, 48, 100);
    const uint32_t size = refs->Size();
    const uint32_t chain = refs->InsertNewRef(0, new CRef(1));
    EXPECT_EQ(chain, size);
    for (uint32_t node = 2; node <= 6; ++node) refs->InsertNewRef(chain, new CRef(node));
    const uint32_t second = size + 20;
    EXPECT_EQ(refs->InsertNewRef(chain, new CRef(5)), second);
    EXPECT_EQ(Chain(*refs, chain), (RefNodes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(refs->Size(), size + 40);
}

// Two indexes on one file: a free slot that one knows of and the other took is not written
// over, and buckets the other appended are gone on after.
TEST(Refs, NewNodesGoAfterWhatAnotherIndexAdded) {
    booktest::ScratchDir dir;
    TPtr<CRefs> first = MakeRefs(dir / "b", 4, 16, 48, 100);
    const uint32_t chain = Add(*first, 0, 1);
    for (uint32_t node = 2; node <= 10; ++node) first->InsertNewRef(chain, new CRef(node));
    ASSERT_FALSE(Remove(*first, chain, 2));
    ASSERT_FALSE(Remove(*first, chain, 6));
    first->InsertNewRef(chain, new CRef(11));

    TPtr<CRefs> second = new CRefs(512, (dir / "b").c_str());
    ASSERT_TRUE(second->Open());
    Add(*second, chain, 12);
    first->InsertNewRef(chain, new CRef(13));
    Add(*second, chain, 14);
    Add(*second, chain, 15);
    first->InsertNewRef(chain, new CRef(16));
    EXPECT_EQ(Chain(*first, chain),
              (RefNodes{1, 3, 4, 11, 5, 7, 8, 12, 9, 10, 13, 14, 15, 16}));
}

TEST(Refs, AChainOutsideTheFileIsRefused) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 4, 16, 48, 100);
    TPtr<CRef> ref = new CRef;
    for (uint32_t chain : {0u, 600u, refs->Size(), 0xFFFFFFF0u}) {
        SCOPED_TRACE(chain);
        EXPECT_FALSE(refs->GetFirstRef(chain, ref));
        EXPECT_EQ(refs->InsertRef(chain ? chain : 1, ref), 0u);
        EXPECT_EQ(refs->InsertNewRef(chain ? chain : 1, ref), 0u);
    }
    EXPECT_EQ(refs->Error(), errHashDamaged);
}

// GetAllRefs reads buckets that lie one after the other together: it answers what the walk of
// GetFirstRef and GetNextRef answers, for a chain of one bucket, one written in one go past the
// largest read (buckets of 256 slots, 64 KiB hold 63 of them), chains written in turns, and one
// with free and no-node slots.
TEST(Refs, AWholeWalkReadsWhatTheWalkBucketByBucketReads) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 256, 16, 48, 100);
    const auto add = [&](uint32_t chain, uint32_t node) {
        return refs->InsertNewRef(chain, new CRef(node));
    };
    const auto chainOf = [&](uint32_t first, uint32_t count) {
        const uint32_t chain = add(0, first);
        for (uint32_t node = first + 1; node < first + count; ++node) add(chain, node);
        return chain;
    };
    const uint32_t single = chainOf(1, 200);
    const uint32_t run = chainOf(100000, 256 * 150 + 7);
    // Written in turns: every bucket of one lies between two of the other.
    const uint32_t a = add(0, 500000);
    const uint32_t b = add(0, 600000);
    for (uint32_t i = 1; i < 256 * 5; ++i) {
        add(a, 500000 + i);
        add(b, 600000 + i);
    }
    const uint32_t holed = chainOf(700000, 256 * 3);
    ASSERT_FALSE(Remove(*refs, holed, 700300));
    char none[4];
    book::Put32(none, 0xFFFFFFFF);
    ASSERT_TRUE(refs->WriteBlockAt(holed + 4 + 4 * 9, none, 4));

    for (const uint32_t chain : {single, run, a, b, holed, 0u}) {
        SCOPED_TRACE(chain);
        RefNodes all;
        EXPECT_TRUE(refs->GetAllRefs(chain, all));
        EXPECT_EQ(all, Chain(*refs, chain));
    }
    RefNodes more{42};
    EXPECT_TRUE(refs->GetAllRefs(single, more));
    EXPECT_EQ(more.size(), 201u);
    EXPECT_EQ(more.front(), 42u);
}

// A damaged link ends the whole walk with errHashDamaged and the nodes of the buckets read
// before it: one past the file's end, one whose bucket the file cuts short, one into the hash's
// home buckets, one far beyond any file, and one back to the chain's start (a loop).
TEST(Refs, AWholeWalkStopsAtADamagedLink) {
    booktest::ScratchDir dir;
    TPtr<CRefs> refs = MakeRefs(dir / "b", 4, 16, 48, 100);
    const uint32_t chain = Add(*refs, 0, 1);
    for (uint32_t node = 2; node <= 12; ++node) Add(*refs, chain, node);
    const uint32_t second = chain + 20;
    const uint32_t size = refs->Size();
    struct Case {
        const char* name;
        uint32_t link;
        RefNodes read;
    };
    const Case cases[] = {
        {"past the end", size, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"cut short", size - 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"into the home buckets", 600, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"far beyond", 0xFFFFFFF0u, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    char link[4];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book::Put32(link, c.link);
        ASSERT_TRUE(refs->WriteBlockAt(second, link, 4));
        RefNodes read;
        EXPECT_FALSE(refs->GetAllRefs(chain, read));
        EXPECT_EQ(refs->Error(), errHashDamaged);
        EXPECT_EQ(read, c.read);
    }
    book::Put32(link, chain);
    ASSERT_TRUE(refs->WriteBlockAt(second, link, 4));
    RefNodes looped;
    EXPECT_FALSE(refs->GetAllRefs(chain, looped));
    EXPECT_EQ(refs->Error(), errHashDamaged);
    EXPECT_GT(looped.size(), 12u);
}

}  // namespace
