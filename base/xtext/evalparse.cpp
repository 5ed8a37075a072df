// The tokenizer and the infix parser of CEval: infix text in, postfix text out. The current
// token is always one ahead of the parser. Codes are raised with error() and caught by Parse
// between expressions, or by the public entry points.
#include <cstdio>

#include "base/core/map.h"
#include "base/core/strings.h"
#include "base/xtext/eval.h"

namespace {

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and above are letters of a UTF-8 text, never blanks or separators.
bool highByte(char c) { return (unsigned char)c >= 0x80; }

bool startsName(char c) {
    return asciiLetter(c) || asciiDigit(c) || highByte(c) || c == '_' || c == '.' || c == '#';
}

// A single blank goes on with a name, so two words form one; a tab ends it.
bool continuesName(char c) {
    return asciiLetter(c) || asciiDigit(c) || highByte(c) || c == '_' || c == '.' || c == ':' ||
           c == ' ';
}

struct OpChar {
    char c;
    CEval::TokenKind kind;
};
constexpr OpChar kOpChars[] = {
    {'?', CEval::tkConditional}, {':', CEval::tkSeparator}, {'&', CEval::tkAnd},
    {'|', CEval::tkOr},          {'\\', CEval::tkOr},       {'!', CEval::tkNot},
    {'=', CEval::tkEqual},       {'<', CEval::tkLess},      {'>', CEval::tkGreater},
    {'+', CEval::tkPlus},        {'-', CEval::tkMinus},     {'*', CEval::tkTimes},
    {'/', CEval::tkDivide},      {'%', CEval::tkRemainder}, {'(', CEval::tkOpen},
    {')', CEval::tkClose},       {',', CEval::tkComma},
};

// The operators of two characters: the first, the second, and what they make together.
struct OpPair {
    char first;
    char second;
    CEval::TokenKind kind;
};
constexpr OpPair kOpPairs[] = {
    {'!', '=', CEval::tkNotEqual},  {'<', '>', CEval::tkNotEqual},
    {'<', '=', CEval::tkLessEqual}, {'>', '=', CEval::tkGreaterEqual},
    {'+', '+', CEval::tkJoin},
};

bool opKind(char c, CEval::TokenKind& kind) {
    for (const OpChar& op : kOpChars) {
        if (op.c == c) {
            kind = op.kind;
            return true;
        }
    }
    return false;
}

// Keeps the count of nested levels within bounds for one parse1 call.
class Nesting {
public:
    explicit Nesting(int32_t& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    int32_t& depth_;
};

}  // namespace

std::string CEval::parse(const std::string& infix) {
    postfix_.clear();
    if (infix.empty()) return postfix_;
    OpenTokenizer(infix.c_str());
    while (!atEnd_) {
        getToken();
        try {
            parse1();
        } catch (uint32_t code) {
            // The original showed the code and went on with what the postfix text held.
            std::printf("%u", code);
            std::fflush(stdout);
        }
    }
    std::string result;
    result.swap(postfix_);
    return result;
}

bool CEval::getCh() {
    if (next_ >= infix_.size()) {
        atEnd_ = true;
        ch_ = '\0';
        return false;
    }
    ch_ = infix_[next_++];
    return true;
}

void CEval::skipSpaces() {
    while (ch_ != '\0' && IsBlank(ch_)) getCh();
}

void CEval::getToken() {
    kind_ = tkNone;
    token_.clear();
    skipSpaces();
    if (ch_ == '\0') return;
    TokenKind op = tkNone;
    if (startsName(ch_))
        getString();
    else if (ch_ == '"' || ch_ == '\'')
        getQuotedString(ch_);
    else if (opKind(ch_, op))
        getOp();
    else
        error(errEvalCharacter);  // left unread: the next pass meets it again
}

void CEval::getString() {
    do {
        token_ += ch_;
    } while (getCh() && continuesName(ch_));
    kind_ = tkName;
    if (IsNumber(token_.c_str())) {
        token_ = std::to_string(StrToLong(token_.c_str()));
        kind_ = tkNumber;
        return;
    }
    if (token_[0] != '#') return;
    if (token_.find(' ') != std::string::npos) {
        token_ = "'" + token_ + "'";
        return;
    }
    const int16_t n = arity(token_);
    if (n < -1 || ch_ != '(') return;
    const std::string name = token_;
    if (!parms(n)) return;
    token_ = name;
    kind_ = tkCall;
}

void CEval::getQuotedString(char quote) {
    token_ += quote;
    getCh();
    while (ch_ != '\0' && ch_ != quote) {
        if (ch_ == '\\' && !getCh()) break;
        token_ += ch_;
        getCh();
    }
    if (ch_ == quote) {
        token_ += quote;
        getCh();
    }
    kind_ = tkQuoted;
}

void CEval::getOp() {
    const char first = ch_;
    opKind(first, kind_);
    token_ += first;
    getCh();
    for (const OpPair& pair : kOpPairs) {
        if (pair.first == first && pair.second == ch_) {
            kind_ = pair.kind;
            token_ += ch_;
            getCh();
            return;
        }
    }
}

// The function's arity from the table; -2 for a name that is not there.
int16_t CEval::arity(const std::string& name) {
    std::string lower = name;
    LwrStr(lower.data());
    if (!funNames_->Exists(lower.c_str(), nullptr, true)) return -2;
    return StrToShort(funNames_->GetFirstMap(lower.c_str(), true).c_str());
}

// Reads a call's arguments, from its "(" to its ")", putting their postfix forms out. A
// function without arguments is called only with "()"; false leaves it an ordinary name.
bool CEval::parms(int16_t n) {
    if (n == 0) {
        size_t at = next_;
        while (at < infix_.size() && IsBlank(infix_[at])) ++at;
        if (at >= infix_.size() || infix_[at] != ')') return false;
        next_ = at + 1;
        getCh();
        return true;
    }
    getToken();  // the "("
    getToken();
    if (n == -1 && kind_ == tkClose) return true;
    for (int16_t count = 1;; ++count) {
        parse1();
        const bool more = n == -1 ? false : count < n;
        if (kind_ == tkClose && (n == -1 || count == n)) return true;
        if (kind_ != tkComma || !more) error(errEvalArguments);
        getToken();
    }
}

void CEval::outputPostfix(const std::string& symbol) {
    if (!postfix_.empty()) postfix_ += ' ';
    postfix_ += symbol;
}

// A ? B : C, each read at the next level.
void CEval::parse1() {
    const Nesting nesting(depth_);
    if (depth_ > kDeepestNesting) error(errEvalNesting);
    parse2();
    if (kind_ != tkConditional) return;
    getToken();
    parse2();
    if (kind_ != tkSeparator) error(errEvalNoColon);
    getToken();
    parse2();
    outputPostfix("?");
}

void CEval::parse2() {
    parse3();
    while (kind_ == tkOr) {
        getToken();
        parse3();
        outputPostfix("|");
    }
}

void CEval::parse3() {
    parse4();
    while (kind_ == tkAnd) {
        getToken();
        parse4();
        outputPostfix("&");
    }
}

// At most one "!", over a whole comparison.
void CEval::parse4() {
    if (kind_ != tkNot) {
        parse5();
        return;
    }
    getToken();
    parse5();
    outputPostfix("!");
}

void CEval::parse5() {
    parse6();
    for (;;) {
        const char* symbol = nullptr;
        switch (kind_) {
            case tkEqual: symbol = "="; break;
            case tkNotEqual: symbol = "<>"; break;
            case tkLess: symbol = "<"; break;
            case tkLessEqual: symbol = "<="; break;
            case tkGreater: symbol = ">"; break;
            case tkGreaterEqual: symbol = ">="; break;
            default: return;
        }
        getToken();
        parse6();
        outputPostfix(symbol);
    }
}

// A leading minus negates the first term only.
void CEval::parse6() {
    const bool negated = kind_ == tkMinus;
    if (negated) getToken();
    parse7();
    if (negated) outputPostfix("~");
    while (kind_ == tkPlus || kind_ == tkMinus || kind_ == tkJoin) {
        const char* symbol = kind_ == tkPlus ? "+" : kind_ == tkMinus ? "-" : "++";
        getToken();
        parse7();
        outputPostfix(symbol);
    }
}

void CEval::parse7() {
    parse8();
    while (kind_ == tkTimes || kind_ == tkDivide || kind_ == tkRemainder) {
        const char* symbol = kind_ == tkTimes ? "*" : kind_ == tkDivide ? "/" : "%";
        getToken();
        parse8();
        outputPostfix(symbol);
    }
}

void CEval::parse8() {
    switch (kind_) {
        case tkOpen:
            getToken();
            parse1();
            if (kind_ != tkClose) error(errEvalNoClose);
            break;
        case tkClose: return;  // left for the enclosing level: empty parentheses give nothing
        case tkQuoted:
        case tkNumber:
        case tkCall: outputPostfix(token_); break;
        default: {
            std::string value;
            if (!GetValue(token_.c_str(), value)) error(errEvalNoValue);
            outputPostfix(value);
        }
    }
    getToken();
}
