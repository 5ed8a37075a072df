// The XPath tokenizer and the recursive-descent parser that writes the postfix code.
#include "base/dom/xpathengine.h"

#include <algorithm>
#include <cstring>

#include "base/core/record.h"

namespace {

// The longest error field, " " XP_ERROR "ERR=2867>": the code always keeps room for it.
constexpr size_t kErrorField = 11;
constexpr size_t kMaxCharRefName = 127;

// The cast matters where char is signed: bytes of 0x80 and above would be negative there and pass
// for blanks, which would cut UTF-8 names apart. NUL counts as a blank too, so a loop over blanks
// needs its own test for the end.
bool isExprBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isExprDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and above are letters, so that UTF-8 names pass whole.
bool isExprLetter(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 0x80;
}
bool isVariableChar(char c) {
    return isExprLetter(c) || isExprDigit(c) || c == '_' || c == '-' || c == '.';
}
bool isExprNameChar(char c) { return isVariableChar(c) || c == ':'; }

bool isNodeType(const std::string& name) {
    return name == "comment" || name == "node" || name == "text" ||
           name == "processing-instruction";
}

struct NamedEntity {
    std::string_view name;
    char c;
};
constexpr NamedEntity kEntities[] = {
    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'},
};

// A named entity, or "#" and decimal digits: the low byte of the number. A zero byte is refused,
// as it would end the text where it stands.
char entityChar(std::string_view name) {
    for (const NamedEntity& e : kEntities) {
        if (e.name == name) return e.c;
    }
    // The size includes the "#", so a bare "#" is refused here. Hexadecimal references fail in the
    // loop below, as "x" is no digit.
    if (name.size() < 2 || name.size() > kMaxCharRefName || name[0] != '#') throw XPE_BADENTITY;
    uint32_t value = 0;
    for (char c : name.substr(1)) {
        if (!isExprDigit(c)) throw XPE_BADENTITY;
        // Masking at every step gives the same low byte as masking once at the end, and value
        // cannot overflow: "#321" runs through 3, 32 and 321 & 0xFF = 65, which is 'A'. "#256"
        // comes out as 0 and is refused.
        value = (value * 10 + uint32_t(c - '0')) & 0xFF;
    }
    if (value == 0) throw XPE_BADENTITY;
    return char(value);
}

// Reads the character at p, an entity reference decoded; returns the position after it.
const char* decodeChar(const char* p, char& c) {
    if (*p != '&') {
        c = *p;
        return p + 1;
    }
    // The name reaches to the next ';', however far away that is, so a plain '&' in a path has to
    // be written as an entity itself.
    const char* semicolon = std::strchr(p + 1, ';');
    if (!semicolon) throw XPE_OPENENTITY;
    c = entityChar(std::string_view(p + 1, size_t(semicolon - p - 1)));
    return semicolon + 1;
}

// The continuation bytes that a UTF-8 lead byte announces; 0 for any other byte.
int32_t announced(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return 0;
}

// Replaces every byte `from` that is no part of a UTF-8 letter by `to`: a continuation byte
// that a lead byte before it still awaits belongs to that letter.
std::string replaceOutsideLetters(std::string_view text, char from, char to) {
    std::string out(text);
    int32_t awaited = 0;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // After E2 two bytes are awaited, so in E2 82 AC both 82 and AC are passed over even if
        // one of them equals `from`.
        if (awaited > 0 && b >= 0x80 && b <= 0xBF) {
            --awaited;
            continue;
        }
        // A byte that does not continue a letter starts the count afresh. A letter cut short
        // therefore protects nothing after it: in C3 20 the blank is still replaced.
        awaited = announced(b);
        if (c == from) c = to;
    }
    return out;
}

}  // namespace

// A blank starts each field of the postfix code, so a blank inside a literal would look like the
// start of another field.
std::string XPathMarkBlanks(std::string_view literal) {
    return replaceOutsideLetters(literal, ' ', XP_BLANKMARK);
}

std::string XPathUnmarkBlanks(std::string_view field) {
    return replaceOutsideLetters(field, XP_BLANKMARK, ' ');
}

// Returns the postfix code. On an error the code written so far is kept, the error field follows
// it and owner_ gets the number. A null or empty path returns before any state is touched, the
// error in owner_ included.
std::string XPathEngine::Parse(const char* path) {
    if (!path || !*path) return {};
    output_.clear();
    outputFields_ = 0;
    // expr() does not count down when an exception leaves it, so the depth must start from zero
    // here.
    nesting_ = 0;
    owner_.SetError(0);
    try {
        // Thrown inside the try block, so that a path that is too long is reported like any syntax
        // error.
        if (std::strlen(path) >= sizeString) throw XPE_TOOLONG;
        startTokenizer(path);
        // A token that ends an expression without belonging to it is dropped, and the tokens
        // after it make the next expression.
        do {
            getParseToken();
            expr();
        } while (!atEnd_);
    } catch (uint32_t error) {
        owner_.SetError(error);
        emitError(error);
    }
    source_.clear();
    cursor_ = nullptr;
    std::string code;
    // The swap hands the text over without a copy and leaves output_ empty for the next call.
    code.swap(output_);
    return code;
}

// ---- tokenizer ----

void XPathEngine::startTokenizer(const char* source) {
    // cursor_ points into this copy, so source_ must not change until parsing is over.
    source_ = source;
    cursor_ = source_.c_str();
    atEnd_ = false;
    opFlag_ = false;
    tokenType_ = 0;
    token_.clear();
    // Loads the first character, as the tokenizer expects ch_ to hold the next unread one. getCh()
    // can set atEnd_ but does not clear it, hence the reset above.
    getCh();
}

// ch_ is the current character and cursor_ stands just behind it. Entities are decoded here,
// before tokens are formed, so "&lt;=" gives the same token as "<=". At the end ch_ stays '\0',
// and further calls change nothing.
void XPathEngine::getCh() {
    if (*cursor_ == '\0') {
        atEnd_ = true;
        ch_ = '\0';
        return;
    }
    cursor_ = decodeChar(cursor_, ch_);
}

// Looks past ch_ for the next character that is no blank, without moving cursor_. It decodes
// entities as getCh() does, so a bad reference can already throw here.
char XPathEngine::chkCh() const {
    char c = '\0';
    for (const char* p = cursor_; *p;) {
        p = decodeChar(p, c);
        if (!isExprBlank(c)) return c;
    }
    return '\0';
}

char XPathEngine::nextNonBlank() const { return isExprBlank(ch_) ? chkCh() : ch_; }

void XPathEngine::skipSpaces() {
    while (!atEnd_ && isExprBlank(ch_)) getCh();
}

// Reads one token into tokenType_ and token_. The parser works with this single token of
// lookahead: a parsing method finds its first token already read and leaves behind the first token
// it did not use.
uint16_t XPathEngine::getParseToken() {
    // The kind of the previous token must be saved before the reset below, since nameKind() needs
    // it to tell operators from names.
    prevOpFlag_ = opFlag_;
    prevType_ = int16_t(tokenType_);
    opFlag_ = false;
    tokenType_ = 0;
    token_.clear();
    skipSpaces();
    if (atEnd_) {
        tokenType_ = XP_END;
    } else if (isExprLetter(ch_) || ch_ == '_') {
        nameToken();
    } else if (ch_ == '$') {
        variableToken();
    } else if (isExprDigit(ch_)) {
        numberToken();
    } else if (ch_ == '"' || ch_ == '\'') {
        literalToken();
    } else {
        operatorToken();
    }
    return tokenType_;
}

// A ':' followed by "::" ends an axis name, one followed by "*" a prefix; any other ':' is part
// of the name, once.
void XPathEngine::nameToken() {
    // The colons of an axis or prefix stay unread for the next token. "child::a" gives XP_AXISNAME
    // "child", XP_AXISSEP and XP_NAME "a"; "p:*" gives XP_PREFIX "p", XP_COLON and XP_MUL; "p:a"
    // is one XP_NAME, and "p:a:b" throws.
    bool colon = false;
    while (isExprNameChar(ch_)) {
        if (ch_ == ':') {
            const char after = chkCh();
            if (after == ':') {
                tokenType_ = XP_AXISNAME;
                return;
            }
            if (after == '*') {
                tokenType_ = XP_PREFIX;
                return;
            }
            if (colon) throw XPE_COLONS;
            colon = true;
        }
        token_ += ch_;
        getCh();
    }
    tokenType_ = nameKind();
}

uint16_t XPathEngine::nameKind() const {
    // The word operators are not reserved, so the token before decides: in "a div b" the word
    // follows a name and is an operator, while in "a/div" or "@div" it is a name.
    const bool operatorPlace = !prevOpFlag_ && prevType_ != XP_AT && prevType_ != XP_AXISSEP &&
                               prevType_ != XP_LPAREN && prevType_ != XP_LBOX &&
                               prevType_ != XP_COMMA;
    if (operatorPlace) {
        if (token_ == "and") return XP_AND;
        if (token_ == "or") return XP_OR;
        if (token_ == "mod") return XP_MOD;
        if (token_ == "div") return XP_DIV;
    }
    // Tested after the operators, so that "and" in "a and (b)" does not become a function. Blanks
    // before the "(" make no difference.
    if (nextNonBlank() == '(') return isNodeType(token_) ? XP_NODETYPE : XP_FUNCTION;
    return XP_NAME;
}

// An empty name is let through here and refused by primaryExpr().
void XPathEngine::variableToken() {
    getCh();
    while (isVariableChar(ch_)) {
        token_ += ch_;
        getCh();
    }
    tokenType_ = XP_VARIABLE;
}

// Adds to token_ without clearing it, because operatorToken() comes here with the "." of ".5"
// already stored. The count of dots is not checked: "1.2.3" is one token.
void XPathEngine::numberToken() {
    while (isExprDigit(ch_) || ch_ == '.') {
        token_ += ch_;
        getCh();
    }
    tokenType_ = XP_NMBR;
}

void XPathEngine::literalToken() {
    const char quote = ch_;
    getCh();
    while (ch_ != quote) {
        // At the end ch_ is '\0', which equals neither quote, so without this test the loop would
        // not stop.
        if (atEnd_) throw XPE_OPENEND;
        token_ += ch_;
        getCh();
    }
    getCh();
    token_ = XPathMarkBlanks(token_);
    tokenType_ = XP_QUOTEDSTRING;
}

bool XPathEngine::pairs(char c) {
    if (ch_ != c) return false;
    token_ += ch_;
    getCh();
    return true;
}

void XPathEngine::operatorToken() {
    const char c = ch_;
    token_ += c;
    getCh();
    switch (c) {
        case '(': tokenType_ = XP_LPAREN; return;
        case ')': tokenType_ = XP_RPAREN; return;
        case '[': tokenType_ = XP_LBOX; return;
        case ']': tokenType_ = XP_RBOX; return;
        case ',': tokenType_ = XP_COMMA; return;
        case '@': tokenType_ = XP_AT; return;
        case ':': tokenType_ = pairs(':') ? XP_AXISSEP : XP_COLON; return;
        case '.':
            if (pairs('.')) {
                tokenType_ = XP_DOTDOT;
            } else if (isExprDigit(ch_)) {
                numberToken();
            } else {
                tokenType_ = XP_DOT;
            }
            return;
        default: break;
    }
    // The tokens above return before this point. With the flag set, nameKind() takes a following
    // "and", "or", "mod" or "div" as a name; "(", "[", ",", "@" and "::" it checks by type
    // instead.
    opFlag_ = true;
    switch (c) {
        case '/': tokenType_ = pairs('/') ? XP_DSLASH : XP_PATH; return;
        case '|': tokenType_ = XP_UNION; return;
        case '+': tokenType_ = XP_PLUS; return;
        case '-': tokenType_ = XP_MINUS; return;
        case '*': tokenType_ = XP_MUL; return;
        case '=': tokenType_ = XP_EQ; return;
        case '~': tokenType_ = XP_RX; return;
        case '<': tokenType_ = pairs('=') ? XP_LTE : XP_LT; return;
        case '>': tokenType_ = pairs('=') ? XP_GTE : XP_GT; return;
        case '!':
            if (pairs('=')) {
                tokenType_ = XP_NE;
            } else if (pairs('~')) {
                tokenType_ = XP_NRX;
            } else {
                throw XPE_BANG;
            }
            return;
        default: throw XPE_BADCHAR;
    }
}

// ---- parser ----

void XPathEngine::expect(uint16_t code, uint32_t error) {
    if (tokenType_ != code) throw error;
    getParseToken();
}

// Writes each operator after its two operands and before the next one is read, which groups from
// the left: "8-3-2" becomes 8, 3, -, 2, -, that is (8-3)-2. op points into the list, not at
// tokenType_, so it still holds the right code after the operand has read more tokens.
void XPathEngine::leftAssociative(void (XPathEngine::*operand)(),
                                  std::initializer_list<uint8_t> operators) {
    (this->*operand)();
    for (;;) {
        const uint8_t* op = std::find(operators.begin(), operators.end(), tokenType_);
        if (op == operators.end()) return;
        getParseToken();
        (this->*operand)();
        emit(*op);
    }
}

void XPathEngine::expr() {
    // Parentheses, arguments and predicates all recurse through here, so this bound limits the
    // depth of the call stack. The outermost expression counts as one level.
    if (nesting_ >= XP_MAXNESTING) throw XPE_TOOLONG;
    ++nesting_;
    orExpr();
    --nesting_;
}

// The methods from here to unionExpr() form the ladder of precedence, loosest first, each taking
// the next tighter one as operand. "1+2*3" becomes 1, 2, 3, *, + because the product is complete
// before additiveExpr() writes its sign.
void XPathEngine::orExpr() { leftAssociative(&XPathEngine::andExpr, {XP_OR}); }

void XPathEngine::andExpr() { leftAssociative(&XPathEngine::equalityExpr, {XP_AND}); }

void XPathEngine::equalityExpr() {
    leftAssociative(&XPathEngine::relationalExpr, {XP_EQ, XP_NE, XP_RX, XP_NRX});
}

void XPathEngine::relationalExpr() {
    leftAssociative(&XPathEngine::additiveExpr, {XP_LT, XP_LTE, XP_GT, XP_GTE});
}

void XPathEngine::additiveExpr() {
    leftAssociative(&XPathEngine::multiplicativeExpr, {XP_PLUS, XP_MINUS});
}

// The tokenizer gives XP_MUL for every "*". Its place decides: after an operand it is taken here
// as the operator, and where a step begins nodeTest() takes it as a name, so "* * *" multiplies
// two name tests.
void XPathEngine::multiplicativeExpr() {
    leftAssociative(&XPathEngine::unaryExpr, {XP_MUL, XP_DIV, XP_MOD});
}

// Pairs of signs cancel out.
void XPathEngine::unaryExpr() {
    bool negate = false;
    while (tokenType_ == XP_MINUS) {
        negate = !negate;
        getParseToken();
    }
    // The union is read first and the sign written after it, so "-a|b" negates the whole union.
    unionExpr();
    if (negate) emit(XP_UNARYMINUS);
}

void XPathEngine::unionExpr() { leftAssociative(&XPathEngine::pathExpr, {XP_UNION}); }

void XPathEngine::pathExpr() {
    // When filterExpr() returns false it has read and written nothing, so locationPath() starts at
    // the same token.
    if (!filterExpr()) {
        locationPath();
        return;
    }
    uint16_t levels = 0;
    pathSeparator(levels);
    // The test is on levels, not on the result of pathSeparator(): "$x//" at the end of the input
    // returns false, yet has opened a level that must be unwound.
    if (levels > 0) relativeLocationPath(levels);
}

bool XPathEngine::filterExpr() {
    if (!primaryExpr()) return false;
    while (tokenType_ == XP_LBOX) predicateExpr();
    return true;
}

bool XPathEngine::primaryExpr() {
    switch (tokenType_) {
        case XP_VARIABLE:
            if (token_.empty()) throw XPE_NOVARNAME;
            emit(XP_VARIABLE, token_);
            getParseToken();
            return true;
        case XP_LPAREN:
            getParseToken();
            // Parentheses leave no trace in the code, as the order of the fields already carries
            // the grouping.
            expr();
            expect(XP_RPAREN, XPE_NORPAREN);
            return true;
        case XP_QUOTEDSTRING:
        case XP_NMBR:
            emit(uint8_t(tokenType_), token_);
            getParseToken();
            return true;
        case XP_FUNCTION: functionCall(); return true;
        default: return false;
    }
}

// Empty arguments (two commas, a comma before ")") are skipped.
void XPathEngine::functionCall() {
    // Copied because the next getParseToken() overwrites token_.
    const std::string name = token_;
    getParseToken();
    expect(XP_LPAREN, XPE_NOLPAREN);
    // Marks where the arguments begin, since the closing field holds the name but no count:
    // "f(1,2)" becomes XP_LPAREN, 1, 2, XP_FUNCTION "f".
    emit(XP_LPAREN);
    while (tokenType_ != XP_RPAREN && tokenType_ != XP_END) {
        if (tokenType_ != XP_COMMA) {
            expr();
            // Each round reads a comma or leaves the loop, so it cannot hang; a missing ")" is
            // then reported by expect().
            if (tokenType_ != XP_COMMA) break;
        }
        getParseToken();
    }
    expect(XP_RPAREN, XPE_NORPAREN);
    emit(XP_FUNCTION, name);
}

// levels counts the root, if there is one, and every XP_PATH written, for the closing XP_UNWIND.
// "/a" unwinds 1, "//a" unwinds 2, and a plain "a" writes no XP_UNWIND.
void XPathEngine::locationPath() {
    uint16_t levels = 0;
    if (tokenType_ == XP_PATH) {
        emit(XP_ROOT);
        levels = 1;
        getParseToken();
    } else if (tokenType_ == XP_DSLASH) {
        emit(XP_ROOT);
        levels = uint16_t(1 + descendantStep());
    }
    relativeLocationPath(levels);
}

// At the end of the input only the closing XP_UNWIND is written.
void XPathEngine::relativeLocationPath(uint16_t levels) {
    bool more = tokenType_ != XP_END;
    while (more) {
        step();
        more = pathSeparator(levels);
    }
    if (levels > 0) emitUnwind(levels);
}

// Returns whether a step must follow. "a/" at the end of the input is an error, but "a//" is
// complete, since descendantStep() has already written a step of its own.
bool XPathEngine::pathSeparator(uint16_t& levels) {
    if (tokenType_ == XP_PATH) {
        emit(XP_PATH);
        ++levels;
        getParseToken();
        if (tokenType_ == XP_END) throw XPE_OPENEND;
        return true;
    }
    if (tokenType_ == XP_DSLASH) {
        emit(XP_PATH);
        levels = uint16_t(levels + 1 + descendantStep());
        return tokenType_ != XP_END;
    }
    return false;
}

// Writes the step that "//" stands for and returns how many XP_PATH fields it added: 1 if another
// step follows, 0 at the end of the input. "a//b" thus counts 2 levels.
uint16_t XPathEngine::descendantStep() {
    emit(XP_AXISNAME, "descendant-or-self");
    emit(XP_NODETYPE, "node()");
    getParseToken();
    if (tokenType_ == XP_END) return 0;
    emit(XP_PATH);
    return 1;
}

void XPathEngine::step() {
    if (tokenType_ == XP_DOT || tokenType_ == XP_DOTDOT) {
        abbreviatedStep();
        return;
    }
    axisName();
    nodeTest();
    while (tokenType_ == XP_LBOX) predicateExpr();
}

void XPathEngine::abbreviatedStep() {
    emit(XP_AXISNAME, tokenType_ == XP_DOT ? "self" : "parent");
    emit(XP_NODETYPE, "node()");
    getParseToken();
}

// Without an axis a step goes to the children, or to the node itself before a predicate.
void XPathEngine::axisName() {
    if (tokenType_ == XP_AT) {
        emit(XP_AXISNAME, "attribute");
        getParseToken();
    } else if (tokenType_ == XP_AXISNAME) {
        emit(XP_AXISNAME, token_);
        getParseToken();
        expect(XP_AXISSEP, XPE_NOAXISSEP);
    } else {
        // Nothing is read here; the token is left for nodeTest().
        emit(XP_AXISNAME, tokenType_ == XP_LBOX ? "self" : "child");
    }
}

void XPathEngine::nodeTest() {
    switch (tokenType_) {
        case XP_MUL:
        case XP_PREFIX: nameTest(); return;
        case XP_NODETYPE: nodeType(); return;
        case XP_NAME:
            emit(XP_NAME, token_);
            getParseToken();
            return;
        // The "[" is not consumed, so that step() finds it and reads the predicate.
        case XP_LBOX: emit(XP_NODETYPE, "node()"); return;
        default: throw XPE_NONODETEST;
    }
}

void XPathEngine::nameTest() {
    if (tokenType_ == XP_PREFIX) {
        emit(XP_PREFIX, token_);
        getParseToken();
        expect(XP_COLON, XPE_NOSTAR);
        if (tokenType_ != XP_MUL) throw XPE_NOSTAR;
    } else {
        emit(XP_ANYNAME, "*");
    }
    // The "*" is a name here, not the operator, so an and, or, mod or div after it is one.
    tokenType_ = XP_ANYNAME;
    opFlag_ = false;
    // Must come after the two assignments above, as it copies them into prevType_ and prevOpFlag_,
    // where nameKind() looks.
    getParseToken();
}

// Only processing-instruction takes an argument, a literal, written before the test.
void XPathEngine::nodeType() {
    const std::string name = token_;
    getParseToken();
    expect(XP_LPAREN, XPE_NOLPAREN);
    if (tokenType_ != XP_RPAREN && tokenType_ != XP_END) {
        if (name != "processing-instruction") throw XPE_NODETYPEARG;
        if (tokenType_ != XP_QUOTEDSTRING) throw XPE_PIARG;
        emit(XP_QUOTEDSTRING, token_);
        getParseToken();
    }
    expect(XP_RPAREN, XPE_NORPAREN);
    emit(XP_NODETYPE, name + "()");
}

// The condition stands between its two brackets: "a[1]" becomes child, a, XP_LBOX, 1, XP_RBOX. An
// empty "[]" is refused by nodeTest(), which finds "]" where a step should begin.
void XPathEngine::predicateExpr() {
    emit(XP_LBOX);
    getParseToken();
    expr();
    if (tokenType_ != XP_RBOX) throw XPE_NORBOX;
    emit(XP_RBOX);
    getParseToken();
}

// ---- postfix output ----

// Refuses what would break the promises of xpathcode.h to the evaluator, keeping room for the
// error field.
void XPathEngine::emit(uint8_t code, std::string_view text) {
    // All limits are tested before anything is appended, so a refusal leaves whole fields behind.
    // The 2 stands for the blank and the code byte, and the extra 1 in the field count keeps a
    // place for the error.
    if (1 + text.size() >= sizeLine || outputFields_ + 1 >= maxNrFields ||
        output_.size() + 2 + text.size() + kErrorField >= sizeString) {
        throw XPE_TOOLONG;
    }
    ++outputFields_;
    output_ += ' ';
    output_ += char(code);
    output_ += text;
}

void XPathEngine::emitUnwind(uint16_t levels) { emit(XP_UNWIND, std::to_string(levels)); }

// Appends directly instead of calling emit(), whose checks could throw again out of the handler in
// Parse(). The room was kept by the earlier checks.
void XPathEngine::emitError(uint32_t error) {
    output_ += ' ';
    output_ += char(XP_ERROR);
    output_ += "ERR=" + std::to_string(error) + ">";
}
