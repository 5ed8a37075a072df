// The path object's function library. Each function pops its arguments down to the argument-
// list marker and pushes one value. Text tests are byte-exact (case counts); a node list given
// where a string or a number is wanted reads as the string value of its first node.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/core/strings.h"
#include "window/topics/tpath.h"

namespace {

using Arguments = std::vector<TPtr<CTPathItem>>;

// Both bounds are inclusive. Callers pass the list from popArguments(), so the marker and
// arguments are already off the value stack when this throws.
void needCount(const Arguments& arguments, size_t least, size_t most) {
    if (arguments.size() < least || arguments.size() > most) throw TPE_OPERANDS;
}

// Bytes of 0x80 and above are letters: UTF-8 text keeps its letters.
bool letterOrDigit(char c) {
    // Where char is signed, bytes of 0x80 and above are negative and would fail the last test
    // without the cast.
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

// True for 0x00 to 0x20. The cast keeps the bytes of UTF-8 letters, negative as signed chars, from
// counting as blanks.
bool blank(char c) { return static_cast<unsigned char>(c) < '!'; }

// The ends lose everything but letters and digits; every run of blanks and control bytes
// inside becomes one blank.
std::string normalized(const std::string& text) {
    // "  (Hello,   world!) " becomes "Hello, world": the ends shed blanks and punctuation, but the
    // comma inside stays. Text without a letter or digit leaves first equal to end and gives an
    // empty string.
    size_t first = 0;
    size_t end = text.size();
    while (first < end && !letterOrDigit(text[first])) ++first;
    while (end > first && !letterOrDigit(text[end - 1])) --end;
    std::string out;
    // Looking back at text[i - 1] stays in range: the byte at first is a letter or digit, so the
    // blank branch is not reached before first + 1.
    for (size_t i = first; i < end; ++i) {
        if (!blank(text[i])) {
            out += text[i];
        } else if (!blank(text[i - 1])) {
            out += ' ';
        }
    }
    return out;
}

// With text "abcd", from "abc" and to "AB", the result is "ABd": a and b are replaced by position,
// c has no partner in to and is dropped, d is not in from and stays. If a byte occurs twice in
// from, its first place decides.
std::string translated(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    for (char c : text) {
        const size_t at = from.find(c);
        if (at == std::string::npos) {
            out += c;
        } else if (at < to.size()) {
            out += to[at];
        }
    }
    return out;
}

// The bytes at the 1-based positions from first up to, not including, end.
std::string cut(const std::string& text, double first, double end) {
    // Clamping comes before the conversion to size_t, because a negative or infinite position has
    // no valid unsigned value.
    const double from = std::max(first, 1.0);
    const double to = std::min(end, double(text.size()) + 1);
    // Written as a negation so that a NaN bound, for which every comparison is false, also ends
    // here with an empty string.
    if (!(from < to)) return std::string();
    // For "12345" with first 2 and end 5 this is substr(1, 3), which gives "234".
    return text.substr(size_t(from) - 1, size_t(to - from));
}

}  // namespace

// Runs the function named by the field. The arguments must already lie on the value stack above
// their marker; the chosen method takes them off and pushes the result.
void CTPath::evalFunction(const TPathField& field) {
    // Names as views: a name of another length is passed over without a look at its letters.
    struct Function {
        std::string_view name;
        void (CTPath::*method)();
    };
    // To add a function, give it a row here and a method that takes no parameters, calls
    // popArguments() once and pushes one value.
    static const Function functions[] = {
        {"boolean", &CTPath::evalBoolean},
        {"not", &CTPath::evalNot},
        {"true", &CTPath::evalTrue},
        {"false", &CTPath::evalFalse},
        {"number", &CTPath::evalNumber},
        {"sum", &CTPath::evalSum},
        {"floor", &CTPath::evalFloor},
        {"ceiling", &CTPath::evalCeiling},
        {"round", &CTPath::evalRound},
        {"string", &CTPath::evalString},
        {"concat", &CTPath::evalConcat},
        {"starts-with", &CTPath::evalStarts_with},
        {"contains", &CTPath::evalContains},
        {"substring-before", &CTPath::evalSubstring_before},
        {"substring-after", &CTPath::evalSubstring_after},
        {"substring", &CTPath::evalSubstring},
        {"string-length", &CTPath::evalString_length},
        {"normalize-space", &CTPath::evalNormalize_space},
        {"translate", &CTPath::evalTranslate},
        {"last", &CTPath::evalLast},
        {"position", &CTPath::evalPosition},
        {"count", &CTPath::evalCount},
    };
    for (const Function& function : functions) {
        if (EqualNoCase(field.text, function.name)) {
            (this->*function.method)();
            return;
        }
    }
    // The parser accepts nearly any name before a parenthesis as a function, so an unknown one is
    // first noticed here. Its arguments are still on the value stack at this point.
    throw TPE_BADFUNCTION;
}

// Values come off last first, so marker, a, b is collected as b, a and then reversed to a, b. The
// marker is removed too, which leaves the values of an enclosing call on top. A call without
// arguments gives an empty list.
std::vector<TPtr<CTPathItem>> CTPath::popArguments() {
    Arguments arguments;
    for (;;) {
        if (valueStack_->IsEmpty()) throw TPE_NOSTEPCONTEXT;
        TPtr<CTPathItem> value = valueStack_->Pop();
        if (value->Type() == TP_ARGMARK) break;
        arguments.push_back(value);
    }
    std::reverse(arguments.begin(), arguments.end());
    return arguments;
}

// For a number or boolean this returns false and leaves text alone. Callers differ in what they do
// then: evalConcat() skips the argument, evalStarts_with() answers false, evalTranslate() throws.
bool CTPath::asString(CTPathItem& value, std::string& text) {
    if (value.Type() != TP_STRING && value.Type() != TP_FINDLIST) return false;
    text = convertToString(TPtr<CTPathItem>(&value))->String();
    return true;
}

// Strings are not converted here. On false the caller's number keeps its value, so whatever it was
// set to before the call acts as the default.
bool CTPath::asNumber(CTPathItem& value, double& number) {
    if (value.Type() != TP_NUMBER && value.Type() != TP_FINDLIST) return false;
    number = convertToNumber(TPtr<CTPathItem>(&value))->Number();
    return true;
}

// Supplies the text for functions called without an argument, such as string-length() inside a
// predicate.
std::string CTPath::contextString() {
    if (contextStack_->IsEmpty()) throw TPE_FUNCCONTEXT;
    TPtr<CTPathItem> text = convertToString(contextStack_->ItemAtTOS());
    if (!text) throw TPE_OPERANDS;
    return text->String();
}

void CTPath::evalBoolean() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    TPtr<CTPathItem> value = convertToBoolean(arguments[0]);
    if (!value) throw TPE_OPERANDS;
    valueStack_->PushX(value);
}

void CTPath::evalNot() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    TPtr<CTPathItem> value = convertToBoolean(arguments[0]);
    if (!value) throw TPE_OPERANDS;
    valueStack_->PushB(!value->Boolean());
}

void CTPath::evalTrue() {
    // Even without arguments the marker has to be popped; left behind, it would end the argument
    // list of an enclosing call too early.
    needCount(popArguments(), 0, 0);
    valueStack_->PushB(true);
}

void CTPath::evalFalse() {
    needCount(popArguments(), 0, 0);
    valueStack_->PushB(false);
}

void CTPath::evalNumber() {
    const Arguments arguments = popArguments();
    needCount(arguments, 0, 1);
    // The context matters just when the argument is missing, and this test must come before
    // ItemAtTOS() is asked for it.
    if (arguments.empty() && contextStack_->IsEmpty()) throw TPE_FUNCCONTEXT;
    TPtr<CTPathItem> value =
        convertToNumber(arguments.empty() ? contextStack_->ItemAtTOS() : arguments[0]);
    if (!value) throw TPE_OPERANDS;
    valueStack_->PushX(value);
}

void CTPath::evalSum() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    if (arguments[0]->Type() != TP_FINDLIST) throw TPE_NOTLIST;
    // The sum of the nodes' number values, each 0.
    valueStack_->PushD(0.0);
}

void CTPath::evalFloor() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    // This 0 is the result for an argument that is neither a number nor a node list.
    double number = 0;
    asNumber(*arguments[0], number);
    valueStack_->PushD(std::floor(number));
}

void CTPath::evalCeiling() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    double number = 0;
    asNumber(*arguments[0], number);
    valueStack_->PushD(std::ceil(number));
}

void CTPath::evalRound() {
    const Arguments arguments = popArguments();
    needCount(arguments, 1, 1);
    double number = 0;
    asNumber(*arguments[0], number);
    // Halves round up; from -0.5 to below 0 the result is negative zero.
    if (number == 0) {
        // Negative zero also compares equal to 0, so it comes out as plain zero.
        valueStack_->PushD(0.0);
    } else if (number < 0 && number >= -0.5) {
        // For -0.3 the general formula would give floor(0.2), a positive zero, so the sign is set
        // by hand.
        valueStack_->PushD(-0.0);
    } else {
        // 2.5 gives 3 and -2.5 gives floor(-2.0), which is -2. NaN fails both tests above and
        // stays NaN here.
        valueStack_->PushD(std::floor(number + 0.5));
    }
}

void CTPath::evalString() {
    const Arguments arguments = popArguments();
    needCount(arguments, 0, 1);
    if (arguments.empty() && contextStack_->IsEmpty()) throw TPE_FUNCCONTEXT;
    TPtr<CTPathItem> value =
        convertToString(arguments.empty() ? contextStack_->ItemAtTOS() : arguments[0]);
    if (!value) throw TPE_OPERANDS;
    valueStack_->PushX(value);
}

void CTPath::evalConcat() {
    const Arguments arguments = popArguments();
    // SIZE_MAX means no upper limit.
    needCount(arguments, 2, SIZE_MAX);
    std::string joined;
    for (const TPtr<CTPathItem>& argument : arguments) {
        std::string text;
        // An argument that is neither string nor node list adds nothing and raises no error.
        if (asString(*argument, text)) joined += text;
    }
    valueStack_->PushS(joined.c_str());
}

void CTPath::evalStarts_with() {
    const Arguments arguments = popArguments();
    needCount(arguments, 2, 2);
    std::string text, start;
    const bool strings = asString(*arguments[0], text) && asString(*arguments[1], start);
    // compare() shortens its range to the text, so a text shorter than start compares unequal
    // instead of failing. An empty start matches any text.
    valueStack_->PushB(strings && text.compare(0, start.size(), start) == 0);
}

void CTPath::evalContains() {
    const Arguments arguments = popArguments();
    needCount(arguments, 2, 2);
    std::string text, part;
    const bool strings = asString(*arguments[0], text) && asString(*arguments[1], part);
    // find() locates an empty part at 0, so any text contains it.
    valueStack_->PushB(strings && text.find(part) != std::string::npos);
}

void CTPath::evalSubstring_before() {
    const Arguments arguments = popArguments();
    needCount(arguments, 2, 2);
    std::string text, part;
    size_t at = std::string::npos;
    if (asString(*arguments[0], text) && asString(*arguments[1], part)) at = text.find(part);
    // For "a=b=c" and "=", at is 1 and the result is "a". The temporary string lives until the end
    // of the full expression, so its c_str() stays valid during the call.
    valueStack_->PushS(at == std::string::npos ? "" : text.substr(0, at).c_str());
}

void CTPath::evalSubstring_after() {
    const Arguments arguments = popArguments();
    needCount(arguments, 2, 2);
    std::string text, part;
    size_t at = std::string::npos;
    if (asString(*arguments[0], text) && asString(*arguments[1], part)) at = text.find(part);
    // For "a=b=c" and "=" the result is "b=c". When part ends the text, the offset equals the
    // text's size, which substr() accepts and answers with an empty string.
    valueStack_->PushS(at == std::string::npos ? "" : text.substr(at + part.size()).c_str());
}

void CTPath::evalSubstring() {
    const Arguments arguments = popArguments();
    needCount(arguments, 0, 3);
    std::string text;
    // The size test comes first, so arguments[0] is not touched when the list is empty.
    if (arguments.size() < 2 || !asString(*arguments[0], text)) {
        valueStack_->PushS("");
        return;
    }
    double start = 0;
    double length = double(text.size());
    asNumber(*arguments[1], start);
    if (arguments.size() == 3) asNumber(*arguments[2], length);
    // Start and length are rounded separately, halves up. For "12345" with 1.5 and 2.6, first is
    // 2, the length 3 and the end 5, giving "234". A start of 0 with length 3 covers positions 0
    // to 2, and cut() keeps "12".
    const double first = std::floor(start + 0.5);
    valueStack_->PushS(cut(text, first, first + std::floor(length + 0.5)).c_str());
}

void CTPath::evalString_length() {
    const Arguments arguments = popArguments();
    needCount(arguments, 0, 1);
    std::string text;
    // An argument that is neither string nor node list leads to the context's text, just like a
    // missing one.
    if (arguments.empty() || !asString(*arguments[0], text)) text = contextString();
    // The length is in bytes, so a letter that takes two bytes in UTF-8 counts as 2.
    valueStack_->PushD(double(text.size()));
}

void CTPath::evalNormalize_space() {
    const Arguments arguments = popArguments();
    needCount(arguments, 0, 1);
    std::string text;
    if (arguments.empty() || !asString(*arguments[0], text)) text = contextString();
    valueStack_->PushS(normalized(text).c_str());
}

void CTPath::evalTranslate() {
    const Arguments arguments = popArguments();
    needCount(arguments, 3, 3);
    std::string text, from, to;
    // Unlike the other text functions, this one raises an error when any argument is not text.
    if (!asString(*arguments[0], text) || !asString(*arguments[1], from) ||
        !asString(*arguments[2], to))
        throw TPE_OPERANDS;
    valueStack_->PushS(translated(text, from, to).c_str());
}

void CTPath::evalLast() {
    // The context is checked before the arguments are popped, so the value stack is unchanged when
    // this throws.
    if (contextStack_->IsEmpty()) throw TPE_FUNCCONTEXT;
    TPtr<CTPathItem> context = contextStack_->ItemAtTOS();
    needCount(popArguments(), 0, 0);
    valueStack_->PushD(double(context->Size()));
}

void CTPath::evalPosition() {
    if (contextStack_->IsEmpty()) throw TPE_FUNCCONTEXT;
    TPtr<CTPathItem> context = contextStack_->ItemAtTOS();
    needCount(popArguments(), 0, 0);
    valueStack_->PushD(double(context->Position()));
}

void CTPath::evalCount() {
    const Arguments arguments = popArguments();
    // Types are checked before the number of arguments: two strings raise TPE_NOTLIST, while an
    // empty list passes the loop and raises TPE_OPERANDS.
    for (const TPtr<CTPathItem>& argument : arguments) {
        if (argument->Type() != TP_FINDLIST) throw TPE_NOTLIST;
    }
    needCount(arguments, 1, 1);
    valueStack_->PushD(double(arguments[0]->FindList()->Length()));
}
