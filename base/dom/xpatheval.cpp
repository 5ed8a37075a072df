// The evaluator: a stack machine that runs the postfix code field by field. Location paths
// keep their intermediate node sets on the context stack; operands and results lie on the
// value stack.
#include <cmath>
#include <unordered_set>

#include "base/core/block.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/xpathengine.h"

// ---- loading and reading the code ----

void XPathEngine::initEvalTokenizer(const std::string& code) {
    code_.clear();
    if (code.empty()) return;
    CRecord record(code.c_str());
    record.SetQuotes(false);
    std::vector<uint32_t> open;
    const int16_t fields = record.Number();
    code_.reserve(size_t(fields));
    for (int16_t n = 1; n <= fields; ++n) {
        const std::string text = record.GetField(n);
        if (text.empty()) throw XPE_BADCODE;
        Field field;
        field.code = static_cast<uint8_t>(text[0]);
        field.text.assign(text, 1);
        switch (field.code) {
            case XP_QUOTEDSTRING: field.text = XPathUnmarkBlanks(field.text); break;
            case XP_NMBR: field.number = StrToDouble(field.text.c_str()); break;
            case XP_UNWIND: field.aux = StrToShort(field.text.c_str()); break;
            case XP_AXISNAME: field.aux = int32_t(axisOf(field.text)); break;
            case XP_ANYNAME:
            case XP_PREFIX:
            case XP_NAME:
            case XP_NODETYPE: field.aux = int32_t(testOf(field.code, field.text)); break;
            case XP_LBOX: open.push_back(uint32_t(code_.size())); break;
            case XP_RBOX:
                if (open.empty()) throw XPE_BADCODE;
                code_[open.back()].aux = int32_t(code_.size());
                open.pop_back();
                break;
            default: break;
        }
        code_.push_back(std::move(field));
    }
    if (!open.empty()) throw XPE_BADCODE;
}

uint16_t XPathEngine::getEvalToken() {
    field_ = evalIndex_ < evalEnd_ ? &code_[evalIndex_++] : &endField_;
    tokenType_ = field_->code;
    return tokenType_;
}

void XPathEngine::eval(const std::string& code) {
    initEvalTokenizer(code);
    if (createMissing_ && !creatable()) createMissing_ = false;
    run({0, uint32_t(code_.size())});
}

void XPathEngine::run(Range range) {
    evalIndex_ = range.begin;
    evalEnd_ = range.end;
    getEvalToken();
    while (tokenType_ != XP_END) {
        switch (tokenType_) {
            case XP_NMBR: evalNmbr(); break;
            case XP_AND: evalAnd(); break;
            case XP_AXISNAME: evalStep(); break;
            case XP_DIV: evalDiv(); break;
            case XP_EQ: evalEQ(); break;
            case XP_FUNCTION: evalFunction(); break;
            case XP_GTE: evalGTE(); break;
            case XP_GT: evalGT(); break;
            case XP_LBOX: evalLBox(); break;
            case XP_LTE: evalLTE(); break;
            case XP_LT: evalLT(); break;
            case XP_LPAREN:
                valueStack_->PushL();
                getEvalToken();
                break;
            case XP_RX: evalRX(); break;
            case XP_MINUS: evalMinus(); break;
            case XP_MOD: evalMod(); break;
            case XP_MUL: evalMul(); break;
            case XP_NEGATE: evalNegate(); break;
            case XP_NE: evalNE(); break;
            case XP_NRX: evalNRX(); break;
            case XP_OR: evalOr(); break;
            case XP_PATH: evalPath(); break;
            case XP_PLUS: evalPlus(); break;
            case XP_QUOTEDSTRING: evalQuotedString(); break;
            case XP_ROOT: evalRoot(); break;
            case XP_UNARYMINUS: evalUnaryMinus(); break;
            case XP_UNION: evalUnion(); break;
            case XP_UNWIND: evalUnwind(); break;
            case XP_VARIABLE: evalVariable(); break;
            case XP_ANYNAME:
            case XP_PREFIX:
            case XP_AT:
            case XP_COLON:
            case XP_COMMA:
            case XP_AXISSEP:
            case XP_DOTDOT:
            case XP_DSLASH:
            case XP_DOT:
            case XP_NODETYPE:
            case XP_RBOX:
            case XP_RPAREN: throw XPE_BADCODE;
            default: pushField(); break;
        }
    }
}

// ---- helpers ----

void XPathEngine::needOperands(int32_t n) const {
    if (valueStack_->Number() < n) throw XPE_OPERANDS;
}

TPtr<CXPathItem> XPathEngine::popNodeSet() {
    TPtr<CXPathItem> item = valueStack_->Pop();
    if (item->Type() != XP_NODESET) throw XPE_NOTNODESET;
    return item;
}

void XPathEngine::popNumbers(double& left, double& right) {
    needOperands(2);
    right = numberOf(valueStack_->Pop());
    left = numberOf(valueStack_->Pop());
}

void XPathEngine::popBooleans(bool& left, bool& right) {
    needOperands(2);
    right = booleanOf(valueStack_->Pop());
    left = booleanOf(valueStack_->Pop());
}

void XPathEngine::pushField() {
    valueStack_->PushS(char(field_->code) + field_->text);
    getEvalToken();
}

void XPathEngine::collectPredicates(std::vector<Range>& predicates) {
    while (tokenType_ == XP_LBOX) {
        const uint32_t begin = evalIndex_;
        const auto close = uint32_t(field_->aux);
        predicates.push_back({begin, close});
        evalIndex_ = close + 1;
        getEvalToken();
    }
}

// ---- location paths ----

void XPathEngine::evalRoot() {
    CNode* node = current_;
    CNode* root = node->OwnerDocumentPtr();
    // A node outside any document: the top of its own tree.
    if (!root) {
        root = node;
        while (CNode* up = static_cast<CNode*>(root->ParentRaw())) root = up;
    }
    contextStack_->PushN(root);
    getEvalToken();
    // The path "/" alone has no step to leave a value: it selects the root itself.
    if (tokenType_ == XP_UNWIND) valueStack_->PushN(root);
}

void XPathEngine::readStep(Step& step) {
    step.axis = Axis(field_->aux);
    getEvalToken();
    bool literal = false;
    if (tokenType_ == XP_QUOTEDSTRING) {
        literal = true;
        getEvalToken();
    }
    if (tokenType_ != XP_NODETYPE && tokenType_ != XP_NAME && tokenType_ != XP_ANYNAME &&
        tokenType_ != XP_PREFIX) {
        throw XPE_BADCODE;
    }
    step.test = NodeTest{Test(field_->aux), field_->text.c_str()};
    if (literal && field_->text != "processing-instruction()") throw XPE_PILITERAL;
    getEvalToken();
    collectPredicates(step.predicates);
}

// The candidates of each context node are filtered where the travel leaves them, at the end
// of the result: a predicate runs for every node of a large walk and must not cost a list.
void XPathEngine::applyStep(const Step& step, CNode* node, Nodes& result) {
    const uint32_t from = result.size();
    travelOnAxis(node, step.axis, step.test, result);
    applyPredicates(step, result, from);
}

void XPathEngine::applyPredicates(const Step& step, Nodes& result, uint32_t from) {
    for (const Range& predicate : step.predicates) {
        if (result.size() == from) return;
        evalPredicate(result, from, predicate, dirForward);
    }
}

// Not while nodes are being made: the walk would meet them.
bool XPathEngine::descendantsThenStep(const Step& step) const {
    return step.axis == Axis::descendantOrSelf && step.test.kind == Test::node &&
           step.predicates.empty() && tokenType_ == XP_PATH && evalIndex_ < evalEnd_ &&
           code_[evalIndex_].code == XP_AXISNAME && !createMissing_;
}

void XPathEngine::evalStep() {
    const Field& at = *field_;
    Step step;
    readStep(step);
    CXPathItem* context = contextStack_->TOS();
    if (context->Type() != XP_NODESET) throw XPE_NOTNODESET;
    if (descendantsThenStep(step)) {
        evalDescendantsThenStep(at, *context);
        return;
    }
    CXPathItem* item = fieldItem(at);
    Nodes& result = item->beginNodes();
    const uint32_t count = context->NodeCount();
    for (uint32_t i = 0; i < count; ++i) applyStep(step, context->NodeAt(i), result);
    if (createMissing_ && result.size() == 0 && count > 0) {
        createAlong(step, context->NodeAt(0), result);
    }
    item->endNodes();
    pushStep(item, count < 2 || oneParentEach(step.axis));
}

// Every node has one parent, so the children of distinct nodes are distinct nodes, as are the
// nodes themselves; the context set of a step holds each node once.
bool XPathEngine::oneParentEach(Axis axis) { return axis == Axis::child || axis == Axis::self; }

void XPathEngine::pushStep(CXPathItem* item, bool distinct) {
    if (tokenType_ == XP_PATH) {
        enterPath(item, distinct);
    } else {
        valueStack_->PushX(item);
    }
}

// The same nodes, in the same order, as the two steps one after the other, without the node
// set between them. It keeps its place on the context stack for the path's XP_UNWIND.
void XPathEngine::evalDescendantsThenStep(const Field& first, const CXPathItem& context) {
    getEvalToken();
    const Field& second = *field_;
    Step next;
    readStep(next);
    CXPathItem* skipped = fieldItem(first);
    skipped->beginNodes();
    contextStack_->PushX(skipped);
    if (onlyCounted(next)) {
        const uint32_t nodes = countDescendantsThenChild(next.test, context);
        // The path's end, then count() with the number in place of the node set it would pop.
        evalUnwind();
        valueStack_->Pop();
        valueStack_->PushD(double(nodes));
        getEvalToken();
        return;
    }
    CXPathItem* item = fieldItem(second);
    Nodes& result = item->beginNodes();
    walkDescendantsThenStep(next, context, result);
    item->endNodes();
    pushStep(item, oneParentEach(next.axis));
}

// The path's end and the call follow the step, and the call's argument marker is on top of
// the value stack: the node set is the call's one argument.
bool XPathEngine::onlyCounted(const Step& step) const {
    return step.axis == Axis::child && step.predicates.empty() && tokenType_ == XP_UNWIND &&
           evalIndex_ < evalEnd_ && code_[evalIndex_].code == XP_FUNCTION &&
           code_[evalIndex_].text == "count" && !valueStack_->IsEmpty() &&
           valueStack_->TypeAtTOS() == XP_ARGMARK;
}

void XPathEngine::evalPath() { enterPath(popNodeSet(), false); }

// A node set between two steps holds each node once: a step then costs at most its context
// nodes times its axis, where nodes listed twice would multiply from step to step without
// bound (//.//..//.//.. and on). The path's last step keeps what it lists twice.
void XPathEngine::enterPath(TPtr<CXPathItem> item, bool distinct) {
    if (!distinct) item = distinctNodes(item);
    item->SetContext(item->NodeAt(0), 1, item->NodeCount());
    contextStack_->PushX(item);
    getEvalToken();
}

TPtr<CXPathItem> XPathEngine::distinctNodes(TPtr<CXPathItem> item) {
    const uint32_t count = item->NodeCount();
    std::unordered_set<const CNode*> taken;
    uint32_t first = 0;
    while (first < count && taken.insert(item->NodeAt(first)).second) ++first;
    if (first == count) return item;
    // A list of the item's own may be a variable's: the nodes go into a set of their own.
    TPtr<CXPathItem> distinct = new CXPathItem;
    Nodes& nodes = distinct->beginNodes();
    for (uint32_t i = 0; i < first; ++i) nodes.push_back(item->NodeAt(i));
    for (uint32_t i = first + 1; i < count; ++i) {
        CNode* node = item->NodeAt(i);
        if (taken.insert(node).second) nodes.push_back(node);
    }
    distinct->endNodes();
    return distinct;
}

void XPathEngine::evalUnwind() {
    for (int32_t level = 0; level < field_->aux; ++level) contextStack_->Pop();
    getEvalToken();
}

// ---- predicates ----

// The fields of [name = 'text'] and [@name = 'text']: a step on the child or attribute axis
// with a name test and no predicate of its own, a literal, and "=".
const XPathEngine::Field* XPathEngine::equalityPredicate(Range predicate) const {
    if (predicate.end - predicate.begin != 4) return nullptr;
    const Field* step = &code_[predicate.begin];
    const bool axis = step[0].code == XP_AXISNAME &&
                      (Axis(step[0].aux) == Axis::child || Axis(step[0].aux) == Axis::attribute);
    const bool name = step[1].code == XP_NAME && Test(step[1].aux) == Test::name;
    return axis && name && step[2].code == XP_QUOTEDSTRING && step[3].code == XP_EQ ? step
                                                                                    : nullptr;
}

void XPathEngine::evalPredicate(Nodes& nodes, uint32_t from, Range predicate, direction) {
    // The commonest predicate needs neither a context nor the value stack.
    if (const Field* step = equalityPredicate(predicate)) {
        const Axis axis = Axis(step[0].aux);
        const NodeTest test{Test::name, step[1].text.c_str()};
        const std::string_view literal = step[2].text.c_str();
        uint32_t kept = from;
        for (uint32_t k = from; k < nodes.size(); ++k) {
            CNode* node = nodes[k];
            if (stepEquals(node, axis, test, literal, text_)) nodes.set(kept++, node);
        }
        nodes.truncate(kept);
        return;
    }
    const uint32_t savedIndex = evalIndex_;
    const uint32_t savedEnd = evalEnd_;
    const Field* savedField = field_;
    const uint16_t savedType = tokenType_;
    // A predicate tests what is there: its own steps make nothing.
    const bool savedCreate = createMissing_;
    createMissing_ = false;
    const uint32_t n = nodes.size() - from;
    uint32_t kept = from;
    // One context item, the predicate's "[" field's, serves every candidate in turn.
    CXPathItem* context = fieldItem(code_[predicate.begin - 1]);
    for (uint32_t k = 0; k < n; ++k) {
        CNode* node = nodes[from + k];
        context->MakeContext(node, k + 1, n);
        contextStack_->PushX(context);
        run(predicate);
        TPtr<CXPathItem> value = valueStack_->Pop();
        bool keep;
        switch (value->Type()) {
            case XP_BOOLEAN: keep = value->Boolean(); break;
            case XP_NUMBER: keep = std::trunc(value->Number()) == double(k + 1); break;
            default: keep = booleanOf(value); break;
        }
        if (keep) nodes.set(kept++, node);
        contextStack_->Pop();
    }
    nodes.truncate(kept);
    evalIndex_ = savedIndex;
    evalEnd_ = savedEnd;
    field_ = savedField;
    tokenType_ = savedType;
    createMissing_ = savedCreate;
}

void XPathEngine::evalLBox() {
    std::vector<Range> predicates;
    collectPredicates(predicates);
    TPtr<CXPathItem> item = popNodeSet();
    Nodes nodes;
    for (uint32_t i = 0; i < item->NodeCount(); ++i) nodes.push_back(item->NodeAt(i));
    for (const Range& predicate : predicates) {
        evalPredicate(nodes, 0, predicate, item->Direction());
    }
    pushNodes(std::move(nodes));
}

void XPathEngine::pushNodes(Nodes nodes) {
    TPtr<CXPathItem> item = new CXPathItem;
    item->beginNodes() = std::move(nodes);
    item->endNodes();
    valueStack_->PushX(item);
}

CXPathItem* XPathEngine::fieldItem(const Field& field) {
    TPtr<CXPathItem>& item = field.item;
    if (!item || item->RefCount() > 1) {
        item = new CXPathItem;
    } else {
        item->reset();
    }
    return item;
}

// ---- union, variables, literals ----

void XPathEngine::evalUnion() {
    needOperands(2);
    TPtr<CXPathItem> right = popNodeSet();
    TPtr<CXPathItem> left = popNodeSet();
    Nodes result;
    std::unordered_set<const CNode*> taken;
    for (uint32_t i = 0; i < left->NodeCount(); ++i) {
        CNode* node = left->NodeAt(i);
        result.push_back(node);
        taken.insert(node);
    }
    for (uint32_t i = 0; i < right->NodeCount(); ++i) {
        CNode* node = right->NodeAt(i);
        if (taken.insert(node).second) result.push_back(node);
    }
    pushNodes(std::move(result));
    getEvalToken();
}

void XPathEngine::evalVariable() {
    if (!variables_) throw XPE_NOVARIABLES;
    TPtr<CVar> variable = variables_->Variable(fieldText().c_str());
    TPtr<CAtom> value = variable ? variable->Value() : nullptr;
    if (!value) {
        valueStack_->PushS("");
    } else if (value->Isa(iBlock)) {
        valueStack_->PushS(value->ToString());
    } else if (value->Isa(iStrList)) {
        TPtr<CBlock> block = new CBlock;
        value->ToBlock(block);
        valueStack_->PushS(block->ToString());
    } else if (value->Isa(iNodeList)) {
        valueStack_->PushNL(tlCast<CNodeList>(value));
    } else if (value->Isa(iNode)) {
        valueStack_->PushN(tlCast<CNode>(value));
    } else {
        valueStack_->PushS("");
    }
    getEvalToken();
}

void XPathEngine::pushConstant() {
    CXPathItem* item = fieldItem(*field_);
    if (tokenType_ == XP_NMBR) {
        item->Set(field_->number);
    } else {
        item->Set(fieldText().c_str());
    }
    valueStack_->PushX(item);
    getEvalToken();
}

void XPathEngine::evalQuotedString() { pushConstant(); }

void XPathEngine::evalNmbr() { pushConstant(); }

// ---- arithmetic and logic ----

void XPathEngine::evalPlus() {
    double left, right;
    popNumbers(left, right);
    valueStack_->PushD(left + right);
    getEvalToken();
}

void XPathEngine::evalMinus() {
    double left, right;
    popNumbers(left, right);
    valueStack_->PushD(left - right);
    getEvalToken();
}

void XPathEngine::evalMul() {
    double left, right;
    popNumbers(left, right);
    valueStack_->PushD(left * right);
    getEvalToken();
}

void XPathEngine::evalDiv() {
    double left, right;
    popNumbers(left, right);
    if (right == 0 || std::isnan(right)) throw XPE_DIVZERO;
    valueStack_->PushD(left / right);
    getEvalToken();
}

void XPathEngine::evalMod() {
    double left, right;
    popNumbers(left, right);
    if (right == 0 || std::isnan(right)) throw XPE_DIVZERO;
    valueStack_->PushD(std::fmod(left, right));
    getEvalToken();
}

void XPathEngine::evalUnaryMinus() {
    needOperands(1);
    valueStack_->PushD(-numberOf(valueStack_->Pop()));
    getEvalToken();
}

void XPathEngine::evalAnd() {
    bool left, right;
    popBooleans(left, right);
    valueStack_->PushB(left && right);
    getEvalToken();
}

void XPathEngine::evalOr() {
    bool left, right;
    popBooleans(left, right);
    valueStack_->PushB(left || right);
    getEvalToken();
}

void XPathEngine::evalNegate() {
    needOperands(1);
    valueStack_->PushB(!booleanOf(valueStack_->Pop()));
    getEvalToken();
}
