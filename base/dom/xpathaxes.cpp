// The thirteen axes and the node tests. Every walk follows the tree's raw links: it takes no
// references and never recurses, so no depth of document can exhaust the stack.
//
// The system's own axes, kept on purpose: following and preceding cover only the node's
// siblings and their subtrees, not those of its ancestors; preceding lists in reverse document
// order. Elements are entered by the descendant walks; every other node is a leaf.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "base/dom/xpathengine.h"

namespace {

CNode* firstChild(const CNode* n) { return static_cast<CNode*>(n->HeadRaw()); }
CNode* parentOf(const CNode* n) { return static_cast<CNode*>(n->ParentRaw()); }
CNode* nextSibling(const CNode* n) {
    return n->ParentRaw() ? static_cast<CNode*>(n->NextRaw()) : nullptr;
}
CNode* previousSibling(const CNode* n) {
    return n->ParentRaw() ? static_cast<CNode*>(n->PrevRaw()) : nullptr;
}
bool isElement(const CNode* n) { return n->NodeType() == ELEMENT_NODE; }

// strcmp(a, b) == 0 inline: a name test runs for every node of a walk, and most names differ
// in their first byte.
bool sameName(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == 0) return true;
        ++a;
        ++b;
    }
    return false;
}

// The name begins with the prefix, length bytes long, and a colon.
bool hasPrefix(const char* name, const char* prefix, size_t length) {
    return std::strncmp(name, prefix, length) == 0 && name[length] == ':';
}

bool hasPrefix(const char* name, const char* prefix) {
    return hasPrefix(name, prefix, std::strlen(prefix));
}

// The node after this one's subtree in document order within the subtree below top; null at
// the subtree's end.
CNode* nextAfter(const CNode* n, const CNode* top) {
    while (n != top) {
        if (CNode* next = static_cast<CNode*>(n->NextRaw())) return next;
        n = parentOf(n);
    }
    return nullptr;
}

// The node after this one in document order within the subtree below top, elements entered
// and every other node a leaf; null at the subtree's end. A childless node is a leaf whatever
// its type, so its type is not read.
CNode* nextBelow(const CNode* n, const CNode* top) {
    CNode* child = firstChild(n);
    if (child && (n == top || isElement(n))) return child;
    return nextAfter(n, top);
}

// Asks for the cache lines that a walk reads of a node it will soon reach. A walk over a large
// document waits on memory, and each node's links name the next nodes only once they arrive;
// warming the next sibling and the first child keeps several loads in flight. The fields lie
// where each class of the chain begins its own: the node type (the atom's kind) at the end of
// CAtom's counters, the sibling links after CAtom and the child link first in CList, the parent
// link after CList. A node starts on any 16-byte boundary, so the first span may cross a line
// and both its ends are asked for. Should the fields move, a prefetch changes no result.
void warm(const CNode* n) {
    if (!n) return;
    const char* at = reinterpret_cast<const char*>(n);
    __builtin_prefetch(at + sizeof(CAtom) - 16);
    __builtin_prefetch(at + sizeof(CItem) + 7);
    __builtin_prefetch(at + sizeof(CList));
}

// A walk's choice of the subtrees it leaves out, node and all: this one leaves out none.
struct WholeWalk {
    bool operator()(const CNode*) const { return false; }
};

// Calls visit for every node below top in document order, elements entered and every other
// node a leaf, but for the nodes that skip names and their subtrees.
template <class Visit, class Skip = WholeWalk>
void walkBelow(const CNode* top, Visit visit, Skip skip = {}) {
    for (CNode* n = nextBelow(top, top); n;) {
        if (skip(n)) {
            n = nextAfter(n, top);
            continue;
        }
        warm(static_cast<CNode*>(n->NextRaw()));
        warm(firstChild(n));
        visit(n);
        n = nextBelow(n, top);
    }
}

// Whether the walk of descendant-or-self::node() goes below the node.
bool entered(const CNode* n) {
    const uint16_t type = n->NodeType();
    return type == ELEMENT_NODE || type == DOCUMENT_NODE;
}

// Calls visit for the node and, when it is an element or a document, for every node below it:
// the nodes of descendant-or-self::node() as the walk meets them, but for the subtrees that
// skip names.
template <class Visit, class Skip>
void alongWalk(CNode* top, Visit visit, Skip skip) {
    visit(top);
    if (entered(top)) walkBelow(top, visit, skip);
}

// The walks of descendant-or-self::node() from the nodes of a context set, which together list
// each node once. Two walks overlap only where one context node lies in the other's walk, and
// then its whole walk lies there too, for both enter the same elements: so where walks overlap,
// a walk leaves out each node that an earlier one met, with its subtree. The usual context set
// has no such nesting, and its walks go as they are.
class Descents {
public:
    explicit Descents(const CXPathItem& context);
    bool overlap() const { return overlap_; }
    // Whether no walk met the node before; it is met from now on.
    bool firstMeeting(const CNode* n) { return met_.insert(n).second; }

private:
    bool overlap_ = false;
    std::unordered_set<const CNode*> met_;
};

Descents::Descents(const CXPathItem& context) {
    const uint32_t count = context.NodeCount();
    if (count < 2) return;
    std::unordered_set<const CNode*> tops;
    tops.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!tops.insert(context.NodeAt(i)).second) {
            overlap_ = true;
            return;
        }
    }
    // A context node lies in another's walk when that one is an ancestor reached through
    // entered nodes alone. The nodes climbed once need not be climbed again.
    std::unordered_set<const CNode*> climbed;
    for (uint32_t i = 0; i < count; ++i) {
        for (const CNode* up = parentOf(context.NodeAt(i)); up && entered(up); up = parentOf(up)) {
            if (tops.count(up)) {
                overlap_ = true;
                return;
            }
            if (!climbed.insert(up).second) break;
        }
    }
}

template <class Pass>
void appendChildren(const CNode* node, Pass pass, XPathNodes& list) {
    for (CNode* c = firstChild(node); c; c = static_cast<CNode*>(c->NextRaw())) {
        if (pass(c)) list.push_back(c);
    }
}

// A child that passes the step after descendant-or-self::node(), with the rank of its parent
// among the nodes of that first step.
struct Noted {
    uint32_t parent;
    CNode* node;
};

// descendant-or-self::node() from top, then the step's child test, in one walk: the first
// step's nodes are the walk's nodes, ranked in its order (top is 0), and every passing child
// is noted with its parent's rank as the walk reaches it. Two walks, one listing each node's
// children and one entering them, would read every node twice, and a wide node's children
// leave the cache in between. Answers the number of ranks.
template <class Pass, class Skip = WholeWalk>
uint32_t noteChildren(const CNode* top, Pass pass, std::vector<Noted>& noted, Skip skip = {}) {
    const auto noteAll = [&](const CNode* parent, uint32_t rank) {
        for (CNode* c = firstChild(parent); c; c = static_cast<CNode*>(c->NextRaw())) {
            if (pass(c)) noted.push_back({rank, c});
        }
    };
    const uint16_t type = top->NodeType();
    if (type != ELEMENT_NODE && type != DOCUMENT_NODE) {
        noteAll(top, 0);
        return 1;
    }
    // The ranks of the current node's ancestors, top's first.
    std::vector<uint32_t> parents{0};
    uint32_t ranks = 1;
    for (CNode* n = firstChild(top); n;) {
        if (!skip(n)) {
            const uint32_t rank = ranks++;
            CNode* child = firstChild(n);
            warm(static_cast<CNode*>(n->NextRaw()));
            warm(child);
            if (pass(n)) noted.push_back({parents.back(), n});
            if (child && isElement(n)) {
                parents.push_back(rank);
                n = child;
                continue;
            }
            // A node the walk does not enter still gives its children to the second step.
            if (child) noteAll(n, rank);
        }
        while (!n->NextRaw()) {
            n = parentOf(n);
            parents.pop_back();
            if (n == top) return ranks;
        }
        n = static_cast<CNode*>(n->NextRaw());
    }
    return ranks;
}

// Asks for the line or two that hold a node's type and its sibling and child links (see warm;
// the parent link is not asked for).
void warmLinks(const CNode* n) {
    const char* at = reinterpret_cast<const char*>(n);
    __builtin_prefetch(at + sizeof(CAtom) - 16);
    __builtin_prefetch(at + sizeof(CItem) + 7);
}

// The nodes a counting walk has still to read, oldest first: a ring that doubles when full.
// Each node is asked for as it comes in.
class NodeQueue {
public:
    bool empty() const { return head_ == tail_; }
    size_t size() const { return tail_ - head_; }
    void push(CNode* n) {
        if (size() == ring_.size()) grow();
        warmLinks(n);
        ring_[tail_++ & (ring_.size() - 1)] = n;
    }
    CNode* pop() { return ring_[head_++ & (ring_.size() - 1)]; }

private:
    void grow() {
        std::vector<CNode*> larger(ring_.size() * 2);
        for (size_t i = 0; i < size(); ++i) larger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
        tail_ = size();
        head_ = 0;
        ring_.swap(larger);
    }

    std::vector<CNode*> ring_ = std::vector<CNode*>(64);
    size_t head_ = 0;
    size_t tail_ = 0;
};

// Nodes a counting walk keeps queued before it reads the oldest: enough for their lines to
// arrive meanwhile.
constexpr size_t kQueued = 16;
// Siblings a counting walk reads one after the other before it reads their run from its far
// end as well.
constexpr uint32_t kLongRun = 8;

// The number of children that noteChildren notes, found without noting them. A count does not
// depend on order, so this walk need not wait on memory at every node as one in document order
// does, where each node names the next only once it has arrived. It follows one sibling run,
// and puts every other node it learns of (a first child, or the next sibling of a queued node)
// in the queue; it reads the oldest queued node only once the queue is long. When the run
// ends, the oldest queued node starts the next. A long run is read from both ends at once, two
// chains of loads in place of one.
template <class Pass>
uint32_t countChildren(const CNode* top, Pass pass) {
    uint32_t count = 0;
    const auto countAll = [&](const CNode* parent) {
        for (CNode* c = firstChild(parent); c; c = static_cast<CNode*>(c->NextRaw())) {
            if (pass(c)) ++count;
        }
    };
    const uint16_t type = top->NodeType();
    if (type != ELEMENT_NODE && type != DOCUMENT_NODE) {
        countAll(top);
        return count;
    }
    NodeQueue queue;
    const auto visit = [&](CNode* n) {
        if (pass(n)) ++count;
        CNode* child = firstChild(n);
        if (!child) return;
        // A node the walk does not enter still gives its children to the second step.
        if (isElement(n)) {
            queue.push(child);
        } else {
            countAll(n);
        }
    };
    // The run's next node to read and, once the run has proved long, its last one not yet read.
    CNode* run = firstChild(top);
    CNode* last = nullptr;
    uint32_t walked = 0;
    for (;;) {
        if (!run) {
            if (queue.empty()) return count;
            run = queue.pop();
            last = nullptr;
            walked = 0;
        }
        visit(run);
        CNode* next = static_cast<CNode*>(run->NextRaw());
        if (!last) {
            if (next && ++walked == kLongRun) last = static_cast<CNode*>(parentOf(run)->TailRaw());
        } else if (run == last) {
            next = nullptr;
        } else {
            visit(last);
            if (next == last) next = nullptr;
            last = static_cast<CNode*>(last->PrevRaw());
        }
        run = next;
        if (run) warmLinks(run);
        if (run && last && last != run) warmLinks(last);
        while (queue.size() > kQueued) {
            CNode* n = queue.pop();
            visit(n);
            if (CNode* after = static_cast<CNode*>(n->NextRaw())) queue.push(after);
        }
    }
}

}  // namespace

// ---- decoding the fields ----

XPathEngine::Axis XPathEngine::axisOf(const std::string& name) {
    struct Named {
        std::string_view name;
        Axis axis;
    };
    static constexpr Named kAxes[] = {
        {"ancestor", Axis::ancestor},
        {"ancestor-or-self", Axis::ancestorOrSelf},
        {"attribute", Axis::attribute},
        {"child", Axis::child},
        {"descendant", Axis::descendant},
        {"descendant-or-self", Axis::descendantOrSelf},
        {"following", Axis::following},
        {"following-sibling", Axis::followingSibling},
        {"namespace", Axis::nameSpace},
        {"parent", Axis::parent},
        {"preceding", Axis::preceding},
        {"preceding-sibling", Axis::precedingSibling},
        {"self", Axis::self},
    };
    for (const Named& a : kAxes) {
        if (a.name == name) return a.axis;
    }
    return Axis::unknown;
}

XPathEngine::Test XPathEngine::testOf(uint8_t code, const std::string& text) {
    switch (code) {
        case XP_ANYNAME: return Test::anyName;
        case XP_PREFIX: return Test::prefix;
        case XP_NAME: return Test::name;
        default: break;
    }
    if (text == "text()") return Test::text;
    if (text == "comment()") return Test::comment;
    if (text == "node()") return Test::node;
    if (text == "*") return Test::anyName;
    return Test::none;
}

bool XPathEngine::passes(const CNode* node, const NodeTest& test) {
    switch (test.kind) {
        case Test::text: return node->NodeType() == TEXT_NODE;
        case Test::comment: return node->NodeType() == COMMENT_NODE;
        case Test::anyName: return isElement(node);
        case Test::node: return true;
        case Test::name: return isElement(node) && sameName(node->NodeNamePtr(), test.name);
        case Test::prefix: return isElement(node) && hasPrefix(node->NodeNamePtr(), test.name);
        case Test::none: return false;
    }
    return false;
}

// On the attribute axis "*" passes every attribute and a name the attribute of that name.
bool XPathEngine::passesAttribute(const CNode* attribute, const NodeTest& test) {
    return passesAttributeName(attribute->NodeNamePtr(), test);
}

bool XPathEngine::passesAttributeName(const char* name, const NodeTest& test) {
    switch (test.kind) {
        case Test::anyName:
        case Test::node: return true;
        case Test::name: return sameName(name, test.name);
        case Test::prefix: return hasPrefix(name, test.name);
        default: return false;
    }
}

template <class Walk>
void XPathEngine::withPass(const NodeTest& test, Walk walk) {
    const char* name = test.name;
    switch (test.kind) {
        case Test::text: walk([](const CNode* n) { return n->NodeType() == TEXT_NODE; }); return;
        case Test::comment:
            walk([](const CNode* n) { return n->NodeType() == COMMENT_NODE; });
            return;
        case Test::anyName: walk([](const CNode* n) { return isElement(n); }); return;
        case Test::node: walk([](const CNode*) { return true; }); return;
        case Test::name:
            walk([name](const CNode* n) {
                return isElement(n) && sameName(n->NodeNamePtr(), name);
            });
            return;
        case Test::prefix: {
            const size_t length = std::strlen(name);
            walk([name, length](const CNode* n) {
                return isElement(n) && hasPrefix(n->NodeNamePtr(), name, length);
            });
            return;
        }
        case Test::none: walk([](const CNode*) { return false; }); return;
    }
}

// ---- the axes ----

void XPathEngine::travelOnAxis(CNode* node, Axis axis, const NodeTest& test, Nodes& list) {
    switch (axis) {
        case Axis::ancestor: ancestor(node, test, list); return;
        case Axis::ancestorOrSelf: ancestorOrSelf(node, test, list); return;
        case Axis::attribute: attribute(node, test, list); return;
        case Axis::child: child(node, test, list); return;
        case Axis::descendant: descendant(node, test, list); return;
        case Axis::descendantOrSelf: descendantOrSelf(node, test, list); return;
        case Axis::following: following(node, test, list); return;
        case Axis::followingSibling: followingSibling(node, test, list); return;
        case Axis::nameSpace: nameSpace(node, test, list); return;
        case Axis::parent: parent(node, test, list); return;
        case Axis::preceding: preceding(node, test, list); return;
        case Axis::precedingSibling: precedingSibling(node, test, list); return;
        case Axis::self: self(node, test, list); return;
        case Axis::unknown: break;
    }
    throw XPE_BADAXIS;
}

void XPathEngine::self(CNode* node, const NodeTest& test, Nodes& list) {
    if (passes(node, test)) list.push_back(node);
}

void XPathEngine::child(CNode* node, const NodeTest& test, Nodes& list) {
    withPass(test, [&](auto pass) { appendChildren(node, pass, list); });
}

void XPathEngine::attribute(CNode* node, const NodeTest& test, Nodes& list) {
    if (const CNamedNodeMap* map = node->AttributesPtr()) {
        for (CItem* item = map->HeadRaw(); item; item = item->NextRaw()) {
            CNode* a = map->NodeOf(item);
            if (passesAttribute(a, test)) list.push_back(a);
        }
    }
}

bool XPathEngine::stepEquals(CNode* node, Axis axis, const NodeTest& test, std::string_view literal,
                             std::string& buffer) {
    if (axis == Axis::attribute) {
        // Attributes a load kept as texts are compared as they are, without making their nodes.
        if (const CNode::LoadedAttributes* loaded = node->loadedAttributes()) {
            for (const CNode::LoadedAttribute& pair : *loaded) {
                if (passesAttributeName(pair.name, test) && literal == pair.value) return true;
            }
            return false;
        }
        const CNamedNodeMap* map = node->AttributesPtr();
        for (CItem* item = map ? map->HeadRaw() : nullptr; item; item = item->NextRaw()) {
            CNode* a = map->NodeOf(item);
            if (passesAttribute(a, test) && stringView(a, buffer) == literal) return true;
        }
        return false;
    }
    for (CNode* c = firstChild(node); c; c = static_cast<CNode*>(c->NextRaw())) {
        if (passes(c, test) && stringView(c, buffer) == literal) return true;
    }
    return false;
}

void XPathEngine::parent(CNode* node, const NodeTest& test, Nodes& list) {
    CNode* up = parentOf(node);
    if (up && passes(up, test)) list.push_back(up);
}

void XPathEngine::ancestor(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* up = parentOf(node); up; up = parentOf(up)) {
        if (passes(up, test)) list.push_back(up);
    }
}

void XPathEngine::ancestorOrSelf(CNode* node, const NodeTest& test, Nodes& list) {
    self(node, test, list);
    ancestor(node, test, list);
}

void XPathEngine::followingSibling(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = nextSibling(node); s; s = nextSibling(s)) {
        if (passes(s, test)) list.push_back(s);
    }
}

void XPathEngine::precedingSibling(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = previousSibling(node); s; s = previousSibling(s)) {
        if (passes(s, test)) list.push_back(s);
    }
}

// The children in order, each followed by its own subtree: the subtree in document order.
void XPathEngine::descendant(CNode* node, const NodeTest& test, Nodes& list) {
    downInDocOrder(list, node, test);
}

void XPathEngine::descendantOrSelf(CNode* node, const NodeTest& test, Nodes& list) {
    self(node, test, list);
    if (isElement(node) || node->NodeType() == DOCUMENT_NODE) downInDocOrder(list, node, test);
}

void XPathEngine::following(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = nextSibling(node); s; s = nextSibling(s)) {
        if (passes(s, test)) list.push_back(s);
        if (isElement(s)) downInDocOrder(list, s, test);
    }
}

void XPathEngine::preceding(CNode* node, const NodeTest& test, Nodes& list) {
    for (CNode* s = previousSibling(node); s; s = previousSibling(s)) {
        if (isElement(s)) downInBackOrder(list, s, test);
        if (passes(s, test)) list.push_back(s);
    }
}

void XPathEngine::nameSpace(CNode*, const NodeTest&, Nodes&) {}

void XPathEngine::downInDocOrder(Nodes& list, CNode* node, const NodeTest& test) {
    withPass(test, [&](auto pass) {
        walkBelow(node, [&](CNode* n) {
            if (pass(n)) list.push_back(n);
        });
    });
}

// The child axis, the walk's usual second step, is taken in the same walk. A stable sort of the
// children noted by their parents' ranks then gives the order of the two steps one after the
// other: each first-step node's children together, in the walk's order. A predicate still runs
// once per first-step node, on that node's children alone, in that order. The walk is not
// taken while nodes are being made (descendantsThenStep), so the child axis makes none here.
template <class Skip>
void XPathEngine::walkThenStep(const Step& step, CNode* top, Skip skip, Nodes& result) {
    if (step.axis != Axis::child) {
        alongWalk(
            top, [&](CNode* n) { applyStep(step, n, result); }, skip);
        return;
    }
    std::vector<Noted> noted;
    uint32_t ranks = 0;
    withPass(step.test, [&](auto pass) { ranks = noteChildren(top, pass, noted, skip); });
    // Counting sort: ends[r] becomes where the children of rank r begin, then where they end.
    std::vector<uint32_t> ends(size_t(ranks) + 1, 0);
    for (const Noted& n : noted) ++ends[n.parent + 1];
    for (uint32_t r = 1; r <= ranks; ++r) ends[r] += ends[r - 1];
    std::vector<CNode*> sorted(noted.size());
    for (const Noted& n : noted) sorted[ends[n.parent]++] = n.node;
    if (step.predicates.empty()) {
        for (CNode* n : sorted) result.push_back(n);
        return;
    }
    uint32_t begin = 0;
    for (uint32_t r = 0; r < ranks; ++r) {
        if (ends[r] == begin) continue;
        const uint32_t from = result.size();
        for (; begin < ends[r]; ++begin) result.push_back(sorted[begin]);
        applyPredicates(step, result, from);
    }
}

void XPathEngine::walkDescendantsThenStep(const Step& step, const CXPathItem& context,
                                          Nodes& result) {
    Descents descents(context);
    const auto unmet = [&](const CNode* n) { return !descents.firstMeeting(n); };
    for (uint32_t i = 0; i < context.NodeCount(); ++i) {
        CNode* top = context.NodeAt(i);
        if (!descents.overlap()) {
            walkThenStep(step, top, WholeWalk{}, result);
        } else if (descents.firstMeeting(top)) {
            walkThenStep(step, top, unmet, result);
        }
    }
}

uint32_t XPathEngine::countDescendantsThenChild(const NodeTest& test, const CXPathItem& context) {
    Descents descents(context);
    const auto unmet = [&](const CNode* n) { return !descents.firstMeeting(n); };
    uint32_t count = 0;
    withPass(test, [&](auto pass) {
        for (uint32_t i = 0; i < context.NodeCount(); ++i) {
            CNode* top = context.NodeAt(i);
            if (!descents.overlap()) {
                count += countChildren(top, pass);
            } else if (descents.firstMeeting(top)) {
                std::vector<Noted> noted;
                noteChildren(top, pass, noted, unmet);
                count += uint32_t(noted.size());
            }
        }
    });
    return count;
}

void XPathEngine::downInBackOrder(Nodes& list, CNode* node, const NodeTest& test) {
    const uint32_t begin = list.size();
    downInDocOrder(list, node, test);
    std::reverse(list.begin() + begin, list.end());
}

// ---- making missing nodes ----

bool XPathEngine::creatable() const {
    std::string name;
    std::string value;
    for (uint32_t i = 0; i < code_.size(); ++i) {
        const Field& f = code_[i];
        switch (f.code) {
            case XP_ROOT:
            case XP_PATH:
            case XP_UNWIND:
            case XP_NAME:
            case XP_ANYNAME:
            case XP_PREFIX:
            case XP_NODETYPE: break;
            case XP_AXISNAME:
                if (Axis(f.aux) != Axis::child && Axis(f.aux) != Axis::attribute) return false;
                break;
            case XP_LBOX:
                if (!attributeEquality({i + 1, uint32_t(f.aux)}, name, value)) return false;
                i = uint32_t(f.aux);
                break;
            default: return false;
        }
    }
    return true;
}

// [@name='literal'] or ['literal'=@name], as the parser writes them.
bool XPathEngine::attributeEquality(Range predicate, std::string& name, std::string& value) const {
    if (predicate.end - predicate.begin != 4 || code_[predicate.end - 1].code != XP_EQ) {
        return false;
    }
    const Field* f = &code_[predicate.begin];
    const bool literalFirst = f[0].code == XP_QUOTEDSTRING;
    const Field* step = literalFirst ? f + 1 : f;
    const Field& literal = literalFirst ? f[0] : f[2];
    if (step[0].code != XP_AXISNAME || Axis(step[0].aux) != Axis::attribute ||
        step[1].code != XP_NAME || Test(step[1].aux) != Test::name ||
        literal.code != XP_QUOTEDSTRING) {
        return false;
    }
    name = step[1].text;
    value = literal.text;
    return true;
}

void XPathEngine::createAlong(const Step& step, CNode* node, Nodes& result) {
    CNode* made = nullptr;
    if (step.axis == Axis::attribute) {
        if (step.predicates.empty()) made = createAttribute(node, step.test);
    } else if (step.axis == Axis::child) {
        made = createChild(node, step.test);
        std::string name;
        std::string value;
        for (const Range& predicate : step.predicates) {
            if (made && attributeEquality(predicate, name, value))
                static_cast<CElement*>(made)->SetAttribute(name.c_str(), value.c_str());
        }
    }
    if (made) result.push_back(made);
}

CNode* XPathEngine::createChild(CNode* node, const NodeTest& test) {
    CDocument* document = node->OwnerDocumentPtr();
    if (test.kind != Test::name || !document) return nullptr;
    TPtr<CElement> element = document->CreateElement(test.name);
    if (!element || !node->AppendChild(element)) return nullptr;
    return element;
}

// Only an element takes attributes; on any other node nothing is made.
CNode* XPathEngine::createAttribute(CNode* node, const NodeTest& test) {
    CDocument* document = node->OwnerDocumentPtr();
    if (test.kind != Test::name || !document || !node->Isa(iElement)) return nullptr;
    TPtr<CAttr> attr = document->CreateAttribute(test.name);
    if (!attr) return nullptr;
    tlCast<CElement>(node)->SetAttributeNode(attr);
    return attr->OwnerElement() ? attr.Ptr() : nullptr;
}
