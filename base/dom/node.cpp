/*
 * Implements what DOM nodes share: value and name storage, attributes, navigation, child edits,
 * document membership, cloning and name checks. The checked operations start with permitted, which
 * clears the last error and tests the node type against a method table. Child edits test the
 * structure rules before they link anything, so a refused call leaves the tree as it was;
 * linkChild and unlinkChild then make the change and keep document membership and ids in step.
 * Errors are recorded on the owner document, or on the node itself when it has none.
 */
#include "base/dom/node.h"

#include <cstring>
#include <string_view>

#include "base/core/block.h"
#include "base/core/blockarena.h"
#include "base/core/strings.h"
#include "base/dom/attr.h"
#include "base/dom/document.h"
#include "base/dom/domimpl.h"
#include "base/dom/domtables.h"
#include "base/dom/element.h"
#include "base/dom/namednodemap.h"
#include "base/dom/namespace.h"
#include "base/dom/nodelist.h"
#include "base/dom/xmlname.h"

namespace {

// The holds on owner links that the nodes destroyed under one destroying delete give back: a
// tree taken apart gives its nodes' holds on its document's link in one step rather than a
// locked step each. A link goes no later than when the outermost delete ends. Plain data,
// initial-exec as the arena's: the library is loaded with the program.
struct LinkReleases {
    // Null when no holds are pending; otherwise the one link that all pending holds belong to.
    COwnerLink* link;
    uint32_t holds;
    // Number of destroying deletes now running on this thread, one inside another. At zero a
    // release takes effect at once.
    uint32_t depth;
};

thread_local LinkReleases linkReleases __attribute__((tls_model("initial-exec"))){};

void dropLinkHolds(COwnerLink* link, uint32_t holds) {
    if (link->DrgRefs(holds) == 0) delete link;
}

void settleLinkReleases() {
    if (linkReleases.holds == 0) return;
    // The record is emptied before the holds are dropped, so that a release reached while the link
    // is deleted finds a clean start rather than the same holds again.
    COwnerLink* link = linkReleases.link;
    const uint32_t holds = linkReleases.holds;
    linkReleases.link = nullptr;
    linkReleases.holds = 0;
    dropLinkHolds(link, holds);
}

// Three nodes of one document destroyed under one delete raise holds to 3 and end in a single
// DrgRefs(3). A node with a different link settles the earlier holds first, since the record has
// room for one link.
void releaseLink(COwnerLink* link) {
    if (linkReleases.depth == 0) {
        dropLinkHolds(link, 1);
        return;
    }
    if (link != linkReleases.link) {
        settleLinkReleases();
        linkReleases.link = link;
    }
    ++linkReleases.holds;
}

std::unique_ptr<char[]> copyText(const char* text) {
    // Null stays null, so that an absent text can be told from an empty one.
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    std::memcpy(copy.get(), text, n);
    return copy;
}

std::optional<std::string> optionalText(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

CNode* asNode(CItem* item) {
    if (!item) return nullptr;
    TL_ASSERT_AS(item->Isa(iNode), "Node");
    return static_cast<CNode*>(item);
}

// Structure rules for nodes that belong to no document.
const CdomRelations& defaultRelations() {
    // Built on first use and shared; the language makes the set-up of a local static happen once
    // even when threads race to it.
    static TPtr<CdomRelations> table(new CdomRelations);
    return *table;
}

}  // namespace

// ---- COwnerLink ----

COwnerLink::COwnerLink(CDocument* document) : document_(document) { SetTypeCode(kType); }

// ---- construction ----

CNode::CNode(const char* name, const char* value, uint16_t type) : CTree(name, kVisible | kOpen) {
    SetTypeCode(kType);
    initNode(value, value ? std::strlen(value) : 0, type);
}

CNode::CNode(const char* name, std::string_view value, uint16_t type)
    : CTree(name, kVisible | kOpen) {
    SetTypeCode(kType);
    initNode(value.data(), value.size(), type);
}

CNode::CNode(const char* name, TPtr<CBlock> value, uint16_t type) : CTree(name, kVisible | kOpen) {
    SetTypeCode(kType);
    initNode(nullptr, 0, type);
    // A missing or empty block leaves the node without a value, which also keeps the index size -
    // 1 below in range.
    if (!value || value->Empty()) return;
    const uint32_t size = value->GetSize();
    const char* bytes = value->Lock();
    // The stored value always ends with a NUL, whatever the block held.
    const bool terminated = bytes[size - 1] == '\0';
    // The five bytes "hello" without a NUL are stored as 6; the six bytes "hello" with their NUL
    // stay 6.
    const uint32_t stored = terminated ? size : size + 1;
    char* room = valueRoom(stored);
    std::memcpy(room, bytes, size);
    room[stored - 1] = '\0';
    keepValue(room, stored, nullptr);
    // Must follow keepValue, which resets the flag. The final NUL is left out of the search: the
    // bytes a, NUL, b are stored as 4, the first 3 are searched and the flag becomes true.
    innerNul_ = std::memchr(room, '\0', stored - 1) != nullptr;
    value->Unlock();
}

CNode::CNode(const char* namespaceURI, const char* qualifiedName, const char* value, uint16_t type)
    : CTree(qualifiedName, kVisible | kOpen) {
    SetTypeCode(kType);
    initNode(value, value ? std::strlen(value) : 0, type);
    // A null URI is stored as an empty text, so the side fields exist from here on.
    SetNamespaceURI(namespaceURI ? namespaceURI : "");
    const char* name = GetTextPtr();
    const char* colon = std::strchr(name, ':');
    Seldom& seldom = this->seldom();
    // "svg:rect" gives the prefix "svg" and the local name "rect". A name without a colon, or with
    // one in first place such as ":rect", gets no prefix and is its own local name.
    if (colon && colon > name) {
        seldom.prefix.reset(new char[size_t(colon - name) + 1]);
        std::memcpy(seldom.prefix.get(), name, size_t(colon - name));
        seldom.prefix[colon - name] = '\0';
        seldom.localName = copyText(colon + 1);
    } else {
        seldom.localName = copyText(name);
    }
}

// Takes over name, state, type and value. The owner link is not copied here; CloneNode sets it
// afterwards.
CNode::CNode(CNode* other) : CTree(other->GetTextPtr(), other->GetState()) {
    SetTypeCode(kType);
    initNode(nullptr, 0, other->NodeType());
    copyValue(*other);
}

void CNode::copyValue(const CNode& from) {
    if (&from == this) return;
    // Fetched before the new value is written, because keepValue replaces value_.heap and gives
    // back only the text it is handed.
    char* old = heapValue();
    if (!from.valueSize_) {
        keepValue(nullptr, 0, old);
        return;
    }
    char* room = valueRoom(from.valueSize_);
    std::memcpy(room, from.NodeValuePtr(), from.valueSize_);
    keepValue(room, from.valueSize_, old);
    // Copied last, since keepValue has just reset it.
    innerNul_ = from.innerNul_;
}

// Makes an already filled room the node's value. The size counts the closing NUL: 0 means no
// value, 1 an empty text. A room of up to kInlineValue bytes is the node's own small buffer, so
// there is no pointer to store.
void CNode::keepValue(char* room, uint32_t size, char* old) {
    // Saved before the flag is reset: the old text must be given back in the way it was held, not
    // in the way the new one is.
    const bool lent = lent_;
    if (size > kInlineValue) value_.heap = room;
    valueSize_ = size;
    innerNul_ = false;
    lent_ = false;
    giveBack(old, lent);
}

// A lent text returns its hold on an arena block, any other goes through delete[]. Mixing the two
// would corrupt the heap or leak the block, so the flag must describe the old text. Null does
// nothing in either case.
void CNode::giveBack(char* old, bool lent) {
    if (!lent) {
        delete[] old;
    } else if (old) {
        BlockArena::Release(old);
    }
}

// Shares a text that lies in an arena block instead of copying it; the hold taken by Retain is
// given back in giveBack. A text of kInlineValue - 1 characters fills the small buffer exactly
// with its NUL and is copied, and an empty text sets no value.
void CNode::lendValue(const char* text) {
    const size_t length = std::strlen(text);
    if (length < kInlineValue) {
        if (length) storeValue(text, length);
        return;
    }
    BlockArena::Retain(text);
    keepValue(const_cast<char*>(text), uint32_t(length + 1), heapValue());
    // Set after keepValue, which clears the flag for the new value.
    lent_ = true;
}

// ---- where nodes live ----

static_assert(alignof(CNode) <= BlockArena::kAlign);

void* CNode::operator new(size_t size) { return BlockArena::New(size); }

// Only a constructor that failed gives its room back here.
void CNode::operator delete(void* p) { BlockArena::Abandon(p); }

// A destroying delete receives the node while it is still alive, so carved_ can be read here and
// passed on; the delete expression itself runs no destructor. The raised depth makes nodes
// destroyed meanwhile collect their link holds, and the outermost call settles them.
void CNode::operator delete(CNode* node, std::destroying_delete_t) {
    ++linkReleases.depth;
    BlockArena::Destroy(node, node->carved_);
    if (--linkReleases.depth == 0) settleLinkReleases();
}

// Being carved is not enough: valueRoom may have fallen back to new[], and a lent text may lie in
// another block.
bool CNode::carvedValue() const { return carved_ && BlockArena::SameBlock(this, value_.heap); }

// Gives room for a value of this many bytes, NUL included: the small buffer if it fits, then the
// current arena for a carved node, then the heap. The small buffer may still hold the current
// value, so writing to the room can overwrite it. The room counts as the value only once keepValue
// has taken it.
char* CNode::valueRoom(uint32_t size) {
    if (size <= kInlineValue) return value_.small;
    if (carved_) {
        if (BlockArena* arena = BlockArena::Current()) {
            if (char* room = arena->CarveText(this, size)) return room;
        }
    }
    return new char[size];
}

void CNode::initNode(const char* value, size_t length, uint16_t type) {
    // Comes first because storeValue, through valueRoom, reads the flag to choose where the text
    // goes.
    carved_ = BlockArena::JustCarved(this);
    SetKind(type);
    // An empty text given at construction therefore sets no value, whereas storeText with an empty
    // text stores one byte, the NUL.
    if (length) storeValue(value, length);
}

CNode::~CNode() {
    if (CNamedNodeMap* map = madeAttributes()) {
        // The map may outlive its element in a caller's handle.
        TPtr<CNamedNodeMap> held(map);
        // Gives back the hold that ownAttributes took with RegRef. The handle above keeps the map
        // alive until forgetOwner has cut its tie to this node; if no one else holds the map, it
        // goes when the handle does.
        map->DrgRef();
        map->forgetOwner();
    }
    delete seldom_.load(std::memory_order_acquire);
    giveBack(heapValue(), lent_);
    // Detach hands over the pointer together with its hold, so that releaseLink can add the hold
    // to a batch instead of dropping it here.
    if (COwnerLink* link = owner_.Detach()) releaseLink(link);
}

// Makes the rarely needed side fields on first use, without a lock. Threads may each build a set,
// but one exchange wins; a loser deletes its own and uses the winner's, which the failed exchange
// has put into current.
CNode::Seldom& CNode::seldom() {
    Seldom* current = seldom_.load(std::memory_order_acquire);
    if (current) return *current;
    auto* fresh = new Seldom;
    if (seldom_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *current;
}

CNamedNodeMap* CNode::emptyMap() {
    // Never freed: a node released during the program's exit may still read it.
    static CNamedNodeMap* const empty = [] {
        // From the heap, even in a load: it stays for the program's life.
        BlockArena::Use heap(nullptr);
        auto* map = new CNamedNodeMap;
        // This standing hold keeps the count above zero however many handles to the map come and
        // go.
        map->RegRef();
        return map;
    }();
    return empty;
}

// Packs an element's attributes into one room carved beside it: a header, then an array of name
// and value pointers, then the texts. No attribute nodes are made yet. False means that nothing
// was kept, because the node is not carved, no arena is current or the arena gave no room, and the
// caller must store the attributes another way.
bool CNode::keepLoaded(const char* const* attributes, size_t count, size_t textSize,
                       size_t leftOut) {
    BlockArena* arena = BlockArena::Current();
    // An index of count or more leaves nothing out. With count 3 and leftOut 1, kept is 2 and the
    // loop copies the texts at 0, 1, 4 and 5. The copying checks no bounds, so textSize must cover
    // each copied text with its NUL.
    const size_t kept = count - (leftOut < count ? 1 : 0);
    const size_t pairs = sizeof(LoadedAttributes) + kept * sizeof(LoadedAttribute);
    char* room = carved_ && arena ? arena->CarveText(this, pairs + textSize) : nullptr;
    if (!room) return false;
    auto* loaded = new (room) LoadedAttributes(kept);
    auto* pair = reinterpret_cast<LoadedAttribute*>(loaded + 1);
    char* text = room + pairs;
    // One pass over each text, which finds its end as it copies.
    const auto keep = [&text](const char* from) {
        char* kept = text;
        // stpcpy returns the address of the NUL it wrote, so for "id" the write position moves on
        // by 3 bytes.
        text = stpcpy(text, from) + 1;
        return kept;
    };
    for (size_t i = 0; i < count; ++i) {
        if (i == leftOut) continue;
        pair->name = keep(attributes[2 * i]);
        pair->value = keep(attributes[2 * i + 1]);
        ++pair;
    }
    // The mark in the address tells this record from a real map in the same field. The release
    // order lets a thread that reads the pointer with acquire see the finished pairs and texts.
    attributes_.store(
        reinterpret_cast<CNamedNodeMap*>(reinterpret_cast<uintptr_t>(loaded) | kLoadedMark),
        std::memory_order_release);
    return true;
}

TPtr<CNamedNodeMap> CNode::mapOf(const LoadedAttributes& loaded) {
    TPtr<CNamedNodeMap> map = new CNamedNodeMap(this);
    CDocument* document = OwnerDocumentPtr();
    for (const LoadedAttribute& pair : loaded) {
        TPtr<CAttr> attr = new CAttr(pair.name, nullptr);
        // Longer values are shared with the loaded texts rather than copied; the attribute's hold
        // on the block keeps them readable even if it outlives the element.
        attr->lendValue(pair.value);
        attr->setOwnerDocument(document);
        attr->setOwnerElement(this);
        // As clean as the load left the element: nothing has changed them since.
        attr->SetDirty(false, depthSelf);
        // Appending keeps the attributes in the order in which they were loaded.
        map->insertItem(attr.Ptr(), atTail);
    }
    map->SetDirty(false, depthSelf);
    return map;
}

// A load carves them from its own arena, the thread's current one.
TPtr<CNamedNodeMap> CNode::carvedMapOf(const LoadedAttributes& loaded) {
    CDocument* document = OwnerDocumentPtr();
    if (!document || BlockArena::Current()) return mapOf(loaded);
    // Outside a load the attributes are made during a turn on the document's own attribute arena.
    // The turn lasts until this function returns, so it covers the whole of mapOf.
    SharedArena::Turn turn(document->attributeArena());
    return mapOf(loaded);
}

CNamedNodeMap* CNode::ownAttributes() {
    if (NodeType() != ELEMENT_NODE) return nullptr;
    // The field has three states: null for no attributes yet, a marked address for the packed form
    // that keepLoaded left, or a real map. Only the last can be returned as it is; the others are
    // replaced by a new map below.
    CNamedNodeMap* map = attributes_.load(std::memory_order_acquire);
    if (map && !isLoaded(map)) return map;
    // The loaded attributes' room stays with the element's block, so a reader that took them
    // before the map replaces them still reads them.
    TPtr<CNamedNodeMap> made =
        map ? carvedMapOf(*loadedOf(map)) : TPtr<CNamedNodeMap>(new CNamedNodeMap(this));
    if (!attributes_.compare_exchange_strong(map, made.Ptr(), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
        // Another thread made the map first: its map stays, this one goes.
        return map;
    }
    // The element's own hold, which the destructor gives back. Until it is taken the local handle
    // keeps the map alive, even if another thread has already found the map and let it go.
    made->RegRef();
    return made.Ptr();
}

// ---- value and names ----

void CNode::storeValue(const char* text, size_t length) {
    // The NUL is counted: "abc" gives 3 + 1 = 4 and an empty text gives 1.
    const uint32_t size = uint32_t(length + 1);
    // An old heap text stays valid until keepValue releases it at the end, so text may point into
    // it.
    char* old = heapValue();
    char* room = valueRoom(size);
    // The text may be the node's own value.
    if (length) std::memmove(room, text, length);
    room[length] = '\0';
    keepValue(room, size, old);
}

std::optional<std::string> CNode::NodeValue() {
    // Nothing is returned both for a refused call and for a node without a value; the error record
    // tells the two apart.
    if (!permitted(mbrNodeValue)) return std::nullopt;
    return optionalText(NodeValuePtr());
}

void CNode::storeText(const char* text) {
    if (text) {
        storeValue(text, std::strlen(text));
    } else {
        // Null removes the value (size 0), which differs from storing an empty text (size 1).
        keepValue(nullptr, 0, heapValue());
    }
    SetDirty(true);
}

bool CNode::NodeValue(const char* value) {
    if (!permitted(mbrNodeValue)) return false;
    // The id dictionary and the owner element's listeners follow an attribute's value.
    if (Isa(iAttr)) return static_cast<CAttr*>(this)->Value(value);
    storeText(value);
    return true;
}

uint32_t CNode::Length() {
    clearError();
    return valueSize_;
}

// Sizes include the NUL, so a missing value (0) never equals an empty one (1). Comparing bytes
// rather than C strings also covers text behind an inner NUL.
bool CNode::SameValue(const CNode& other) const {
    return valueSize_ == other.valueSize_ &&
           (!valueSize_ || std::memcmp(NodeValuePtr(), other.NodeValuePtr(), valueSize_) == 0);
}

std::optional<std::string> CNode::NamespaceURI() const { return optionalText(NamespaceURIPtr()); }

std::optional<std::string> CNode::Prefix() const { return optionalText(PrefixPtr()); }

std::string CNode::LocalName() const { return LocalNamePtr(); }

// A null text on a node that never had one makes no side fields.
void CNode::SetNamespaceURI(const char* uri) {
    if (uri || seldom_.load(std::memory_order_acquire)) seldom().namespaceURI = copyText(uri);
}

void CNode::SetPrefix(const char* prefix) {
    if (prefix || seldom_.load(std::memory_order_acquire)) seldom().prefix = copyText(prefix);
}

void CNode::SetLocalName(const char* localName) {
    if (localName || seldom_.load(std::memory_order_acquire)) {
        seldom().localName = copyText(localName);
    }
}

void CNode::setOwnerElement(CNode* element) {
    // The type number alone does not prove the class, because the constructors take it as an
    // argument. For other nodes the call does nothing.
    if (NodeType() == ATTRIBUTE_NODE && Isa(iAttr)) {
        ownerElement_ = element;
    }
}

bool CNode::match(void* key) {
    return key && std::strcmp(GetTextPtr(), static_cast<const char*>(key)) == 0;
}

bool CNode::Load(const char*) { return Fail(errNotSupported); }

bool CNode::ReadFile(TPtr<CAtom>, bool) { return Fail(errNotSupported); }

bool CNode::ReadRemote(TPtr<CAtom>) { return Fail(errNotSupported); }

TPtr<CTree> CNode::insertLine(const char*, uint32_t) {
    Fail(errNotSupported);
    return nullptr;
}

// ---- navigation ----

// The raw forms take no reference: walks over big trees touch no counter.
CNode* CNode::ParentPtr() const { return asNode(ParentRaw()); }

CNode* CNode::FirstChildPtr() const { return asNode(HeadRaw()); }

CNode* CNode::LastChildPtr() const { return asNode(TailRaw()); }

// A root has no siblings; its raw links are not even read.
CNode* CNode::NextSiblingPtr() const { return IsRoot() ? nullptr : asNode(NextRaw()); }

CNode* CNode::PreviousSiblingPtr() const { return IsRoot() ? nullptr : asNode(PrevRaw()); }

CDocument* CNode::OwnerDocumentPtr() const { return owner_ ? owner_->Document() : nullptr; }

CNode* CNode::OwnerElementPtr() const {
    if (NodeType() == ATTRIBUTE_NODE) {
        return Isa(iAttr) ? ownerElement_ : nullptr;
    }
    // Finds the nearest element above: for a text inside a comment-free paragraph element that is
    // the paragraph. The walk gives up at a document or fragment, above which no element can own
    // the node.
    for (CNode* p = ParentPtr(); p; p = p->ParentPtr()) {
        if (p->NodeType() == ELEMENT_NODE) return p;
        if (p->NodeType() == DOCUMENT_NODE || p->NodeType() == DOCUMENT_FRAGMENT_NODE)
            return nullptr;
    }
    return nullptr;
}

TPtr<CNode> CNode::ParentNode() {
    // An attribute has an owner element but no parent in the DOM, so it answers null without an
    // error.
    if (!permitted(mbrParentNode) || NodeType() == ATTRIBUTE_NODE) return nullptr;
    return ParentPtr();
}

TPtr<CNodeList> CNode::ChildNodes() {
    if (!permitted(mbrChildNodes)) return nullptr;
    // A new list is filled on each call, so it shows the children as they were at that moment.
    TPtr<CNodeList> list = new CNodeList;
    for (CNode* c = FirstChildPtr(); c; c = c->NextSiblingPtr()) list->Append(c);
    return list;
}

TPtr<CNode> CNode::FirstChild() { return permitted(mbrFirstChild) ? FirstChildPtr() : nullptr; }

TPtr<CNode> CNode::LastChild() { return permitted(mbrLastChild) ? LastChildPtr() : nullptr; }

TPtr<CNode> CNode::PreviousSibling() {
    return permitted(mbrPreviousSibling) ? PreviousSiblingPtr() : nullptr;
}

TPtr<CNode> CNode::NextSibling() { return permitted(mbrNextSibling) ? NextSiblingPtr() : nullptr; }

TPtr<CNamedNodeMap> CNode::Attributes() {
    // The first call on an element may build its map, see ownAttributes; other node types get
    // null.
    return permitted(mbrAttributes) ? ownAttributes() : nullptr;
}

TPtr<CDocument> CNode::OwnerDocument() {
    return permitted(mbrOwnerDocument) ? OwnerDocumentPtr() : nullptr;
}

bool CNode::HasChildNodes() { return permitted(mbrHasChildNodes) && !IsEmpty(); }

// ---- errors ----

TPtr<CDOMException> CNode::ownRecord() {
    Seldom& seldom = this->seldom();
    if (!seldom.error) seldom.error = new CDOMException;
    return seldom.error;
}

TPtr<CDOMException> CNode::GetError() {
    CDocument* document = OwnerDocumentPtr();
    // A document is its own owner, so without the second test it would call itself without end.
    // The same test guards clearError and setError.
    if (document && document != this) return document->GetError();
    return ownRecord();
}

void CNode::clearError() {
    CDocument* document = OwnerDocumentPtr();
    if (document && document != this) {
        // Clearing creates no record, so nodes that never failed are spared the side fields.
        document->clearError();
    } else if (Seldom* seldom = seldom_.load(std::memory_order_acquire); seldom && seldom->error) {
        seldom->error->Clear();
    }
}

void CNode::setError(uint32_t code, const char* message, uint32_t line) {
    CDocument* document = OwnerDocumentPtr();
    if (document && document != this) {
        document->setError(code, message, line);
    } else {
        ownRecord()->Set(code, message, line);
    }
}

// Returning nullptr_t lets one statement record the error and leave a function that returns either
// a handle or a plain pointer.
std::nullptr_t CNode::refuse(uint32_t code) {
    setError(code);
    return nullptr;
}

bool CNode::fail(uint32_t code) {
    setError(code);
    return false;
}

bool CNode::permitted(uint16_t member) {
    // Cleared before the test, so after a checked call the record speaks of that call alone. Even
    // a plain getter therefore wipes the error of the call before it.
    clearError();
    if (CdomMethods::Get().TestMethod(NodeType(), member)) return true;
    setError(INVALID_ACCESS_ERR);
    return false;
}

// ---- structure tests ----

bool CNode::childOK(CNode* child) {
    // A fragment stands for its children.
    if (child->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        // A single unfit child refuses the whole fragment before any child has moved. An empty
        // fragment passes.
        for (CNode* c = child->FirstChildPtr(); c; c = c->NextSiblingPtr()) {
            if (!childOK(c)) return false;
        }
        return true;
    }
    if (NodeType() == DOCUMENT_NODE) {
        return static_cast<CDocument*>(this)->TestRelation(DOCUMENT_NODE, child->NodeType());
    }
    CDocument* document = OwnerDocumentPtr();
    return document ? document->TestRelation(NodeType(), child->NodeType())
                    : defaultRelations().TestRelation(NodeType(), child->NodeType());
}

// A node may not go under itself or under one of its descendants. A node without children is
// nobody's ancestor, so a new node (every node a load appends) needs no walk up the tree.
bool CNode::wouldCycle(CNode* child) const {
    return child == this || (!child->IsEmpty() && IsAncestor(child));
}

bool CNode::readOnlyParent(CNode* child) const {
    // Moving a child also changes the parent it leaves, so that parent must be writable too.
    CNode* parent = child->ParentPtr();
    return parent && parent->readOnly_;
}

// The child belongs to a document that is neither this node nor this node's document.
bool CNode::foreignDocument(CNode* child) const {
    // A child of no document counts as foreign to a node that has one. InsertBefore and
    // ReplaceChild thus refuse it, while appendChild first asks whether the child has a document
    // at all.
    const CDocument* document = child->OwnerDocumentPtr();
    return document != static_cast<const CNode*>(this) && document != OwnerDocumentPtr();
}

// ---- linking ----

void CNode::unlinkChild(CNode* child) {
    // The tree may hold the last reference; this one keeps the child alive for the document's
    // notice below.
    TPtr<CNode> keep(child);
    child->RemoveThis(atBefore);
    if (NodeType() == DOCUMENT_NODE) static_cast<CDocument*>(this)->childUnlinked(child);
}

void CNode::linkChild(CNode* child, CNode* before) {
    // A child that moves is held between its parents: the old one may hold its only reference.
    TPtr<CNode> moving;
    if (CNode* parent = child->ParentPtr()) {
        moving = child;
        parent->unlinkChild(child);
    }
    // Looked up only now, because taking the child out of its old parent, which may be this very
    // node, can shift positions. If the reference child is not found, the child goes to the end.
    if (before && FindWhere(before)) {
        insertChild(child, atBefore);
    } else {
        insertChild(child, atTail);
    }
    CDocument* document =
        NodeType() == DOCUMENT_NODE ? static_cast<CDocument*>(this) : OwnerDocumentPtr();
    // Comes before the id handling below, since setOwnerDocument clears idsOut_ on nodes that
    // change document. A move within one document skips the walk over the subtree.
    if (child->OwnerDocumentPtr() != document) child->setOwnerDocument(document);
    // A child's ids are out of the dictionary while its parent's are (see releaseIds).
    if (child->idsOut_ && !idsOut_) {
        child->restoreIds(document);
    } else if (idsOut_ && !child->idsOut_) {
        child->releaseIds();
    }
    if (NodeType() == DOCUMENT_NODE) static_cast<CDocument*>(this)->childLinked(child);
}

// Linking takes the child out of the fragment, so the first child is a new one each time and the
// loop ends when the fragment is empty. Order is kept: a and b moved before x give a, x and then
// a, b, x.
void CNode::moveChildren(CNode* fragment, CNode* before) {
    while (CNode* child = fragment->FirstChildPtr()) linkChild(child, before);
}

// ---- child operations ----

TPtr<CNode> CNode::InsertBefore(TPtr<CNode> newChild, TPtr<CNode> refChild) {
    if (!permitted(mbrInsertBefore) || !newChild) return nullptr;
    // Without a reference child the node is appended, under the same rules as AppendChild.
    if (!refChild) return appendChild(newChild);
    // A node put before itself is already in place.
    if (newChild == refChild) return newChild;
    // The tests run in a fixed order, which decides the error reported when several rules are
    // broken. Each of them comes before the first change.
    if (refChild->ParentPtr() != this) return refuse(NOT_FOUND_ERR);
    if (wouldCycle(newChild) || !childOK(newChild)) return refuse(HIERARCHY_REQUEST_ERR);
    if (foreignDocument(newChild)) return refuse(WRONG_DOCUMENT_ERR);
    if (readOnly_ || readOnlyParent(newChild)) {
        return refuse(NO_MODIFICATION_ALLOWED_ERR);
    }
    if (newChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        moveChildren(newChild, refChild);
    } else {
        linkChild(newChild, refChild);
    }
    return newChild;
}

TPtr<CNode> CNode::ReplaceChild(TPtr<CNode> newChild, TPtr<CNode> oldChild) {
    if (!permitted(mbrReplaceChild) || !newChild) return nullptr;
    if (!oldChild) return refuse(NOT_FOUND_ERR);
    if (newChild == oldChild) return nullptr;
    if (oldChild->ParentPtr() != this) return refuse(NOT_FOUND_ERR);
    if (wouldCycle(newChild) || !childOK(newChild)) return refuse(HIERARCHY_REQUEST_ERR);
    if (foreignDocument(newChild)) return refuse(WRONG_DOCUMENT_ERR);
    if (readOnly_ || readOnlyParent(newChild)) {
        return refuse(NO_MODIFICATION_ALLOWED_ERR);
    }
    // The new nodes go in while the old child still marks the place, and only then is it unlinked.
    // An empty fragment thus simply removes the old child.
    if (newChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        moveChildren(newChild, oldChild);
    } else {
        linkChild(newChild, oldChild);
    }
    unlinkChild(oldChild);
    // Unlike RemoveChild, this leaves the old child with its document and takes only its ids out.
    // When it is linked again under a parent whose ids are in, linkChild restores them.
    oldChild->releaseIds();
    return oldChild;
}

TPtr<CNode> CNode::RemoveChild(TPtr<CNode> oldChild) {
    if (!permitted(mbrRemoveChild)) return nullptr;
    if (!oldChild || oldChild->ParentPtr() != this) return refuse(NOT_FOUND_ERR);
    if (readOnly_) return refuse(NO_MODIFICATION_ALLOWED_ERR);
    unlinkChild(oldChild);
    // Follows unlinkChild, so that a document losing a direct child is told while the child still
    // belongs to it. The whole subtree then has no document.
    oldChild->disconnect();
    return oldChild;
}

TPtr<CNode> CNode::AppendChild(TPtr<CNode> newChild) {
    if (!permitted(mbrAppendChild) || !newChild) return nullptr;
    return appendChild(newChild);
}

CNode* CNode::appendChild(CNode* newChild) {
    if (wouldCycle(newChild) || !childOK(newChild)) return refuse(HIERARCHY_REQUEST_ERR);
    if (readOnly_ || readOnlyParent(newChild)) {
        return refuse(NO_MODIFICATION_ALLOWED_ERR);
    }
    // A node of no document is taken in; one of another document is refused.
    if (newChild->OwnerDocumentPtr() && foreignDocument(newChild)) {
        return refuse(WRONG_DOCUMENT_ERR);
    }
    if (newChild->NodeType() == DOCUMENT_FRAGMENT_NODE) {
        moveChildren(newChild, nullptr);
    } else {
        linkChild(newChild, nullptr);
    }
    return newChild;
}

// ---- documents ----

template <class Visit>
void CNode::forSubtree(Visit visit) {
    // Pre-order without recursion, so that trees of any depth are safe.
    CNode* node = this;
    // With children a and c, and b under a, the order is this node, a, b, c: from b the walk
    // climbs to a, then steps to c, and it stops on climbing back to this node. The visitor must
    // not relink nodes, because the walk reads their links after the visit.
    while (node) {
        visit(node);
        // Attributes still in packed form have no nodes to visit; mapOf gives them the element's
        // document when it makes them.
        if (CNamedNodeMap* map = node->madeAttributes()) {
            for (CItem* item = map->HeadRaw(); item; item = item->NextRaw()) {
                visit(map->NodeOf(item));
            }
        }
        if (CNode* child = node->FirstChildPtr()) {
            node = child;
            continue;
        }
        while (node && node != this && !node->NextSiblingPtr()) node = node->ParentPtr();
        node = node && node != this ? node->NextSiblingPtr() : nullptr;
    }
}

void CNode::setOwnerDocument(CDocument* document) {
    COwnerLink* link = document ? document->owner_.Ptr() : nullptr;
    // The return in the visitor skips one node only; its descendants are still visited, as they
    // may have another link.
    forSubtree([&](CNode* node) {
        // A document always belongs to itself.
        if (node->NodeType() == DOCUMENT_NODE || node->owner_.Ptr() == link) return;
        // The old document is told before the link changes and the new one after, so in both calls
        // the node still belongs to the document concerned.
        if (CDocument* old = node->OwnerDocumentPtr()) node->leavingDocument(old);
        node->owner_ = link;
        node->idsOut_ = false;
        if (document) node->joinedDocument(document);
    });
}

void CNode::disconnect() { setOwnerDocument(nullptr); }

void CNode::releaseIds() {
    CDocument* document = OwnerDocumentPtr();
    if (!document) return;
    forSubtree([&](CNode* node) {
        // The flag makes a repeated release harmless: ids already out are not reported to the
        // document twice.
        if (node->idsOut_) return;
        node->leavingDocument(document);
        node->idsOut_ = true;
    });
}

// Undoes releaseIds for the subtree and touches only nodes whose ids are out, so no id is entered
// a second time.
void CNode::restoreIds(CDocument* document) {
    forSubtree([&](CNode* node) {
        if (!node->idsOut_) return;
        node->idsOut_ = false;
        node->joinedDocument(document);
    });
}

// ---- cloning and comparison ----

void CNode::cloneChildren(CNode* clone, bool deep) {
    if (!deep) return;
    for (CNode* c = FirstChildPtr(); c; c = c->NextSiblingPtr()) {
        // A child that yields no copy is left out. The copies are inserted directly, without the
        // structure tests or the document handling of linkChild.
        if (TPtr<CNode> copy = c->CloneNode(true)) clone->InsertChild(copy, atTail);
    }
}

TPtr<CNode> CNode::CloneNode(bool deep) {
    if (!permitted(mbrCloneNode)) return nullptr;
    TPtr<CNode> clone = new CNode(this);
    // The clone shares the source's link, so it belongs to the same document from the start though
    // it has no parent yet.
    clone->owner_ = owner_;
    cloneChildren(clone, deep);
    return clone;
}

bool CNode::Equals(TPtr<CNode> other, bool deep) {
    if (!permitted(mbrEquals) || !other) return false;
    if (std::strcmp(GetTextPtr(), other->GetTextPtr()) != 0 || !SameValue(*other) ||
        NodeType() != other->NodeType()) {
        return false;
    }
    if (!deep) return true;
    // Comparing the counts first settles two children against three without looking at any of
    // them.
    if (Number() != other->Number()) return false;
    CNode* mine = FirstChildPtr();
    CNode* theirs = other->FirstChildPtr();
    for (; mine && theirs; mine = mine->NextSiblingPtr(), theirs = theirs->NextSiblingPtr()) {
        if (!mine->Equals(theirs, true)) return false;
    }
    return !mine && !theirs;
}

// ---- names ----

bool CNode::invalidChar(const char* name) {
    // A null or empty name holds no invalid character and passes; whether a name is required must
    // be tested elsewhere.
    if (!name) return false;
    const std::string_view text(name);
    // The first character has stricter rules than the rest: "a1" passes, while "1a" is stopped at
    // position 0. A result of 0 marks an unfit character, any other is the number of bytes to step
    // over.
    for (size_t at = 0; at < text.size();) {
        // A colon may stand anywhere here; the qualified-name checks judge where it stands.
        const size_t n = text[at] == ':' ? 1 : xmlname::CharLength(text.substr(at), at == 0);
        if (!n) return true;
        at += n;
    }
    return false;
}

bool CNode::malformedQName(const char* namespaceURI, const char* qualifiedName) {
    // A missing namespace makes any name malformed here, even one without a prefix.
    if (StrEmpty(namespaceURI) || StrEmpty(qualifiedName)) return true;
    const char* colon = std::strchr(qualifiedName, ':');
    if (colon && std::strchr(colon + 1, ':')) return true;
    // "xml:lang" needs the XML namespace. "xmlfoo:a" is not affected, as its fourth character is
    // no colon; reading that character is within bounds because the first three have matched.
    return std::strncmp(qualifiedName, "xml", 3) == 0 && qualifiedName[3] == ':' &&
           std::strcmp(namespaceURI, kXmlNamespace) != 0;
}

namespace {

std::string_view prefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

}  // namespace

// Judges a name given without a namespace and returns 0 if it may be used. A prefix such as "p" in
// "p:x" must be bound in the scope, which is tested only when there is a document.
uint32_t CNode::plainNameRefusal(const char* name, bool attribute, CNode* scope,
                                 CDocument* document) {
    const std::string_view text = name ? name : "";
    if (!xmlname::QName(text)) return INVALID_CHARACTER_ERR;
    const std::string_view prefix = prefixOf(text);
    // "xmlns:xmlns" would declare the prefix of the declarations themselves.
    const bool declaration = attribute && prefix == "xmlns" && text != "xmlns:xmlns";
    if (prefix.empty() || prefix == "xml" || declaration) return 0;
    // Reached with "xmlns" by an element named "xmlns:p" and by the attribute "xmlns:xmlns"; the
    // attribute "xmlns:p" has already passed as a declaration.
    if (prefix == "xmlns" || (document && !prefixBound(prefix, scope, document))) {
        return INVALID_CHARACTER_ERR;
    }
    return 0;
}

uint32_t CNode::namespacedNameRefusal(const char* namespaceURI, const char* qualifiedName,
                                      bool attribute) {
    const std::string_view name = qualifiedName ? qualifiedName : "";
    if (!xmlname::QName(name)) return INVALID_CHARACTER_ERR;
    const std::string_view uri = namespaceURI ? namespaceURI : "";
    const std::string_view prefix = prefixOf(name);
    bool reserved = false;
    if (attribute && (name == "xmlns" || prefix == "xmlns")) {
        // A declaration is written as one, whatever its namespace.
        reserved = name == "xmlns:xmlns";
    } else if (attribute) {
        // An attribute that is not a declaration may not claim the namespace of declarations.
        reserved = uri == kXmlnsNamespace;
    } else {
        // The last comparison ties the prefix "xml" and the XML namespace together in both
        // directions: "xml:a" with another URI is refused, and so is "p:a" with the XML URI.
        reserved = prefix == "xmlns" || uri == kXmlnsNamespace ||
                   (prefix == "xml") != (uri == kXmlNamespace);
    }
    if (reserved) return NAMESPACE_ERR;
    return 0;
}

std::string CNode::makeQName(const char* namespaceURI, const char* localName) {
    if (StrEmpty(localName)) return "";
    CDocument* document = OwnerDocumentPtr();
    // Without a namespace, a document or a list of known namespaces there is no prefix to look up,
    // so the local name stands alone.
    if (StrEmpty(namespaceURI) || !document || !document->implementation_ ||
        !document->implementation_->Namespaces()) {
        return localName;
    }
    const std::string prefix = document->implementation_->Namespaces()->GetPrefix(namespaceURI);
    // An unknown URI, or one listed with no prefix, also gives the bare local name. With the
    // prefix "svg" on record, "rect" becomes "svg:rect".
    return prefix.empty() ? std::string(localName) : prefix + ":" + localName;
}
