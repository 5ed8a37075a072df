// The path object's axes, name test and value conversions, over the facts of each topic that
// one evaluation reads once.
#include <cstdio>
#include <utility>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/topics/tpath.h"

namespace {

// Whether the title, without its blanks, is the name (in any case); a title of blanks alone
// names nothing.
bool sameName(std::string_view title, const std::string& name) {
    if (name.empty()) return false;
    size_t at = 0;
    for (const char c : title) {
        if (c == ' ') continue;
        if (at == name.size() || AsciiLower(c) != AsciiLower(name[at])) return false;
        ++at;
    }
    return at == name.size();
}

// "%G", but 0 (negative zero too) is "0".
std::string numberText(double number) {
    if (number == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%G", number);
    return text;
}

}  // namespace

uint32_t CTPathFacts::Place(uint32_t location) {
    uint32_t place = 0;
    if (index_.find(location, place)) return place;
    place = uint32_t(facts_.size());
    index_.add(location, place);
    Facts& made = facts_.emplace_back();
    made.location = location;
    Pass(made);
    return place;
}

void CTPathFacts::Resume(uint64_t generation) {
    if (generation == generation_) return;
    generation_ = generation;
    ++check_;
    rootLocation = 0;
}

CTPath::Facts& CTPath::facts(uint32_t location) { return factsAt(facts_->Place(location)); }

// What the facts hold stays where it is while a walk goes on: the chain mark is kept, and a
// list is only cleared before its first use in an evaluation.
void CTPath::recheck(Facts& known) {
    facts_->Pass(known);
    if (!known.read || known.location == 0) return;
    if (!book_->ManifestHolds(known.location, known.manifest.Ptr())) {
        Facts fresh;
        fresh.location = known.location;
        fresh.onChain = known.onChain;
        facts_->Pass(fresh);
        known = std::move(fresh);
        return;
    }
    if (known.parentsRead && !book_->RefsHold(known.parentsMark)) {
        known.parentsRead = false;
        known.parents.clear();
    }
    if (known.childrenRead && !book_->RefsHold(known.childrenMark)) {
        known.childrenRead = false;
        known.children.clear();
    }
}

CTPath::Facts& CTPath::factsAt(uint32_t place) {
    Facts& known = (*facts_)[place];
    if (!facts_->Checked(known)) recheck(known);
    if (known.read) return known;
    known.read = true;
    if (known.location == 0) return known;
    ++topicReads_;
    // Read, never changed: the book's kept manifest serves without a copy.
    TPtr<CManifest> manifest = reader_->ReadSharedManifest(book_, new CRef(known.location));
    if (!manifest) return known;
    known.readable = true;
    known.manifest = manifest;
    known.title = manifest->FieldView("Title");
    known.keyName = manifest->FieldView("Name");
    known.mayRead = manifest->CanRead(facts_->UserKeys().c_str());
    return known;
}

const std::vector<uint32_t>& CTPath::related(Facts& known, bool parents) {
    bool& done = parents ? known.parentsRead : known.childrenRead;
    std::vector<uint32_t>& list = parents ? known.parents : known.children;
    if (done || !known.readable) return list;
    done = true;
    ++keyReads_;
    reader_->SetName(std::string(known.keyName).c_str());
    std::vector<uint32_t> found;
    reader_->FindTargetNodes(found, book_, facts_->Domain().c_str(),
                             parents ? ParentType : ChildType,
                             parents ? &known.parentsMark : &known.childrenMark);
    // The facts stay where they are as the table grows. Whether the user may read a target is
    // asked where the list is used, so that a target's manifest written since is seen.
    list.reserve(found.size());
    for (const uint32_t target : found) list.push_back(facts_->Place(target));
    return list;
}

CTPath::Axis CTPath::axisNamed(const std::string& name) {
    static const std::pair<const char*, Axis> kAxes[] = {
        {"ancestor", Axis::Ancestor},     {"ancestor-or-self", Axis::AncestorOrSelf},
        {"attribute", Axis::Attribute},   {"child", Axis::Child},
        {"descendant", Axis::Descendant}, {"descendant-or-self", Axis::DescendantOrSelf},
        {"parent", Axis::Parent},         {"self", Axis::Self},
    };
    for (const auto& [text, axis] : kAxes) {
        if (EqualNoCase(name.c_str(), text)) return axis;
    }
    return Axis::Unknown;
}

CTPath::NodeTest CTPath::nodeTest(const TPathField& test) {
    using Kind = NodeTest::Kind;
    if (test.code == TP_STAR) return {Kind::Any, test.text};
    if (test.code == TP_NODETYPE) {
        const bool any = EqualNoCase(test.text, "node()") || EqualNoCase(test.text, "topic()");
        return {any ? Kind::Any : Kind::None, test.text};
    }
    return {Kind::Name, test.text};
}

bool CTPath::passes(const Facts& known, const NodeTest& test) {
    if (test.kind != NodeTest::Kind::Name) return test.kind == NodeTest::Kind::Any;
    return known.readable && sameName(known.title, test.text);
}

void CTPath::walk(uint32_t start, bool up, const NodeTest& test, std::vector<uint32_t>& out) {
    struct Frame {
        const std::vector<uint32_t>* next;
        size_t at;
        Facts* node;
    };
    // Iterative, so that a deep book cannot run the evaluation off its stack. A node on the
    // chain is marked in its facts, which stay where they are while the walk goes on.
    Facts* first = &facts(start);
    std::vector<Frame> frames{{&related(*first, up), 0, first}};
    first->onChain = true;
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.at == top.next->size()) {
            top.node->onChain = false;
            frames.pop_back();
            continue;
        }
        Facts& known = factsAt((*top.next)[top.at++]);
        // A topic the user may not read is not there for the path, as for the views; a cycle
        // of keys: the node is its own ancestor on this way.
        if (!known.mayRead || known.onChain) continue;
        if (passes(known, test)) out.push_back(known.location);
        const std::vector<uint32_t>* next = &related(known, up);
        known.onChain = true;
        frames.push_back({next, 0, &known});
    }
}

void CTPath::flushTo(CFindList& out) {
    if (pending_.empty()) return;
    out.FindInsertNodes(book_, pending_);
    pending_.clear();
}

void CTPath::attribute(uint32_t location, const std::string& field, CFindList& out) {
    Facts& known = facts(location);
    if (!known.readable) return;
    flushTo(out);
    const std::string value = known.manifest->FieldText(field.c_str());
    // The reference before the hit, as evalRoot makes them.
    TPtr<CRef> none = new CRef;
    out.FindInsert(TPtr<CFindItem>(new CFindItem(book_, none, value.c_str(), 0)));
}

void CTPath::travelOnAxis(const TPtr<CFindItem>& node, Axis axis, const NodeTest& test,
                          CFindList& out) {
    const uint32_t location = node->GetRef()->Loc();
    // The node itself goes in as a copy of its hit: an attribute node has no location to read.
    const auto self = [&] {
        flushTo(out);
        out.FindInsert(TPtr<CFindItem>(new CFindItem(node)));
    };
    const auto filtered = [&](bool up) {
        for (const uint32_t place : related(facts(location), up)) {
            const Facts& known = factsAt(place);
            if (known.mayRead && passes(known, test)) pending_.push_back(known.location);
        }
    };
    switch (axis) {
        case Axis::Ancestor: return walk(location, true, test, pending_);
        case Axis::AncestorOrSelf: walk(location, true, test, pending_); return self();
        case Axis::Attribute: return attribute(location, test.text, out);
        case Axis::Child: return filtered(false);
        case Axis::Descendant: return walk(location, false, test, pending_);
        case Axis::DescendantOrSelf: self(); return walk(location, false, test, pending_);
        case Axis::Parent: return filtered(true);
        case Axis::Self: return self();
        case Axis::Unknown: break;
    }
    throw TPE_BADAXIS;
}

std::string CTPath::stringValue(const CFindItem& node) {
    const uint32_t location = node.GetRef()->Loc();
    if (location == 0) return node.GetName();
    return std::string(facts(location).title);
}

TPtr<CTPathItem> CTPath::convertToBoolean(TPtr<CTPathItem> value) {
    switch (value->Type()) {
        case TP_BOOLEAN: return new CTPathItem(value->Boolean());
        case TP_NUMBER: return new CTPathItem(value->Number() != 0);
        case TP_STRING: return new CTPathItem(!value->String().empty());
        case TP_FINDLIST: return new CTPathItem(!value->FindList()->IsEmpty());
        case TP_NOTYPE: TL_ASSERT_AS(false, "false"); break;
        default: break;
    }
    return TPtr<CTPathItem>();
}

TPtr<CTPathItem> CTPath::convertToNumber(TPtr<CTPathItem> value) {
    switch (value->Type()) {
        case TP_BOOLEAN: return new CTPathItem(value->Boolean() ? 1.0 : 0.0);
        case TP_NUMBER: return new CTPathItem(value->Number());
        case TP_STRING: return new CTPathItem(StrToDouble(value->String().c_str()));
        case TP_FINDLIST: {
            TPtr<CFindItem> first = value->FindList()->FindItem(1);
            return new CTPathItem(first ? StrToDouble(stringValue(*first).c_str()) : 0.0);
        }
        case TP_NOTYPE: TL_ASSERT_AS(false, "false"); break;
        default: break;
    }
    return TPtr<CTPathItem>();
}

TPtr<CTPathItem> CTPath::convertToString(TPtr<CTPathItem> value) {
    switch (value->Type()) {
        case TP_BOOLEAN: return new CTPathItem(value->Boolean() ? "true" : "false");
        case TP_NUMBER: return new CTPathItem(numberText(value->Number()).c_str());
        case TP_STRING: return new CTPathItem(value->String().c_str());
        case TP_FINDLIST: {
            TPtr<CFindItem> first = value->FindList()->FindItem(1);
            return new CTPathItem(first ? stringValue(*first).c_str() : "");
        }
        case TP_NOTYPE: TL_ASSERT_AS(false, "false"); break;
        default: break;
    }
    return TPtr<CTPathItem>();
}
