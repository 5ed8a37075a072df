// The topic path tokenizer and the recursive-descent parser that writes the fields.
#include "window/topics/tpathparse.h"

#include <algorithm>

namespace {

// Covers all control bytes, the null byte included. The cast keeps bytes of 0x80 and above out.
bool isPathBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isPathDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and above are letters, so that UTF-8 names pass whole.
bool isPathLetter(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0x80;
}
// A '-' or '.' belongs to the name, so $a-b is one variable and not a subtraction. The colon is
// left out and added for element names by isNameChar().
bool isVariableChar(char c) {
    return isPathLetter(c) || isPathDigit(c) || c == '_' || c == '-' || c == '.';
}
bool isNameChar(char c) { return isVariableChar(c) || c == ':'; }

// The name in lower case, compared with a lower-case word.
bool sameWord(const std::string& name, std::string_view word) {
    // With both ends given, equal() compares the lengths too, so "an" does not match "and".
    return std::equal(name.begin(), name.end(), word.begin(), word.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

struct OperatorName {
    std::string_view word;
    uint8_t code;
};
// These words are ordinary names until getSymbol() finds one in operator place. They must stay in
// lower case, since sameWord() lowers just the typed name.
constexpr OperatorName kOperatorNames[] = {
    {"and", TP_AND}, {"or", TP_OR}, {"mod", TP_MOD}, {"div", TP_DIV}};

}  // namespace

// Writes each field as a blank, its code byte and its text.
std::string TPathPostfix(const TPathFields& fields) {
    std::string postfix;
    for (const TPathField& field : fields) {
        postfix += ' ';
        postfix += char(field.code);
        if (field.code != TP_QUOTEDSTRING && field.code != TP_FIND) {
            postfix += field.text;
            continue;
        }
        // Quoted strings and find arguments may hold blanks of their own. They are replaced by
        // TP_BLANKMARK so that none is taken for the start of the next field.
        for (char c : field.text) postfix += c == ' ' ? TP_BLANKMARK : c;
    }
    return postfix;
}

// New fields are appended to whatever the caller's list holds. If parsing throws, the fields
// written up to then remain in it.
void TPathParser::Parse(std::string_view path, TPathFields& fields) {
    fields_ = &fields;
    path_ = path;
    next_ = 0;
    atEnd_ = false;
    op_ = 0;
    opToken_ = false;
    // expr() does not lower the count when an error is thrown through it, so a parser used again
    // has to start from 0 here.
    nesting_ = 0;
    // The tokenizer methods expect the current character in ch_ and the parser methods the current
    // token in op_, so one of each is read ahead before expr().
    getCh();
    getParseToken();
    expr();
    // A token that no expression takes is an error rather than the start of another path.
    if (op_ != TP_END) throw TPE_BADCHAR;
}

// ---- tokenizer ----

void TPathParser::getCh() {
    // next_ is the index after ch_. atEnd_ therefore becomes true on the read past the last
    // character, not on the last character itself.
    if (next_ >= path_.size()) {
        atEnd_ = true;
        // The null is neither a name character nor a digit, so those scanning loops stop by
        // themselves. It does count as a blank, which is why skipSpaces() tests atEnd_ as well.
        ch_ = '\0';
        return;
    }
    ch_ = path_[next_++];
}

// Looks past ch_ for the next character that is not blank, without moving. The null means that
// nothing but blanks is left.
char TPathParser::chkCh() const {
    for (size_t i = next_; i < path_.size(); ++i) {
        if (!isPathBlank(path_[i])) return path_[i];
    }
    return '\0';
}

void TPathParser::skipSpaces() {
    while (!atEnd_ && isPathBlank(ch_)) getCh();
}

void TPathParser::getParseToken() {
    // The last token must be saved before its fields are cleared, because operatorPlace() judges a
    // word by what stood before it.
    prevOpToken_ = opToken_;
    prevOp_ = op_;
    opToken_ = false;
    op_ = 0;
    token_.clear();
    skipSpaces();
    if (atEnd_) {
        // Reading on at the end is harmless: each further call gives TP_END again.
        op_ = TP_END;
    } else if (isPathLetter(ch_) || ch_ == '_') {
        getSymbol();
    } else if (ch_ == '$') {
        getVariable();
    } else if (isPathDigit(ch_)) {
        getNumber();
    } else if (ch_ == '"' || ch_ == '\'') {
        getQuotedString();
    } else {
        getOp();
    }
}

// A ':' followed by "::" ends an axis name, one followed by "*" a prefix; any other ':' is part
// of the name, once.
void TPathParser::getSymbol() {
    op_ = TP_NAME;
    bool colon = false;
    while (isNameChar(ch_)) {
        if (ch_ == ':') {
            // A name holds one colon at most: a:b passes whole, a:b:c is an error.
            if (colon) throw TPE_COLONS;
            colon = true;
            // In both cases below, ch_ stays on the first colon and token_ holds the name without
            // it. The colons, or the colon and the star, are then read as tokens of their own.
            const char after = chkCh();
            if (after == ':') {
                op_ = TP_AXISNAME;
                return;
            }
            if (after == '*') {
                op_ = TP_PREFIX;
                return;
            }
        }
        token_ += ch_;
        getCh();
    }
    // This comes before the look for "(", so in "a and (b)" the word is an operator and not a
    // function name.
    if (operatorPlace()) {
        for (const OperatorName& name : kOperatorNames) {
            if (sameWord(token_, name.word)) {
                op_ = name.code;
                return;
            }
        }
    }
    // Blanks may stand between a name and its parenthesis. The "(" is left for the next token,
    // except for find, whose whole argument is taken at once.
    skipSpaces();
    if (ch_ != '(') return;
    if (sameWord(token_, "find")) {
        getFind();
    } else {
        op_ = sameWord(token_, "text") ? TP_NODETYPE : TP_FUNCNAME;
    }
}

bool TPathParser::operatorPlace() const {
    // In "a and b" the word follows a name and is an operator. In "@and", "a/and" or "(and" it is
    // a name, because no left operand stands before it.
    return !prevOpToken_ && prevOp_ != TP_AT && prevOp_ != TP_COLONCOLON && prevOp_ != TP_LPAREN &&
           prevOp_ != TP_LBOX && prevOp_ != TP_COMMA;
}

// The argument is read raw from "(" to the ")" that closes it; quotes group, so a parenthesis
// inside a quoted run does not count.
void TPathParser::getFind() {
    op_ = TP_FIND;
    token_.clear();
    int32_t depth = 0;
    char quote = '\0';
    for (;;) {
        // Reached with a parenthesis or a quote still open; both give the same error.
        if (atEnd_) throw TPE_NORPAREN;
        const char c = ch_;
        token_ += c;
        getCh();
        if (quote) {
            if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
    }
    // Cuts off the outer pair: find(a (b) c) is collected as "(a (b) c)" and kept as "a (b) c".
    // Both parentheses are present here, so the size is at least 2.
    token_ = token_.substr(1, token_.size() - 2);
}

void TPathParser::getVariable() {
    op_ = TP_VARIABLE;
    // Steps over the '$'. If no name follows, token_ stays empty and primaryExpr() reports it.
    getCh();
    while (isVariableChar(ch_)) {
        token_ += ch_;
        getCh();
    }
}

// Adds to token_ without clearing it, because for .5 getOp() has already stored the dot. A sign is
// not part of the number; unaryExpr() handles it.
void TPathParser::getNumber() {
    op_ = TP_NUMLIT;
    while (isPathDigit(ch_) || ch_ == '.') {
        token_ += ch_;
        getCh();
    }
}

// There is no escape sign: a string that holds one kind of quote must be enclosed in the other.
// The enclosing quotes are not kept in token_.
void TPathParser::getQuotedString() {
    op_ = TP_QUOTEDSTRING;
    const char quote = ch_;
    getCh();
    for (;;) {
        if (atEnd_) throw TPE_OPENEND;
        if (ch_ == quote) break;
        token_ += ch_;
        getCh();
    }
    getCh();
}

// Takes the second character of a two-character sign if it follows directly. Otherwise nothing is
// consumed, and "< =" stays two tokens.
bool TPathParser::pairs(char c) {
    if (ch_ != c) return false;
    token_ += ch_;
    getCh();
    return true;
}

void TPathParser::getOp() {
    const char c = ch_;
    token_ += c;
    getCh();
    switch (c) {
        case '(': op_ = TP_LPAREN; return;
        case ')': op_ = TP_RPAREN; return;
        case ',': op_ = TP_COMMA; return;
        case '@': op_ = TP_AT; return;
        case '[': op_ = TP_LBOX; return;
        case ']': op_ = TP_RBOX; return;
        case ':': op_ = pairs(':') ? TP_COLONCOLON : TP_COLON; return;
        case '.':
            // Three readings share the dot: ".." for the parent, ".5" for a number and a lone "."
            // for the topic itself.
            if (pairs('.')) {
                op_ = TP_DOTDOT;
            } else if (isPathDigit(ch_)) {
                getNumber();
            } else {
                op_ = TP_DOT;
            }
            return;
        default: break;
    }
    // Signs handled from here on take a right operand, so a word such as "and" right after one is
    // read as a name.
    opToken_ = true;
    switch (c) {
        case '!':
            if (pairs('=')) {
                op_ = TP_NE;
            } else if (pairs('~')) {
                op_ = TP_NOMATCH;
            } else {
                throw TPE_BANG;
            }
            return;
        case '*': op_ = TP_MUL; return;
        case '+': op_ = TP_PLUS; return;
        case '-': op_ = TP_MINUS; return;
        case '/': op_ = pairs('/') ? TP_SLASHSLASH : TP_SLASH; return;
        case '<': op_ = pairs('=') ? TP_LTE : TP_LT; return;
        case '=': op_ = TP_EQ; return;
        case '>': op_ = pairs('=') ? TP_GTE : TP_GT; return;
        case '|': op_ = TP_UNION; return;
        case '~': op_ = TP_MATCH; return;
        default: throw TPE_BADCHAR;
    }
}

// ---- parser ----

void TPathParser::expect(uint8_t code, uint32_t error) {
    if (op_ != code) throw error;
    getParseToken();
}

// Writes postfix order, each operator after both its operands: 1-2-3 becomes 1 2 - 3 -, which
// groups as (1-2)-3. On return op_ holds the first token that is not one of the operators.
void TPathParser::leftAssociative(void (TPathParser::*operand)(),
                                  std::initializer_list<uint8_t> operators) {
    (this->*operand)();
    for (;;) {
        const uint8_t* op = std::find(operators.begin(), operators.end(), op_);
        if (op == operators.end()) return;
        getParseToken();
        (this->*operand)();
        // By now op_ has moved on. The operator is still known because op points into the caller's
        // list, which lives until this call returns.
        emit(*op);
    }
}

// The depth guard keeps a hostile path from running the parser off its stack.
void TPathParser::expr() {
    // The outermost expression sees 0 here, so TP_MAXNESTING further levels of parentheses,
    // arguments or predicates fit inside it.
    if (nesting_ > TP_MAXNESTING) throw TPE_NORPAREN;
    ++nesting_;
    orExpr();
    --nesting_;
}

// Each method from here to unaryExpr() hands its operands to the next, tighter-binding one. So "a
// or b and c" puts the fields of b and c before "and", and "or" comes last.
void TPathParser::orExpr() { leftAssociative(&TPathParser::andExpr, {TP_OR}); }

void TPathParser::andExpr() { leftAssociative(&TPathParser::equalityExpr, {TP_AND}); }

void TPathParser::equalityExpr() {
    leftAssociative(&TPathParser::relationalExpr, {TP_EQ, TP_NE, TP_MATCH, TP_NOMATCH});
}

void TPathParser::relationalExpr() {
    leftAssociative(&TPathParser::additiveExpr, {TP_LT, TP_LTE, TP_GT, TP_GTE});
}

void TPathParser::additiveExpr() {
    leftAssociative(&TPathParser::multiplicativeExpr, {TP_PLUS, TP_MINUS});
}

void TPathParser::multiplicativeExpr() {
    leftAssociative(&TPathParser::unaryExpr, {TP_MUL, TP_DIV, TP_MOD});
}

// Pairs of signs cancel out.
void TPathParser::unaryExpr() {
    // --5 leaves the 5 alone, and ---5 writes one TP_UNARYMINUS. It follows the whole union, so
    // -a|b negates the result of a|b.
    bool negate = false;
    while (op_ == TP_MINUS) {
        negate = !negate;
        getParseToken();
    }
    unionExpr();
    if (negate) emit(TP_UNARYMINUS);
}

void TPathParser::unionExpr() { leftAssociative(&TPathParser::pathExpr, {TP_UNION}); }

void TPathParser::pathExpr() {
    // On false no token has been consumed and no field written, so locationPath() starts from the
    // same token.
    if (!filterExpr()) {
        locationPath();
        return;
    }
    if (op_ == TP_SLASH) {
        emit(TP_SLASH);
        getParseToken();
        // The 1 stands for the slash just written, whose context has to be unwound: $v/a ends with
        // an unwind of 1.
        relativeLocationPath(1);
    } else if (op_ == TP_SLASHSLASH) {
        emit(TP_SLASH);
        descendantPath();
    }
}

bool TPathParser::filterExpr() {
    if (!primaryExpr()) return false;
    while (op_ == TP_LBOX) predicateExpr();
    return true;
}

bool TPathParser::primaryExpr() {
    switch (op_) {
        case TP_VARIABLE:
            if (token_.empty()) throw TPE_NOVARNAME;
            emit(TP_VARIABLE, token_);
            getParseToken();
            return true;
        case TP_LPAREN:
            getParseToken();
            // These parentheses write no field, since the postfix order already carries the
            // grouping: (1+2)*3 becomes 1 2 + 3 *.
            expr();
            expect(TP_RPAREN, TPE_NORPAREN);
            return true;
        case TP_FIND:
        case TP_QUOTEDSTRING:
        case TP_NUMLIT:
            emit(op_, token_);
            getParseToken();
            return true;
        case TP_FUNCNAME: functionCall(); return true;
        default: return false;
    }
}

// Empty arguments are allowed: f(), f(,) and f(a,,b).
void TPathParser::functionCall() {
    // The name is copied because the next getParseToken() clears token_, and it is needed again
    // after the arguments.
    const std::string name = token_;
    getParseToken();
    if (op_ != TP_LPAREN) throw TPE_NOLPAREN;
    // The parenthesis goes before the arguments and the name after them: concat('a','b') becomes (
    // a b concat.
    emit(TP_LPAREN);
    do {
        // Consumes the "(" on the first round and a comma on later ones. An empty argument writes
        // nothing, so f(a,,b) passes two values.
        getParseToken();
        if (op_ != TP_RPAREN && op_ != TP_COMMA) expr();
    } while (op_ == TP_COMMA);
    if (op_ != TP_RPAREN) throw TPE_NORPAREN;
    emit(TP_FUNCNAME, name);
    getParseToken();
}

// The "//" just read, after its root or slash: descendant-or-self::node(), then the steps
// that follow, if any.
void TPathParser::descendantPath() {
    emit(TP_AXISNAME, "descendant-or-self");
    emit(TP_NODETYPE, "node()");
    getParseToken();
    // A path may end in "//". The call below then reads no step and writes just the unwind for the
    // caller's root or slash.
    if (op_ == TP_END) {
        relativeLocationPath(1);
        return;
    }
    emit(TP_SLASH);
    // Two contexts are open: the caller's root or slash and the slash above. So //a ends with an
    // unwind of 2.
    relativeLocationPath(2);
}

// A leading "//" stands for /descendant-or-self::node()/.
void TPathParser::locationPath() {
    if (op_ == TP_SLASH) {
        emit(TP_ROOT);
        getParseToken();
        relativeLocationPath(1);
    } else if (op_ == TP_SLASHSLASH) {
        emit(TP_ROOT);
        descendantPath();
    } else {
        relativeLocationPath(0);
    }
}

// Every "/" pushes a context that the closing TP_UNWIND drops again. A "//" between steps
// stands for /descendant-or-self::topic()/.
void TPathParser::relativeLocationPath(uint32_t count) {
    // At the end of the path no step is read, so "/" alone becomes the root followed by an unwind
    // of 1.
    if (op_ != TP_END) {
        step();
        for (;;) {
            if (op_ == TP_SLASH) {
                emit(TP_SLASH);
                ++count;
                getParseToken();
                // A single trailing slash is an error, unlike a trailing "//", which selects the
                // topics below by itself.
                if (op_ == TP_END) throw TPE_OPENEND;
                step();
            } else if (op_ == TP_SLASHSLASH) {
                emit(TP_SLASH);
                ++count;
                emit(TP_AXISNAME, "descendant-or-self");
                emit(TP_NODETYPE, "topic()");
                getParseToken();
                // The next round finds neither slash and leaves the loop, so the unwind is still
                // written.
                if (op_ == TP_END) continue;
                emit(TP_SLASH);
                // a//b adds two slashes and so ends with an unwind of 2.
                ++count;
                step();
            } else {
                break;
            }
        }
    }
    // A single relative step has opened no context and gets no unwind.
    if (count > 0) emit(TP_UNWIND, std::to_string(count));
}

void TPathParser::step() {
    if (op_ == TP_DOT || op_ == TP_DOTDOT) {
        // No predicate is read after "." or "..", so a "[" there is left over and Parse() rejects
        // it.
        abbreviatedStep();
        return;
    }
    axisName();
    nodeTest();
    while (op_ == TP_LBOX) predicateExpr();
}

void TPathParser::abbreviatedStep() {
    emit(TP_AXISNAME, op_ == TP_DOT ? "self" : "parent");
    emit(TP_NODETYPE, "node()");
    getParseToken();
}

// Without an axis a step goes to the children, or to the topic itself before a predicate.
void TPathParser::axisName() {
    switch (op_) {
        case TP_AT:
            emit(TP_AXISNAME, "attribute");
            getParseToken();
            return;
        case TP_AXISNAME:
            emit(TP_AXISNAME, token_);
            getParseToken();
            // The two colons must touch. In "child: :a" the name is still taken for an axis, but a
            // single colon follows and raises this error.
            expect(TP_COLONCOLON, TPE_NOAXISSEP);
            return;
        // The "[" is not consumed: nodeTest() turns it into node() and step() then reads the
        // predicate.
        case TP_LBOX: emit(TP_AXISNAME, "self"); return;
        case TP_END: return;
        default: emit(TP_AXISNAME, "child"); return;
    }
}

void TPathParser::nodeTest() {
    switch (op_) {
        case TP_MUL:
        case TP_PREFIX: nameTest(); return;
        case TP_NODETYPE: nodeType(); return;
        case TP_NAME:
            emit(TP_NAME, token_);
            getParseToken();
            return;
        case TP_LBOX: emit(TP_NODETYPE, "node()"); return;
        default: throw TPE_NONODETEST;
    }
}

// The "*" of a name test is a name, not the operator, so an and, or, mod or div after it is
// an operator: after prefix:* as after a lone *.
void TPathParser::nameTest() {
    if (op_ == TP_PREFIX) {
        // The prefix field stands for the whole of prefix:*, so no TP_STAR field follows it.
        emit(TP_PREFIX, token_);
        getParseToken();
        if (op_ != TP_COLON) throw TPE_NOSTAR;
        getParseToken();
        if (op_ != TP_MUL) throw TPE_NOSTAR;
    } else {
        emit(TP_STAR, "*");
    }
    // getParseToken() copies these two into prevOp_ and prevOpToken_, so they must be changed
    // before the call. With the flag still set, the "and" in "* and b" would be read as a name.
    op_ = TP_STAR;
    opToken_ = false;
    getParseToken();
}

// The name is written as typed: TEXT() stays TEXT().
void TPathParser::nodeType() {
    // Written before the parentheses are checked, because reading the next token clears token_.
    emit(TP_NODETYPE, token_ + "()");
    getParseToken();
    if (op_ != TP_LPAREN) throw TPE_NOLPAREN;
    getParseToken();
    if (op_ != TP_RPAREN) throw TPE_NOTEXTEND;
    getParseToken();
}

// The predicate's own fields stand between the two brackets: a[1] becomes child, a, [, 1, ]. Going
// through expr() makes predicates count towards the nesting limit.
void TPathParser::predicateExpr() {
    emit(TP_LBOX);
    getParseToken();
    expr();
    if (op_ != TP_RBOX) throw TPE_NORBOX;
    emit(TP_RBOX);
    getParseToken();
}

// The text is copied into the field, so callers may pass token_ and then read the next token.
void TPathParser::emit(uint8_t code, std::string_view text) {
    fields_->push_back(TPathField{code, std::string(text)});
}
