/*
 * Computes the value of a short expression in up to three passes: variable references are
 * replaced, infix text is translated to postfix, and the postfix runs on a stack of texts.
 * Evaluate drives the passes and also sets szExp_, the working size that later bounds counts and
 * widths, so it must be set before the postfix runs. Parser and tokenizer codes travel as thrown
 * uint32_t values, which Evaluate turns into text and Parse and GetToken into Error(). The
 * tokenizer's text and position are members, so OpenTokenizer comes before GetToken.
 */
#include "base/xtext/eval.h"

#include <algorithm>
#include <cstdio>

#include "base/core/map.h"
#include "base/core/strings.h"
#include "base/core/var.h"

namespace {

struct FunName {
    const char* name;
    const char* arity;  // -1: none or one argument
};
constexpr FunName kFunNames[] = {
    {"#after", "2"},   {"#before", "2"},  {"#cap", "1"},     {"#capx", "2"},     {"#copy", "3"},
    {"#date", "0"},    {"#datex", "1"},   {"#delete", "3"},  {"#empty", "-1"},   {"#exists", "1"},
    {"#extract", "3"}, {"#getjson", "3"}, {"#in", "2"},      {"#insert", "4"},   {"#length", "1"},
    {"#map", "3"},     {"#month", "1"},   {"#pad", "3"},     {"#position", "2"}, {"#putJSON", "4"},
    {"#regx", "2"},    {"#remove", "3"},  {"#replace", "4"}, {"#set", "2"},      {"#time", "0"},
    {"#timex", "1"},   {"#trim", "1"},    {"#uuid", "0"},
};

constexpr int32_t kSmallestWorkingSize = 128;

}  // namespace

CEval::CEval() : CEval(TPtr<CVars>(new CVars())) {}

CEval::CEval(TPtr<CVars> vars) : vars_(vars) {
    SetTypeCode(kType);
    initFunNames();
}

CEval::~CEval() = default;

void CEval::initFunNames() {
    funNames_ = new CMap(8);
    for (const FunName& f : kFunNames) funNames_->MapInsert(f.name, f.arity, atTail);
}

// Throws exactly uint32_t, the type the handlers in this class catch; a code of another type would
// pass them by.
void CEval::error(uint32_t code) { throw code; }

std::optional<std::string> CEval::Evaluate(const char* text, EXPFORM form) {
    SetError(0);
    if (StrEmpty(text)) return std::string();
    std::string expression = text;
    const bool infix = form == efInfix;
    if (infix) {
        if (expression[0] != '?') return expression;
        expression.erase(0, 1);
    }
    const std::string resolved = Resolve(expression.c_str());
    if (CAtom::Error()) return std::nullopt;
    // Four times the resolved length, but at least 128: 10 characters give 128, 50 give 200.
    szExp_ = int32_t(std::max<size_t>(kSmallestWorkingSize, 4 * resolved.size()));
    if (!infix) return evaluatePostfix(resolved, text);
    std::string postfix;
    try {
        postfix = parse(resolved);
    } catch (uint32_t code) {
        return std::to_string(code);
    }
    if (postfix.empty()) return postfix;
    return evaluatePostfix(postfix, text);
}

// Works as the original did, from the first "$" again after every replacement, so that a
// value's own references are replaced in turn. Each character remembers how many
// replacements deep it came in, which is what bounds a value that refers to itself.
std::string CEval::Resolve(const char* text) {
    SetError(0);
    std::string result = text ? text : "";
    if (!vars_) return result;
    std::vector<uint8_t> depth(result.size(), 0);
    for (int32_t done = 0;; ++done) {
        size_t start = result.find('$');
        if (start == std::string::npos) return result;
        size_t end = start + 1;
        // Moves start to the last "$" before the "^", so the innermost reference goes first. In
        // "$a$b^^" the name is "b"; if its value is "x", the text becomes "$ax^" and the next name
        // is "ax".
        for (; end < result.size() && result[end] != '^'; ++end) {
            if (result[end] == '$') start = end;
        }
        if (end >= result.size()) return result;
        const std::string name = result.substr(start + 1, end - start - 1);
        TPtr<CVar> var = vars_->Variable(name.c_str());
        if (!var) return result;
        const std::string value = var->ToString();
        // One more than the deepest character in the reference, its "$" and "^" included, so a
        // name built from replaced text counts as nested too.
        const int32_t nested = 1 + *std::max_element(depth.begin() + ptrdiff_t(start),
                                                     depth.begin() + ptrdiff_t(end) + 1);
        const size_t length = result.size() - (end - start + 1) + value.size();
        if (nested > kDeepestResolve || length > kLongestResolved || done >= kMostSubstitutions) {
            Fail(errEvalResolveBound);
            return result;
        }
        result.replace(start, end - start + 1, value);
        // Keeps depth the same length as result, character for character; the next round indexes
        // it with positions found in result.
        depth.erase(depth.begin() + ptrdiff_t(start), depth.begin() + ptrdiff_t(end) + 1);
        depth.insert(depth.begin() + ptrdiff_t(start), value.size(), uint8_t(nested));
    }
}

std::optional<std::string> CEval::Parse(const char* infix) {
    SetError(0);
    try {
        return parse(infix ? infix : "");
    } catch (uint32_t code) {
        Fail(code);
        return std::nullopt;
    }
}

void CEval::OpenTokenizer(const char* text) {
    infix_ = text ? text : "";
    next_ = 0;
    atEnd_ = false;
    token_.clear();
    kind_ = tkNone;
    getCh();
}

bool CEval::GetToken() {
    SetError(0);
    try {
        getToken();
        return true;
    } catch (uint32_t code) {
        return Fail(code);
    }
}

bool CEval::GetValue(const char*, std::string& value) {
    value.clear();
    return true;
}
