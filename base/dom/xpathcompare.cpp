// The comparison operators = != >= > <= < and the match operators ~ and !~.
//
// One rule covers every pair of value types. The pair decides what is compared: booleans when
// either side is a boolean, numbers when either side is a number, texts otherwise. A node set
// then offers the value of each of its nodes (a boolean offers just its own), and the operator
// holds when some value of the left side stands in it to some value of the right side. So an
// empty node set holds nothing, and a set of the values x and y is both = 'x' and != 'x'.
//
// The engine's own reading, kept on purpose: texts order by their bytes ('10' < '9'), and a text
// that does not begin with a number is the number 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/core/regx.h"
#include "base/core/strings.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpathengine.h"

namespace {

// Matching runs over document text with patterns taken from documents: both are bounded, so a
// hostile pair fails with XPE_MATCHLIMIT within a fraction of a second instead of running for
// hours. The library nests one call per repetition of a group, each about 500 bytes of stack:
// the depth bound keeps a match within half a megabyte, where the library's own would overflow
// any thread's stack on a long text.
constexpr uint32_t kMatchLimit = 1000000;
constexpr uint32_t kRecursionLimit = 1000;

bool valueType(int16_t type) { return type >= XP_BOOLEAN && type <= XP_NODESET; }

template <class T>
bool holds(uint8_t op, const T& left, const T& right) {
    switch (op) {
        case XP_EQ: return left == right;
        case XP_NE: return left != right;
        case XP_GTE: return left >= right;
        case XP_GT: return left > right;
        case XP_LTE: return left <= right;
        default: return left < right;
    }
}

// What is compared, T, is a number (double) or a text (std::string_view). Texts are views:
// a node's value is read into the buffer only when no single text of the document holds it,
// so comparing a node set with a literal copies nothing in the common case.

// The one value of an operand that is not a node set. A text comparison only meets strings
// there: a boolean or a number would have made it another comparison.
template <class T>
T valueOf(const CXPathItem* item) {
    if constexpr (std::is_same_v<T, double>) {
        return numberOf(item);
    } else {
        return item->StringPtr();
    }
}

template <class T>
T valueOf(const CNode* node, std::string& buffer) {
    if constexpr (std::is_same_v<T, double>) {
        return StrToDouble(stringView(node, buffer).data());
    } else {
        return stringView(node, buffer);
    }
}

// The values of a node set's nodes, each read when first needed and then kept: the right side
// of a comparison of two node sets, read again for every value of the left side.
template <class T>
class KeptValues {
public:
    explicit KeptValues(const CXPathItem* nodes) : nodes_(nodes) {}

    // Valid until the next call.
    T At(uint32_t i) {
        while (kept_.size() <= i) {
            std::string buffer;
            kept_.emplace_back(valueOf<T>(nodes_->NodeAt(uint32_t(kept_.size())), buffer));
        }
        return T(kept_[i]);
    }

private:
    using Kept = std::conditional_t<std::is_same_v<T, double>, double, std::string>;
    const CXPathItem* nodes_;
    std::vector<Kept> kept_;
};

template <class T>
bool setsHold(uint8_t op, const CXPathItem* left, const CXPathItem* right, std::string& buffer) {
    KeptValues<T> rights(right);
    for (uint32_t i = 0; i < left->NodeCount(); ++i) {
        const T value = valueOf<T>(left->NodeAt(i), buffer);
        for (uint32_t j = 0; j < right->NodeCount(); ++j) {
            if (holds(op, value, rights.At(j))) return true;
        }
    }
    return false;
}

// Whether some value of the left operand stands in op to some value of the right one; the
// search stops at the first such pair. Against a single value each node's value is read in
// turn and dropped.
template <class T>
bool someHolds(uint8_t op, const CXPathItem* left, const CXPathItem* right, std::string& buffer) {
    const bool leftSet = left->Type() == XP_NODESET;
    const bool rightSet = right->Type() == XP_NODESET;
    if (leftSet && rightSet) return setsHold<T>(op, left, right, buffer);
    if (!leftSet && !rightSet) return holds(op, valueOf<T>(left), valueOf<T>(right));
    const CXPathItem* nodes = leftSet ? left : right;
    const T single = valueOf<T>(leftSet ? right : left);
    for (uint32_t i = 0; i < nodes->NodeCount(); ++i) {
        const T value = valueOf<T>(nodes->NodeAt(i), buffer);
        if (leftSet ? holds(op, value, single) : holds(op, single, value)) return true;
    }
    return false;
}

bool compare(uint8_t op, const CXPathItem* left, const CXPathItem* right, std::string& buffer) {
    const int16_t l = left->Type();
    const int16_t r = right->Type();
    if (l == XP_BOOLEAN || r == XP_BOOLEAN) return holds(op, booleanOf(left), booleanOf(right));
    if (l == XP_NUMBER || r == XP_NUMBER) return someHolds<double>(op, left, right, buffer);
    return someHolds<std::string_view>(op, left, right, buffer);
}

}  // namespace

bool XPathEngine::patternMatches(const std::string& pattern, const std::string& text) {
    TPtr<CRegX> regx = new CRegX;
    regx->SetLimits(kMatchLimit, kRecursionLimit);
    const bool found = regx->Match(pattern.c_str(), text.c_str(), 0);
    if (regx->LimitReached()) throw XPE_MATCHLIMIT;
    return found;
}

void XPathEngine::evalComparison(uint8_t op) {
    needOperands(2);
    TPtr<CXPathItem> right = valueStack_->Pop();
    TPtr<CXPathItem> left = valueStack_->Pop();
    if (!valueType(left->Type()) || !valueType(right->Type())) throw XPE_TYPES;
    // The operator's field item carries the result: a predicate compares once per candidate.
    CXPathItem* result = fieldItem(*field_);
    result->Set(compare(op, left.Ptr(), right.Ptr(), text_));
    valueStack_->PushX(result);
    getEvalToken();
}

// The left operand gives the pattern, the right one (a string) the text searched. A node set
// tries the value of each node that has one; against an empty text it holds neither way.
void XPathEngine::evalMatching(bool negate) {
    needOperands(2);
    TPtr<CXPathItem> right = valueStack_->Pop();
    TPtr<CXPathItem> left = valueStack_->Pop();
    if (!valueType(left->Type()) || right->Type() != XP_STRING) throw XPE_TYPES;
    const std::string text = right->String();
    bool result = false;
    if (left->Type() != XP_NODESET) {
        result = patternMatches(stringOf(left.Ptr()), text) != negate;
    } else if (!text.empty()) {
        bool found = false;
        for (uint32_t i = 0; i < left->NodeCount() && !found; ++i) {
            const std::string pattern = stringValue(left->NodeAt(i));
            found = !pattern.empty() && patternMatches(pattern, text);
        }
        result = found != negate;
    }
    valueStack_->PushB(result);
    getEvalToken();
}

void XPathEngine::evalEQ() { evalComparison(XP_EQ); }

void XPathEngine::evalNE() { evalComparison(XP_NE); }

void XPathEngine::evalGTE() { evalComparison(XP_GTE); }

void XPathEngine::evalGT() { evalComparison(XP_GT); }

void XPathEngine::evalLTE() { evalComparison(XP_LTE); }

void XPathEngine::evalLT() { evalComparison(XP_LT); }

void XPathEngine::evalRX() { evalMatching(false); }

void XPathEngine::evalNRX() { evalMatching(true); }
