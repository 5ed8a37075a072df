// The function library: the core functions of XPath 1.0 and the extensions lower-case,
// upper-case and match(text, pattern).
//
// A call's arguments lie on the value stack above the argument marker, the last one on top. A
// function pops them all, marker included, before it looks at their number (XPE_OPERANDS when
// it is outside the function's range), converts them and pushes one result. Strings are bytes:
// lengths, positions and case work on single bytes, and texts of any length are whole.
//
// The engine's own reading, kept on purpose: id() and namespace-uri() on a node set fail with
// XPE_UNSUPPORTED; normalize-space strips every byte that is no letter or digit from both ends;
// numbers print in the "%G" form.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/strings.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpathengine.h"

namespace {

using Arguments = std::vector<TPtr<CXPathItem>>;

constexpr size_t kAny = std::numeric_limits<size_t>::max();

// The arguments down to the marker, first argument first.
Arguments popArguments(CXPathStack& values, size_t least, size_t most) {
    Arguments arguments;
    for (TPtr<CXPathItem> item = values.Pop(); item->Type() != XP_ARGMARK; item = values.Pop()) {
        arguments.push_back(item);
    }
    std::reverse(arguments.begin(), arguments.end());
    if (arguments.size() < least || arguments.size() > most) throw XPE_OPERANDS;
    return arguments;
}

CXPathItem* contextItem(const CXPathStack& contexts) {
    if (contexts.IsEmpty()) throw XPE_NOCONTEXTITEM;
    return contexts.TOS();
}

// The one optional argument, or the context item in its place.
const CXPathItem* argumentOrContext(const Arguments& arguments, const CXPathStack& contexts) {
    return arguments.empty() ? contextItem(contexts) : arguments[0].Ptr();
}

const CXPathItem* nodeSet(const CXPathItem* item) {
    if (item->Type() != XP_NODESET) throw XPE_NOTNODESET;
    return item;
}

// The node that local-name() and name() describe: the first of the argument's node set, or the
// context node.
const CNode* namedNode(const Arguments& arguments, const CXPathStack& contexts) {
    if (arguments.empty()) return contextItem(contexts)->NodePtr();
    return nodeSet(arguments[0].Ptr())->NodeAt(0);
}

// Rounds half up, keeping the sign of a negative number that rounds to zero.
double roundHalfUp(double x) {
    if (x == 0 || std::isnan(x)) return 0.0;
    if (x < 0 && x >= -0.5) return -0.0;
    return std::floor(x + 0.5);
}

// The bytes at the 1-based positions p with first <= p < end. The bounds are doubles, so a NaN
// bound selects nothing and an infinite or huge one reaches past the end of the text.
std::string bytesBetween(const std::string& text, double first, double end) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const double p = double(i + 1);
        if (p >= first && p < end) result += text[i];
    }
    return result;
}

std::string normalized(std::string text) {
    TrimDlm(text.data(), weBoth);
    SqueezeWS(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string translated(const std::string& text, const std::string& from, const std::string& to) {
    std::string result;
    for (const char c : text) {
        const size_t at = from.find(c);
        if (at == std::string::npos) {
            result += c;
        } else if (at < to.size()) {
            result += to[at];
        }
    }
    return result;
}

}  // namespace

void XPathEngine::evalFunction() {
    static constexpr struct {
        const char* name;
        void (XPathEngine::*member)();
    } kFunctions[] = {
        {"boolean", &XPathEngine::evalBoolean},
        {"not", &XPathEngine::evalNot},
        {"true", &XPathEngine::evalTrue},
        {"false", &XPathEngine::evalFalse},
        {"number", &XPathEngine::evalNumber},
        {"sum", &XPathEngine::evalSum},
        {"floor", &XPathEngine::evalFloor},
        {"ceiling", &XPathEngine::evalCeiling},
        {"round", &XPathEngine::evalRound},
        {"string", &XPathEngine::evalString},
        {"concat", &XPathEngine::evalConcat},
        {"starts-with", &XPathEngine::evalStarts_with},
        {"contains", &XPathEngine::evalContains},
        {"substring-before", &XPathEngine::evalSubstring_before},
        {"substring-after", &XPathEngine::evalSubstring_after},
        {"substring", &XPathEngine::evalSubstring},
        {"string-length", &XPathEngine::evalString_length},
        {"normalize-space", &XPathEngine::evalNormalize_space},
        {"lower-case", &XPathEngine::evalLower_case},
        {"upper-case", &XPathEngine::evalUpper_case},
        {"translate", &XPathEngine::evalTranslate},
        {"match", &XPathEngine::evalMatch},
        {"last", &XPathEngine::evalLast},
        {"position", &XPathEngine::evalPosition},
        {"count", &XPathEngine::evalCount},
        {"id", &XPathEngine::evalId},
        {"local-name", &XPathEngine::evalLocal_Name},
        {"name", &XPathEngine::evalName},
        {"namespace-uri", &XPathEngine::evalNamespace_uri},
    };
    const std::string& name = fieldText();
    const auto* function = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                        [&](const auto& f) { return name == f.name; });
    if (function == std::end(kFunctions)) throw XPE_BADFUNCTION;
    (this->*function->member)();
    getEvalToken();
}

// ---- boolean functions ----

void XPathEngine::evalBoolean() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushB(booleanOf(a[0].Ptr()));
}

void XPathEngine::evalNot() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushB(!booleanOf(a[0].Ptr()));
}

void XPathEngine::evalTrue() {
    popArguments(*valueStack_, 0, 0);
    valueStack_->PushB(true);
}

void XPathEngine::evalFalse() {
    popArguments(*valueStack_, 0, 0);
    valueStack_->PushB(false);
}

// ---- number functions ----

void XPathEngine::evalNumber() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    valueStack_->PushD(numberOf(argumentOrContext(a, *contextStack_)));
}

void XPathEngine::evalSum() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    const CXPathItem* nodes = nodeSet(a[0].Ptr());
    double sum = 0;
    for (uint32_t i = 0; i < nodes->NodeCount(); ++i) sum += numberValue(nodes->NodeAt(i));
    valueStack_->PushD(sum);
}

void XPathEngine::evalFloor() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushD(std::floor(numberOf(a[0].Ptr())));
}

void XPathEngine::evalCeiling() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushD(std::ceil(numberOf(a[0].Ptr())));
}

void XPathEngine::evalRound() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushD(roundHalfUp(numberOf(a[0].Ptr())));
}

// ---- string functions ----

void XPathEngine::evalString() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    valueStack_->PushS(stringOf(argumentOrContext(a, *contextStack_)));
}

void XPathEngine::evalConcat() {
    const Arguments a = popArguments(*valueStack_, 2, kAny);
    std::string joined;
    for (const TPtr<CXPathItem>& item : a) joined += stringOf(item.Ptr());
    valueStack_->PushS(std::move(joined));
}

void XPathEngine::evalStarts_with() {
    const Arguments a = popArguments(*valueStack_, 2, 2);
    valueStack_->PushB(std::string_view(stringOf(a[0].Ptr())).starts_with(stringOf(a[1].Ptr())));
}

void XPathEngine::evalContains() {
    const Arguments a = popArguments(*valueStack_, 2, 2);
    valueStack_->PushB(stringOf(a[0].Ptr()).find(stringOf(a[1].Ptr())) != std::string::npos);
}

void XPathEngine::evalSubstring_before() {
    const Arguments a = popArguments(*valueStack_, 2, 2);
    const std::string text = stringOf(a[0].Ptr());
    const size_t at = text.find(stringOf(a[1].Ptr()));
    valueStack_->PushS(at == std::string::npos ? std::string() : text.substr(0, at));
}

void XPathEngine::evalSubstring_after() {
    const Arguments a = popArguments(*valueStack_, 2, 2);
    const std::string text = stringOf(a[0].Ptr());
    const std::string delimiter = stringOf(a[1].Ptr());
    const size_t at = text.find(delimiter);
    valueStack_->PushS(at == std::string::npos ? std::string()
                                               : text.substr(at + delimiter.size()));
}

void XPathEngine::evalSubstring() {
    const Arguments a = popArguments(*valueStack_, 2, 3);
    const std::string text = stringOf(a[0].Ptr());
    const double first = std::floor(numberOf(a[1].Ptr()) + 0.5);
    const double end = a.size() == 3 ? std::floor(numberOf(a[2].Ptr()) + 0.5) + first
                                     : std::numeric_limits<double>::infinity();
    valueStack_->PushS(bytesBetween(text, first, end));
}

void XPathEngine::evalString_length() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    valueStack_->PushD(double(stringOf(argumentOrContext(a, *contextStack_)).size()));
}

void XPathEngine::evalNormalize_space() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    valueStack_->PushS(normalized(stringOf(argumentOrContext(a, *contextStack_))));
}

void XPathEngine::evalLower_case() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    std::string text = stringOf(argumentOrContext(a, *contextStack_));
    LwrStr(text.data());
    valueStack_->PushS(std::move(text));
}

void XPathEngine::evalUpper_case() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    std::string text = stringOf(argumentOrContext(a, *contextStack_));
    CapStr(text.data());
    valueStack_->PushS(std::move(text));
}

void XPathEngine::evalTranslate() {
    const Arguments a = popArguments(*valueStack_, 3, 3);
    valueStack_->PushS(
        translated(stringOf(a[0].Ptr()), stringOf(a[1].Ptr()), stringOf(a[2].Ptr())));
}

// match(text, pattern): the pattern comes second, unlike the operator ~.
void XPathEngine::evalMatch() {
    const Arguments a = popArguments(*valueStack_, 2, 2);
    valueStack_->PushB(patternMatches(stringOf(a[1].Ptr()), stringOf(a[0].Ptr())));
}

// ---- node-set functions ----

void XPathEngine::evalLast() {
    popArguments(*valueStack_, 0, 0);
    valueStack_->PushD(double(contextItem(*contextStack_)->Size()));
}

void XPathEngine::evalPosition() {
    popArguments(*valueStack_, 0, 0);
    valueStack_->PushD(double(contextItem(*contextStack_)->Position()));
}

void XPathEngine::evalCount() {
    const Arguments a = popArguments(*valueStack_, 1, 1);
    valueStack_->PushD(double(nodeSet(a[0].Ptr())->NodeCount()));
}

// The engine keeps no ID lookup.
void XPathEngine::evalId() { throw XPE_UNSUPPORTED; }

void XPathEngine::evalLocal_Name() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    const CNode* node = namedNode(a, *contextStack_);
    valueStack_->PushS(node ? node->LocalName() : std::string());
}

void XPathEngine::evalName() {
    const Arguments a = popArguments(*valueStack_, 0, 1);
    const CNode* node = namedNode(a, *contextStack_);
    valueStack_->PushS(node ? node->NodeName() : std::string());
}

// The engine keeps no namespace URIs. Only the top of the stack is looked at: a call without
// arguments finds its marker there, which is no node set.
void XPathEngine::evalNamespace_uri() {
    throw valueStack_->TypeAtTOS() == XP_NODESET ? XPE_UNSUPPORTED : XPE_NOTNODESET;
}
