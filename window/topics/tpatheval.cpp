// The path object's evaluator: the selections, the loop over the parsed fields, operators,
// location steps, predicates, union and the full-text term.
#include <cmath>
#include <functional>
#include <initializer_list>

#include "base/book/search.h"
#include "base/core/strings.h"
#include "window/system/events/system.h"
#include "window/topics/tpath.h"

namespace {

// Holds the facts of one evaluation and drops them when it ends, however it ends.
class FactsScope {
public:
    explicit FactsScope(std::function<void()> drop) : drop_(std::move(drop)) {}
    ~FactsScope() { drop_(); }

private:
    std::function<void()> drop_;
};

// The hits of the lists, in order, each topic once, where it first comes; attribute nodes (no
// location) all stay.
TPtr<CFindList> distinctHits(std::initializer_list<TPtr<CFindList>> lists) {
    TPtr<CFindList> distinct = new CFindList;
    LocationIndex seen;
    for (const TPtr<CFindList>& hits : lists) {
        for (CItem* item = hits->HeadRaw(); item; item = item->NextRaw()) {
            TPtr<CFindItem> hit(static_cast<CFindItem*>(item));
            const uint32_t location = hit->GetRef()->Loc();
            if (location != 0 && !seen.add(location, 0)) continue;
            distinct->FindInsert(TPtr<CFindItem>(new CFindItem(hit)));
        }
    }
    return distinct;
}

}  // namespace

TPtr<CFindItem> CTPath::SelectSingleTopic(TPtr<CTopic> topic, const char* path) {
    if (topic && (!path || !*path)) return topic->FindItem();
    TPtr<CFindList> hits = SelectTopics(topic, path);
    if (!hits) return TPtr<CFindItem>();
    TPtr<CFindItem> first = hits->FindItem(1);
    if (!first) SetError(TPE_NONODE);
    return first;
}

TPtr<CFindList> CTPath::SelectTopics(TPtr<CTopic> topic, const char* path) {
    TPtr<CTPathItem> value = Evaluate(topic, path);
    if (!value) return TPtr<CFindList>();
    if (value->Type() != TP_FINDLIST) {
        SetError(TPE_NOTLIST);
        return TPtr<CFindList>();
    }
    return value->FindList();
}

TPtr<CTPathItem> CTPath::Evaluate(TPtr<CTopic> topic, const char* path) {
    if (!topic) {
        SetError(TPE_NOCONTEXT);
        return TPtr<CTPathItem>();
    }
    if (!path || !*path) return new CTPathItem(topic->FindItem());
    if (!run(topic, path)) return TPtr<CTPathItem>();
    if (valueStack_->IsEmpty()) {
        SetError(TPE_NORESULT);
        return TPtr<CTPathItem>();
    }
    return valueStack_->Pop();
}

bool CTPath::run(const TPtr<CTopic>& topic, const char* path) {
    if (!book_) book_ = topic->GetBook();
    if (!book_ || book_ != topic->GetBook()) {
        SetError(TPE_NOBOOK);
        return false;
    }
    contextStack_->Init();
    valueStack_->Init();
    contextStack_->PushX(new CTPathItem(topic->FindItem()));
    if (!parse(path)) return false;
    CSystem* system = CSystem::GetInstance();
    const std::string domain = system ? system->Domain() : std::string();
    const std::string userKeys = system ? system->UserKeys() : std::string();
    reader_ = new CTopic;
    reader_->SetBook(book_);
    // One evaluation is one read of the book: what it reads twice is read once.
    CBookReading reading(book_);
    // The facts the book kept from the last evaluation serve the same domain and user; those
    // a write may have changed since are checked as they come (CTPathFacts::Resume).
    uint64_t generation = 0;
    const bool steady = book_->ReadGeneration(generation);
    facts_ =
        steady ? tlCast<CTPathFacts>(book_->TakeDerived(CTPathFacts::kType)) : TPtr<CTPathFacts>();
    if (!facts_ || facts_->Domain() != domain || facts_->UserKeys() != userKeys) {
        facts_ = new CTPathFacts(domain, userKeys, generation);
    } else {
        facts_->Resume(generation);
    }
    bool keep = false;
    FactsScope scope([this, &keep, generation] {
        if (keep) book_->KeepDerived(TPtr<CAtom>(facts_), generation);
        facts_ = TPtr<CTPathFacts>();
        reader_ = TPtr<CTopic>();
    });
    HitRoom::Round round(facts_->Room());
    try {
        eval(0, fields_.size());
    } catch (uint32_t error) {
        SetError(error);
        return false;
    }
    keep = steady && facts_->Size() <= kMostFacts;
    return true;
}

void CTPath::eval(size_t first, size_t end) {
    at_ = first;
    end_ = end;
    while (at_ < end_) {
        const TPathField& field = fields_[at_++];
        evalField(field);
    }
}

void CTPath::evalField(const TPathField& field) {
    switch (field.code) {
        case TP_NUMLIT: valueStack_->PushD(StrToDouble(field.text.c_str())); break;
        case TP_QUOTEDSTRING: valueStack_->PushS(field.text.c_str()); break;
        case TP_AND:
        case TP_OR: evalLogic(field.code); break;
        case TP_AXISNAME: evalStep(field); break;
        case TP_DIV:
        case TP_MOD:
        case TP_MINUS:
        case TP_MUL:
        case TP_PLUS: evalArithmetic(field.code); break;
        case TP_EQ:
        case TP_NE:
        case TP_GTE:
        case TP_LTE:
        case TP_GT:
        case TP_LT: evalCompare(field.code); break;
        case TP_FUNCNAME: evalFunction(field); break;
        case TP_FIND: evalFind(field); break;
        case TP_LBOX: evalLBox(); break;
        case TP_LPAREN: valueStack_->PushL(); break;
        case TP_NEGATE: evalNegate(); break;
        case TP_SLASH: evalPath(); break;
        case TP_ROOT: evalRoot(); break;
        case TP_UNARYMINUS: evalUnaryMinus(); break;
        case TP_UNION: evalUnion(); break;
        case TP_UNWIND: evalUnwind(field); break;
        // A variable has no value: nothing is pushed.
        case TP_VARIABLE: break;
        // Fields without an evaluation, the match operators among them.
        default: throw TPE_BADCODE;
    }
}

void CTPath::needValues(int32_t count) const {
    if (valueStack_->Number() < count) throw TPE_OPERANDS;
}

double CTPath::popNumber() {
    TPtr<CTPathItem> number = convertToNumber(valueStack_->Pop());
    if (!number) throw TPE_OPERANDS;
    return number->Number();
}

bool CTPath::popBoolean() {
    TPtr<CTPathItem> boolean = convertToBoolean(valueStack_->Pop());
    if (!boolean) throw TPE_OPERANDS;
    return boolean->Boolean();
}

void CTPath::evalArithmetic(uint8_t code) {
    needValues(2);
    const double right = popNumber();
    const double left = popNumber();
    if ((code == TP_DIV || code == TP_MOD) && right == 0) throw TPE_DIVZERO;
    switch (code) {
        case TP_PLUS: valueStack_->PushD(left + right); break;
        case TP_MINUS: valueStack_->PushD(left - right); break;
        case TP_MUL: valueStack_->PushD(left * right); break;
        case TP_DIV: valueStack_->PushD(left / right); break;
        default: valueStack_->PushD(std::fmod(left, right)); break;
    }
}

void CTPath::evalUnaryMinus() {
    needValues(1);
    valueStack_->PushD(-popNumber());
}

void CTPath::evalLogic(uint8_t code) {
    needValues(2);
    const bool right = popBoolean();
    const bool left = popBoolean();
    valueStack_->PushB(code == TP_AND ? left && right : left || right);
}

void CTPath::evalNegate() {
    needValues(1);
    valueStack_->PushB(!popBoolean());
}

void CTPath::evalCompare(uint8_t code) {
    needValues(2);
    TPtr<CTPathItem> right = valueStack_->Pop();
    TPtr<CTPathItem> left = valueStack_->Pop();
    for (const CTPathItem* operand : {left.Ptr(), right.Ptr()}) {
        if (operand->Type() < TP_BOOLEAN || operand->Type() > TP_FINDLIST) throw TPE_TYPES;
    }
    bool result = false;
    switch (code) {
        case TP_EQ: result = compare(Compare::EQ, *left, *right); break;
        // With a node list on the left: some node differs; otherwise: not equal.
        case TP_NE:
            result = left->Type() == TP_FINDLIST ? compare(Compare::NE, *left, *right)
                                                 : !compare(Compare::EQ, *left, *right);
            break;
        case TP_GTE: result = compare(Compare::GTE, *left, *right); break;
        case TP_LTE: result = compare(Compare::LTE, *left, *right); break;
        // > and < are the negations of <= and >=, for every operand type.
        case TP_GT: result = !compare(Compare::LTE, *left, *right); break;
        default: result = !compare(Compare::GTE, *left, *right); break;
    }
    valueStack_->PushB(result);
}

void CTPath::evalRoot() {
    // The root topic is the one named "root"; its name key is looked up once per evaluation.
    uint32_t& rootLocation = facts_->rootLocation;
    if (rootLocation == 0) {
        ++keyReads_;
        TPtr<CFindList> named = new CFindList;
        named->FindKey(book_, 'N', "root", false);
        if (named->Error() != 0 || named->Number() != 1) throw TPE_NOCONTEXT;
        rootLocation = named->FindItem(1)->GetRef()->Loc();
    }
    if (!facts(rootLocation).readable) throw TPE_NOCONTEXT;
    // The reference first: made inside the hit's new-expression it would be carved after the
    // hit and before the hit's constructor, which then would not know itself carved.
    TPtr<CRef> root = new CRef(rootLocation);
    TPtr<CFindItem> hit = new CFindItem(book_, root, "", 0);
    contextStack_->PushFI(hit);
    // The root is the path's value only when no step follows: a step's list would otherwise
    // lie on top of it, and /a = b would compare b with the root, count(/a) count two lists.
    if (at_ >= end_ || fields_[at_].code != TP_AXISNAME) valueStack_->PushFI(hit);
}

// A list between two steps holds each topic once: a step then costs at most its context
// topics times its axis, where topics listed twice would multiply from step to step without
// bound (//.//..//.//.. and on). The path's last step keeps what it lists twice.
void CTPath::evalPath() {
    TPtr<CTPathItem> value = valueStack_->Pop();
    if (value->Type() != TP_FINDLIST) throw TPE_NOTLIST;
    if (repeatsTopic(*value->FindList())) value = new CTPathItem(distinctHits({value->FindList()}));
    value->SetContext(1, value->FindList()->Length());
    contextStack_->PushX(value);
}

// Each topic's facts are marked as its hit comes: no table is made for the list.
bool CTPath::repeatsTopic(const CFindList& hits) {
    const uint32_t mark = facts_->NewMark();
    for (CItem* item = hits.HeadRaw(); item; item = item->NextRaw()) {
        const uint32_t location = static_cast<CFindItem*>(item)->GetRef()->Loc();
        if (location == 0) continue;
        Facts& known = (*facts_)[facts_->Place(location)];
        if (known.listed == mark) return true;
        known.listed = mark;
    }
    return false;
}

void CTPath::evalUnwind(const TPathField& field) {
    for (int32_t n = StrToLong(field.text.c_str()); n > 0; --n) contextStack_->Pop();
}

std::vector<CTPath::Range> CTPath::predicates() {
    std::vector<Range> ranges;
    while (at_ < end_ && fields_[at_].code == TP_LBOX) {
        const size_t first = ++at_;
        // The parser writes every [ with its ], nested ones included.
        for (int32_t depth = 1; at_ < end_; ++at_) {
            if (fields_[at_].code == TP_LBOX) ++depth;
            if (fields_[at_].code == TP_RBOX && --depth == 0) break;
        }
        if (at_ >= end_) throw TPE_BADCODE;
        ranges.emplace_back(first, at_++);
    }
    return ranges;
}

void CTPath::evalStep(const TPathField& axis) {
    if (at_ >= end_) throw TPE_BADCODE;
    const TPathField& test = fields_[at_++];
    if (test.code != TP_NODETYPE && test.code != TP_NAME && test.code != TP_STAR &&
        test.code != TP_PREFIX)
        throw TPE_BADCODE;
    const std::vector<Range> ranges = predicates();
    if (contextStack_->IsEmpty()) throw TPE_NOSTEPCONTEXT;
    if (contextStack_->TypeAtTOS() != TP_FINDLIST) throw TPE_NOTLIST;
    TPtr<CFindList> context = contextStack_->ItemsAtTOS();
    TPtr<CFindList> result = new CFindList;
    pending_.clear();
    // The nodes of one context node that the predicates are applied to, emptied for the next.
    TPtr<CFindList> hits = ranges.empty() ? TPtr<CFindList>() : TPtr<CFindList>(new CFindList);
    const Axis along = axisNamed(axis.text);
    const NodeTest passing = nodeTest(test);
    for (CItem* item = context->HeadRaw(); item; item = item->NextRaw()) {
        const TPtr<CFindItem> node(static_cast<CFindItem*>(item));
        // Without predicates every node found goes straight into the step's list.
        if (ranges.empty()) {
            travelOnAxis(node, along, passing, *result);
            continue;
        }
        hits->Flush();
        travelOnAxis(node, along, passing, *hits);
        flushTo(*hits);
        if (hits->IsEmpty()) continue;
        const TPtr<CFindList> kept = applyPredicates(hits, ranges);
        for (CItem* hit = kept->HeadRaw(); hit; hit = hit->NextRaw()) {
            result->FindInsert(
                TPtr<CFindItem>(new CFindItem(TPtr<CFindItem>(static_cast<CFindItem*>(hit)))));
        }
    }
    flushTo(*result);
    valueStack_->PushFL(result);
}

TPtr<CFindList> CTPath::applyPredicates(TPtr<CFindList> hits, const std::vector<Range>& ranges) {
    for (const Range& range : ranges) hits = evalPredicate(hits, range);
    return hits;
}

TPtr<CFindList> CTPath::evalPredicate(TPtr<CFindList> hits, const Range& range) {
    const size_t savedAt = at_;
    const size_t savedEnd = end_;
    TPtr<CFindList> kept = new CFindList;
    const int32_t size = hits->Length();
    int32_t position = 0;
    for (CItem* item = hits->HeadRaw(); item; item = item->NextRaw()) {
        ++position;
        TPtr<CFindItem> hit(static_cast<CFindItem*>(item));
        CTPathItem* context = contextStack_->PushFI(hit);
        context->SetContext(position, size);
        eval(range.first, range.second);
        TPtr<CTPathItem> result = valueStack_->Pop();
        bool holds = false;
        if (result->Type() == TP_NUMBER) {
            // a[1.9] is a[1].
            holds = std::trunc(result->Number()) == position;
        } else {
            TPtr<CTPathItem> boolean = convertToBoolean(result);
            if (!boolean) throw TPE_OPERANDS;
            holds = boolean->Boolean();
        }
        if (holds) kept->FindInsert(TPtr<CFindItem>(new CFindItem(hit)));
        contextStack_->Pop();
    }
    at_ = savedAt;
    end_ = savedEnd;
    return kept;
}

void CTPath::evalLBox() {
    --at_;
    const std::vector<Range> ranges = predicates();
    if (valueStack_->IsEmpty()) throw TPE_NOSTEPCONTEXT;
    if (valueStack_->TypeAtTOS() != TP_FINDLIST) throw TPE_NOTLIST;
    TPtr<CTPathItem> value = valueStack_->Pop();
    TPtr<CFindList> hits = value->FindList();
    if (!hits->IsEmpty()) hits = applyPredicates(new CFindList(hits), ranges);
    valueStack_->PushFL(hits);
}

void CTPath::evalUnion() {
    needValues(2);
    TPtr<CTPathItem> right = valueStack_->Pop();
    TPtr<CTPathItem> left = valueStack_->Pop();
    if (left->Type() != TP_FINDLIST || right->Type() != TP_FINDLIST) throw TPE_NOTLIST;
    // Left nodes, then right ones, each node once.
    TPtr<CFindList> joined = distinctHits({left->FindList(), right->FindList()});
    valueStack_->PushFL(joined);
}

void CTPath::evalFind(const TPathField& field) {
    if (contextStack_->IsEmpty()) throw TPE_NOSTEPCONTEXT;
    TPtr<CTPathItem> context = contextStack_->ItemAtTOS();
    TPtr<CFindItem> reference;
    if (context->Type() == TP_FINDLIST) {
        reference = context->FindList()->FindItem(1);
    } else if (context->Type() == TP_FINDITEM) {
        reference = context->FindItem();
    } else {
        throw TPE_NOSTEPCONTEXT;
    }
    TPtr<CFindList> found;
    if (reference && reference->GetBook()) {
        TPtr<CSearch> search = new CSearch(reference->GetBook());
        found = search->Search(facts_->Domain().c_str(), field.text.c_str(), false);
    }
    // A search that gives no list finds nothing; a topic the user may not read is not found.
    TPtr<CFindList> hits = new CFindList;
    for (CItem* item = found ? found->HeadRaw() : nullptr; item; item = item->NextRaw()) {
        TPtr<CFindItem> hit(static_cast<CFindItem*>(item));
        if (hit->GetBook() == book_ && facts(hit->GetRef()->Loc()).mayRead)
            hits->FindInsert(TPtr<CFindItem>(new CFindItem(hit)));
    }
    valueStack_->PushFL(hits);
}
