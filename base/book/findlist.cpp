#include "base/book/findlist.h"

#include <cstring>
#include <optional>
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

HitRoom::HitRoom() : store_(BlockStore::Make()) {}

HitRoom::~HitRoom() { store_->Close(); }

size_t HitRoom::Kept() const { return store_->Kept(); }

struct HitRoom::Round::Carving {
    explicit Carving(BlockStore* store) : arena(store), use(&arena) {}
    BlockArena arena;
    BlockArena::Use use;
};

HitRoom::Round::Round(HitRoom& room) : carving_(std::make_unique<Carving>(room.store_)) {}

HitRoom::Round::~Round() = default;

// The hit learns where it lives before it makes its reference, which may be carved after it.
CFindItem::CFindItem(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name,
                     uint32_t position)
    : book_(book), carved_(BlockArena::JustCarved(this)), position_(position) {
    SetTypeCode(kType);
    TL_ASSERT_AS(ref, "_ref");
    // Nothing else holds the new reference yet: its count is set in a plain step.
    CRef* own = new CRef(ref->Loc());
    own->AddHoldsAlone(0, 1);
    ref_.Adopt(own);
    if (!StrEmpty(name)) SetName(name);
}

CFindItem::CFindItem(TPtr<CFindItem> other)
    : book_(other->book_),
      ref_(other->ref_),
      name_(other->name_),
      hasName_(other->hasName_),
      carved_(BlockArena::JustCarved(this)),
      position_(other->position_) {
    SetTypeCode(kType);
}

// The hit's own reference is mostly held by nothing else: it goes without a locked step.
CFindItem::~CFindItem() {
    if (ref_ && ref_->HeldOnly(1)) delete ref_.Detach();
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
    for (CItem* p = other->HeadRaw(); p; p = p->NextRaw()) {
        Insert(new CFindItem(tlCast<CFindItem>(p)), atTail);
    }
}

TPtr<CFindItem> CFindList::FindItem() {
    if (Where() == 0) return TPtr<CFindItem>();
    return tlCast<CFindItem>(Item());
}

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
    return insertItem(item.Ptr(), atTail);
}

bool CFindList::FindInsert(const TPtr<CBook>& book, const TPtr<CRef>& ref, const char* name,
                           uint32_t position) {
    if (!ref || ref->Loc() == 0) return false;
    // The list's links are the new hit's first holders: no handle is made just to pass it in.
    return insertItem(new CFindItem(book, ref, name, position), atTail);
}

bool CFindList::GetNames(TPtr<CBook> book) {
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

// The hits and their references are carved from counted blocks: they are many, and mostly go
// together. One reference is moved along the locations and copied by each hit.
void CFindList::FindInsertNodes(const TPtr<CBook>& book, const std::vector<uint32_t>& locations) {
    std::optional<BlockArena> own;
    std::optional<BlockArena::Use> carving;
    if (!BlockArena::Current()) {
        own.emplace();
        carving.emplace(&*own);
    }
    TPtr<CRef> node = new CRef;
    for (const uint32_t location : locations) {
        if (location == 0) continue;
        node->Loc(location);
        insertItem(new CFindItem(book, node, "", 0), atTail);
    }
}

std::vector<uint32_t> CFindList::Locations() const {
    std::vector<uint32_t> nodes;
    nodes.reserve(size_t(Number()));
    for (CItem* p = HeadRaw(); p; p = p->NextRaw()) {
        nodes.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
    }
    return nodes;
}
