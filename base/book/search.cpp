// The full-text search's evaluation: the word index, the lookup of each operand, and the
// combination of two operands' hits through a hash by node location.
#include "base/book/search.h"

#include <algorithm>
#include <cstring>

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

// Keeps the first hit of each location; the list is rebuilt only when a location repeats.
TPtr<CFindList> withoutRepeats(TPtr<CFindList> hits) {
    LocationIndex seen;
    seen.reserve(size_t(hits->Number()));
    bool repeats = false;
    for (CItem* p = hits->HeadRaw(); p && !repeats; p = p->NextRaw()) {
        auto* hit = static_cast<CFindItem*>(p);
        repeats = !seen.add(hit->GetRef()->Loc(), hit);
    }
    if (!repeats) return hits;
    seen.clear();
    TPtr<CFindList> kept = new CFindList;
    hits->GotoHead();
    while (TPtr<CItem> item = hits->Remove(atHead, false)) {
        auto* hit = static_cast<CFindItem*>(item.Ptr());
        if (seen.add(hit->GetRef()->Loc(), hit)) kept->Insert(item, atTail);
    }
    return kept;
}

}  // namespace

CSearchItem::CSearchItem(const char* key) : key(key ? key : "") {
    SetTypeCode(kType);
    TL_ASSERT_AS(!this->key.empty(), "!StrEmpty(_key)");
}

CSearchHash::CSearchHash(int16_t size) : CHshList(size) { SetTypeCode(kType); }

CFindItem* CSearchHash::hit(const TPtr<CItem>& item) {
    TL_ASSERT_AS(item && item->Isa(iFindItem), "FindItem");
    return static_cast<CFindItem*>(item.Ptr());
}

size_t LocationIndex::home(uint32_t location) const {
    // Fibonacci hashing: node locations are multiples of small sizes, and this spreads them.
    return size_t((uint64_t(location) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

CFindItem* LocationIndex::find(uint32_t location) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(location);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (!slot.hit) return nullptr;
        if (slot.location == location) return slot.hit;
    }
}

bool LocationIndex::add(uint32_t location, CFindItem* hit) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = home(location);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (!slot.hit) {
            slot = Slot{location, hit};
            ++used_;
            return true;
        }
        if (slot.location == location) return false;
    }
}

void LocationIndex::reserve(size_t more) {
    while ((used_ + more) * 2 > slots_.size()) grow();
}

void LocationIndex::clear() {
    slots_.clear();
    used_ = 0;
}

void LocationIndex::grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2), Slot{0, nullptr});
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.hit) add(slot.location, slot.hit);
    }
}

// Items move from list to list by their handles, without copies: a copy of a handle costs
// two atomic operations, and every hit of both operands passes through here.
void CSearchHash::insert(CFindItem* hit, TPtr<CItem>&& item) {
    const uint32_t location = hit->GetRef()->Loc();
    first_.add(location, hit);
    select(reinterpret_cast<void*>(intptr_t(int32_t(location))))->Insert(std::move(item), atTail);
}

bool CSearchHash::AndInsert(TPtr<CItem> item, bool first) {
    CFindItem* h = hit(item);
    if (first) {
        h->SetPosition(0);
        insert(h, std::move(item));
    } else if (CFindItem* found = first_.find(h->GetRef()->Loc())) {
        found->SetPosition(1);
    }
    return true;
}

bool CSearchHash::OrInsert(TPtr<CItem> item, bool first) {
    CFindItem* h = hit(item);
    h->SetPosition(1);
    if (first || !first_.find(h->GetRef()->Loc())) insert(h, std::move(item));
    return true;
}

bool CSearchHash::ButNotInsert(TPtr<CItem> item, bool first) {
    CFindItem* h = hit(item);
    if (first) {
        h->SetPosition(1);
        insert(h, std::move(item));
    } else if (CFindItem* found = first_.find(h->GetRef()->Loc())) {
        found->SetPosition(0);
    }
    return true;
}

void CSearchHash::Take(CFindList& hits, bool (CSearchHash::*insert)(TPtr<CItem>, bool),
                       bool first) {
    // The left operand's hits all come in; few of the right one's may.
    if (first) first_.reserve(size_t(hits.Number()));
    Drain(hits, [&](TPtr<CItem>&& item) { (this->*insert)(std::move(item), first); });
}

TPtr<CFindList> CSearchHash::GetFindList() {
    TPtr<CFindList> list = new CFindList;
    first_.clear();
    for (int16_t i = int16_t(Size() - 1); i >= 0; --i) {
        TPtr<CList> bucket = GetList(i);
        if (!bucket) continue;
        Drain(*bucket, [&](TPtr<CItem>&& item) {
            CFindItem* h = hit(item);
            if (h->GetPosition() == 0) return;
            h->SetPosition(0);
            list->Insert(std::move(item), atTail);
        });
    }
    return list;
}

CSearch::CSearch(TPtr<CBook> book) : book_(book) {
    SetTypeCode(kType);
    TL_ASSERT_AS(book_ && book_->Isa(iBook), "Book");
}

TPtr<CFindList> CSearch::Search(const char* domain, const char* query, bool flag) {
    SetError(0);
    domain_ = domain ? domain : "";
    if (StrEmpty(query)) return TPtr<CFindList>();
    if (book_->Isa(iRemoteBook)) return remoteSearch(query, flag);
    std::string postfix;
    if (!parse(query, postfix) || postfix.empty()) return TPtr<CFindList>();
    TPtr<CBook> index;
    if (!openIndex(index)) return TPtr<CFindList>();
    TPtr<CFindList> hits = evaluate(postfix, index);
    if (indexOpened_) {
        // Only read from: a failing close loses nothing.
        index->Close();
        index->Error();
        indexOpened_ = false;
    }
    return hits;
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

bool CSearch::openIndex(TPtr<CBook>& index) {
    indexOpened_ = false;
    stemming_ = false;
    index = book_;
    const std::string name = indexName(book_->NamePtr());
    uint32_t ignored = 0;
    if (name.empty() || !FileExists(name.c_str(), ignored)) return true;
    TPtr<CLocalBook> local = new CLocalBook(name.c_str());
    if (!local->Open()) {
        // Searched without it, the query would quietly miss every word the index holds.
        const uint32_t code = local->Error();
        SysLog::Log('D', "CSearch.Search: Could not open the word index %s (%lu)", name.c_str(),
                    static_cast<unsigned long>(code));
        return Fail(code != 0 ? code : errBookOpen);
    }
    indexOpened_ = true;
    stemming_ = EqualNoCase(local->GetInfoField("stem"), "true");
    if (!stemmer_) stemmer_ = new CStem;
    index = TPtr<CBook>(local);
    return true;
}

TPtr<CFindList> CSearch::evaluate(const std::string& postfix, TPtr<CBook> index) {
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
        if (!done) return TPtr<CFindList>();
    }
    if (stack.size() != 1) return TPtr<CFindList>();
    TPtr<CFindList> hits = stack.back()->hits;
    if (index != book_) {
        for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
            static_cast<CFindItem*>(p)->SetBook(book_);
        }
    }
    return hits;
}

// The hits of the operand's key in the word index (stemmed when the index asks for it) and in
// the book. When the book is its own index the two keys are one and it is asked once. A node
// that both name, or that a key names twice, is kept once, so that a later BUTNOT removes it.
bool CSearch::query(TPtr<CSearchItem> operand, TPtr<CBook> index) {
    operand->hits = new CFindList;
    std::string indexed = operand->key;
    if (stemming_) {
        stemmer_->StemWord(indexed.data(), int32_t(indexed.size() + 1));
        indexed.resize(std::strlen(indexed.c_str()));
    }
    if (!lookUp(operand->hits, index, indexed)) return false;
    if (index != book_ && !lookUp(operand->hits, book_, operand->key)) return false;
    operand->hits = withoutRepeats(operand->hits);
    return true;
}

bool CSearch::lookUp(TPtr<CFindList> hits, TPtr<CBook> book, const std::string& text) {
    // The key is made in a buffer of a stored key's size; no book takes a longer one.
    if (domain_.size() + text.size() + 3 >= CBook::kKeyBuffer) {
        SysLog::Log('D', "CSearch.Search: Key too long (%s)", text.c_str());
        return Fail(errBookKeyLong);
    }
    char key[CBook::kKeyBuffer];
    MakeKey(key, domain_.c_str(), "A", text.c_str(), CBook::kKeyBuffer);
    hits->FindKey(book, 'A', key, false);
    SetError(hits->Error());
    if (Error() == 0) return true;
    SysLog::Log('D', "Error %ld encountered while reading target nodes", long(Error()));
    return false;
}

// The left operand's hits go into the hash first, then the right one's; the left operand,
// holding the kept hits, goes back on the stack.
bool CSearch::combine(Stack& stack, Insert insert) {
    if (stack.size() < 2) return false;
    TPtr<CSearchItem> right = stack.back();
    stack.pop_back();
    TPtr<CSearchItem> left = stack.back();
    stack.pop_back();
    TPtr<CSearchHash> hash = new CSearchHash(kHashSize);
    hash->Take(*left->hits, insert, true);
    hash->Take(*right->hits, insert, false);
    left->hits = hash->GetFindList();
    stack.push_back(left);
    return true;
}
