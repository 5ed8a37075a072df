// The key hash file: sizes, layout, the key operations, overflow chains and the key walk.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/book/bytes.h"
#include "base/core/record.h"
#include "tests/base/book/bookfiles.h"

namespace {

using booktest::Delete;
using booktest::Find;
using booktest::Insert;
using booktest::MakeHash;
using booktest::Update;

// Walks the whole table and gives every record's text.
std::vector<std::string> Walk(CHash& table) {
    // GetFirstKey and GetNextKey return whether another record follows the one they just filled
    // in. The record that comes with false is still valid, so it is stored too, and the list ends
    // with the end marker "|*|E".
    std::vector<std::string> records;
    TPtr<CRecord> record = new CRecord;
    bool more = table.GetFirstKey(record);
    records.push_back(record->GetDelimStrD());
    while (more) {
        EXPECT_TRUE(table.Walking());
        more = table.GetNextKey(record);
        records.push_back(record->GetDelimStrD());
    }
    EXPECT_FALSE(table.Walking());  // the end ends the walk
    return records;
}

TEST(HashSizes, TheBucketCountIsThePrimeAtOrAboveTheEstimate) {
    const struct {
        // The expected counts leave spare room: 100 keys at 4 slots would just fill 25 buckets,
        // yet 37 are wanted. No keys gives 0 buckets, and two billion keys give only 516811, so
        // the count is capped rather than growing with the estimate.
        int32_t slots;
        int32_t keys;
        uint32_t buckets;
    } cases[] = {{16, 5000, 397},    {16, 100, 11},          {16, 0, 0}, {16, 1, 1}, {4, 100, 37},
                 {16, 100000, 7817}, {1, 2000000000, 516811}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TPtr<CHash> table = new CHash(0, "unused");
        EXPECT_TRUE(table->SetSizes(c.slots, 48, c.keys));
        EXPECT_EQ(table->NrBuckets(), c.buckets);
    }
    // A number that is itself prime comes back unchanged, not as the next prime.
    EXPECT_EQ(CHash::PrimeAtLeast(516793), 516793u);
}

TEST(HashSizes, ImpossibleSizesAreRefusedAndChangeNothing) {
    booktest::ScratchDir dir;
    TPtr<CHash> table = new CHash(0, (dir / "h").c_str());
    EXPECT_TRUE(table->SetSizes(8, 32, 100));
    const uint32_t buckets = table->NrBuckets();
    // Zero slots and a zero key size leave the sizes alone. The key count is then ignored as well:
    // 5000 keys at 8 slots would need at least 625 buckets, but the count made for 100 keys stays.
    EXPECT_TRUE(table->SetSizes(0, 0, 5000));
    EXPECT_EQ(table->NrBuckets(), buckets);
    // One table takes the cases in turn, so a refused call that changed a size would show in the
    // checks below. A key size of 1 has no room for a character beside the ending zero, and 200
    // slots of 1000 would make a bucket of 8 + 200 * 1004 = 200808 bytes.
    for (const auto& [slots, size, keys] :
         {std::tuple{0, 1008, 10}, {0, 1, 10}, {200, 1000, 10}, {-1, 0, 10}, {8, 0, -5}}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(table->SetSizes(slots, size, keys));
        EXPECT_EQ(table->Error(), errHashSizes);
        EXPECT_EQ(table->NrSlots(), 8);
        EXPECT_EQ(table->SizeKey(), 32);
    }
    TPtr<CHash> empty = new CHash(0, (dir / "e").c_str());
    // No keys is a valid size to set, but it gives no buckets, so the refusal comes only when the
    // file is to be made.
    EXPECT_TRUE(empty->SetSizes(16, 48, 0));
    EXPECT_FALSE(empty->Create());
    EXPECT_EQ(empty->Error(), errHashSizes);
}

TEST(HashFile, TheFileIsLaidOutAsStored) {
    booktest::ScratchDir dir;
    TPtr<CHash> table = MakeHash(dir / "h", 2, 6, 4, 12);
    ASSERT_EQ(table->NrBuckets(), 3u);
    // A bucket is an 8-byte head followed by its slots, each a 4-byte location and then the key: 8
    // + 2 * 10 = 28 bytes here. With the 12 bytes in front of the table and its 8 bytes of sizes,
    // the file has 12 + 8 + 3 * 28 = 104.
    const uint32_t bucket = 8 + 2 * (6 + 4);
    ASSERT_TRUE(Insert(*table, "abc", 0x11223344));
    table->Close();
    const std::string bytes = tltest::ReadText(dir / "h");
    ASSERT_EQ(bytes.size(), 12 + 8 + 3 * bucket);
    EXPECT_EQ(bytes.substr(0, 12), std::string(12, '\0'));
    // Low bytes first: 3 buckets in four bytes, then 2 slots and key size 6 in two bytes each. The
    // length is passed because the text would otherwise end at its first zero.
    EXPECT_EQ(bytes.substr(12, 8), std::string("\x03\0\0\0\x02\0\x06\0", 8));
    const uint32_t home = table->myHash("abc");
    const std::string slot = bytes.substr(20 + home * bucket, bucket);
    // The literal is split before "abc" because a, b and c are hex digits and would be read as
    // part of \x11. The 18 bytes are the head, the location and the padded key; the 10 zeros after
    // them are the second, free slot.
    EXPECT_EQ(slot, std::string("\0\0\0\0\0\0\0\0\x44\x33\x22\x11"
                                "abc\0\0\0",
                                18) +
                        std::string(10, '\0'));
}

TEST(HashKeys, KeysCompareExactlyWhileTheHashIgnoresCaseAndPunctuation) {
    booktest::ScratchDir dir;
    TPtr<CHash> table = MakeHash(dir / "h", 4, 16, 200);
    const char* keys[] = {"abc", "ABC", "a-b c", "A_bc", "ab.c"};
    // Keys with the same hash share a home bucket, so only the exact comparison of their texts can
    // keep them apart.
    EXPECT_EQ(table->myHash("abc"), table->myHash("ABC"));
    EXPECT_EQ(table->myHash("abc"), table->myHash("a-b c"));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_TRUE(Insert(*table, keys[i], 100 + i));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Find(*table, keys[i]), 100 + i) << keys[i];
    EXPECT_EQ(Find(*table, "abC"), 0u);

    // An existing key keeps its location; UpdateKey is the way to change it.
    EXPECT_TRUE(Insert(*table, "abc", 999));
    EXPECT_EQ(Find(*table, "abc"), 100u);
    EXPECT_TRUE(Update(*table, "abc", 999));
    EXPECT_EQ(Find(*table, "abc"), 999u);
    EXPECT_FALSE(Update(*table, "missing", 1));

    // A long key counts by its first sizeKey - 1 characters, cut in the caller's buffer.
    char longKey[] = "0123456789abcdefXYZ";
    EXPECT_TRUE(table->InsertKey(longKey, new CRef(5)));
    EXPECT_STREQ(longKey, "0123456789abcde");
    EXPECT_EQ(Find(*table, "0123456789abcdeQQQ"), 5u);
    // The second delete finds nothing and sets the location to 0, so a caller can't mistake the 5
    // from the first delete for a new answer.
    TPtr<CRef> had = new CRef;
    char again[] = "0123456789abcde-other";
    EXPECT_TRUE(table->DeleteKey(again, had));
    EXPECT_EQ(had->Loc(), 5u);
    EXPECT_FALSE(table->DeleteKey(again, had));
    EXPECT_EQ(had->Loc(), 0u);

    char empty[] = "";
    EXPECT_FALSE(table->InsertKey(empty, new CRef(1)));
    EXPECT_EQ(table->Error(), errBookKeyEmpty);
}

// Default sizes and a single home bucket: the 17th key continues the chain.
TEST(HashKeys, AFullBucketContinuesInAnAppendedBucketAndAFreedSlotKeepsTheChain) {
    booktest::ScratchDir dir;
    TPtr<CHash> table = MakeHash(dir / "h", 16, 64, 1);
    ASSERT_EQ(table->NrBuckets(), 1u);
    const uint32_t bucket = table->BucketSize();
    // The table starts at offset 0, so its single home bucket follows the 8 bytes of sizes.
    const uint32_t home = 8;
    for (uint32_t i = 1; i <= 16; ++i) ASSERT_TRUE(Insert(*table, "k" + std::to_string(i), i));
    const uint32_t sizeBefore = table->Size();
    ASSERT_TRUE(Insert(*table, "k17", 17));
    EXPECT_EQ(table->Size(), sizeBefore + bucket);
    char head[8];
    ASSERT_TRUE(table->Seek(home, fromStart));
    ASSERT_TRUE(table->ReadBlock(head, 8, nullptr));
    // The head holds the file offset of the next bucket, which is the old end of the file: 8 +
    // 1096 = 1104. The second word is 1 once a bucket continues.
    EXPECT_EQ(book::Get32(head), sizeBefore);
    EXPECT_EQ(book::Get32(head + 4), 1u);

    // The first key goes, the others move down, and the freed last slot takes the next key;
    // the overflow bucket stays reachable.
    EXPECT_TRUE(Delete(*table, "k1"));
    ASSERT_TRUE(Insert(*table, "k18", 18));
    EXPECT_EQ(table->Size(), sizeBefore + bucket);
    std::vector<char> bytes(bucket);
    ASSERT_TRUE(table->Seek(home, fromStart));
    ASSERT_TRUE(table->ReadBlock(bytes.data(), bucket, nullptr));
    EXPECT_STREQ(bytes.data() + 8 + 4, "k2");
    // Slot 16 starts at 8 + 15 * 68, and its key comes 4 bytes later, after the location.
    EXPECT_STREQ(bytes.data() + 8 + 15 * 68 + 4, "k18");
    EXPECT_EQ(book::Get32(bytes.data() + 4), 1u);
    for (uint32_t i = 2; i <= 18; ++i) EXPECT_EQ(Find(*table, "k" + std::to_string(i)), i) << i;
    EXPECT_EQ(Find(*table, "k1"), 0u);
}

// Thousands of keys in a table sized for far fewer, so that chains run long; deletes free slots
// in buckets that continue, and later inserts fill them. Every surviving key is found, also
// through a second opening of the file.
TEST(HashKeys, ThousandsOfKeysSurviveDeletesAndInserts) {
    booktest::ScratchDir dir;
    // 100 keys at 4 slots give 37 buckets, so 148 home slots take 3000 keys and a chain averages
    // about 20 buckets. The fixed seed makes each run repeat the same operations.
    TPtr<CHash> table = MakeHash(dir / "h", 4, 24, 100);
    std::map<std::string, uint32_t> model;
    std::mt19937 random(7);
    for (uint32_t i = 1; i <= 3000; ++i) {
        const std::string key = "key." + std::to_string(i);
        ASSERT_TRUE(Insert(*table, key, i));
        model[key] = i;
    }
    for (uint32_t round = 0; round < 3000; ++round) {
        // Numbers 3001 to 4000 were not inserted above, so the rounds meet new keys as well as
        // deleted ones. Locations from 10000 up can't be confused with the first ones, 1 to 3000.
        const std::string key = "key." + std::to_string(random() % 4000 + 1);
        const uint32_t location = 10000 + round;
        // A key that is present is deleted in two rounds of three and updated in the third: round
        // 4 deletes, round 6 updates. An absent key is inserted.
        if (model.count(key) && round % 3 != 0) {
            ASSERT_TRUE(Delete(*table, key));
            model.erase(key);
        } else if (!model.count(key)) {
            ASSERT_TRUE(Insert(*table, key, location));
            model[key] = location;
        } else {
            ASSERT_TRUE(Update(*table, key, location));
            model[key] = location;
        }
    }
    table->Close();
    TPtr<CHash> again = new CHash(0, (dir / "h").c_str());
    ASSERT_TRUE(again->Open());
    for (uint32_t i = 1; i <= 4000; ++i) {
        const std::string key = "key." + std::to_string(i);
        const auto it = model.find(key);
        ASSERT_EQ(Find(*again, key), it == model.end() ? 0u : it->second) << key;
    }
    size_t walked = 0;
    // Counts the records that begin with "|key.", which skips the markers. A key stored twice
    // would still be found by the lookups above, but would make this count too high.
    for (const std::string& record : Walk(*again)) walked += record.rfind("|key.", 0) == 0;
    EXPECT_EQ(walked, model.size());
}

TEST(HashWalk, RecordsRunFromTheLastSlotOfTheLastBucket) {
    booktest::ScratchDir dir;
    TPtr<CHash> table = MakeHash(dir / "h", 16, 64, 1);
    EXPECT_EQ(Walk(*table), (std::vector<std::string>{"|*|H|1|1096|16|64|1096", "|*|B", "|*|E"}));
    ASSERT_TRUE(Insert(*table, "first", 10));
    ASSERT_TRUE(Insert(*table, "second", 20));
    EXPECT_EQ(Walk(*table), (std::vector<std::string>{"|*|H|1|1096|16|64|1096", "|second|20",
                                                      "|first|10", "|*|E"}));

    // Two home buckets of two slots; the chain of one runs on into an overflow bucket.
    TPtr<CHash> small = MakeHash(dir / "s", 2, 8, 3);
    ASSERT_EQ(small->NrBuckets(), 2u);
    std::vector<std::string> inOne;
    // Tries names until three hash to bucket 1. With two slots in a bucket, the third has to go to
    // an overflow bucket.
    for (int i = 0; inOne.size() < 3; ++i) {
        const std::string key = "x" + std::to_string(i);
        if (small->myHash(key.c_str()) == 1) inOne.push_back(key);
    }
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(Insert(*small, inOne[i], i + 1));
    // The overflow bucket lies behind both home buckets, at 8 + 2 * 32 = 72, and the walk gives it
    // right after the bucket that links to it, before bucket 0.
    const uint32_t overflow = 8 + 2 * small->BucketSize();
    EXPECT_EQ(Walk(*small),
              (std::vector<std::string>{"|*|H|2|64|2|8|32", "|" + inOne[1] + "|2",
                                        "|" + inOne[0] + "|1", "|*|C|" + std::to_string(overflow),
                                        "|" + inOne[2] + "|3", "|*|H|0|0|2|8|32", "|*|B", "|*|E"}));
}

// Two objects on one file stand for two processes taking turns under the book lock: neither
// may write back a bucket it read before the other's change.
TEST(HashKeys, ABucketReadEarlierIsNeverWrittenBackOverAnotherWritersChange) {
    booktest::ScratchDir dir;
    TPtr<CHash> one = MakeHash(dir / "h", 16, 32, 1);
    TPtr<CHash> two = new CHash(0, (dir / "h").c_str());
    ASSERT_TRUE(two->Open());
    // The writers alternate, so each one's last view of the bucket is out of date when it writes.
    // Had the first kept its copy with only "a", adding "c" would wipe out "b". Deleting "a" then
    // moves "b" down a slot, so the update must look for it afresh.
    ASSERT_TRUE(Insert(*one, "a", 1));
    ASSERT_TRUE(Insert(*two, "b", 2));
    ASSERT_TRUE(Insert(*one, "c", 3));
    ASSERT_TRUE(Delete(*two, "a"));
    ASSERT_TRUE(Update(*one, "b", 22));
    for (CHash* table : {one.Ptr(), two.Ptr()}) {
        EXPECT_EQ(Find(*table, "a"), 0u);
        EXPECT_EQ(Find(*table, "b"), 22u);
        EXPECT_EQ(Find(*table, "c"), 3u);
    }
}

TEST(HashFile, AnOpenedTableTakesItsSizesFromTheFile) {
    booktest::ScratchDir dir;
    TPtr<CHash> made = MakeHash(dir / "h", 16, 48, 5000);
    ASSERT_TRUE(Insert(*made, "kept", 42));
    made->Close();

    TPtr<CHash> later = new CHash(0, (dir / "h").c_str());
    ASSERT_TRUE(later->SetSizes(4, 20, 10));
    ASSERT_TRUE(later->Open());
    // Once the file is open, its own bucket count holds: 100 keys at 16 slots would give 11, but
    // the 397 made for 5000 keys stay.
    EXPECT_TRUE(later->SetSizes(16, 48, 100));
    EXPECT_EQ(later->NrBuckets(), 397u);
    EXPECT_EQ(later->NrSlots(), 16);
    EXPECT_EQ(later->SizeKey(), 48);
    EXPECT_EQ(Find(*later, "kept"), 42u);
}

TEST(HashFile, ADamagedFileIsRefusedWithoutEndingTheProcess) {
    booktest::ScratchDir dir;
    const std::string path = dir / "h";
    const struct {
        const char* name;
        // The second case claims 16 buckets of 8 + 16 * 52 = 840 bytes but has only 100 bytes
        // after the sizes. The third has bytes enough for its one bucket, so what is refused there
        // is the key size, 1008.
        std::string bytes;
    } cases[] = {
        {"no sizes", std::string(8, '\0')},
        {"too short for its buckets",
         std::string("\x10\0\0\0\x10\0\x30\0", 8) + std::string(100, '\0')},
        {"a key size no table has",
         std::string("\x01\0\0\0\x10\0\xF0\x03", 8) + std::string(70000, '\0')},
        {"shorter than its sizes", std::string("\x01\0", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::WriteText(path, c.bytes);
        TPtr<CHash> table = new CHash(0, path.c_str());
        EXPECT_FALSE(table->Open());
        EXPECT_NE(table->Error(), 0u);
        EXPECT_FALSE(table->FileIsOpen());
    }

    // An overflow link that points back at its own bucket ends the search instead of looping.
    TPtr<CHash> table = MakeHash(path, 1, 8, 1);
    ASSERT_TRUE(Insert(*table, "a", 1));
    ASSERT_TRUE(Insert(*table, "b", 2));
    // With one slot in the single home bucket, "b" went to an overflow bucket at 8 + 20 = 28. Only
    // the 8-byte head is overwritten, with a link to 28 itself, so the keys stay as they were.
    const uint32_t overflow = 8 + table->BucketSize();
    char link[8];
    book::Put32(link, overflow);
    book::Put32(link + 4, 1);
    ASSERT_TRUE(table->Seek(overflow, fromStart));
    ASSERT_TRUE(table->WriteBlock(link, 8));
    EXPECT_EQ(Find(*table, "zz"), 0u);
    EXPECT_EQ(table->Error(), errHashDamaged);
    // "a" sits in the home bucket, so the search ends before it reaches the looping link.
    EXPECT_EQ(Find(*table, "a"), 1u);
}

}  // namespace
