// Full-text search: queries over a small book checked against a model of their meaning (sets of
// node locations), with the book as its own index, with a companion word index and with a
// stemmed one; the hash that combines two operands; the syntax the parser refuses; long
// queries; an index that cannot be opened; and the hand-over of a remote book's query.
#include "base/book/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/base/book/bookfiles.h"

namespace {

using booktest::MakeBook;
using booktest::Manifest;

// ---- the model: what a query means, as sets of nodes ----

struct Query;
using QueryPtr = std::shared_ptr<const Query>;

// An operand (op 0: a word or phrase) or an operator ('&', '|', '-') over two queries.
struct Query {
    char op = 0;
    std::string text;
    QueryPtr left;
    QueryPtr right;
};

QueryPtr W(const std::string& text) { return std::make_shared<Query>(Query{0, text, {}, {}}); }
QueryPtr And(QueryPtr a, QueryPtr b) { return std::make_shared<Query>(Query{'&', "", a, b}); }
QueryPtr Or(QueryPtr a, QueryPtr b) { return std::make_shared<Query>(Query{'|', "", a, b}); }
QueryPtr Not(QueryPtr a, QueryPtr b) { return std::make_shared<Query>(Query{'-', "", a, b}); }

using Nodes = std::set<uint32_t>;

// The words of the book's nodes, and which of them the word index and the book itself list: a
// word's hits are those of its index key (its stem, for a stemmed index) and of its own key in
// the book.
struct Model {
    std::map<std::string, Nodes> index;
    std::map<std::string, Nodes> book;
    bool stemmed = false;

    static std::string packed(const std::string& text) {
        std::string key;
        for (char c : text) {
            if (c != ' ') key += char(std::tolower(static_cast<unsigned char>(c)));
        }
        return key;
    }

    Nodes hits(const std::string& text) const {
        Nodes nodes;
        const std::string key = packed(text);
        const auto add = [&](const std::map<std::string, Nodes>& keys, const std::string& k) {
            const auto found = keys.find(k);
            if (found != keys.end()) nodes.insert(found->second.begin(), found->second.end());
        };
        add(index, stemmed ? Stem(key) : key);
        add(book, key);
        return nodes;
    }

    Nodes eval(const QueryPtr& q) const {
        if (!q->op) return hits(q->text);
        const Nodes a = eval(q->left);
        const Nodes b = eval(q->right);
        Nodes out;
        for (uint32_t n : q->op == '|' ? b : Nodes()) out.insert(n);
        for (uint32_t n : a) {
            const bool inB = b.count(n) != 0;
            if (q->op == '|' || (q->op == '&' && inB) || (q->op == '-' && !inB)) out.insert(n);
        }
        return out;
    }

    // The stems of the test's words, as the published algorithm gives them.
    static std::string Stem(const std::string& word) {
        static const std::map<std::string, std::string> stems = {
            {"cats", "cat"},           {"dogs", "dog"},   {"rats", "rat"},
            {"running", "run"},        {"jumps", "jump"}, {"connected", "connect"},
            {"connection", "connect"}, {"birds", "bird"}, {"andes", "and"},
        };
        const auto found = stems.find(word);
        return found == stems.end() ? word : found->second;
    }
};

// The words of the test book; "bigcat" is also what the phrase "big cat" looks up.
const std::vector<std::string> kWords = {"cats",      "dogs",       "mice",  "rats",  "running",
                                         "jumps",     "birds",      "fish",  "andes", "orbit",
                                         "connected", "connection", "bigcat"};

constexpr const char* kDomain = "topics";

std::vector<uint32_t> Locations(const TPtr<CFindList>& hits) {
    std::vector<uint32_t> nodes;
    for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
        nodes.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
    }
    return nodes;
}

// Where the word index lies.
enum class IndexKind { self, companion, stemmed };

class SearchTest : public ::testing::TestWithParam<IndexKind> {
protected:
    void SetUp() override { Build(GetParam()); }

    // Forty nodes; each word stands in about a third of them. With a companion index most
    // words of a node go to the index and some to the book's own keys.
    void Build(IndexKind kind) {
        book = MakeBook(dir / "book.tov", 1000);
        TPtr<CLocalBook> index = book;
        if (kind != IndexKind::self) {
            index = MakeBook(dir / "book.ndx", 1000);
            if (kind == IndexKind::stemmed) index->PutInfoField("stem", "TRUE");
        }
        model.stemmed = kind == IndexKind::stemmed;
        std::mt19937 draw(20);
        for (int i = 0; i < 40; ++i) {
            TPtr<CRef> node = new CRef;
            ASSERT_TRUE(book->CreateNode(node, Manifest("n" + std::to_string(i)), {}, ""));
            for (const std::string& word : kWords) {
                if (draw() % 3 != 0) continue;
                const bool inBook = kind == IndexKind::self || draw() % 5 == 0;
                if (inBook) {
                    AddKey(*book, word, node->Loc());
                    model.book[word].insert(node->Loc());
                } else {
                    const std::string key = model.stemmed ? Model::Stem(word) : word;
                    AddKey(*index, key, node->Loc());
                    model.index[key].insert(node->Loc());
                }
            }
        }
        if (index != book) {
            ASSERT_TRUE(index->Close());
        }
        search = new CSearch(TPtr<CBook>(book));
    }

    static void AddKey(CLocalBook& target, const std::string& word, uint32_t node) {
        const std::string key = std::string(kDomain) + ":A." + word;
        ASSERT_TRUE(target.MakeBookKey('A', key.c_str(), new CRef(node), false)) << target.Error();
    }

    // The search's hits, each node once and each naming the searched book.
    void Expect(const std::string& query, const QueryPtr& meaning) {
        SCOPED_TRACE(query);
        TPtr<CFindList> hits = search->Search(kDomain, query.c_str(), false);
        ASSERT_TRUE(hits) << search->Error();
        EXPECT_EQ(search->Error(), 0u);
        const std::vector<uint32_t> found = Locations(hits);
        EXPECT_EQ(Nodes(found.begin(), found.end()).size(), found.size()) << "a node twice";
        EXPECT_EQ(Nodes(found.begin(), found.end()), model.eval(meaning));
        for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
            auto* hit = static_cast<CFindItem*>(p);
            EXPECT_EQ(hit->GetBook().Ptr(), book.Ptr());
            EXPECT_EQ(hit->GetName(false), nullptr);
            EXPECT_EQ(hit->GetPosition(), 0u);
        }
    }

    void ExpectNone(const std::string& query, uint32_t error) {
        SCOPED_TRACE(query);
        EXPECT_FALSE(search->Search(kDomain, query.c_str(), false));
        EXPECT_EQ(search->Error(), error);
    }

    booktest::ScratchDir dir;
    TPtr<CLocalBook> book;
    TPtr<CSearch> search;
    Model model;
};

std::string KindName(const ::testing::TestParamInfo<IndexKind>& info) {
    static const char* const names[] = {"Self", "Companion", "Stemmed"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Indexes, SearchTest,
                         ::testing::Values(IndexKind::self, IndexKind::companion,
                                           IndexKind::stemmed),
                         KindName);

TEST_P(SearchTest, OperatorsPhrasesAndPrecedence) {
    // The test is only worth its name if the words have hits and overlap.
    ASSERT_FALSE(model.eval(W("cats")).empty());
    ASSERT_FALSE(model.eval(And(W("cats"), W("dogs"))).empty());
    const struct {
        const char* query;
        QueryPtr meaning;
    } cases[] = {
        {"cats", W("cats")},
        {"  Cats  ", W("cats")},
        {"cats & dogs", And(W("cats"), W("dogs"))},
        {"cats and dogs", And(W("cats"), W("dogs"))},
        {"cats AnD dogs", And(W("cats"), W("dogs"))},
        {"cats * dogs", And(W("cats"), W("dogs"))},
        {"cats&dogs", And(W("cats"), W("dogs"))},
        {"cats | dogs", Or(W("cats"), W("dogs"))},
        {"cats + dogs", Or(W("cats"), W("dogs"))},
        {"cats or dogs", Or(W("cats"), W("dogs"))},
        {"cats - dogs", Not(W("cats"), W("dogs"))},
        {"cats butnot dogs", Not(W("cats"), W("dogs"))},
        {"cats-dogs", Not(W("cats"), W("dogs"))},
        {"cats | dogs & mice", Or(W("cats"), And(W("dogs"), W("mice")))},
        {"cats & dogs | mice", Or(And(W("cats"), W("dogs")), W("mice"))},
        {"cats - dogs | mice", Or(Not(W("cats"), W("dogs")), W("mice"))},
        {"cats | dogs - mice", Not(Or(W("cats"), W("dogs")), W("mice"))},
        {"cats - dogs - mice", Not(Not(W("cats"), W("dogs")), W("mice"))},
        {"cats - (dogs - mice)", Not(W("cats"), Not(W("dogs"), W("mice")))},
        {"(cats | dogs) & mice", And(Or(W("cats"), W("dogs")), W("mice"))},
        {"cats & dogs - (mice | rats)", Not(And(W("cats"), W("dogs")), Or(W("mice"), W("rats")))},
        {"((cats))", W("cats")},
        // Phrases are one key with their blanks removed.
        {"\"big cat\"", W("bigcat")},
        {"'big  cat' | fish", Or(W("bigcat"), W("fish"))},
        {"bigcat & \"big cat\"", W("bigcat")},
        {"\"it's\" | birds", Or(W("it's"), W("birds"))},
        // Operator words need their blank; words that begin like them are words.
        {"andes or orbit", Or(W("andes"), W("orbit"))},
        {"cats AND", W("cats")},
        {"cats ANDdogs", W("cats")},
        // Two operands without an operator: the second is dropped.
        {"cats dogs", W("cats")},
        {"cats dogs ", W("cats")},
        {"cats )", W("cats")},
        // Stemming asks the index for the stem, the book for the word as typed.
        {"running | connected", Or(W("running"), W("connected"))},
        {"connection - jumps", Not(W("connection"), W("jumps"))},
        {"nothing", W("nothing")},
        {"nothing | fish", Or(W("nothing"), W("fish"))},
    };
    for (const auto& c : cases) Expect(c.query, c.meaning);
}

// Random queries printed with random spellings and only the parentheses their meaning needs
// (and some more), against the model.
TEST_P(SearchTest, RandomQueriesAgreeWithTheModel) {
    std::mt19937 draw(4122);
    const auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[draw() % choices.size()]);
    };
    // The rank of an operator: & above | and -.
    const auto rank = [](char op) { return op == '&' ? 2 : 1; };
    std::function<QueryPtr(int)> make = [&](int depth) -> QueryPtr {
        if (depth == 0 || draw() % 3 == 0) return W(kWords[draw() % kWords.size()]);
        const char op = "&|-"[draw() % 3];
        QueryPtr left = make(depth - 1);
        QueryPtr right = make(depth - 1);
        return std::make_shared<Query>(Query{op, "", left, right});
    };
    std::function<std::string(const QueryPtr&, int, bool)> print =
        [&](const QueryPtr& q, int outer, bool rightSide) -> std::string {
        if (!q->op) {
            if (q->text == "bigcat" && draw() % 2) return pick({"\"big cat\"", "'big cat'"});
            return q->text;
        }
        std::string op;
        if (q->op == '&') op = pick({"&", "*", "AND ", "and "});
        if (q->op == '|') op = pick({"|", "+", "OR ", "Or "});
        if (q->op == '-') op = pick({"-", "BUTNOT ", "butnot "});
        const bool spaced = op.back() == ' ' || draw() % 2;
        const std::string text = print(q->left, rank(q->op), false) + (spaced ? " " : "") + op +
                                 (spaced && op.back() != ' ' ? " " : "") +
                                 print(q->right, rank(q->op), true);
        const bool needed = rank(q->op) < outer || (rank(q->op) == outer && rightSide);
        return needed || draw() % 5 == 0 ? "(" + text + ")" : text;
    };
    for (int i = 0; i < 150; ++i) {
        const QueryPtr q = make(3);
        Expect(print(q, 0, false), q);
    }
}

// A result comes in the order of combining its operands one operator at a time, each operand's
// nodes in the order its lookups gave them (what a search of that word alone answers).
TEST_P(SearchTest, ResultsComeInTheOrderOfCombiningOneOperatorAtATime) {
    const CSearchHash hash(CSearch::kHashSize);
    std::function<std::vector<uint32_t>(const QueryPtr&)> combined =
        [&](const QueryPtr& q) -> std::vector<uint32_t> {
        if (!q->op) return Locations(search->Search(kDomain, q->text.c_str(), false));
        const std::vector<uint32_t> left = combined(q->left);
        const std::vector<uint32_t> right = combined(q->right);
        if (q->op == '&') return hash.And(left, right);
        if (q->op == '|') return hash.Or(left, right);
        return hash.ButNot(left, right);
    };
    std::mt19937 draw(4123);
    std::function<QueryPtr(int)> make = [&](int depth) -> QueryPtr {
        if (depth == 0 || draw() % 4 == 0) return W(kWords[draw() % kWords.size()]);
        QueryPtr left = make(depth - 1);
        return std::make_shared<Query>(Query{"&|-"[draw() % 3], "", left, make(depth - 1)});
    };
    std::function<std::string(const QueryPtr&)> print = [&](const QueryPtr& q) -> std::string {
        if (!q->op) return q->text;
        return "(" + print(q->left) + " " + q->op + " " + print(q->right) + ")";
    };
    for (int i = 0; i < 100; ++i) {
        const QueryPtr q = make(4);
        const std::string query = print(q);
        SCOPED_TRACE(query);
        TPtr<CFindList> hits = search->Search(kDomain, query.c_str(), false);
        ASSERT_TRUE(hits) << search->Error();
        EXPECT_EQ(Locations(hits), combined(q));
        std::vector<uint32_t> nodes;
        ASSERT_TRUE(search->SearchNodes(kDomain, query.c_str(), false, nodes));
        EXPECT_EQ(nodes, combined(q));
    }
}

// Beyond the old fixed buffers of 1,024 characters, a query is parsed whole.
TEST_P(SearchTest, LongQueriesAreSearchedWhole) {
    std::string query = "fish";
    QueryPtr meaning = W("fish");
    for (int i = 0; i < 300; ++i) {
        const std::string& word = kWords[size_t(i) % kWords.size()];
        query += " | " + word;
        meaning = Or(meaning, W(word));
    }
    query += " - cats";
    meaning = Not(meaning, W("cats"));
    ASSERT_GT(query.size(), 2000u);
    Expect(query, meaning);
    // 64 levels of parentheses are fine.
    Expect(std::string(64, '(') + "cats" + std::string(64, ')'), W("cats"));
}

TEST_P(SearchTest, MalformedQueriesAnswerNothingAndSayWhy) {
    const struct {
        std::string query;
        uint32_t error;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        // A parse error is kept, never overwritten by a lookup.
        {"(cats | dogs", errEvalNoClose},
        {"(", errEvalNoClose},
        {"& cats", errSearchOperand},
        {"cats &", errSearchOperand},
        {"cats | | dogs", errSearchOperand},
        {"cats & ()", errSearchOperand},
        {std::string(65, '(') + "cats" + std::string(65, ')'), errEvalNesting},
        {std::string(100000, '('), errEvalNesting},
        // Quotes and operands that do not pair up.
        {"\"big cat", errSearchOperand},
        {"cats | 'big", errSearchOperand},
        {"\"\"", errSearchOperand},
        {"'   '", errSearchOperand},
        {"\"", errSearchOperand},
        {"cats dogs mice", errSearchOperand},
        {"cats | )", errSearchOperand},
        // Keys longer than the book takes.
        {std::string(60, 'w'), errBookKeyLong},
        {std::string(5000, 'w'), errBookKeyLong},
        {"\"" + std::string(3000, 'p') + " " + std::string(3000, 'q') + "\"", errBookKeyLong},
        {"cats | " + std::string(2000, 'w'), errBookKeyLong},
    };
    for (const auto& c : cases) ExpectNone(c.query, c.error);
    // A long domain is refused the same way, whatever the word.
    const std::string domain(1100, 'd');
    EXPECT_FALSE(search->Search(domain.c_str(), "cats", false));
    EXPECT_EQ(search->Error(), errBookKeyLong);
    // A caller may overwrite the code the parser left.
    search->QueryError(errSearchOperand);
    EXPECT_EQ(search->Error(), errSearchOperand);
    search->QueryError(0);
    EXPECT_EQ(search->Error(), 0u);
    // And the search is usable afterwards.
    Expect("cats | dogs", Or(W("cats"), W("dogs")));
}

TEST_P(SearchTest, DomainsKeepTheirKeysApart) {
    EXPECT_TRUE(search->Search(kDomain, "cats", false)->Number() > 0);
    TPtr<CFindList> other = search->Search("people", "cats", false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Number(), 0);
    other = search->Search(nullptr, "cats", false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Number(), 0);
}

// A lookup that fails ends the search with the book's error.
TEST_P(SearchTest, AFailedLookupAnswersNothing) {
    ASSERT_TRUE(book->Close());
    ExpectNone("cats | dogs", errBookOpen);
}

class IndexFileTest : public ::testing::Test {
protected:
    booktest::ScratchDir dir;
};

// An index file that cannot be opened as a book is reported, not skipped: skipped, the search
// would quietly miss every word it holds.
TEST_F(IndexFileTest, AnIndexThatDoesNotOpenIsReported) {
    TPtr<CLocalBook> book = MakeBook(dir / "book.tov");
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), {}, ""));
    ASSERT_TRUE(book->MakeBookKey('A', "topics:A.cats", node, false));
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    ASSERT_TRUE(search->Search(kDomain, "cats", false));

    tltest::WriteText(dir / "book.ndx", "not a book");
    EXPECT_FALSE(search->Search(kDomain, "cats", false));
    EXPECT_EQ(search->Error(), errBookOpen);

    std::filesystem::remove(dir / "book.ndx");
    std::filesystem::create_directory(dir / "book.ndx");
    EXPECT_FALSE(search->Search(kDomain, "cats", false));
    EXPECT_EQ(search->Error(), errBookOpen);
}

// The index lies beside the book under the book's name with "ndx" for its extension, also
// when the name holds other dots.
TEST_F(IndexFileTest, TheIndexIsFoundByTheBooksName) {
    TPtr<CLocalBook> book = MakeBook(dir / "my.books.tov");
    TPtr<CLocalBook> index = MakeBook(dir / "my.books.ndx");
    ASSERT_TRUE(index->MakeBookKey('A', "topics:A.cats", new CRef(4242), false));
    ASSERT_TRUE(index->Close());
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search(kDomain, "cats", false);
    ASSERT_TRUE(hits) << search->Error();
    EXPECT_EQ(Locations(hits), std::vector<uint32_t>{4242});
    // A stem field other than true, in any case, means words as typed.
    index = booktest::OpenBook(dir / "my.books.ndx");
    index->PutInfoField("stem", "yes");
    ASSERT_TRUE(index->MakeBookKey('A', "topics:A.running", new CRef(77), false));
    ASSERT_TRUE(index->Close());
    hits = search->Search(kDomain, "running | cats", false);
    ASSERT_TRUE(hits) << search->Error();
    EXPECT_EQ(Locations(hits).size(), 2u);
}

// The index stays open between searches, yet what happens to its file meanwhile is seen: keys
// and a header written by another book object (as another process would), the file replaced by
// another, and the file removed.
TEST_F(IndexFileTest, ChangesToTheIndexBetweenSearchesAreSeen) {
    TPtr<CLocalBook> book = MakeBook(dir / "book.tov");
    {
        TPtr<CLocalBook> index = MakeBook(dir / "book.ndx");
        ASSERT_TRUE(index->MakeBookKey('A', "topics:A.cats", new CRef(100), false));
        ASSERT_TRUE(index->Close());
    }
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    const auto found = [&](const char* query) {
        TPtr<CFindList> hits = search->Search(kDomain, query, false);
        EXPECT_TRUE(hits) << search->Error();
        return hits ? hits->Locations() : std::vector<uint32_t>{};
    };
    EXPECT_EQ(found("cats"), std::vector<uint32_t>{100});

    TPtr<CLocalBook> other = booktest::OpenBook(dir / "book.ndx");
    ASSERT_TRUE(other->MakeBookKey('A', "topics:A.cats", new CRef(200), false));
    ASSERT_TRUE(other->MakeBookKey('A', "topics:A.run", new CRef(300), false));
    EXPECT_EQ(found("cats"), (std::vector<uint32_t>{100, 200}));
    EXPECT_TRUE(found("running").empty());
    other->PutInfoField("stem", "true");
    ASSERT_TRUE(other->UpdateInfo());
    EXPECT_EQ(found("running"), std::vector<uint32_t>{300});
    ASSERT_TRUE(other->Close());

    std::filesystem::remove(dir / "book.ndx");
    {
        TPtr<CLocalBook> index = MakeBook(dir / "book.ndx");
        ASSERT_TRUE(index->MakeBookKey('A', "topics:A.cats", new CRef(400), false));
        ASSERT_TRUE(index->Close());
    }
    EXPECT_EQ(found("cats"), std::vector<uint32_t>{400});
    EXPECT_TRUE(found("running").empty());

    std::filesystem::remove(dir / "book.ndx");
    TPtr<CRef> node = new CRef;
    ASSERT_TRUE(book->CreateNode(node, Manifest("n"), {}, ""));
    ASSERT_TRUE(book->MakeBookKey('A', "topics:A.cats", node, false));
    EXPECT_EQ(found("cats"), std::vector<uint32_t>{node->Loc()});
}

// ---- the hash that combines two operands ----

// Buckets by location modulo 32 (absolute value, low 16 bits), handed out from the last bucket
// to the first and in arrival order within one, the left operand's nodes before the right
// one's; 0x80000001 falls into bucket 31. Either operand may be the smaller.
TEST(SearchHashTest, CombinesByLocationInBucketOrder) {
    using V = std::vector<uint32_t>;
    const uint32_t top = 0x80000001u;
    const CSearchHash hash(CSearch::kHashSize);
    EXPECT_EQ(hash.And({1, 33, 2, 65, top}, {33, 2, 34, top}), (V{top, 2, 33}));
    EXPECT_EQ(hash.And({33, 2, 34, top}, {1, 33, 2, 65, top}), (V{top, 2, 33}));
    EXPECT_EQ(hash.And({98, 66, 2, 7}, {2, 98}), (V{98, 2}));
    EXPECT_EQ(hash.Or({1, 33, 2, 65}, {33, 2, 34, top}), (V{top, 2, 34, 1, 33, 65}));
    EXPECT_EQ(hash.Or({34, top}, {1, 33, 2, 65}), (V{top, 34, 2, 1, 33, 65}));
    EXPECT_EQ(hash.ButNot({1, 33, 2, 65}, {33, 34}), (V{2, 1, 65}));
    EXPECT_EQ(hash.ButNot({33, 34}, {1, 33, 2, 65}), (V{34}));
    EXPECT_EQ(hash.And({}, {5}), V{});
    EXPECT_EQ(hash.Or({}, {5, 37}), (V{5, 37}));
}

// Lists in order, of a few runs in order, and in no order (each merged or hashed) combine as
// the plain definition says: membership by location, then a stable ordering by bucket.
TEST(SearchHashTest, EveryShapeOfListCombinesAsDefined) {
    using V = std::vector<uint32_t>;
    const CSearchHash hash(CSearch::kHashSize);
    const auto bucketOrder = [](V nodes) {
        std::stable_sort(nodes.begin(), nodes.end(), [](uint32_t a, uint32_t b) {
            return CSearchHash::Bucket(a, CSearch::kHashSize) >
                   CSearchHash::Bucket(b, CSearch::kHashSize);
        });
        return nodes;
    };
    const auto has = [](const V& nodes, uint32_t n) {
        return std::find(nodes.begin(), nodes.end(), n) != nodes.end();
    };
    std::mt19937 draw(77);
    // Distinct locations, some past 2^31, cut into that many runs in order (0: shuffled).
    const auto list = [&](size_t size, int runs) {
        std::set<uint32_t> distinct;
        while (distinct.size() < size) {
            const uint32_t n = draw() % 3 == 0 ? uint32_t(draw()) : 1 + draw() % (size * 3 + 5);
            if (n != 0) distinct.insert(n);
        }
        V nodes(distinct.begin(), distinct.end());
        std::shuffle(nodes.begin(), nodes.end(), draw);
        if (runs == 0) return nodes;
        const size_t cut = nodes.size() / size_t(runs);
        for (int r = 0; r < runs; ++r) {
            const auto from = nodes.begin() + ptrdiff_t(cut * size_t(r));
            std::sort(from, r + 1 == runs ? nodes.end() : from + ptrdiff_t(cut));
        }
        return nodes;
    };
    for (int i = 0; i < 300; ++i) {
        const V left = list(draw() % 60, int(draw() % 7));
        const V right = list(draw() % 60, int(draw() % 7));
        V both, either = left, leftOnly;
        for (uint32_t n : left) (has(right, n) ? both : leftOnly).push_back(n);
        for (uint32_t n : right) {
            if (!has(left, n)) either.push_back(n);
        }
        EXPECT_EQ(hash.And(left, right), bucketOrder(both));
        EXPECT_EQ(hash.Or(left, right), bucketOrder(either));
        EXPECT_EQ(hash.ButNot(left, right), bucketOrder(leftOnly));
    }
}

// ---- a book of another kind is asked through the book interface ----

// Answers each key from a table, as any book may, or fails with a chosen error.
class TableBook : public CBook {
public:
    TableBook() : CBook("table") {}
    bool FindBookKey(char kind, const char* key, TPtr<CList> hits, bool) override {
        asked.push_back(std::string(1, kind) + key);
        if (answer != 0) {
            SetError(answer);
            return false;
        }
        auto* list = static_cast<CFindList*>(hits.Ptr());
        for (uint32_t location : keys[key]) list->FindInsert(this, new CRef(location), "x", 9);
        return list->Number() > 0;
    }
    std::map<std::string, std::vector<uint32_t>> keys;
    std::vector<std::string> asked;
    uint32_t answer = 0;
};

TEST(OtherBookSearchTest, KeysAreAskedThroughTheBookInterface) {
    TPtr<TableBook> book = new TableBook;
    book->keys[":A.CATS"] = {8, 40, 72, 8};
    book->keys[":A.DOGS"] = {40, 9, 72};
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search(nullptr, "cats - dogs | Dogs & cats", false);
    ASSERT_TRUE(hits) << search->Error();
    // (cats - dogs) | (dogs & cats): 8, then 40 and 72, all in bucket 8.
    EXPECT_EQ(Locations(hits), (std::vector<uint32_t>{8, 40, 72}));
    for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
        auto* hit = static_cast<CFindItem*>(p);
        EXPECT_EQ(hit->GetBook().Ptr(), book.Ptr());
        EXPECT_EQ(hit->GetName(false), nullptr);
        EXPECT_EQ(hit->GetPosition(), 0u);
    }
    EXPECT_EQ(book->asked,
              (std::vector<std::string>{"A:A.CATS", "A:A.DOGS", "A:A.DOGS", "A:A.CATS"}));
    book->answer = errBookKeyIndex;
    EXPECT_FALSE(search->Search(nullptr, "cats", false));
    EXPECT_EQ(search->Error(), errBookKeyIndex);
}

// ---- a remote book searches itself ----

class FakeRemoteBook : public CBook {
    TL_TYPE(RemoteBook, CBook)
public:
    FakeRemoteBook() : CBook("host:4040/book") {}
    bool Search(const char* domain, const char* query, bool flag, TPtr<CList> hits) override {
        asked.push_back(std::string(domain) + "|" + query + "|" + (flag ? "T" : "F"));
        list = hits.Ptr();
        if (answer != 0) {
            SetError(answer);
            return false;
        }
        for (uint32_t location : found) {
            static_cast<CFindList*>(hits.Ptr())->FindInsert(this, new CRef(location), "", 0);
        }
        return !found.empty();
    }
    std::vector<std::string> asked;
    CList* list = nullptr;
    std::vector<uint32_t> found;
    uint32_t answer = 0;
};

TEST(RemoteSearchTest, TheQueryGoesToTheBookAsItStands) {
    TPtr<FakeRemoteBook> remote = new FakeRemoteBook;
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(remote));
    remote->found = {10, 20};
    // Not parsed here: what the local parser would refuse is the server's to judge.
    TPtr<CFindList> hits = search->Search("topics", "(cats | dogs", true);
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits.Ptr(), remote->list);
    EXPECT_EQ(Locations(hits), (std::vector<uint32_t>{10, 20}));
    EXPECT_EQ(search->Error(), 0u);

    remote->found.clear();
    hits = search->Search(nullptr, "cats", false);
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->Number(), 0);
    EXPECT_EQ(remote->asked, (std::vector<std::string>{"topics|(cats | dogs|T", "|cats|F"}));

    // A failing exchange is the search's failure.
    remote->answer = errRemoteReceive;
    EXPECT_FALSE(search->Search("topics", "cats", false));
    EXPECT_EQ(search->Error(), errRemoteReceive);
    // An empty query goes nowhere.
    EXPECT_FALSE(search->Search("topics", "", false));
    EXPECT_EQ(remote->asked.size(), 3u);
}

}  // namespace
