// The full-text search's evaluation: the word index, the lookup of each operand, and the
// combination of two operands' hits through a hash by node location.
#include "base/book/search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/book/localbook.h"
#include "base/core/assert.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

// The book's name with its extension replaced by "ndx"; empty for a book without a name.
std::string indexName(const char* bookName) {
    if (StrEmpty(bookName)) return std::string();
    std::string name = bookName;
    CutExtension(name.data());
    name.resize(std::strlen(name.c_str()));
    return name + ".ndx";
}

// Whether each location is greater than the one before: a key's chain lists its nodes in the
// order they were keyed, which is mostly the order the book made them in, so this is common.
bool ascending(const std::vector<uint32_t>& nodes) {
    return std::adjacent_find(nodes.begin(), nodes.end(), std::greater_equal<uint32_t>()) ==
           nodes.end();
}

// A location and its place in a list.
struct Placed {
    uint32_t location;
    uint32_t at;
};

// The list's locations with their places, by location (equal ones in list order), when it is
// made of a few runs in order, as an index's chain followed by the book's, or a combination of
// such: merging them takes a few passes. False for more runs, which a hash handles better.
bool byLocation(const std::vector<uint32_t>& nodes, std::vector<Placed>& sorted) {
    constexpr size_t kFewRuns = 4;
    size_t starts[kFewRuns] = {0};
    size_t runs = 1;
    for (size_t i = 1; i < nodes.size(); ++i) {
        if (nodes[i] >= nodes[i - 1]) continue;
        if (runs == kFewRuns) return false;
        starts[runs++] = i;
    }
    sorted.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) sorted[i] = Placed{nodes[i], uint32_t(i)};
    const auto before = [](const Placed& a, const Placed& b) { return a.location < b.location; };
    for (size_t run = 1; run < runs; ++run) {
        const size_t end = run + 1 < runs ? starts[run + 1] : sorted.size();
        std::inplace_merge(sorted.begin(), sorted.begin() + ptrdiff_t(starts[run]),
                           sorted.begin() + ptrdiff_t(end), before);
    }
    return true;
}

// Keeps the first of each location.
void dropRepeats(std::vector<uint32_t>& nodes) {
    if (ascending(nodes)) return;
    std::vector<Placed> sorted;
    if (byLocation(nodes, sorted)) {
        std::vector<bool> repeat(nodes.size(), false);
        for (size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].location == sorted[i - 1].location) repeat[sorted[i].at] = true;
        }
        size_t kept = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!repeat[i]) nodes[kept++] = nodes[i];
        }
        nodes.resize(kept);
        return;
    }
    LocationIndex seen;
    seen.reserve(nodes.size());
    const auto kept = std::remove_if(nodes.begin(), nodes.end(),
                                     [&](uint32_t location) { return !seen.add(location, 0); });
    nodes.erase(kept, nodes.end());
}

}  // namespace

CSearchItem::CSearchItem(const char* key) : key(key ? key : "") {
    SetTypeCode(kType);
    TL_ASSERT_AS(!this->key.empty(), "!StrEmpty(_key)");
}

int16_t CSearchHash::Bucket(uint32_t location, int16_t size) {
    // Widened first: the absolute value of the smallest 32-bit number does not fit 32 bits.
    const int64_t n = std::llabs(int64_t(int32_t(location)));
    return int16_t((n & 0xFFFF) % size);
}

std::vector<bool> CSearchHash::found(const std::vector<uint32_t>& left,
                                     const std::vector<uint32_t>& right) {
    std::vector<bool> keep(left.size(), false);
    std::vector<Placed> lefts;
    std::vector<Placed> rights;
    if (byLocation(left, lefts) && byLocation(right, rights)) {
        size_t r = 0;
        for (const Placed& node : lefts) {
            while (r < rights.size() && rights[r].location < node.location) ++r;
            if (r == rights.size()) break;
            if (rights[r].location == node.location) keep[node.at] = true;
        }
        return keep;
    }
    LocationIndex index;
    uint32_t at = 0;
    if (right.size() <= left.size()) {
        index.reserve(right.size());
        for (const uint32_t location : right) index.add(location, 0);
        for (size_t i = 0; i < left.size(); ++i) keep[i] = index.find(left[i], at);
    } else {
        index.reserve(left.size());
        for (size_t i = 0; i < left.size(); ++i) index.add(left[i], uint32_t(i));
        for (const uint32_t location : right) {
            if (index.find(location, at)) keep[at] = true;
        }
    }
    return keep;
}

std::vector<uint32_t> CSearchHash::leftKept(const std::vector<uint32_t>& left,
                                            const std::vector<uint32_t>& right, bool inRight) {
    const std::vector<bool> present = found(left, right);
    std::vector<uint32_t> kept;
    for (size_t i = 0; i < left.size(); ++i) {
        if (present[i] == inRight) kept.push_back(left[i]);
    }
    return kept;
}

std::vector<uint32_t> CSearchHash::AndKept(const std::vector<uint32_t>& left,
                                           const std::vector<uint32_t>& right) {
    return leftKept(left, right, true);
}

std::vector<uint32_t> CSearchHash::OrKept(const std::vector<uint32_t>& left,
                                          const std::vector<uint32_t>& right) {
    const std::vector<bool> inLeft = found(right, left);
    std::vector<uint32_t> kept = left;
    for (size_t i = 0; i < right.size(); ++i) {
        if (!inLeft[i]) kept.push_back(right[i]);
    }
    return kept;
}

std::vector<uint32_t> CSearchHash::ButNotKept(const std::vector<uint32_t>& left,
                                              const std::vector<uint32_t>& right) {
    return leftKept(left, right, false);
}

std::vector<uint32_t> CSearchHash::And(const std::vector<uint32_t>& left,
                                       const std::vector<uint32_t>& right) const {
    return InBucketOrder(AndKept(left, right));
}

std::vector<uint32_t> CSearchHash::Or(const std::vector<uint32_t>& left,
                                      const std::vector<uint32_t>& right) const {
    return InBucketOrder(OrKept(left, right));
}

std::vector<uint32_t> CSearchHash::ButNot(const std::vector<uint32_t>& left,
                                          const std::vector<uint32_t>& right) const {
    return InBucketOrder(ButNotKept(left, right));
}

// A stable counting sort by bucket, the last bucket first; a list already in that order, as
// what is left of one, stays as it is.
std::vector<uint32_t> CSearchHash::InBucketOrder(std::vector<uint32_t> nodes) const {
    std::vector<int16_t> buckets(nodes.size());
    bool inOrder = true;
    for (size_t i = 0; i < nodes.size(); ++i) {
        buckets[i] = Bucket(nodes[i], size_);
        if (i > 0 && buckets[i] > buckets[i - 1]) inOrder = false;
    }
    if (inOrder) return nodes;
    std::vector<size_t> start(size_t(size_) + 1, 0);
    for (const int16_t bucket : buckets) ++start[size_t(size_ - 1 - bucket) + 1];
    for (size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<uint32_t> ordered(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        ordered[start[size_t(size_ - 1 - buckets[i])]++] = nodes[i];
    }
    return ordered;
}

CSearch::CSearch(TPtr<CBook> book) : book_(book) {
    SetTypeCode(kType);
    TL_ASSERT_AS(book_ && book_->Isa(iBook), "Book");
}

TPtr<CFindList> CSearch::Search(const char* domain, const char* query, bool flag) {
    if (book_->Isa(iRemoteBook)) {
        return startSearch(domain, query) ? remoteSearch(query, flag) : TPtr<CFindList>();
    }
    std::vector<uint32_t> nodes;
    if (!SearchNodes(domain, query, flag, nodes)) return TPtr<CFindList>();
    TPtr<CFindList> hits = new CFindList;
    hits->FindInsertNodes(book_, nodes);
    return hits;
}

bool CSearch::SearchNodes(const char* domain, const char* query, bool flag,
                          std::vector<uint32_t>& nodes) {
    nodes.clear();
    if (!startSearch(domain, query)) return false;
    if (book_->Isa(iRemoteBook)) {
        TPtr<CFindList> hits = remoteSearch(query, flag);
        if (hits) nodes = hits->Locations();
        return bool(hits);
    }
    std::string postfix;
    TPtr<CBook> index;
    return parse(query, postfix) && !postfix.empty() && openIndex(index) &&
           evaluate(postfix, index, nodes);
}

bool CSearch::startSearch(const char* domain, const char* query) {
    SetError(0);
    domain_ = domain ? domain : "";
    return !StrEmpty(query);
}

// The book answers the query itself; a failure it reports is this search's.
TPtr<CFindList> CSearch::remoteSearch(const char* query, bool flag) {
    TPtr<CFindList> hits = new CFindList;
    if (!book_->Search(domain_.c_str(), query, flag, TPtr<CList>(hits))) {
        if (const uint32_t code = book_->Error()) {
            SetError(code);
            return TPtr<CFindList>();
        }
    }
    return hits;
}

// A query whose parts do not pair up answers nothing, and says so unless a lookup has already
// given the reason: no hits and no error would read as a query that matched nothing.
bool CSearch::malformed() {
    if (Error() == 0) SetError(errSearchOperand);
    return false;
}

// The index stays open from one search to the next while its name leads to the same file;
// another process may change that file meanwhile, so its header, which says whether words are
// stemmed, is read again under the book lock for every search, and its keys are read from the
// file at each lookup.
bool CSearch::openIndex(TPtr<CBook>& index) {
    stemming_ = false;
    index = book_;
    const std::string name = indexName(book_->NamePtr());
    uint64_t device = 0;
    uint64_t file = 0;
    uint32_t ignored = 0;
    if (name.empty() || !FileIdentity(name.c_str(), device, file, ignored)) {
        closeIndex();
        return true;
    }
    const bool same = index_ && name == indexName_ && device == indexDevice_ && file == indexFile_;
    if (!same || !index_->ReadInfo()) {
        closeIndex();
        TPtr<CLocalBook> local = new CLocalBook(name.c_str());
        if (!local->Open()) {
            // Searched without it, the query would quietly miss every word the index holds.
            const uint32_t code = local->Error();
            SysLog::Log('D', "CSearch.Search: Could not open the word index %s (%lu)", name.c_str(),
                        static_cast<unsigned long>(code));
            return Fail(code != 0 ? code : errBookOpen);
        }
        index_ = local;
        indexName_ = name;
        indexDevice_ = device;
        indexFile_ = file;
    }
    stemming_ = EqualNoCase(index_->GetInfoField("stem"), "true");
    if (!stemmer_) stemmer_ = new CStem;
    index = TPtr<CBook>(index_);
    return true;
}

// Only read from: a failing close loses nothing.
void CSearch::closeIndex() {
    if (!index_) return;
    index_->Close();
    index_->Error();
    index_ = TPtr<CLocalBook>();
}

bool CSearch::evaluate(const std::string& postfix, TPtr<CBook> index,
                       std::vector<uint32_t>& nodes) {
    const std::vector<std::string> symbols = splitPostfix(postfix);
    Stack stack;
    for (size_t at = 0; at < symbols.size(); ++at) {
        const std::string& symbol = symbols[at];
        bool done = false;
        if (symbol[0] == '"' || symbol[0] == '\'') {
            std::string text;
            if (getString(symbols, at, text)) {
                TPtr<CSearchItem> operand = new CSearchItem(text.c_str());
                done = query(operand, index);
                if (done) stack.push_back(operand);
            }
        } else if (symbol == "&") {
            done = queryAnd(stack);
        } else if (symbol == "|") {
            done = queryOr(stack);
        } else if (symbol == "-") {
            done = queryButNot(stack);
        }
        // Any other symbol comes from quotes inside words that cut a phrase apart.
        if (!done) return malformed();
    }
    if (stack.size() != 1) return malformed();
    TPtr<CSearchItem> result = stack.back();
    nodes = result->combined ? CSearchHash(kHashSize).InBucketOrder(std::move(result->hits))
                             : std::move(result->hits);
    return true;
}

// The hits of the operand's key in the word index (stemmed when the index asks for it) and in
// the book. When the book is its own index the two keys are one and it is asked once. A node
// that both name, or that a key names twice, is kept once, so that a later BUTNOT removes it.
bool CSearch::query(TPtr<CSearchItem> operand, TPtr<CBook> index) {
    operand->hits.clear();
    std::string indexed = operand->key;
    if (stemming_) {
        stemmer_->StemWord(indexed.data(), int32_t(indexed.size() + 1));
        indexed.resize(std::strlen(indexed.c_str()));
    }
    if (!lookUp(operand->hits, index, indexed)) return false;
    if (index != book_ && !lookUp(operand->hits, book_, operand->key)) return false;
    dropRepeats(operand->hits);
    return true;
}

// A local book gives the locations straight from its key index; any other book makes its hits.
bool CSearch::lookUp(std::vector<uint32_t>& nodes, TPtr<CBook> book, const std::string& text) {
    // The key is made in a buffer of a stored key's size; no book takes a longer one.
    if (domain_.size() + text.size() + 3 >= CBook::kKeyBuffer) {
        SysLog::Log('D', "CSearch.Search: Key too long (%s)", text.c_str());
        return Fail(errBookKeyLong);
    }
    char key[CBook::kKeyBuffer];
    MakeKey(key, domain_.c_str(), "A", text.c_str(), CBook::kKeyBuffer);
    if (book->Isa(iLocalBook)) {
        static_cast<CLocalBook*>(book.Ptr())->FindBookRefs('A', key, nodes, false);
        SetError(book->Error());
    } else {
        TPtr<CFindList> hits = new CFindList;
        hits->FindKey(book, 'A', key, false);
        SetError(hits->Error());
        for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
            nodes.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
        }
    }
    if (Error() == 0) return true;
    SysLog::Log('D', "Error %ld encountered while reading target nodes", long(Error()));
    return false;
}

// The left operand, holding the nodes the operator keeps, goes back on the stack. Ordering by
// bucket keeps the order of the nodes within each bucket, and a combination only ever looks at
// that order, so only the last result is ordered.
bool CSearch::combine(Stack& stack, Operator op) {
    if (stack.size() < 2) return false;
    TPtr<CSearchItem> right = stack.back();
    stack.pop_back();
    TPtr<CSearchItem> left = stack.back();
    stack.pop_back();
    left->hits = op(left->hits, right->hits);
    left->combined = true;
    stack.push_back(left);
    return true;
}
