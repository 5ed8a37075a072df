#include "base/core/tree.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/blockarena.h"
#include "base/core/file.h"
#include "base/core/strings.h"

namespace {

std::unique_ptr<char[]> copySort(const char* sort) {
    if (StrEmpty(sort)) return nullptr;
    const size_t n = std::strlen(sort) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    std::memcpy(copy.get(), sort, n);
    return copy;
}

CTree* asTree(CItem* item) { return static_cast<CTree*>(item); }

// The lines of a node that its teardown reads: the tree's and one more, for what a derived
// node adds. A miss on each would otherwise stall the walk once per node.
void prefetchNode(const CItem* item) {
    const auto* bytes = reinterpret_cast<const char*>(item);
    for (size_t at = 0; item && at < sizeof(CTree) + 64; at += 64) __builtin_prefetch(bytes + at);
}

// A tree made in one go (a loaded document's) lies in memory in the order it was made, and the
// teardown walks it backwards: the lines this far below the node come up a few nodes later. A
// link leads the walk only one node ahead, too late to hide a miss; the memory's own order
// leads it further. Where the nodes lie elsewhere the lines are merely not used.
constexpr size_t kAheadBytes = 4096;
constexpr size_t kAheadSpan = 256;

void prefetchAhead(const CItem* item) {
    const auto address = reinterpret_cast<uintptr_t>(item);
    if (address < kAheadBytes) return;
    for (size_t at = 0; at < kAheadSpan; at += 64) {
        __builtin_prefetch(reinterpret_cast<const char*>(address - kAheadBytes + at));
    }
}

}  // namespace

// ---- construction ----

CTree::CTree() : CTree("notext", 0) {}

CTree::CTree(const char* text, uint32_t state) : state_(state), text_(text) { SetTypeCode(kType); }

CTree::CTree(TPtr<CTree> other) : CTree() {
    if (!other) return;
    copyNode(*other);
    // Pairs of a source node and the copy that receives its copy; the source's children are
    // queued last first so that each parent gets its children back in their order.
    std::vector<std::pair<CTree*, CTree*>> todo;
    for (CTree* c = other->lastChild(); c; c = c->prevSibling()) todo.emplace_back(c, this);
    while (!todo.empty()) {
        auto [source, parent] = todo.back();
        todo.pop_back();
        TPtr<CTree> copy = new CTree;
        copy->copyNode(*source);
        parent->InsertChild(copy, atTail);
        for (CTree* c = source->lastChild(); c; c = c->prevSibling()) todo.emplace_back(c, copy);
    }
}

// Children that nobody else holds are taken apart here, depth first and without recursion, so
// destroying a deep tree does not exhaust the stack; a child held elsewhere keeps its subtree.
// Each child comes out unlinked and without its parent link, whoever else holds it, while its
// parent still stands. The walk goes from the last child back, the reverse of the order a load
// made the nodes in, so that it runs through memory in one sweep, top down (which also hands
// the heap the room back in an order it keeps for the next load). A child that only the tree
// holds goes without counting its holds off one by one.
CTree::~CTree() {
    if (IsEmpty()) return;
    BlockArena::Batch batch;
    // A node whose children are being taken apart, with the rest of them. The node is held by
    // the walk, or owned outright when only the tree held it (this node is neither).
    struct Open {
        CTree* node;
        bool owned;
        TPtr<CItem> held;
        TPtr<CItem> rest;
    };
    std::vector<Open> open;
    open.push_back({this, false, nullptr, releaseChain()});
    while (!open.empty()) {
        Open& top = open.back();
        if (!top.rest) {
            CTree* done = top.owned ? top.node : nullptr;
            open.pop_back();
            delete done;
            continue;
        }
        CTree* node = asTree(top.rest.Ptr());
        // The nodes the walk reads next: their lines come in while this one goes.
        prefetchNode(node->PrevRaw());
        prefetchNode(node->TailRaw());
        prefetchAhead(node);
        const bool sole = node->HeldOnly(kChainHolds);
        TPtr<CItem> hold = std::move(top.rest);
        top.rest = top.node->unchain(*node, sole);
        node->parent_ = nullptr;
        if (sole) {
            hold.Detach();
            if (node->IsEmpty()) {
                delete node;
            } else {
                // The chain goes into its place afterwards: built in one step with the entry,
                // its pointer would be read back wider than it was written, which waits for
                // every store before it to land.
                open.push_back({node, true, nullptr, nullptr});
                open.back().rest = node->releaseChain();
            }
        } else if (!node->IsEmpty() && node->RefCount() == 1) {
            open.push_back({node, false, std::move(hold), nullptr});
            open.back().rest = node->releaseChain();
        }
    }
}

void CTree::copyNode(const CTree& from) {
    text_ = from.text_;
    sort_ = copySort(from.sort_.get());
    SetState(from.state_);
}

// ---- text and state ----

void CTree::SetText(const char* text) {
    SetDirty(true, depthSelf);
    text_.assign(text);
}

void CTree::SetSort(const char* sort) {
    SetDirty(true, depthSelf);
    sort_ = copySort(sort);
}

void CTree::SetVisible(bool visible) {
    const uint32_t state = visible ? state_ | kVisible : state_ & ~kVisible;
    if (state == state_) return;
    state_ = state;
    if (parent_) parent_->staleRows();
}

void CTree::SetState(uint32_t state) {
    const uint32_t changed = state ^ state_;
    state_ = state;
    if (changed & kOpen) staleRows();
    if ((changed & kVisible) && parent_) parent_->staleRows();
}

bool CTree::setField(uint32_t value, bool valid, uint32_t shift, uint32_t mask) {
    SetError(0);
    if (!valid) return Fail(errTreeState);
    state_ = (state_ & ~mask) | (value << shift);
    return true;
}

bool CTree::SetRender(uint32_t render) { return setField(render, render < MAX_REND, 4, 0xF0); }

bool CTree::SetNormalImage(uint32_t image) {
    return setField(image, image != 0 && image < MAX_NRML, 8, 0xFF00);
}

bool CTree::SetSelectImage(uint32_t image) {
    return setField(image, image != 0 && image < MAX_SLCT, 16, 0xFF0000);
}

bool CTree::SetStatusImage(uint32_t image) {
    return setField(image, image < MAX_STAT, 24, 0xFF000000);
}

// Both fields have the same limits, so the second cannot fail once the first succeeded.
bool CTree::SetImage(uint32_t image) { return SetNormalImage(image) && SetSelectImage(image); }

// The children's flags change without marking this node once per child.
void CTree::SetOpen(bool open) {
    state_ = open ? state_ | kOpen : state_ & ~kOpen;
    for (CItem* c = HeadRaw(); c; c = c->NextMade()) {
        CTree* child = asTree(c);
        child->state_ = open ? child->state_ | kVisible : child->state_ & ~kVisible;
    }
    if (HasPending()) showPending(open);
    staleRows();
}

// Each node's open bit and its children's visible bits depend on that node alone, so the
// order of the walk does not change the result.
void CTree::setOpenTree(bool open) {
    for (CTree* node = this; node; node = node->nextWithin(this)) node->SetOpen(open);
}

// ---- structure ----

bool CTree::Insert(TPtr<CItem> item, AtWhere where) {
    TL_ASSERT_AS(item, "_child");
    return InsertChild(tlCast<CTree>(item), where);
}

bool CTree::InsertChild(TPtr<CTree> child, AtWhere where) { return insertChild(child, where); }

bool CTree::insertChild(CTree* child, AtWhere where, bool givesHold) {
    TL_ASSERT_AS(child, "_child");
    TL_ASSERT_AS(child->IsRoot(), "_child->IsRoot()");
    if (where == atSorted && !IsEmpty()) where = sortedPlace(child);
    child->parent_ = this;
    staleRows();
    return insertItem(child, where, givesHold);
}

AtWhere CTree::sortedPlace(TPtr<CTree> node) {
    GotoHead();
    do {
        if (smaller(node)) return atBefore;
    } while (GotoNext());
    return atTail;
}

TPtr<CItem> CTree::Remove(AtWhere where, bool discard) {
    TPtr<CItem> gone = Cur();
    const int32_t before = CList::Number();
    TPtr<CItem> result = CList::Remove(where, discard);
    if (gone && CList::Number() < before) {
        asTree(gone.Ptr())->parent_ = nullptr;
        staleRows();
    }
    return result;
}

bool CTree::AddSibling(TPtr<CTree> sibling, AtWhere where) {
    return parent_ && parent_->InsertChild(sibling, where);
}

TPtr<CTree> CTree::insertLine(const char* text, uint32_t state) {
    TPtr<CTree> node = new CTree(text, state);
    InsertChild(node, atTail);
    return node;
}

TPtr<CTree> CTree::RemoveThis(AtWhere where) {
    if (!parent_) return nullptr;
    TPtr<CTree> self(this);
    parent_->FindWhere(self);
    parent_->Remove(where, false);
    return self;
}

// The tail child's subtree goes first, then the child itself: the descent is a loop, not a
// recursion, and every removal goes through Remove.
void CTree::Flush() {
    CTree* node = this;
    for (;;) {
        if (node->GotoTail()) {
            CTree* last = asTree(node->Cur());
            if (last->IsParent()) {
                node = last;
            } else {
                node->Remove(atBefore, true);
            }
        } else if (node == this) {
            return;
        } else {
            node = node->parent_;
        }
    }
}

bool CTree::FindChild(TPtr<CTree> node) {
    return node && node->parent_ == this && FindWhere(node) != 0;
}

bool CTree::hasAncestor(const CTree* node) const {
    if (!node) return false;
    for (const CTree* p = parent_; p; p = p->parent_) {
        if (p == node) return true;
    }
    return false;
}

TPtr<CTree> CTree::GetRoot() {
    CTree* node = this;
    while (node->parent_) node = node->parent_;
    return node;
}

int16_t CTree::Level(int16_t n) const {
    for (const CTree* p = parent_; p; p = p->parent_) ++n;
    return n;
}

TPtr<CTree> CTree::GetChild() { return GotoHead() ? asTree(Cur()) : nullptr; }

TPtr<CTree> CTree::GetChild(int32_t n) { return GotoItem(n) ? asTree(Cur()) : nullptr; }

int32_t CTree::Number() {
    int32_t n = 0;
    for (CTree* node = this; node; node = node->nextWithin(this)) ++n;
    return n;
}

int32_t CTree::NumberVisible() { return shownRows(); }

void CTree::staleRows() {
    for (CTree* node = this; node && node->rows_ >= 0; node = node->parent_) node->rows_ = -1;
}

// Only stale nodes are visited: their stale children are gathered top down, then counted
// bottom up, each from its children's kept counts. No recursion, so any depth is safe.
int32_t CTree::rowCount() {
    if (rows_ >= 0) return rows_;
    std::vector<CTree*> stale{this};
    for (size_t i = 0; i < stale.size(); ++i) {
        for (CItem* c = stale[i]->HeadRaw(); c; c = c->NextMade()) {
            if (asTree(c)->rows_ < 0) stale.push_back(asTree(c));
        }
    }
    for (size_t i = stale.size(); i-- > 0;) {
        CTree* node = stale[i];
        int32_t rows = 1;
        if (node->IsOpen()) {
            for (CItem* c = node->HeadRaw(); c; c = c->NextMade()) {
                if (asTree(c)->IsVisible()) rows += asTree(c)->rows_;
            }
            if (node->HasPending() && node->pendingShown()) rows += node->pendingNumber();
        }
        node->rows_ = rows;
    }
    return rows_;
}

bool CTree::isRow(CTree*& root) {
    if (!IsVisible()) return false;
    for (CTree* p = parent_; p; p = p->parent_) {
        if (!p->IsOpen() || (p->parent_ && !p->IsVisible())) return false;
        root = p;
    }
    if (!parent_) root = this;
    return true;
}

int32_t CTree::rowIndex() {
    int32_t index = 0;
    for (CTree* node = this; node->parent_; node = node->parent_) {
        for (CTree* s = node->prevSibling(); s; s = s->prevSibling()) index += s->shownRows();
        if (node->parent_->IsVisible()) ++index;
    }
    return index;
}

bool CTree::TargetOk(TPtr<CTree> node) const {
    if (!node || node.Ptr() == parent_ || node.Ptr() == this) return false;
    return !node->hasAncestor(this);
}

// ---- finding by text ----

bool CTree::match(void* key) {
    if (text_.empty() || !key) return false;
    const char* k = static_cast<const char*>(key);
    for (const char c : text_) {
        if (AsciiUpper(c) != *k++) return false;
    }
    return *k == '\0';
}

namespace {

std::string upperCopy(const char* text) {
    std::string key(text);
    for (char& c : key) c = AsciiUpper(c);
    return key;
}

}  // namespace

bool CTree::FindTextA(const char* text) { return !StrEmpty(text) && Find(upperCopy(text).data()); }

bool CTree::FindFirstText(const char* text) {
    return !StrEmpty(text) && FindFirst(upperCopy(text).data());
}

bool CTree::FindNextText(const char* text) {
    return !StrEmpty(text) && FindNext(upperCopy(text).data());
}

// ---- pre-order ----

CTree* CTree::firstChild() const { return asTree(GetHeadItem().Ptr()); }

CTree* CTree::lastChild() const { return asTree(GetTailItem().Ptr()); }

CTree* CTree::nextSibling() { return parent_ ? asTree(NextSibItem().Ptr()) : nullptr; }

CTree* CTree::prevSibling() { return parent_ ? asTree(PrevSibItem().Ptr()) : nullptr; }

CTree* CTree::skipWithin(const CTree* top) {
    for (CTree* node = this; node && node != top; node = node->parent_) {
        if (CTree* s = node->nextSibling()) return s;
    }
    return nullptr;
}

CTree* CTree::nextWithin(const CTree* top) {
    if (CTree* c = firstChild()) return c;
    return skipWithin(top);
}

TPtr<CTree> CTree::GetNextItem() {
    if (GotoHead()) return asTree(Cur());
    return skipWithin(nullptr);
}

TPtr<CTree> CTree::GetNextMade() {
    if (HasPending()) return asTree(HeadRaw());
    if (GotoHead()) return asTree(Cur());
    for (CTree* node = this; node->parent_; node = node->parent_) {
        if (CItem* s = node->NextMade()) return asTree(s);
    }
    return nullptr;
}

CTree* CTree::prevItem() {
    if (!parent_) return nullptr;
    CTree* s = prevSibling();
    if (!s) return parent_;
    while (CTree* last = s->lastChild()) s = last;
    return s;
}

int32_t CTree::Where() {
    int32_t n = 1;
    for (CTree* p = prevItem(); p; p = p->prevItem()) ++n;
    return n;
}

// ---- visible order ----

CTree* CTree::nextVisSibling() {
    for (CTree* s = nextSibling(); s; s = s->nextSibling()) {
        if (s->IsVisible()) return s;
    }
    return nullptr;
}

CTree* CTree::prevVisSibling() {
    for (CTree* s = prevSibling(); s; s = s->prevSibling()) {
        if (s->IsVisible()) return s;
    }
    return nullptr;
}

CTree* CTree::nextVisible() {
    if (IsRoot() || IsOpen()) {
        for (CTree* c = firstChild(); c; c = c->nextSibling()) {
            if (c->IsVisible()) return c;
        }
    }
    for (CTree* node = this;; node = node->parent_) {
        if (CTree* s = node->nextVisSibling()) return s;
        if (!node->parent_ || node->parent_->IsRoot()) return nullptr;
    }
}

CTree* CTree::lastVisible() {
    CTree* node = this;
    while (node->IsOpen()) {
        CTree* c = node->lastChild();
        while (c && !c->IsVisible()) c = c->prevSibling();
        if (!c) break;
        node = c;
    }
    return node;
}

CTree* CTree::prevVisible() {
    if (!parent_) return nullptr;
    if (CTree* s = prevVisSibling()) return s->lastVisible();
    return parent_->IsVisible() ? parent_ : nullptr;
}

int32_t CTree::WhereVisible(TPtr<CTree> top) {
    CTree* root = nullptr;
    CTree* topRoot = nullptr;
    if (top && isRow(root) && top->isRow(topRoot) && root == topRoot) {
        const int32_t steps = rowIndex() - top->rowIndex();
        return steps >= 0 ? steps : -1;
    }
    int32_t steps = 0;
    for (CTree* node = this; node; node = node->prevVisible(), ++steps) {
        if (node == top.Ptr()) return steps;
    }
    return -1;
}

// ---- ordering ----

bool CTree::smaller(TPtr<CTree> node) {
    const CTree* at = asTree(Cur());
    if (!at || !node) return false;
    if (node->sort_ && at->sort_) return CompareNoCase(node->sort_.get(), at->sort_.get()) < 0;
    return CompareNoCase(node->text_.c_str(), at->text_.c_str()) < 0;
}

// ---- stored forms ----

namespace {

// The longest line that the file reader hands over whole.
constexpr size_t kLongestLine = sizeString - 1;

bool hasLineEnd(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The text form's reader trims its lines and takes a leading "/" for an end tag.
bool tagText(std::string_view text) {
    if (text.empty()) return true;
    return text[0] != '/' && !IsBlank(text.front()) && !IsBlank(text.back()) && !hasLineEnd(text);
}

bool readCode(CFile& file, int16_t& code) {
    uint8_t bytes[2];
    if (!file.ReadBlock(bytes, 2, nullptr)) return false;
    code = int16_t(bytes[0] | (bytes[1] << 8));
    return true;
}

// The text between the brackets of a tag line; null for a line of one character or none.
const char* tagOf(char* line) {
    const uint16_t n = Trim(line, weBoth);
    if (n < 2) return nullptr;
    line[n - 1] = '\0';
    return line + 1;
}

// A stored list or tree that ends inside its items says so with its own code.
void endInsideList(CFile& file) {
    const uint32_t code = file.Error();
    file.SetError(code == errEndOfFile ? errEndOfList : code);
}

}  // namespace

CTree* CTree::nextStored(const CTree* top) {
    return this == top || Ima() == iTree ? nextWithin(top) : skipWithin(top);
}

bool CTree::fitsLine() const { return text_.size() <= kLongestLine && !hasLineEnd(text_.view()); }

// The end tag is the longest line: the indent, "</", the text and ">".
bool CTree::fitsTags(int32_t depth) const {
    return size_t(depth) + text_.size() + 3 <= kLongestLine && tagText(text_.view());
}

int32_t CTree::BookSize() {
    const int32_t lineEnd = int32_t(std::strlen(CFile::GetDefaultDelim()));
    int32_t size = 0;
    for (CTree* node = this; node; node = node->nextStored(this)) {
        if (node != this) size += 2;
        size += node == this || node->Ima() == iTree ? int32_t(node->text_.size()) + lineEnd + 8
                                                     : node->BookSize();
    }
    return size;
}

// Node records are gathered and written in large pieces: the file writes each call through.
void CTree::storeHeader(std::string& out, const char* lineEnd) {
    const auto put32 = [&out](uint32_t v) {
        for (int32_t shift = 0; shift < 32; shift += 8) out += char((v >> shift) & 0xFF);
    };
    out += text_.view();
    if (*lineEnd) {
        out += lineEnd;
    } else {
        out += '\0';
    }
    put32(state_);
    put32(uint32_t(CList::Number()));
}

bool CTree::WriteFile(TPtr<CAtom> target, bool counted) {
    TPtr<CFile> file = tlCast<CFile>(target);
    TL_ASSERT_AS(file, "output");
    SetError(0);
    for (CTree* node = this; node; node = node->nextStored(this)) {
        if ((node == this || node->Ima() == iTree) && !node->fitsLine()) return Fail(errTreeText);
    }
    constexpr size_t kPiece = 64 * 1024;
    std::string out;
    const auto flush = [&out, &file] {
        const bool ok = out.empty() || file->WriteBlock(out.data(), uint32_t(out.size()));
        out.clear();
        return ok;
    };
    storeHeader(out, file->EOLDelim());
    for (CTree* node = firstChild(); node; node = node->nextStored(this)) {
        const int16_t code = node->Ima();
        out += char(code & 0xFF);
        out += char((uint16_t(code) >> 8) & 0xFF);
        if (code == iTree) {
            node->storeHeader(out, file->EOLDelim());
        } else if (!flush() || !node->WriteFile(file, counted)) {
            // A child of another class writes itself, after what was gathered before it.
            return false;
        }
        if (out.size() >= kPiece && !flush()) return false;
    }
    return flush();
}

bool CTree::readHeader(CFile& file, uint32_t& children) {
    char line[sizeString];
    uint32_t state = 0;
    if (!file.ReadString(line, sizeof line) || !file.ReadUInt32(state) ||
        !file.ReadUInt32(children)) {
        return false;
    }
    // Every child takes a byte at least: a count that the room of the object (LimitReads)
    // cannot hold is a damaged one.
    if (file.PastLimit(children)) {
        file.SetError(errEndOfList);
        return false;
    }
    text_.assign(line);
    SetState(state);
    return true;
}

// A loop with a stack of open nodes rather than a recursion, so that no stored nesting can
// exhaust the thread's stack. A child joins its parent once its own subtree is read.
bool CTree::ReadFile(TPtr<CAtom> source, bool) {
    TPtr<CFile> file = tlCast<CFile>(source);
    TL_ASSERT_AS(file, "input");
    SetError(0);
    struct Open {
        TPtr<CTree> node;
        uint32_t left;
    };
    uint32_t left = 0;
    if (!readHeader(*file, left)) return false;
    std::vector<Open> open;
    for (;;) {
        uint32_t& children = open.empty() ? left : open.back().left;
        if (children == 0) {
            if (open.empty()) return true;
            TPtr<CTree> done = std::move(open.back().node);
            open.pop_back();
            (open.empty() ? this : open.back().node.Ptr())->Insert(done, atAfter);
            continue;
        }
        --children;
        int16_t code = 0;
        if (!readCode(*file, code)) {
            endInsideList(*file);
            return false;
        }
        if (code != iTree) return Fail(errTreeForm);
        Open child{new CTree, 0};
        if (!child.node->readHeader(*file, child.left)) {
            endInsideList(*file);
            return false;
        }
        open.push_back(std::move(child));
    }
}

bool CTree::writeStartTag(TPtr<CAtom> target, int16_t depth) {
    TPtr<CFile> file = tlCast<CFile>(target);
    return file->WriteString((std::string(size_t(depth), ' ') + '<' + text_.str() + '>').c_str());
}

// Visits every node below this one in pre-order with its depth (1 for the children), and
// again with the end flag once its subtree is done; stops at the first visit that fails.
template <class Visit>
bool CTree::walkTags(Visit visit) {
    int16_t depth = 1;
    for (CTree* node = firstChild(); node;) {
        if (!visit(*node, depth, false)) return false;
        if (CTree* c = node->firstChild()) {
            node = c;
            ++depth;
            continue;
        }
        // A leaf: it ends, and so does every ancestor whose last child ends here.
        for (;;) {
            if (!visit(*node, depth, true)) return false;
            if (CTree* s = node->nextSibling()) {
                node = s;
                break;
            }
            node = node->parent_;
            --depth;
            if (node == this) return true;
        }
    }
    return true;
}

bool CTree::writeTags(CFile& file) {
    auto writeTag = [&file](CTree& node, int16_t depth, bool end) {
        if (!end) return node.writeStartTag(&file, depth);
        return file.WriteString(
            (std::string(size_t(depth), ' ') + "</" + node.text_.str() + '>').c_str());
    };
    return file.WriteString(('<' + text_.str() + '>').c_str()) && walkTags(writeTag) &&
           file.WriteString(("</" + text_.str() + '>').c_str());
}

bool CTree::WriteRemote(TPtr<CAtom> target) {
    TPtr<CFile> file = tlCast<CFile>(target);
    SetError(0);
    auto fits = [](CTree& node, int16_t depth, bool end) { return end || node.fitsTags(depth); };
    if (!fitsTags(0) || !walkTags(fits)) {
        SetError(errTreeText);
        return false;
    }
    if (!file->OpenOutput()) {
        SetError(file->Error());
        return false;
    }
    const bool written = writeTags(*file);
    const uint32_t writeError = file->Error();
    file->Close();
    SetError(written ? file->Error() : writeError);
    return Error() == 0;
}

bool CTree::ReadRemote(TPtr<CAtom> source) {
    TPtr<CFile> file = tlCast<CFile>(source);
    SetError(0);
    if (!file->OpenInput()) {
        SetError(file->Error());
        return false;
    }
    char line[sizeString];
    if (!file->ReadString(line, sizeof line)) {
        SetError(file->Error());
        file->Close();
        return false;
    }
    // The innermost node whose end tag has not been read yet is at the back.
    const char* first = tagOf(line);
    std::vector<CTree*> open(1, insertLine(first ? first : "", 0).Ptr());
    while (!open.empty() && file->ReadString(line, sizeof line)) {
        const char* tag = tagOf(line);
        if (!tag) continue;
        if (*tag == '/') {
            open.pop_back();
        } else {
            open.push_back(open.back()->insertLine(tag, 0).Ptr());
        }
    }
    const uint32_t readError = file->Error();
    if (readError != errEndOfFile) SetError(readError);
    file->Close();
    if (!Error()) SetError(file->Error());
    return Error() == 0;
}

bool CTree::Load(const char* name) { return ReadRemote(new CFile(name)); }

bool CTree::Save(const char* name) { return WriteRemote(new CFile(name)); }
