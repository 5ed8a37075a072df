// The full-text query's tokenizer and its recursive-descent parser, which writes the postfix
// form that the evaluation reads, and the reading of that form back into operands and operators.
// Every buffer is sized to the query.
#include <string_view>

#include "base/book/search.h"
#include "base/core/strings.h"

namespace {

// Stands for a blank inside a quoted symbol while the postfix form is cut at its blanks.
constexpr char kHeldBlank = 127;

bool isQuote(char c) { return c == '"' || c == '\''; }

bool isOpChar(char c) {
    switch (c) {
        case '&':
        case '*':
        case '|':
        case '+':
        case '-':
        case '(':
        case ')': return true;
        default: return false;
    }
}

// Blank and control characters; bytes of 0x80 and above are letters.
bool isBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

void trim(std::string& text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    size_t end = text.size();
    while (end > first && isBlank(text[end - 1])) --end;
    text = text.substr(first, end - first);
}

}  // namespace

bool CSearch::parse(const char* query, std::string& postfix) {
    postfix.clear();
    postfix_.clear();
    nesting_ = 0;
    tooDeep_ = false;
    openTokenizer(query);
    // A token that ends an expression without being part of it is dropped by the next one.
    while (!atEnd_) {
        getToken();
        // Only blanks were left: no expression follows, and none is missing.
        if (token_ == tkEnd) break;
        parse1();
    }
    postfix.swap(postfix_);
    infix_ = std::string();
    postfix_ = std::string();
    tokenText_ = std::string();
    if (tooDeep_) return Fail(errEvalNesting);
    return Error() == 0;
}

void CSearch::openTokenizer(const char* query) {
    infix_ = query ? query : "";
    cursor_ = 0;
    atEnd_ = false;
    ch_ = ' ';
    getCh();
}

void CSearch::getCh() {
    if (cursor_ >= infix_.size()) {
        atEnd_ = true;
        ch_ = '\0';
        return;
    }
    ch_ = infix_[cursor_++];
}

void CSearch::skipSpaces() {
    while (!atEnd_ && isBlank(ch_)) getCh();
}

void CSearch::getToken() {
    token_ = tkEnd;
    tokenText_.clear();
    skipSpaces();
    if (atEnd_) return;
    if (getNamedOp()) return;
    if (isQuote(ch_)) return getQuotedString(ch_);
    if (!isOpChar(ch_)) return getString();
    getOp();
}

// The operator words need the blank after them: "AND" at the end, or "ANDROID", is a word.
bool CSearch::getNamedOp() {
    static constexpr struct {
        std::string_view word;
        AToken token;
        const char* text;
    } kNamed[] = {{"AND ", tkAnd, "&"}, {"OR ", tkOr, "|"}, {"BUTNOT ", tkButNot, "-"}};
    const std::string_view rest = std::string_view(infix_).substr(cursor_ - 1);
    for (const auto& named : kNamed) {
        if (rest.size() < named.word.size() ||
            !EqualNoCase(rest.substr(0, named.word.size()), named.word)) {
            continue;
        }
        for (size_t i = 0; i < named.word.size(); ++i) getCh();
        token_ = named.token;
        tokenText_ = named.text;
        return true;
    }
    return false;
}

void CSearch::getOp() {
    switch (ch_) {
        case '&':
        case '*': token_ = tkAnd; break;
        case '|':
        case '+': token_ = tkOr; break;
        case '-': token_ = tkButNot; break;
        case '(': token_ = tkOpen; break;
        default: token_ = tkClose; break;
    }
    tokenText_.assign(1, ch_);
    getCh();
}

void CSearch::getString() {
    while (!atEnd_ && ch_ != ' ' && !isOpChar(ch_)) {
        tokenText_ += ch_;
        getCh();
    }
    token_ = tkWord;
}

// From the opening quote up to and with the closing one, or to the end when it is missing.
void CSearch::getQuotedString(char quote) {
    tokenText_.assign(1, quote);
    getCh();
    while (!atEnd_ && ch_ != quote) {
        tokenText_ += ch_;
        getCh();
    }
    if (!atEnd_) {
        tokenText_ += quote;
        getCh();
    }
    token_ = tkPhrase;
}

// Expression: terms joined by OR and BUTNOT, from the left.
void CSearch::parse1() {
    parse2();
    while (token_ == tkOr || token_ == tkButNot) {
        const char* op = token_ == tkOr ? "|" : "-";
        getToken();
        parse2();
        outputPostfix(op);
    }
}

// Term: factors joined by AND.
void CSearch::parse2() {
    parse3();
    while (token_ == tkAnd) {
        getToken();
        parse3();
        outputPostfix("&");
    }
}

// Factor: a parenthesised expression, a phrase or a word. A syntax error is kept and parsing
// goes on with the next token.
void CSearch::parse3() {
    switch (token_) {
        case tkOpen:
            if (++nesting_ > kMaxNesting) {
                // Nothing more is read: the query is refused as a whole.
                tooDeep_ = true;
                atEnd_ = true;
                token_ = tkEnd;
                return;
            }
            getToken();
            parse1();
            if (token_ != tkClose) SetError(errEvalNoClose);
            getToken();
            --nesting_;
            return;
        case tkClose: return;
        case tkPhrase:
            outputPostfix(tokenText_);
            getToken();
            return;
        case tkWord:
            outputPostfix('"' + tokenText_ + '"');
            getToken();
            return;
        default:
            SetError(errSearchOperand);
            getToken();
            return;
    }
}

void CSearch::outputPostfix(const std::string& symbol) {
    if (!postfix_.empty()) postfix_ += ' ';
    postfix_ += symbol;
}

// Blanks inside a quoted stretch (up to the same quote, or to the end) are held while the form
// is cut at the others; runs of blanks count as one.
std::vector<std::string> CSearch::splitPostfix(std::string postfix) {
    for (size_t i = 0; i < postfix.size(); ++i) {
        if (!isQuote(postfix[i])) continue;
        size_t close = postfix.find(postfix[i], i + 1);
        if (close == std::string::npos) close = postfix.size();
        for (size_t j = i + 1; j < close; ++j) {
            if (postfix[j] == ' ') postfix[j] = kHeldBlank;
        }
        i = close;
    }
    std::vector<std::string> symbols;
    size_t at = 0;
    while (at < postfix.size()) {
        if (postfix[at] == ' ') {
            ++at;
            continue;
        }
        size_t end = postfix.find(' ', at);
        if (end == std::string::npos) end = postfix.size();
        std::string symbol = postfix.substr(at, end - at);
        for (char& c : symbol) {
            if (c == kHeldBlank) c = ' ';
        }
        symbols.push_back(std::move(symbol));
        at = end;
    }
    return symbols;
}

bool CSearch::getString(const std::vector<std::string>& symbols, size_t& at, std::string& token) {
    token = symbols[at];
    while ((token.size() == 1 || token.back() != token.front()) && at + 1 < symbols.size()) {
        token += ' ';
        token += symbols[++at];
    }
    trim(token);
    if (token.size() < 2 || token.back() != token.front()) return false;
    token = token.substr(1, token.size() - 2);
    trim(token);
    return !token.empty();
}
