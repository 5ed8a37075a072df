// The path object's comparisons. Strings compare without regard to case and order as texts;
// a node reads as its string value against a string or a node list, as 0 against a number, and
// a node list as a whole as a boolean against a boolean; a string meeting a number reads as a
// number, and a boolean turns the other operand into a boolean.
#include <algorithm>
#include <unordered_set>

#include "base/core/strings.h"
#include "window/topics/tpath.h"

namespace {

using Compare = CTPath::Compare;

bool holds(Compare op, double a, double b) {
    switch (op) {
        case Compare::EQ: return a == b;
        case Compare::NE: return a != b;
        case Compare::GTE: return a >= b;
        default: return a <= b;
    }
}

bool holds(Compare op, const std::string& a, const std::string& b) {
    return holds(op, double(CompareNoCase(a.c_str(), b.c_str())), 0.0);
}

// The text as the case-blind comparison sees it.
std::string folded(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool textLess(const std::string& a, const std::string& b) {
    return CompareNoCase(a.c_str(), b.c_str()) < 0;
}

}  // namespace

bool CTPath::compare(Compare op, CTPathItem& a, CTPathItem& b) {
    const int16_t ta = a.Type();
    const int16_t tb = b.Type();
    if (ta == TP_FINDLIST && tb == TP_FINDLIST)
        return compareLists(op, *a.FindList(), *b.FindList());
    if (ta == TP_FINDLIST) return compareList(op, *a.FindList(), b, true);
    if (tb == TP_FINDLIST) return compareList(op, *b.FindList(), a, false);
    if (ta == tb) {
        if (ta == TP_STRING) return holds(op, a.String(), b.String());
        if (ta == TP_NUMBER) return holds(op, a.Number(), b.Number());
        return holds(op, double(a.Boolean()), double(b.Boolean()));
    }
    const bool asBooleans = ta == TP_BOOLEAN || tb == TP_BOOLEAN;
    TPtr<CTPathItem> x =
        asBooleans ? convertToBoolean(TPtr<CTPathItem>(&a)) : convertToNumber(TPtr<CTPathItem>(&a));
    TPtr<CTPathItem> y =
        asBooleans ? convertToBoolean(TPtr<CTPathItem>(&b)) : convertToNumber(TPtr<CTPathItem>(&b));
    if (asBooleans) return holds(op, double(x->Boolean()), double(y->Boolean()));
    return holds(op, x->Number(), y->Number());
}

bool CTPath::compareList(Compare op, CFindList& list, CTPathItem& scalar, bool listLeft) {
    const auto sided = [listLeft](auto node, auto other) {
        return listLeft ? std::make_pair(node, other) : std::make_pair(other, node);
    };
    if (scalar.Type() == TP_BOOLEAN) {
        const auto [x, y] = sided(double(!list.IsEmpty()), double(scalar.Boolean()));
        return holds(op, x, y);
    }
    if (scalar.Type() == TP_NUMBER) {
        // Every node's number is 0: one node stands for all.
        const auto [x, y] = sided(0.0, scalar.Number());
        return !list.IsEmpty() && holds(op, x, y);
    }
    const std::string text = scalar.String();
    for (CItem* item = list.HeadRaw(); item; item = item->NextRaw()) {
        const auto [x, y] = sided(stringValue(*static_cast<CFindItem*>(item)), text);
        if (holds(op, x, y)) return true;
    }
    return false;
}

bool CTPath::compareLists(Compare op, CFindList& a, CFindList& b) {
    // Each node's string value once, then the lists' extremes or a set of b's values: the
    // answer some pair would give, without walking the pairs.
    const auto values = [this](CFindList& list) {
        std::vector<std::string> out;
        out.reserve(size_t(list.Length()));
        for (CItem* item = list.HeadRaw(); item; item = item->NextRaw())
            out.push_back(stringValue(*static_cast<CFindItem*>(item)));
        return out;
    };
    const std::vector<std::string> left = values(a);
    const std::vector<std::string> right = values(b);
    if (left.empty() || right.empty()) return false;
    switch (op) {
        case Compare::EQ: {
            std::unordered_set<std::string> seen;
            for (const std::string& value : right) seen.insert(folded(value));
            return std::any_of(left.begin(), left.end(),
                               [&seen](const std::string& v) { return seen.count(folded(v)); });
        }
        case Compare::NE: {
            // Some pair differs unless every value of both lists is one and the same.
            const std::string one = folded(left.front());
            const auto same = [&one](const std::string& v) { return folded(v) == one; };
            return !std::all_of(left.begin(), left.end(), same) ||
                   !std::all_of(right.begin(), right.end(), same);
        }
        case Compare::GTE:
            return !textLess(*std::max_element(left.begin(), left.end(), textLess),
                             *std::min_element(right.begin(), right.end(), textLess));
        default:
            return !textLess(*std::max_element(right.begin(), right.end(), textLess),
                             *std::min_element(left.begin(), left.end(), textLess));
    }
}
