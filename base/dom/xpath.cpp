// The evaluator's public calls: select one node, select a node list, evaluate to a value.
#include "base/dom/xpath.h"

#include "base/core/var.h"
#include "base/dom/nodelist.h"

namespace {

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
    for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', begin)) {
        out += quoted(text.substr(begin, at - begin), '\'');
        out += ",\"'\",";
        begin = at + 1;
    }
    out += quoted(text.substr(begin), '\'');
    out += ")";
    return out;
}

CXPath::CXPath() : contextStack_(new CXPathStack), valueStack_(new CXPathStack) {
    SetTypeCode(kType);
}

CXPath::CXPath(TPtr<CVars> variables) : CXPath() { variables_ = variables.Ptr(); }

CXPath::~CXPath() = default;

TPtr<CNode> CXPath::SelectSingleNode(TPtr<CNode> context, const char* path, bool create) {
    if (!selectOK(context, create)) return nullptr;
    if (!path || !*path) return current_;
    TPtr<CXPathItem> item = select(context, path);
    if (!item) return nullptr;
    if (item->Type() != XP_NODESET) {
        SetError(XPE_NOTNODESET);
        return nullptr;
    }
    if (item->NodeCount() == 0) {
        SetError(XPE_NONODE);
        return nullptr;
    }
    current_ = item->NodeAt(0);
    return current_;
}

TPtr<CNodeList> CXPath::SelectNodes(TPtr<CNode> context, const char* path) {
    TPtr<CNodeList> nodes = new CNodeList;
    if (!selectOK(context, false)) return nodes;
    if (!path || !*path) {
        nodes->Append(current_);
        return nodes;
    }
    TPtr<CXPathItem> item = select(context, path);
    if (!item) return nodes;
    if (item->Type() != XP_NODESET) {
        SetError(XPE_NOTNODESET);
        return nodes;
    }
    return item->NodeSet();
}

TPtr<CXPathItem> CXPath::Evaluate(TPtr<CNode> context, const char* path) {
    if (!selectOK(context, false)) return nullptr;
    if (!path || !*path) {
        return current_ ? new CXPathItem(current_) : new CXPathItem(TPtr<CNodeList>());
    }
    TPtr<CXPathItem> item = select(context, path);
    if (item) item->clear();
    return item;
}

bool CXPath::selectOK(TPtr<CNode> context, bool create) {
    createMissing_ = create;
    if (!context || !(context->Isa(iDocument) || context->Isa(iElement))) {
        SetError(XPE_NOCONTEXT);
        return false;
    }
    return true;
}

TPtr<CXPathItem> CXPath::select(TPtr<CNode> context, const char* path) {
    current_ = context;
    contextStack_->Init();
    contextStack_->PushN(context);
    valueStack_->Init();
    const std::string code = Parse(path);
    if (Error() != 0) return nullptr;
    TPtr<CXPathItem> item;
    try {
        eval(code);
        if (valueStack_->Number() != 1) throw XPE_RESULTS;
        item = valueStack_->Pop();
        SetError(0);
    } catch (uint32_t error) {
        SetError(error);
    }
    // The code's items hold nodes uncounted: none of them outlives the call.
    code_.clear();
    return item;
}
