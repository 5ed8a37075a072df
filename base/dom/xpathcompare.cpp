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
#include <vector>

#include "base/core/regx.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"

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

double valueOf(const CXPathItem* item, double*) { return numberOf(item); }
std::string valueOf(const CXPathItem* item, std::string*) { return stringOf(item); }
double valueOf(const CNode* node, double*) { return numberValue(node); }
std::string valueOf(const CNode* node, std::string*) { return stringValue(node); }

// The values that one operand offers, each computed when first needed and then kept: a node
// set's are its nodes' values in list order, any other operand has its one value.
template <class T>
class Values {
public:
    explicit Values(const CXPathItem* item)
        : item_(item), count_(item->Type() == XP_NODESET ? item->NodeCount() : 1) {}

    uint32_t Count() const { return count_; }

    const T& At(uint32_t i) {
        while (known_.size() <= i) {
            const uint32_t next = uint32_t(known_.size());
            known_.push_back(item_->Type() == XP_NODESET
                                 ? valueOf(item_->NodeAt(next), static_cast<T*>(nullptr))
                                 : valueOf(item_, static_cast<T*>(nullptr)));
        }
        return known_[i];
    }

private:
    const CXPathItem* item_;
    uint32_t count_;
    std::vector<T> known_;
};

// Whether some value of the left operand stands in op to some value of the right one; the
// search stops at the first such pair.
template <class T>
bool someHolds(uint8_t op, const CXPathItem* left, const CXPathItem* right) {
    Values<T> lefts(left);
    Values<T> rights(right);
    for (uint32_t i = 0; i < lefts.Count(); ++i) {
        for (uint32_t j = 0; j < rights.Count(); ++j) {
            if (holds(op, lefts.At(i), rights.At(j))) return true;
        }
    }
    return false;
}

bool compare(uint8_t op, const CXPathItem* left, const CXPathItem* right) {
    const int16_t l = left->Type();
    const int16_t r = right->Type();
    if (l == XP_BOOLEAN || r == XP_BOOLEAN) return holds(op, booleanOf(left), booleanOf(right));
    if (l == XP_NUMBER || r == XP_NUMBER) return someHolds<double>(op, left, right);
    return someHolds<std::string>(op, left, right);
}

}  // namespace

bool CXPath::patternMatches(const std::string& pattern, const std::string& text) {
    TPtr<CRegX> regx = new CRegX;
    regx->SetLimits(kMatchLimit, kRecursionLimit);
    const bool found = regx->Match(pattern.c_str(), text.c_str(), 0);
    if (regx->LimitReached()) throw XPE_MATCHLIMIT;
    return found;
}

void CXPath::evalComparison(uint8_t op) {
    needOperands(2);
    TPtr<CXPathItem> right = valueStack_->Pop();
    TPtr<CXPathItem> left = valueStack_->Pop();
    if (!valueType(left->Type()) || !valueType(right->Type())) throw XPE_TYPES;
    valueStack_->PushB(compare(op, left.Ptr(), right.Ptr()));
    getEvalToken();
}

// The left operand gives the pattern, the right one (a string) the text searched. A node set
// tries the value of each node that has one; against an empty text it holds neither way.
void CXPath::evalMatching(bool negate) {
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

void CXPath::evalEQ() { evalComparison(XP_EQ); }

void CXPath::evalNE() { evalComparison(XP_NE); }

void CXPath::evalGTE() { evalComparison(XP_GTE); }

void CXPath::evalGT() { evalComparison(XP_GT); }

void CXPath::evalLTE() { evalComparison(XP_LTE); }

void CXPath::evalLT() { evalComparison(XP_LT); }

void CXPath::evalRX() { evalMatching(false); }

void CXPath::evalNRX() { evalMatching(true); }
