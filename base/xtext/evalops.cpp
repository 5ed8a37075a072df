// The postfix evaluation of CEval: a stack of texts, the operators and the "#" functions.
// Operators take their operands from the top, the right one first, and push one result; a
// function's first argument is the deepest of the items it takes.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/xtext/eval.h"

namespace {

constexpr const char* kTrue = "TRUE";
constexpr const char* kFalse = "FALSE";
constexpr size_t kLongestName = 127;  // month names and the first date form
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

std::string upper(std::string text) {
    CapStr(text.data());
    return text;
}

// Trimmed, and a quoted value without its quotes: the text after the opening quote up to the
// same quote outside sections quoted with the other two kinds.
std::string expose(std::string text) {
    // Trimming comes first so that blanks around the quotes do not hide them, while blanks inside
    // them survive. Just one layer comes off: a single-quoted text within double quotes keeps its
    // single quotes.
    text = Trimmed(text.c_str());
    if (text.empty() || !isQuote(text[0])) return text;
    return text.substr(1, RecordFieldEnd(text, 1) - 1);
}

bool isBool(const std::string& value) {
    const std::string u = upper(value);
    return u == kTrue || u == kFalse;
}

// Asked after isBool, where anything that is not FALSE must be TRUE.
bool isFalse(const std::string& value) { return upper(value) == kFalse; }

const char* truth(bool value) { return value ? kTrue : kFalse; }

// A number, or the empty text as 0.
bool numberOrEmpty(const std::string& value, int32_t& number) {
    number = 0;
    if (value.empty()) return true;
    if (!IsNumber(value.c_str())) return false;
    number = StrToLong(value.c_str());
    return true;
}

int32_t numberOrZero(const std::string& value) {
    return IsNumber(value.c_str()) ? StrToLong(value.c_str()) : 0;
}

// Takes the top n items, deepest first; false when there are fewer.
bool take(std::vector<std::string>& stack, size_t n, std::vector<std::string>& items) {
    if (stack.size() < n) return false;
    // Moves the texts out rather than copying them; the resize below then drops the emptied
    // strings. items[0] is the deepest, so for "7 2 -" it is 7 and items[1] is 2.
    items.assign(std::make_move_iterator(stack.end() - ptrdiff_t(n)),
                 std::make_move_iterator(stack.end()));
    stack.resize(stack.size() - n);
    return true;
}

// The same, each item exposed.
bool takeExposed(std::vector<std::string>& stack, size_t n, std::vector<std::string>& items) {
    if (!take(stack, n, items)) return false;
    for (std::string& item : items) item = expose(std::move(item));
    return true;
}

// Signed 32-bit arithmetic as the original did it: results wrap around.
int32_t wrapped(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

// The position of copy and del: a position that is not a number is 0, one beyond the text
// is its last character. The text is not empty.
size_t startOf(const std::string& text, const std::string& value) {
    // For "hello", 9 gives 4 and -3 gives 0. An empty text would put the upper bound at -1, below
    // the lower one, which std::clamp does not allow; callers handle that case first.
    return size_t(std::clamp<int64_t>(numberOrZero(value), 0, int64_t(text.size()) - 1));
}

// The record for extract and insert: the delimiter argument's first character in front of
// the text, or the text's own first character as delimiter when the argument is empty.
TPtr<CRecord> recordOf(const std::string& text, const std::string& delimiter) {
    if (delimiter.empty()) return TPtr<CRecord>(new CRecord(text.c_str()));
    return TPtr<CRecord>(new CRecord(text.c_str(), delimiter.c_str()));
}

bool fieldNumber(const std::string& value, int16_t& n) {
    const int32_t number = numberOrZero(value);
    // Zero, which is also what a text that is no number becomes, names no field; negative numbers
    // pass. The range is tested before the value is narrowed to 16 bits, and n is left alone on
    // refusal.
    if (number == 0 || number > maxNrFields || number < -maxNrFields) return false;
    n = int16_t(number);
    return true;
}
}  // namespace

// Compared with the whole token, so "<" cannot take "<=" and the order does not matter. "~" is the
// sign change with one operand, "-" the subtraction with two.
const CEval::Operator CEval::kOperators[] = {
    {"=", &CEval::equal},           {"<>", &CEval::notEqual},  {">", &CEval::greaterThan},
    {">=", &CEval::greaterOrEqual}, {"<", &CEval::lessThan},   {"<=", &CEval::lessOrEqual},
    {"?", &CEval::conditional},     {"&", &CEval::postFixAnd}, {"|", &CEval::postFixOr},
    {"!", &CEval::postFixNot},      {"+", &CEval::add},        {"++", &CEval::cat},
    {"-", &CEval::subtract},        {"~", &CEval::negate},     {"*", &CEval::multiply},
    {"/", &CEval::divide},          {"%", &CEval::modulus},
};

// Tested in this order: the first prefix that the upper-cased token begins with wins.
const CEval::Function CEval::kFunctions[] = {
    {"#AF", &CEval::after},        {"#BE", &CEval::before},       {"#CAPX", &CEval::unsupported},
    {"#CA", &CEval::cap},          {"#CO", &CEval::copy},         {"#DATEX", &CEval::unsupported},
    {"#DATE1", &CEval::date1},     {"#DATE2", &CEval::date2},     {"#DA", &CEval::date},
    {"#DE", &CEval::del},          {"#EM", &CEval::empty},        {"#EXI", &CEval::unsupported},
    {"#EXT", &CEval::extract},     {"#INS", &CEval::insert},      {"#IN", &CEval::in},
    {"#LE", &CEval::length},       {"#MA", &CEval::unsupported},  {"#MO", &CEval::month},
    {"#PA", &CEval::pad},          {"#PO", &CEval::position},     {"#REG", &CEval::unsupported},
    {"#REM", &CEval::unsupported}, {"#REP", &CEval::unsupported}, {"#TIMEX", &CEval::unsupported},
    {"#TI", &CEval::time},         {"#TR", &CEval::trim},         {"#UU", &CEval::uuid},
};

// Splits the postfix at its blanks and hands each token to apply in turn. The first token that
// cannot apply ends the work, so operators need not restore the operands they took.
std::optional<std::string> CEval::evaluatePostfix(std::string postfix, const char* given) {
    Squeeze(postfix.data(), ' ');
    // Squeeze shortens the characters in place, but the string still has its old size; this brings
    // the two together.
    postfix.resize(std::strlen(postfix.c_str()));
    // The blank in front serves as the record's delimiter and lets the loop treat the first token
    // like the rest. "2 3 +" becomes " 2 3 +", and at stands on 0, 2 and 4, the blank before each
    // token.
    const std::string record = " " + postfix;
    Stack stack;
    for (size_t at = 0; at < record.size();) {
        const size_t end = RecordFieldEnd(record, at + 1);
        if (!apply(record.substr(at + 1, end - at - 1), stack)) {
            // Keeps a more exact code that the operator left, such as errEvalArithmetic from a
            // division.
            if (!CAtom::Error()) Fail(errEvalOperand);
            return std::nullopt;
        }
        at = end;
    }
    // Just one item left is the value. With more than one left, the given text itself is the
    // answer, as it stood before variables were replaced.
    return expose(stack.size() == 1 ? stack.back() : std::string(given));
}

// Operators are looked up first, by the bare token: a plus sign in quotes does not match and is
// pushed as text. Operands are pushed with their quotes, which the operators take off when they
// need the value.
bool CEval::apply(const std::string& token, Stack& stack) {
    for (const Operator& op : kOperators) {
        if (token == op.symbol) return (this->*op.apply)(stack);
    }
    if (token.empty() || token[0] != '#') {
        stack.push_back(token);
        return true;
    }
    // Makes function names match in either case. The same upper-cased text goes to constant, so
    // "##abc" pushes "ABC".
    const std::string name = upper(token);
    if (name.starts_with("##")) return constant(stack, name);
    // Matching by prefix makes the table's order matter: "#CAPX" must stand before "#CA" and
    // "#INS" before "#IN", or the shorter prefix would take the longer name's calls.
    for (const Function& f : kFunctions) {
        if (name.starts_with(f.prefix)) return (this->*f.apply)(stack);
    }
    return false;
}

bool CEval::equal(Stack& stack) {
    Stack items;
    if (!take(stack, 2, items)) return false;
    // Compares texts, not numbers, without regard to case or outer quotes: Abc equals 'ABC', but 1
    // and 01 differ.
    stack.push_back(truth(expose(upper(items[0])) == expose(upper(items[1]))));
    return true;
}

bool CEval::notEqual(Stack& stack) {
    if (!equal(stack)) return false;
    stack.back() = truth(stack.back() == kFalse);
    return true;
}

// Shared by the four order tests, which compare numbers only. An empty operand counts as 0, so an
// empty text is less than 5; any other text that is not a number makes the operator fail.
bool CEval::compare(Stack& stack, bool (*holds)(int32_t, int32_t)) {
    Stack items;
    int32_t left = 0;
    int32_t right = 0;
    if (!takeExposed(stack, 2, items) || !numberOrEmpty(items[0], left) ||
        !numberOrEmpty(items[1], right)) {
        return false;
    }
    stack.push_back(truth(holds(left, right)));
    return true;
}

bool CEval::greaterThan(Stack& stack) {
    return compare(stack, [](int32_t l, int32_t r) { return l > r; });
}
bool CEval::greaterOrEqual(Stack& stack) {
    return compare(stack, [](int32_t l, int32_t r) { return l >= r; });
}
bool CEval::lessThan(Stack& stack) {
    return compare(stack, [](int32_t l, int32_t r) { return l < r; });
}
bool CEval::lessOrEqual(Stack& stack) {
    return compare(stack, [](int32_t l, int32_t r) { return l <= r; });
}

// The operands are the condition, the value for TRUE and the value for FALSE, deepest first. Both
// values were worked out before this runs, so a failure in the one not chosen still ends the
// evaluation. The condition is not exposed: a TRUE in quotes is no truth value.
bool CEval::conditional(Stack& stack) {
    Stack items;
    if (!take(stack, 3, items) || !isBool(items[0])) return false;
    stack.push_back(expose(isFalse(items[0]) ? items[2] : items[1]));
    return true;
}

// Both operands must be truth values even when the first is FALSE; there is no short cut.
bool CEval::postFixAnd(Stack& stack) {
    Stack items;
    if (!take(stack, 2, items) || !isBool(items[0]) || !isBool(items[1])) return false;
    stack.push_back(truth(!isFalse(items[0]) && !isFalse(items[1])));
    return true;
}

bool CEval::postFixOr(Stack& stack) {
    Stack items;
    if (!take(stack, 2, items) || !isBool(items[0]) || !isBool(items[1])) return false;
    stack.push_back(truth(!isFalse(items[0]) || !isFalse(items[1])));
    return true;
}

bool CEval::postFixNot(Stack& stack) {
    Stack items;
    if (!take(stack, 1, items) || !isBool(items[0])) return false;
    stack.push_back(truth(isFalse(items[0])));
    return true;
}

bool CEval::add(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    // Two numbers are added, anything else is joined: 2 and 3 give 5, a and b give ab.
    if (IsNumber(items[0].c_str()) && IsNumber(items[1].c_str())) {
        stack.push_back(std::to_string(
            wrapped(int64_t(StrToLong(items[0].c_str())) + StrToLong(items[1].c_str()))));
    } else {
        // The quotes keep blanks at either end of the joined text from being trimmed when the next
        // operator, or the end of the evaluation, exposes it.
        stack.push_back("\"" + items[0] + items[1] + "\"");
    }
    return true;
}

bool CEval::cat(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    // Unlike add, this joins numbers as text too, and pushes without quotes: with an empty right
    // operand, the blank at the end goes when the result is next exposed.
    stack.push_back(items[0] + " " + items[1]);
    return true;
}

// Reads both operands as numbers, an empty one as 0, and lets op compute. An op that returns false
// has set no result, so nothing is pushed.
bool CEval::arithmetic(Stack& stack, bool (CEval::*op)(int32_t, int32_t, int32_t&)) {
    Stack items;
    int32_t left = 0;
    int32_t right = 0;
    int32_t result = 0;
    if (!takeExposed(stack, 2, items) || !numberOrEmpty(items[0], left) ||
        !numberOrEmpty(items[1], right) || !(this->*op)(left, right, result)) {
        return false;
    }
    stack.push_back(std::to_string(result));
    return true;
}

bool CEval::sum(int32_t left, int32_t right, int32_t& result) {
    result = wrapped(int64_t(left) + right);
    return true;
}

bool CEval::difference(int32_t left, int32_t right, int32_t& result) {
    result = wrapped(int64_t(left) - right);
    return true;
}

bool CEval::product(int32_t left, int32_t right, int32_t& result) {
    // Widened before multiplying, since the product may need 64 bits: 65536 * 65536 is 4294967296,
    // whose low 32 bits are 0.
    result = wrapped(int64_t(left) * right);
    return true;
}

// Dividing by zero, and the smallest integer by -1, stopped the original's process.
bool CEval::quotient(int32_t left, int32_t right, int32_t& result) {
    if (right == 0 || (left == INT32_MIN && right == -1)) {
        return Fail(errEvalArithmetic);
    }
    // Rounds toward zero, as C++ division does: -7 / 2 is -3.
    result = left / right;
    return true;
}

bool CEval::remainder(int32_t left, int32_t right, int32_t& result) {
    // The smallest integer with -1 is refused here too, because C++ leaves the remainder undefined
    // when the quotient does not fit. Otherwise the result takes the dividend's sign: -7 % 2 is
    // -1.
    if (right == 0 || (left == INT32_MIN && right == -1)) {
        return Fail(errEvalArithmetic);
    }
    result = left % right;
    return true;
}

bool CEval::subtract(Stack& stack) { return arithmetic(stack, &CEval::difference); }
bool CEval::multiply(Stack& stack) { return arithmetic(stack, &CEval::product); }

// The divisor must be a number; only the dividend may be empty.
bool CEval::divide(Stack& stack) {
    // Looks at the divisor without taking it. An empty stack is let through, and arithmetic then
    // fails for want of operands.
    if (!stack.empty() && !IsNumber(expose(stack.back()).c_str())) return false;
    return arithmetic(stack, &CEval::quotient);
}

bool CEval::modulus(Stack& stack) {
    if (!stack.empty() && !IsNumber(expose(stack.back()).c_str())) return false;
    return arithmetic(stack, &CEval::remainder);
}

bool CEval::negate(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items) || !IsNumber(items[0].c_str())) return false;
    // Negated in 64 bits because -2147483648 has no positive 32-bit counterpart; it wraps back to
    // itself.
    stack.push_back(std::to_string(wrapped(-int64_t(StrToLong(items[0].c_str())))));
    return true;
}

bool CEval::after(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    // The first argument is sought in the second, case counting, and the first occurrence decides:
    // "=" in "a=b=c" gives "b=c". An empty first argument is found at 0, so the whole text comes
    // back.
    const size_t at = items[1].find(items[0]);
    stack.push_back(at == std::string::npos ? "" : items[1].substr(at + items[0].size()));
    return true;
}

bool CEval::before(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    const size_t at = items[1].find(items[0]);
    // The part in front of the first occurrence: "=" in "a=b=c" gives "a". Not found gives the
    // empty text, the same as a match at the very start.
    stack.push_back(at == std::string::npos ? "" : items[1].substr(0, at));
    return true;
}

bool CEval::cap(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items)) return false;
    stack.push_back(upper(items[0]));
    return true;
}

// A count that is not a number is 0; it stays below the working size.
int32_t CEval::clampedCount(const std::string& value) const {
    // With a working size of 128, a count of 500 becomes 127. The inner max keeps the upper bound
    // from falling below 0 while szExp_ is still 0.
    return std::clamp(numberOrZero(value), 0, std::max(szExp_ - 1, 0));
}

bool CEval::copy(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 3, items)) return false;
    const std::string& text = items[0];
    if (text.empty()) {
        stack.emplace_back();
        return true;
    }
    // Positions count from 0: "abcdef" with 2 and 3 gives "cde", and with 10 and 3 gives "f", as
    // the position stops at the last character.
    stack.push_back(text.substr(startOf(text, items[1]), size_t(clampedCount(items[2]))));
    return true;
}

bool CEval::del(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 3, items)) return false;
    std::string text = items[0];
    if (!text.empty()) {
        // The counterpart of copy, with the same position and count rules: "abcdef" with 2 and 3
        // leaves "abf". A count beyond the end removes the rest.
        text.erase(startOf(text, items[1]), size_t(clampedCount(items[2])));
    }
    stack.push_back(text);
    return true;
}

// Takes the year from the first four characters, the month from the next two and the day from all
// that follows. Month 03 and day 05 are written as "March 5", then a comma and the year.
bool CEval::date1(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items)) return false;
    const std::string& d = items[0];
    if (d.size() < 8) return false;
    const std::string month = d.substr(4, 2);
    if (!IsNumber(month.c_str())) return false;
    const int32_t m = StrToLong(month.c_str());
    if (m < 1 || m > 12) return false;
    std::string day = d.substr(6);
    // The length test above guarantees at least two characters here, so day[0] exists and one
    // remains after a leading zero goes.
    if (day[0] == '0') day.erase(0, 1);
    const std::string result = std::string(kMonths[m - 1]) + " " + day + ", " + d.substr(0, 4);
    if (result.size() > kLongestName) return false;
    stack.push_back(result);
    return true;
}

bool CEval::date2(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items) || items[0].size() < 8) return false;
    const std::string& d = items[0];
    // Month, day and year with slashes between, leading zeros kept; characters after the eighth
    // are dropped.
    stack.push_back(d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(0, 4));
    return true;
}

bool CEval::date(Stack& stack) {
    char buffer[sizeName];
    GetDate(buffer, sizeName);
    stack.push_back(buffer);
    return true;
}

bool CEval::time(Stack& stack) {
    char buffer[sizeName];
    GetTime(buffer, sizeName);
    stack.push_back(buffer);
    return true;
}

bool CEval::uuid(Stack& stack) {
    char buffer[sizeName];
    GetID(buffer, sizeName);
    stack.push_back(buffer);
    return true;
}

bool CEval::empty(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items)) return false;
    // Tested after exposing, so a pair of quotes with nothing between them is empty, while quoted
    // blanks are not.
    stack.push_back(truth(items[0].empty()));
    return true;
}

bool CEval::extract(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 3, items)) return false;
    int16_t n = 0;
    // An unusable field number gives the empty text and the evaluation goes on, whereas insert
    // fails on the same number.
    if (!fieldNumber(items[2], n)) {
        stack.emplace_back();
        return true;
    }
    TPtr<CRecord> record = recordOf(items[0], items[1]);
    if (record->Error()) return false;  // a record text too long to hold
    stack.push_back(record->GetField(n));
    return true;
}

// The record refuses a field it does not have (the original asserted) and a value it
// cannot carry: the function then cannot apply.
bool CEval::insert(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 4, items)) return false;
    int16_t n = 0;
    TPtr<CRecord> record = recordOf(items[0], items[1]);
    // The field number is checked first, so PutField gets only a nonzero number within the
    // record's limit.
    if (!fieldNumber(items[2], n) || record->Error() || !record->PutField(n, items[3].c_str())) {
        return false;
    }
    stack.push_back(record->GetDelimStr());
    return true;
}

bool CEval::in(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    // Ignores case, unlike position, before and after. An empty first argument is found in every
    // text and gives TRUE.
    stack.push_back(truth(upper(items[1]).find(upper(items[0])) != std::string::npos));
    return true;
}

bool CEval::length(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items)) return false;
    // Counts bytes after exposing: the quotes do not count, but blanks between them do.
    stack.push_back(std::to_string(items[0].size()));
    return true;
}

bool CEval::month(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items) || items[0].size() > kLongestName ||
        !IsNumber(items[0].c_str())) {
        return false;
    }
    const int32_t m = StrToLong(items[0].c_str());
    if (m < 1 || m > 12) return false;
    stack.push_back(kMonths[m - 1]);
    return true;
}

bool CEval::pad(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 3, items)) return false;
    std::string text = items[0];
    // The width has the same upper bound as a count, but may stay negative; the width > 0 test
    // must come before the conversion to size_t, which would turn a negative width into a huge
    // one.
    const int32_t width = std::min(numberOrZero(items[2]), szExp_ - 1);
    if (!items[1].empty() && width > 0 && text.size() < size_t(width)) {
        // Fills on the right with the first character of the second argument: "7" with "0" and 3
        // gives "700". A text already that long is left whole.
        text.append(size_t(width) - text.size(), items[1][0]);
    }
    stack.push_back(text);
    return true;
}

bool CEval::position(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 2, items)) return false;
    const size_t at = items[1].find(items[0]);
    // Counts from 0, as copy and del do, so the answer can serve as their position: "c" in "abc"
    // is 2.
    stack.push_back(at == std::string::npos ? "-1" : std::to_string(at));
    return true;
}

bool CEval::trim(Stack& stack) {
    Stack items;
    if (!takeExposed(stack, 1, items)) return false;
    // Exposing removed the blanks outside the quotes; this removes those inside them.
    Trim(items[0].data(), weBoth);
    // Pushed through c_str() so that the new string ends where Trim ended the text; items[0]
    // itself still has its old size.
    stack.push_back(items[0].c_str());
    return true;
}

// The functions that the original named but never carried out.
bool CEval::unsupported(Stack&) { return false; }

bool CEval::constant(Stack& stack, const std::string& token) {
    // apply has checked for the leading "##", so there are two characters to skip; "##" alone
    // pushes the empty text.
    stack.push_back(token.substr(2));
    return true;
}
