#include "base/core/hshlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/file.h"
#include "base/core/map.h"
#include "base/core/strings.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// An item keyed by a number that is also its hashed-list key.
struct Num : CItem {
    explicit Num(intptr_t n) : n(n) {}
    bool match(void* key) override { return reinterpret_cast<intptr_t>(key) == n; }
    intptr_t n;
};

void* key(intptr_t n) { return reinterpret_cast<void*>(n); }

intptr_t numOf(const TPtr<CItem>& item) { return static_cast<Num*>(item.Ptr())->n; }

// Every value of a key, as GetFirstMap and GetNextMap give them.
Texts values(CMap& map, const char* k, bool ignoreCase = true) {
    Texts out;
    for (std::string v = map.GetFirstMap(k, ignoreCase); !v.empty(); v = map.GetNextMap())
        out.push_back(v);
    return out;
}

Texts itemTexts(CStrList& list) {
    Texts out;
    for (TPtr<CItem> p = list.GetHeadItem(); p; p = p->NextSibItem())
        out.push_back(static_cast<CStrItem*>(p.Ptr())->GetString());
    return out;
}

std::string entry(const std::string& k, const std::string& v) {
    return kMapDelimiter + k + kMapDelimiter + v;
}

// ---- the hashed list ----

TEST(HshList, BucketsAndTheirRange) {
    for (int16_t size : {int16_t(0), int16_t(-4)}) {
        CHshList table(size);
        EXPECT_EQ(table.Size(), 32);
        EXPECT_EQ(table.TableSize(), 32);
    }
    EXPECT_EQ(CHshList(7).TableSize(), 7);
    CHshList table(0);
    EXPECT_FALSE(table.GetList(32));
    EXPECT_FALSE(table.GetList(-1));
    EXPECT_FALSE(table.GetList(5));  // made on first use only
    TPtr<CList> bucket = table.List(key(5));
    EXPECT_EQ(bucket.Ptr(), table.GetList(5).Ptr());
    EXPECT_TRUE(table.GetList(5));
    EXPECT_FALSE(table.addTable(5));
    EXPECT_TRUE(table.addTable(6));

    const struct {
        intptr_t key;
        int16_t bucket;
    } cases[] = {
        {5, 5},
        {37, 5},
        {-37, 5},
        {0x12345, 0x2345 % 32},
        {-0x12345, 0x2345 % 32},
        // Only the low 32 bits of the key count, taken as a signed number.
        {intptr_t(0x7FFFFFFF), int16_t(0xFFFF % 32)},
        {intptr_t(INT32_MIN), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(table.hash(key(c.key)), c.bucket) << c.key;
}

TEST(HshList, InsertFindAndRemove) {
    CHshList table(8);
    for (intptr_t n : {1, 9, 17, 2, 9}) EXPECT_TRUE(table.Insert(key(n), new Num(n), atTail));
    EXPECT_EQ(table.GetList(1)->Number(), 4);  // 1, 9, 17 and 9 share bucket 1

    TPtr<CItem> first = table.GetFirstItem(key(9));
    ASSERT_TRUE(first);
    EXPECT_EQ(numOf(first), 9);
    TPtr<CItem> second = table.GetNextItem();
    ASSERT_TRUE(second);
    EXPECT_NE(first.Ptr(), second.Ptr());
    EXPECT_FALSE(table.GetNextItem());
    EXPECT_FALSE(table.GetFirstItem(key(25)));

    // Remove takes the item that the last find stopped on.
    ASSERT_TRUE(table.GetFirstItem(key(17)));
    TPtr<CItem> removed = table.Remove(atAfter, false);
    EXPECT_EQ(numOf(removed), 17);
    EXPECT_FALSE(table.GetFirstItem(key(17)));
    EXPECT_EQ(table.GetList(1)->Number(), 3);
    EXPECT_TRUE(table.GetFirstItem(key(2)));

    table.Flush();
    EXPECT_FALSE(table.GetList(1));
    EXPECT_FALSE(table.Remove(atAfter, true));  // no current bucket any more
    EXPECT_FALSE(table.GetNextItem());
    EXPECT_FALSE(table.GetFirstItem(key(2)));
}

// A table whose items answer to their own number only, so that its buckets find items by the
// number's hash; it must find what the plain table finds, in the same order.
struct KeyedNums : CHshList {
    explicit KeyedNums(int16_t size) : CHshList(size) {}
    bool keyed() const override { return true; }
    uint32_t keyHash(void* k) override { return uint32_t(reinterpret_cast<intptr_t>(k)); }
    void* itemKey(CItem* item) override {
        auto* num = dynamic_cast<Num*>(item);
        return num ? key(num->n) : nullptr;
    }
};

// A table whose buckets are plain lists, found by walking their links.
struct WalkedNums : CHshList {
    explicit WalkedNums(int16_t size) : CHshList(size) {}
    bool addTable(uint16_t i) override {
        if (Bucket(i)) return false;
        SetBucket(i, new CList);
        return true;
    }
};

// Every item a key finds, with its place in the bucket; a plain item shows as 0.
std::vector<std::pair<intptr_t, int32_t>> finds(CHshList& table, intptr_t k) {
    std::vector<std::pair<intptr_t, int32_t>> out;
    for (TPtr<CItem> p = table.GetFirstItem(key(k)); p; p = table.GetNextItem()) {
        auto* num = dynamic_cast<Num*>(p.Ptr());
        out.emplace_back(num ? num->n : 0, table.List(key(k))->Where());
    }
    return out;
}

TEST(HshList, KeyedBucketsFindWhatAWalkFinds) {
    WalkedNums walked(8);
    CHshList plain(8);
    KeyedNums keyed(8);
    const std::function<void(CHshList&)> steps[] = {
        [](CHshList& t) {
            for (intptr_t n : {1, 9, 17, 9, 2, 25}) t.Insert(key(n), new Num(n), atTail);
        },
        // Straight into a bucket, past the table.
        [](CHshList& t) { t.List(key(9))->Insert(new Num(9), atHead); },
        [](CHshList& t) {
            t.GetFirstItem(key(17));
            t.Remove(atAfter, true);
        },
        // An item that cannot tell its key answers to every key.
        [](CHshList& t) { t.Insert(key(9), new CItem, atBefore); },
        [](CHshList& t) {
            t.GetFirstItem(key(9));
            t.GetNextItem();
            t.Remove(atBefore, true);
            t.List(key(1))->GotoHead();
            t.List(key(1))->Insert(new Num(33), atAfter);
        },
        // More items in one bucket than a bucket keeps hashes for in itself, put in and taken
        // out at its head, inside and at its tail.
        [](CHshList& t) {
            for (intptr_t n = 41; n <= 129; n += 8) t.Insert(key(n), new Num(n), atHead);
            t.List(key(1))->GotoItem(5);
            t.List(key(1))->Insert(new Num(137), atBefore);
            for (intptr_t n : {129, 97, 9, 41}) {
                t.GetFirstItem(key(n));
                t.Remove(atAfter, true);
            }
            t.List(key(1))->GotoItem(3);
            t.List(key(1))->Insert(new Num(145), atAfter);
        },
    };
    for (const auto& step : steps) {
        step(walked);
        step(plain);
        step(keyed);
        for (intptr_t k : {1, 9, 17, 25, 33, 2, 3, 41, 49, 97, 121, 129, 137, 145}) {
            SCOPED_TRACE(k);
            const auto expected = finds(walked, k);
            ASSERT_EQ(finds(plain, k), expected);
            ASSERT_EQ(finds(keyed, k), expected);
            // Finding from the cursor, and after it, as the bucket's own finds do.
            TPtr<CList> w = walked.List(key(k));
            for (CHshList* table : std::initializer_list<CHshList*>{&plain, &keyed}) {
                TPtr<CList> b = table->List(key(k));
                if (w->GotoItem(2) && b->GotoItem(2)) {
                    ASSERT_EQ(b->Find(key(k)), w->Find(key(k)));
                    ASSERT_EQ(b->Where(), w->Where());
                    ASSERT_EQ(b->FindNext(key(k)), w->FindNext(key(k)));
                    ASSERT_EQ(b->Where(), w->Where());
                }
            }
        }
    }
    // A bucket that outlives its table still finds its items.
    TPtr<CList> kept;
    {
        KeyedNums gone(8);
        for (intptr_t n : {1, 9, 17}) gone.Insert(key(n), new Num(n), atTail);
        kept = gone.List(key(9));
    }
    EXPECT_TRUE(kept->FindFirst(key(9)));
    EXPECT_EQ(kept->Where(), 2);
    kept->Insert(new Num(41), atTail);
    EXPECT_TRUE(kept->FindFirst(key(41)));
}

// A line that answers to its own text, as a table of named string items holds.
struct Named : CStrItem {
    explicit Named(const char* text) : CStrItem(text) {}
    bool match(void* key) override {
        return std::strcmp(GetStringPtr(), static_cast<const char*>(key)) == 0;
    }
};

void* name(const char* text) { return const_cast<char*>(text); }

// The lines a name finds, in order; an item of another class shows as "*".
Texts namedFinds(CHshList& table, const char* text) {
    Texts out;
    for (TPtr<CItem> p = table.GetFirstItem(name(text)); p; p = table.GetNextItem()) {
        auto* line = dynamic_cast<CStrItem*>(p.Ptr());
        out.push_back(line ? line->GetString() : "*");
    }
    return out;
}

TEST(HshList, TextTableFindsItemsByTheirTextAsItStands) {
    // One bucket, so that every name is asked of every item.
    CTextHshList table(1, CStrItem::kType);
    TPtr<Named> renamed = new Named("Alpha");
    table.Insert(name("Alpha"), new Named("ALPHA"), atTail);
    table.Insert(name("Alpha"), renamed, atTail);
    // An item of another class answers to every key, and is asked for each.
    table.Insert(name("Alpha"), new CItem, atTail);
    table.Insert(name("Alpha"), new Named("Alpha"), atTail);
    EXPECT_EQ(namedFinds(table, "Alpha"), (Texts{"Alpha", "*", "Alpha"}));
    EXPECT_EQ(namedFinds(table, "ALPHA"), (Texts{"ALPHA", "*"}));

    // A line whose text changes in place is found by its new text only.
    renamed->SetString("Beta");
    EXPECT_EQ(namedFinds(table, "Alpha"), (Texts{"*", "Alpha"}));
    EXPECT_EQ(namedFinds(table, "Beta"), (Texts{"Beta", "*"}));

    ASSERT_TRUE(table.GetFirstItem(name("Beta")));
    table.Remove(atAfter, true);
    EXPECT_EQ(namedFinds(table, "Beta"), (Texts{"*"}));
    EXPECT_EQ(namedFinds(table, "ALPHA"), (Texts{"ALPHA", "*"}));
}

// ---- the map ----

TEST(Map, HashIgnoresCaseAndCharactersWithoutClass) {
    CMap map;
    EXPECT_EQ(map.Size(), 32);
    char ab[] = "ab", dashed[] = "a-b", upper[] = "AB",
         utf8[] =
             "a\xC3\xA9"
             "b";
    EXPECT_EQ(map.hash(ab), map.hash(dashed));
    EXPECT_EQ(map.hash(ab), map.hash(upper));
    EXPECT_EQ(map.hash(ab), map.hash(utf8));
    EXPECT_EQ(uint32_t(map.hash(ab)), (17u * 43 + 18) % 32);
    EXPECT_EQ(TextHash("z9._"), ((42u * 43 + 9) * 43 + 12) * 43 + 13);
}

// The hash as the rule states it against the one in use, on texts of many lengths of
// characters with and without a class, and on views that hold a NUL.
TEST(Map, TextHashFollowsItsRuleOnEveryText) {
    const auto byRule = [](const std::string& text) {
        uint32_t h = 0;
        for (char ch : text) {
            if (!ch) break;
            if (const uint8_t c = MapChar(ch)) h = h * 43 + c;
        }
        return h;
    };
    uint32_t seed = 7;
    for (size_t length = 0; length < 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string text;
            for (size_t i = 0; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                text += char(1 + (seed >> 16) % 255);
            }
            SCOPED_TRACE(text);
            ASSERT_EQ(TextHash(text.c_str()), byRule(text));
            ASSERT_EQ(TextHash(std::string_view(text)), byRule(text));
        }
    }
    const std::string withNul("Key_12\0ab", 9);
    EXPECT_EQ(TextHash(std::string_view(withNul)), TextHash("Key_12"));
    EXPECT_EQ(TextHash(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(TextHash(std::string_view()), 0u);
}

TEST(Map, CaseRulesOfLookups) {
    CMap map;
    ASSERT_TRUE(map.MapInsert("ab", "lower", atTail));
    EXPECT_EQ(map.GetFirstMap("AB", false), "");
    EXPECT_EQ(map.GetFirstMap("AB", true), "lower");
    EXPECT_TRUE(map.Exists("ab", nullptr, false));
    EXPECT_FALSE(map.Exists("Ab", "", false));
    EXPECT_TRUE(map.Exists("Ab", "", true));
    // A value is compared trimmed and without regard to case.
    EXPECT_TRUE(map.Exists("ab", " LOWER ", false));
    EXPECT_FALSE(map.Exists("AB", "lower", false));
    EXPECT_FALSE(map.Exists("ab", "low", false));
    // FindList with a value compares the key without regard to case whatever the flag says.
    TPtr<CStrList> found = map.FindList("AB", "lower", false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->StrItem(), entry("ab", "lower"));
    EXPECT_FALSE(map.FindList("AB", nullptr, false));
    // a-b shares the bucket but is another key.
    EXPECT_EQ(map.GetFirstMap("a-b", true), "");
}

TEST(Map, ValuesOfAKeyInOrder) {
    CMap map;
    ASSERT_TRUE(map.MapInsert("k", "1", atTail));
    ASSERT_TRUE(map.MapInsert("other", "x", atTail));
    ASSERT_TRUE(map.MapInsert("k", "2", atTail));
    EXPECT_EQ(values(map, "k"), (Texts{"1", "2"}));
    EXPECT_EQ(map.GetNextMap(), "");
    EXPECT_EQ(map.GetFirstMap("", true), "");
    EXPECT_EQ(map.GetNextMap(), "");  // an empty key ends the earlier walk too
    EXPECT_EQ(map.GetFirstMap("none", true), "");
    EXPECT_EQ(map.GetNextMap(), "");

    char buffer[4] = "zzz";
    EXPECT_TRUE(map.MapInsert("long", "abcdef", atTail));
    EXPECT_TRUE(map.GetFirstMap("long", buffer, int16_t(sizeof buffer), true));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(map.GetNextMap(buffer, int16_t(sizeof buffer)));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(map.GetFirstMap("k", nullptr, 0, true));
    EXPECT_TRUE(map.GetNextMap(buffer, int16_t(sizeof buffer)));
    EXPECT_STREQ(buffer, "2");
    EXPECT_FALSE(map.GetFirstMap("", buffer, int16_t(sizeof buffer), true));
}

// A caller may look keys up through one buffer, changing its text between calls.
TEST(Map, LookupsThroughOneKeyBuffer) {
    CMap map(7);
    for (const char* k : {"alpha", "beta", "alpha", "gamma"})
        ASSERT_TRUE(map.MapInsert(k, k, atTail));
    char k[16] = "alpha";
    EXPECT_EQ(map.GetFirstMap(k, true), "alpha");
    std::strcpy(k, "beta");
    EXPECT_EQ(map.GetFirstMap(k, true), "beta");
    EXPECT_EQ(map.GetNextMap(), "");
    EXPECT_TRUE(map.Exists(k, nullptr, true));
    std::strcpy(k, "gamma");
    EXPECT_TRUE(map.MapUpdate(k, "g2", true));
    EXPECT_EQ(values(map, "gamma"), (Texts{"g2"}));
    std::strcpy(k, "alpha");
    EXPECT_EQ(map.GetFirstMap(k, true), "alpha");
    std::strcpy(k, "delta");
    EXPECT_EQ(map.GetNextMap(), "alpha");
    EXPECT_FALSE(map.Exists(k, nullptr, true));
    std::strcpy(k, "alpha");
    EXPECT_TRUE(map.MapRemove(k, "alpha", true, atAfter));
    EXPECT_EQ(values(map, k), (Texts{"alpha"}));
}

TEST(Map, RemoveAndUpdate) {
    CMap map;
    for (const char* v : {"1", "2", "3"}) map.MapInsert("k", v, atTail);
    EXPECT_TRUE(map.MapRemove("k", "2", false, atAfter));
    EXPECT_EQ(values(map, "k"), (Texts{"1", "3"}));
    EXPECT_TRUE(map.MapRemove("K", nullptr, true, atAfter));
    EXPECT_EQ(values(map, "k"), (Texts{"3"}));
    EXPECT_FALSE(map.MapRemove("k", "9", true, atAfter));
    EXPECT_FALSE(map.MapRemove("K", nullptr, false, atAfter));

    EXPECT_FALSE(map.MapUpdate("never", "x", true));
    EXPECT_EQ(values(map, "never"), Texts{});
    EXPECT_TRUE(map.MapUpdate("k", "new", true));
    EXPECT_EQ(values(map, "k"), (Texts{"new"}));

    // The entry before the bucket's cursor is updated as well.
    CMap one(1);
    one.MapInsert("a", "1", atTail);
    one.MapInsert("b", "2", atTail);
    EXPECT_TRUE(one.MapUpdate("a", "3", false));
    EXPECT_EQ(values(one, "a"), (Texts{"3"}));
    // Walking the values, the update takes the one the walk stands on.
    one.MapInsert("a", "4", atTail);
    EXPECT_EQ(one.GetFirstMap("a", true), "3");
    EXPECT_EQ(one.GetNextMap(), "4");
    EXPECT_TRUE(one.MapUpdate("a", "5", true));
    EXPECT_EQ(values(one, "a"), (Texts{"3", "5"}));
}

TEST(Map, EntriesTheRecordCannotCarryAreRefused) {
    CMap map;
    const std::string delimiter(1, kMapDelimiter);
    const struct {
        std::string k, v;
    } refused[] = {
        {"a" + delimiter + "b", "v"},
        {"k", "v" + delimiter},
        {"\"open", "v"},
        {"k", std::string(1024, 'v')},
    };
    for (const auto& r : refused) {
        map.SetError(0);
        EXPECT_FALSE(map.MapInsert(r.k.c_str(), r.v.c_str(), atTail)) << r.k;
        EXPECT_NE(map.Error(), 0u);
    }
    EXPECT_TRUE(map.StrList(atTail)->IsEmpty());
    ASSERT_TRUE(map.MapInsert("k", "ok", atTail));
    EXPECT_FALSE(map.MapUpdate("k", ("x" + delimiter).c_str(), true));
    EXPECT_EQ(values(map, "k"), (Texts{"ok"}));
    // Quotes that close, and a quote opened in the last field, read back as they were.
    ASSERT_TRUE(map.MapInsert("'q'", "it's", atTail));
    EXPECT_EQ(values(map, "'q'"), (Texts{"it's"}));
}

// The map's buckets find a key through the hashes of their lines' keys; those follow every
// change of a line, however it is made.
TEST(Map, LookupsFollowChangedLines) {
    CMap map(4);
    for (const char* k : {"alpha", "beta", "gamma", "delta", "Alpha"})
        map.MapInsert(k, "v", atTail);
    const struct {
        const char* name;
        std::function<void(CMap&)> change;
        const char* key;
        Texts values;
    } cases[] = {
        {"an update keeps the key", [](CMap& m) { m.MapUpdate("beta", "w", true); }, "beta", {"w"}},
        {"a line given another key",
         [](CMap& m) {
             TPtr<CStrList> bucket = m.FindList("gamma", nullptr, true);
             bucket->StrReplace(entry("GAMMA2", "g2").c_str());
         },
         "gamma2",
         {"g2"}},
        {"the old key is gone", [](CMap&) {}, "gamma", {}},
        {"a line changed through its item",
         [](CMap& m) {
             TPtr<CStrList> bucket = m.FindList("delta", nullptr, true);
             tlCast<CStrItem>(bucket->Item())->SetString(entry("delta", "d2").c_str());
         },
         "delta",
         {"d2"}},
        {"a line put straight into the bucket",
         [](CMap& m) { m.StrList("alpha")->StrInsert(entry("ALPHA", "a3").c_str(), atHead); },
         "alpha",
         {"a3", "v", "v"}},
        {"removed lines",
         [](CMap& m) { m.MapRemove("alpha", "v", true, atAfter); },
         "alpha",
         {"a3", "v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(map);
        EXPECT_EQ(values(map, c.key), c.values);
    }
    EXPECT_EQ(values(map, "ALPHA", false), Texts{"a3"});
    EXPECT_TRUE(values(map, "Gamma2", false).empty());
    EXPECT_TRUE(map.Exists("GAMMA2", "G2", false));
}

// A line that answers to every search, as a line class of a caller's own may.
struct AnyLine : CStrItem {
    explicit AnyLine(const char* text) : CStrItem(text) {}
    bool match(void*) override { return true; }
};

// Lines of every shape put straight into a map's bucket give the values, and answer Exists,
// as a string list's own record search and records made from its lines have it.
TEST(Map, LinesOfEveryShapeReadAsRecords) {
    const std::string d(1, kMapDelimiter);
    const std::string shapes[] = {
        d + "k",      // no value
        d + "k" + d,  // an empty value
        d + "K" + d + " Spaced " + d + "third",
        d + "\"k" + d + "x\"" + d + "quoted key",
        d + "k" + d + "'a" + d + "b'" + d + "c",
        "|k|other delimiter",
        // Too long to have fields; "-" hashes as the empty key, that such a line is kept under.
        d + "-" + d + std::string(size_t(maxSizeRecord), 'v'),
        d + "-" + d + "dash",
        d + "kk" + d + "longer key",
    };
    CMap map(1);
    ASSERT_TRUE(map.MapInsert("first", "1", atTail));
    TPtr<CStrList> bucket = map.StrList("k");
    CStrList plain;
    plain.StrInsert(entry("first", "1").c_str(), atTail);
    for (const std::string& line : shapes) {
        bucket->StrInsert(line.c_str(), atTail);
        plain.StrInsert(line.c_str(), atTail);
    }
    bucket->Insert(new AnyLine(entry("any", "a").c_str()), atTail);
    plain.Insert(new AnyLine(entry("any", "a").c_str()), atTail);

    const std::string keys[] = {"k", "K", "-", "\"k" + d + "x\"", "kk", "any", "zz"};
    for (const std::string& k : keys) {
        for (bool ignoreCase : {true, false}) {
            SCOPED_TRACE(k + (ignoreCase ? " ignoring case" : ""));
            Texts expected;
            for (bool f = plain.FindFirstRecord(1, k.c_str(), ignoreCase, mpLine); f;
                 f = plain.FindNextRecord(1, k.c_str(), ignoreCase, mpLine)) {
                expected.emplace_back(RecordField(plain.StrItemPtr(), 2));
            }
            Texts byText;
            Texts byBuffer;
            char buffer[64];
            for (bool f = map.GetFirstMap(k.c_str(), buffer, 64, ignoreCase); f;
                 f = map.GetNextMap(buffer, 64)) {
                byBuffer.emplace_back(buffer);
            }
            byText.push_back(map.GetFirstMap(k.c_str(), ignoreCase));
            for (size_t i = 1; i < expected.size(); ++i) byText.push_back(map.GetNextMap());
            EXPECT_EQ(byBuffer, expected);
            // The text form gives the empty text when there is no value.
            EXPECT_EQ(byText, expected.empty() ? Texts{""} : expected);

            for (const char* v : {"", "  ", " spaced", "SPACED ", "quoted key", "a", "x"}) {
                bool exists = false;
                for (bool f = plain.FindFirstRecord(1, k.c_str(), ignoreCase, mpLine); f && !exists;
                     f = plain.FindNextRecord(1, k.c_str(), ignoreCase, mpLine)) {
                    CRecord line;
                    exists =
                        !*v || (line.NewRecord(plain.StrItemPtr()) && line.Match(2, v, weBoth));
                }
                EXPECT_EQ(map.Exists(k.c_str(), v, ignoreCase), exists) << '"' << v << '"';
            }
        }
    }
}

TEST(Map, BucketListsAndTheWholeList) {
    CMap map(4);
    map.MapInsert("b", "2", atTail);
    map.MapInsert("A", "1", atTail);
    map.MapInsert("c", "3", atTail);
    EXPECT_FALSE(map.StrList("zz"));  // a bucket that was never made is not made here
    TPtr<CStrList> bucket = map.StrList("b");
    ASSERT_TRUE(bucket);
    EXPECT_EQ(itemTexts(*bucket), (Texts{entry("b", "2")}));

    EXPECT_EQ(itemTexts(*map.StrList(atSorted)),
              (Texts{entry("A", "1"), entry("b", "2"), entry("c", "3")}));
    EXPECT_EQ(map.StrList(atTail)->Number(), 3);

    map.Flush();
    EXPECT_TRUE(map.StrList(atTail)->IsEmpty());
    EXPECT_TRUE(map.StrList("b"));  // the bucket lists stay
    EXPECT_EQ(map.GetFirstMap("b", true), "");
}

// A bucket kept past its map stays a working list: lines go in and out and are found.
TEST(Map, BucketOutlivesItsMap) {
    TPtr<CStrList> kept;
    {
        CMap map(1);
        for (int i = 0; i < 12; ++i) map.MapInsert(("k" + std::to_string(i)).c_str(), "v", atTail);
        kept = map.StrList("k0");
    }
    ASSERT_TRUE(kept);
    for (int i = 0; i < 12; ++i)
        kept->StrInsert(entry("n" + std::to_string(i), "w").c_str(), atHead);
    kept->GotoHead();
    kept->Remove(atAfter, true);
    EXPECT_EQ(kept->Number(), 23);
    EXPECT_TRUE(kept->FindFirstRecord(1, "K7", true, mpLine));
    EXPECT_EQ(kept->Where(), 19);
    kept->Flush();
    EXPECT_TRUE(kept->IsEmpty());
}

// ---- the map's file ----

class MapFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ + "/map.txt";
    }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tltest::ScratchDir scratch_;
    std::string dir_;
    std::string file_;
};

// Every entry of a map, bucket by bucket, as the map holds them.
Texts entries(CMap& map) { return itemTexts(*map.StrList(atTail)); }

TEST_F(MapFiles, SavedAndLoadedMapIsTheSame) {
    CMap map;
    map.MapInsert("k", "2", atTail);
    map.MapInsert("b", "x", atTail);
    map.MapInsert("k", "1", atTail);  // values of a key keep their order, not sorted
    map.MapInsert("K", "3", atTail);
    map.MapInsert("a", "", atTail);
    map.MapInsert("", "empty key", atTail);
    map.MapInsert("q", "it's \"quoted\"", atTail);
    map.MapInsert("\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", atTail);
    ASSERT_TRUE(map.Save(file_.c_str()));
    EXPECT_EQ(map.Error(), 0u);
    EXPECT_TRUE(contents(file_).starts_with(entry("", "empty key") + "\r\n"));

    CMap loaded;
    ASSERT_TRUE(loaded.Load(file_.c_str()));
    EXPECT_EQ(entries(loaded), entries(map));
    EXPECT_EQ(values(loaded, "k"), (Texts{"2", "1", "3"}));
    EXPECT_EQ(values(loaded, "k", false), (Texts{"2", "1"}));

    // Loading adds to what is there.
    ASSERT_TRUE(loaded.Load(file_.c_str()));
    EXPECT_EQ(values(loaded, "b"), (Texts{"x", "x"}));
}

TEST_F(MapFiles, FileIsSortedByKeyIgnoringCase) {
    CMap map(2);
    map.MapInsert("b", "1", atTail);
    map.MapInsert("C", "2", atTail);
    map.MapInsert("a", "3", atTail);
    map.MapInsert("ab", "4", atTail);
    ASSERT_TRUE(map.Save(file_.c_str()));
    EXPECT_EQ(contents(file_), entry("a", "3") + "\r\n" + entry("ab", "4") + "\r\n" +
                                   entry("b", "1") + "\r\n" + entry("C", "2") + "\r\n");
}

TEST_F(MapFiles, EntriesTheFileCannotCarryAreRefused) {
    for (const std::string& value :
         {std::string("two\nlines"), std::string("cr\r"), std::string(1021, 'v')}) {
        CMap map;
        ASSERT_TRUE(map.MapInsert("k", value.c_str(), atTail));
        EXPECT_FALSE(map.Save(file_.c_str()));
        EXPECT_EQ(map.Error(), errMapEntry);
        EXPECT_FALSE(fs::exists(file_));
    }
    // The longest line the reader takes whole.
    CMap map;
    ASSERT_TRUE(map.MapInsert("k", std::string(1020, 'v').c_str(), atTail));
    ASSERT_TRUE(map.Save(file_.c_str()));
    CMap loaded;
    ASSERT_TRUE(loaded.Load(file_.c_str()));
    EXPECT_EQ(entries(loaded), entries(map));
}

TEST_F(MapFiles, LoadFailuresAndForeignLines) {
    CMap map;
    EXPECT_FALSE(map.Load((dir_ + "/missing").c_str()));
    EXPECT_EQ(map.Error(), errFileNotFound);
    EXPECT_FALSE(map.Save((dir_ + "/no/such/dir").c_str()));
    EXPECT_NE(map.Error(), 0u);

    // Empty lines are skipped; a line of another delimiter is still a key and a value.
    std::ofstream(file_) << "\n|key|value\n\n";
    ASSERT_TRUE(map.Load(file_.c_str()));
    EXPECT_EQ(entries(map), (Texts{entry("key", "value")}));
}

}  // namespace
