// The evaluator's public calls: select one node, select a node list, evaluate to a value. The
// work is the engine's; these only shape its result.
#include "base/dom/xpath.h"

#include "base/core/var.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpathengine.h"

namespace {

// Escapes only "&", so the caller must pass a quote that the text doesn't contain. With an
// apostrophe as the quote, a&lt; becomes 'a&amp;lt;', which the engine decodes back to a&lt; and
// not to a<.
std::string quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    out += quote;
    return out;
}

}  // namespace

std::string XPathLiteral(std::string_view text) {
    if (text.find('\'') == std::string_view::npos) return quoted(text, '\'');
    if (text.find('"') == std::string_view::npos) return quoted(text, '"');
    // Pieces without an apostrophe, each apostrophe between double quotes.
    std::string out = "concat(";
    size_t begin = 0;
    // For a'b"c the apostrophe is at 1: the loop writes 'a' and "'", begin becomes 2, and the tail
    // closes it as concat('a',"'",'b"c'). An apostrophe at either end just gives an empty piece
    // ''.
    for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', begin)) {
        out += quoted(text.substr(begin, at - begin), '\'');
        out += ",\"'\",";
        begin = at + 1;
    }
    out += quoted(text.substr(begin), '\'');
    out += ")";
    return out;
}

CXPath::CXPath() : CXPath(nullptr) {}

CXPath::CXPath(TPtr<CVars> variables)
    : engine_(std::make_unique<XPathEngine>(*this, variables)) {
    SetTypeCode(kType);
}

// Defined here because the unique_ptr needs the complete XPathEngine to delete it, and the header
// only declares that class.
CXPath::~CXPath() = default;

void CXPath::SetVars(TPtr<CVars> variables) { engine_->setVariables(variables); }

std::string CXPath::Parse(const char* path) { return engine_->Parse(path); }

TPtr<CNode> CXPath::SelectSingleNode(TPtr<CNode> context, const char* path, bool create) {
    if (!engine_->selectOK(context, create)) return nullptr;
    // This is the node the previous call left, not the context passed in, which is only checked.
    if (!path || !*path) return engine_->current_;
    TPtr<CXPathItem> item = engine_->select(context, path);
    if (!item) return nullptr;
    if (item->Type() != XP_NODESET) {
        // select has already set the error code to 0 and the current node to the context, so this
        // failure replaces the code and leaves the context current.
        SetError(XPE_NOTNODESET);
        return nullptr;
    }
    if (item->NodeCount() == 0) {
        SetError(XPE_NONODE);
        return nullptr;
    }
    engine_->current_ = item->NodeAt(0);
    return engine_->current_;
}

TPtr<CNodeList> CXPath::SelectNodes(TPtr<CNode> context, const char* path) {
    // Made before any check, so that every failure path has a list to return.
    TPtr<CNodeList> nodes = new CNodeList;
    if (!engine_->selectOK(context, false)) return nodes;
    if (!path || !*path) {
        nodes->Append(engine_->current_);
        return nodes;
    }
    TPtr<CXPathItem> item = engine_->select(context, path);
    if (!item) return nodes;
    if (item->Type() != XP_NODESET) {
        SetError(XPE_NOTNODESET);
        return nodes;
    }
    return item->NodeSet();
}

TPtr<CXPathItem> CXPath::Evaluate(TPtr<CNode> context, const char* path) {
    if (!engine_->selectOK(context, false)) return nullptr;
    if (!path || !*path) {
        TPtr<CNode> current = engine_->current_;
        return current ? new CXPathItem(current) : new CXPathItem(TPtr<CNodeList>());
    }
    TPtr<CXPathItem> item = engine_->select(context, path);
    if (item) item->clear();
    return item;
}

XPathEngine::XPathEngine(CXPath& owner, TPtr<CVars> variables)
    : owner_(owner),
      variables_(variables),
      contextStack_(new CXPathStack),
      valueStack_(new CXPathStack) {}

bool XPathEngine::selectOK(TPtr<CNode> context, bool create) {
    // Stored on every call, so a create request can't carry over into a later select that passes
    // false.
    createMissing_ = create;
    if (!context || !(context->Isa(iDocument) || context->Isa(iElement))) {
        owner_.SetError(XPE_NOCONTEXT);
        return false;
    }
    return true;
}

TPtr<CXPathItem> XPathEngine::select(TPtr<CNode> context, const char* path) {
    // Set before parsing, so even a syntax error moves the current node to this context.
    current_ = context;
    contextStack_->Init();
    contextStack_->PushN(context);
    valueStack_->Init();
    const std::string code = Parse(path);
    // A clean parse resets the code to 0, so an error from an earlier call can't stop this one.
    // That holds only for a non-empty path, which the callers ensure.
    if (owner_.Error() != 0) return nullptr;
    TPtr<CXPathItem> item;
    try {
        eval(code);
        if (valueStack_->Number() != 1) throw XPE_RESULTS;
        item = valueStack_->Pop();
        owner_.SetError(0);
    } catch (uint32_t error) {
        owner_.SetError(error);
    }
    // The code's items hold nodes uncounted: none of them outlives the call.
    code_.clear();
    return item;
}
