#include "base/book/findlist.h"

#include <cstring>
#include <string>

#include "base/book/manifest.h"
#include "base/core/assert.h"
#include "base/core/blockarena.h"
#include "base/core/strings.h"

namespace {

// A remote book's errors end a key search.
bool remoteError(uint32_t code) { return code >= 2400 && code <= 2499; }

// Letters, digits, '.' and ',' make up a word when the last word is dropped; bytes of 0x80 and
// above are letters.
bool wordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '.' || c == ',';
}

// Cuts the last word and the blanks before it.
void dropLastWord(std::string& key) {
    size_t end = key.size();
    while (end > 0 && wordChar(key[end - 1])) --end;
    key.resize(end);
    char buffer[sizeString];
    key.copy(buffer, sizeof buffer - 1);
    buffer[std::min(key.size(), sizeof buffer - 1)] = '\0';
    Trim(buffer, weBoth);
    key = buffer;
}

}  // namespace

// The hit learns where it lives before it makes its reference, which may be carved after it.
CFindItem::CFindItem(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name,
                     uint32_t position)
    : book_(book), carved_(BlockArena::JustCarved(this)), position_(position) {
    SetTypeCode(kType);
    TL_ASSERT_AS(ref, "_ref");
    ref_ = new CRef(ref->Loc());
    if (!StrEmpty(name)) SetName(name);
}

CFindItem::CFindItem(TPtr<CFindItem> other)
    : book_(other->book_),
      ref_(other->ref_),
      name_(other->name_),
      hasName_(true),
      carved_(BlockArena::JustCarved(this)),
      position_(other->position_) {
    SetTypeCode(kType);
}

static_assert(alignof(CFindItem) <= BlockArena::kAlign);

void* CFindItem::operator new(size_t size) { return BlockArena::New(size); }

// Only a constructor that failed gives its room back here.
void CFindItem::operator delete(void* p) { BlockArena::Abandon(p); }

void CFindItem::operator delete(CFindItem* item, std::destroying_delete_t) {
    BlockArena::Destroy(item, item->carved_);
}

void CFindItem::SetName(const char* name) {
    TL_ASSERT_AS(name, "_name");
    name_ = name;
    hasName_ = true;
}

const char* CFindItem::GetName(bool) const { return hasName_ ? name_.c_str() : nullptr; }

void CFindItem::GetRef(TPtr<CRef> ref) const {
    if (ref) ref->Loc(ref_->Loc());
}

CFindList::CFindList() { SetTypeCode(kType); }

CFindList::CFindList(TPtr<CFindList> other) {
    SetTypeCode(kType);
    if (!other) return;
    other->MakeHits();
    for (CItem* p = other->HeadRaw(); p; p = p->NextRaw()) {
        Insert(new CFindItem(tlCast<CFindItem>(p)), atTail);
    }
}

TPtr<CFindItem> CFindList::FindItem() { return tlCast<CFindItem>(Item()); }

TPtr<CFindItem> CFindList::FindItem(int32_t n) {
    if (n == 0) return TPtr<CFindItem>();
    return tlCast<CFindItem>(Item(n));
}

bool CFindList::FindKey(TPtr<CBook> book, char kind, const char* key, bool cut) {
    TL_ASSERT_AS(key, "_key");
    // A key of sizeString characters or more is cut to fit: the book then cuts it further, or
    // refuses it, as its own key size and the cut flag say.
    std::string work = std::strlen(key) < sizeString ? key : std::string(key, sizeString - 1);
    while (!work.empty()) {
        TL_ASSERT_AS(book && book->Isa(iBook), "Book");
        book->FindBookKey(kind, work.c_str(), TPtr<CList>(this), cut);
        error_ = book->Error();
        if (remoteError(error_)) return false;
        if (!cut || kind != 'A') break;
        dropLastWord(work);
    }
    return true;
}

bool CFindList::FindRef(TPtr<CRef> ref) {
    MakeHits();
    int32_t index = 0;
    for (CItem* p = HeadRaw(); p; p = p->NextRaw()) {
        ++index;
        if (tlCast<CFindItem>(p)->RefEquals(ref)) return GotoItem(index);
    }
    return false;
}

// Hits are made one per node found: the insertion takes no handle of its own.
bool CFindList::FindInsert(const TPtr<CFindItem>& item) {
    TL_ASSERT_AS(item && item->Isa(iItem), "Item");
    MakeHits();
    return insertItem(item.Ptr(), atTail);
}

bool CFindList::FindInsert(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name,
                           uint32_t position) {
    if (!ref || ref->Loc() == 0) return false;
    MakeHits();
    // The list's links are the new hit's first holders: no handle is made just to pass it in.
    return insertItem(new CFindItem(book, ref, name, position), atTail);
}

bool CFindList::GetNames(TPtr<CBook> book) {
    MakeHits();
    for (CItem* p = HeadRaw(); p; p = p->NextRaw()) {
        TPtr<CFindItem> hit = tlCast<CFindItem>(p);
        TPtr<CRef> ref = new CRef;
        hit->GetRef(ref);
        TL_ASSERT_AS(book && book->Isa(iBook), "Book");
        TPtr<CAtom> part = book->ReadPart(ref, 0, "");
        error_ = book->Error();
        // The part comes from the book file: one of another class is a damaged book, not a
        // programmer's error.
        if (error_ != 0 || !part || !part->Isa(iManifest)) {
            error_ = errFindManifest;
            return false;
        }
        hit->SetName(tlCast<CManifest>(part)->GetManifestField("Name").c_str());
    }
    return true;
}

void CFindList::FindInsertNodes(const TPtr<CBook>& book, std::vector<uint32_t> locations) {
    std::erase(locations, 0u);
    if (locations.empty()) return;
    if (!pending_.empty() && pendingBook_.Ptr() != book.Ptr()) makePending();
    if (pending_.empty()) {
        pending_ = std::move(locations);
        pendingBook_ = book;
        return;
    }
    pending_.insert(pending_.end(), locations.begin(), locations.end());
}

std::vector<uint32_t> CFindList::Locations() const {
    std::vector<uint32_t> nodes;
    nodes.reserve(size_t(Number()));
    for (CItem* p = CList::HeadRaw(); p; p = p->NextRaw()) {
        nodes.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
    }
    nodes.insert(nodes.end(), pending_.begin(), pending_.end());
    return nodes;
}

// The hits and their references are carved from counted blocks: they are many, and mostly go
// together.
void CFindList::makePending() const {
    const std::vector<uint32_t> nodes = std::move(pending_);
    pending_.clear();
    const TPtr<CBook> book = std::move(pendingBook_);
    auto* self = const_cast<CFindList*>(this);
    TPtr<CRef> node = new CRef;
    BlockArena arena;
    BlockArena::Use carving(&arena);
    for (const uint32_t location : nodes) {
        node->Loc(location);
        self->insertItem(new CFindItem(book, node, "", 0), atTail);
    }
}

bool CFindList::Insert(TPtr<CItem> item, AtWhere where) {
    MakeHits();
    return CList::Insert(item, where);
}

TPtr<CItem> CFindList::Remove(AtWhere where, bool discard) {
    MakeHits();
    return CList::Remove(where, discard);
}

void CFindList::Flush() {
    MakeHits();
    CList::Flush();
}

bool CFindList::Find(void* key) {
    MakeHits();
    return CList::Find(key);
}

bool CFindList::FindFirst(void* key) {
    MakeHits();
    return CList::FindFirst(key);
}

bool CFindList::FindNext(void* key) {
    MakeHits();
    return CList::FindNext(key);
}

// A list compared with another find list sees that one's hits made as well.
bool CFindList::operator==(TPtr<CItem> other) {
    MakeHits();
    if (other && other->Isa(iFindList)) static_cast<CFindList*>(other.Ptr())->MakeHits();
    return CList::operator==(other);
}

bool CFindList::operator!=(TPtr<CItem> other) {
    MakeHits();
    if (other && other->Isa(iFindList)) static_cast<CFindList*>(other.Ptr())->MakeHits();
    return CList::operator!=(other);
}

void CFindList::SetDirty(bool dirty, depth scope) {
    MakeHits();
    CList::SetDirty(dirty, scope);
}

bool CFindList::IsDirty(depth scope) {
    MakeHits();
    return CList::IsDirty(scope);
}

int32_t CFindList::BookSize() {
    MakeHits();
    return CList::BookSize();
}

bool CFindList::ReadFile(TPtr<CAtom> source, bool counted) {
    MakeHits();
    return CList::ReadFile(source, counted);
}

bool CFindList::WriteFile(TPtr<CAtom> target, bool counted) {
    MakeHits();
    return CList::WriteFile(target, counted);
}

bool CFindList::ReadRemote(TPtr<CAtom> source) {
    MakeHits();
    return CList::ReadRemote(source);
}

bool CFindList::WriteRemote(TPtr<CAtom> target) {
    MakeHits();
    return CList::WriteRemote(target);
}

bool CFindList::Load(const char* name) {
    MakeHits();
    return CList::Load(name);
}

bool CFindList::Save(const char* name) {
    MakeHits();
    return CList::Save(name);
}

bool CFindList::readItem(TPtr<CAtom> source, bool counted) {
    MakeHits();
    return CList::readItem(source, counted);
}

bool CFindList::writeItem(TPtr<CAtom> target, bool counted) {
    MakeHits();
    return CList::writeItem(target, counted);
}
