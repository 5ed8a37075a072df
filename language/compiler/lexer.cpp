// The lexer: source lines prepared one by one, include directives followed, and the symbols scanned
// from them. Every failure is a compile error and ends the compilation.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/config/fileset.h"
#include "base/core/strings.h"
#include "language/compiler/compiler.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

namespace {

constexpr size_t kMaxText = sizeString - 1;
// Written by some editors in front of a UTF-8 text's first line.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A line ending in one of these goes on to the next line.
bool continues(char c) { return std::strchr(";&|+-*/=<>(.,", c) != nullptr; }

}  // namespace

void aCompiler::beginSource(TPtr<CStrList> lines) {
    TL_ASSERT_AS(sl && lines, "sl && source");
    source = lines;
    source->GotoHead();
    for (anInclude& entry : includeStack) entry = anInclude();
    includeDepth = 0;
    ch = ' ';
    lineNo = 0;
    getALine();
    getSym();
}

void aCompiler::getALine() {
    newLine = true;
    ++lineNo;
    for (;;) {
        if (popInclude()) {
            ++lineNo;
            source->GotoItem(lineNo);
        }
        if (source->Number() < lineNo) {
            srcLine.clear();
            theLine.clear();
        } else {
            theLine = source->StrItem();
            if (lineNo == 1 && theLine.rfind(kByteOrderMark, 0) == 0) theLine.erase(0, 3);
            srcLine = Trimmed(theLine.c_str());
            sl->Printf('G', "(%d) %s", lineNo, srcLine.c_str());
        }
        if (!pushInclude(StrPos("--", srcLine.c_str()))) break;
    }
    const size_t comment = srcLine.find("--");
    if (comment != std::string::npos) srcLine.erase(comment);
    srcLine = Trimmed(srcLine.c_str());
    if (!srcLine.empty()) {
        if (srcLine.back() == '\\') {
            srcLine.back() = ' ';
        } else if (!continues(srcLine.back())) {
            srcLine += ';';
        }
    }
    srcLine += ' ';
    lineLen = int32_t(srcLine.size());
    column = 0;
    sl->WriteString('G', srcLine.c_str());
}

bool aCompiler::pushInclude(int position) {
    if (position != 0 || (srcLine.rfind("--#I", 0) != 0 && srcLine.rfind("--#i", 0) != 0)) {
        return false;
    }
    if (includeDepth >= kMaxIncludes) error("Include nesting too deep");
    includeStack[size_t(includeDepth)] = anInclude{lineNo, source};
    ++includeDepth;
    const std::string name = Trimmed(srcLine.substr(4).c_str());
    source = new CStrList;
    std::string found = CFileOps::FindFile(name.c_str(), "text/kivs");
    // Source files on disk keep their author's case; the directive may name them in another.
    if (found.empty()) {
        CSystem* system = CSystem::GetInstance();
        found = CZintrel::FindInPath(name.c_str(), system ? system->KivsPath().c_str() : "");
    }
    if (!found.empty() && source->Load(found.c_str())) {
        lineNo = 1;
        source->GotoHead();
        return true;
    }
    lineNo = int16_t(source->Number() + 1);
    popInclude();
    error("Could not find %s", name.c_str());
}

bool aCompiler::popInclude() {
    if (includeDepth <= 0 || source->Number() >= lineNo) return false;
    --includeDepth;
    anInclude& entry = includeStack[size_t(includeDepth)];
    lineNo = entry.lineNo;
    source = entry.source;
    entry = anInclude();
    return true;
}

void aCompiler::getCh() {
    if (column == lineLen) {
        if (!source->AtTail()) {
            source->GotoNext();
        } else if (includeDepth == 0) {
            error("Unexpected end of program");
        }
        getALine();
    }
    ++column;
    ch = srcLine.empty() ? ' ' : srcLine[0];
    if (!srcLine.empty()) srcLine.erase(0, 1);
    ls += ch;
}

void aCompiler::pushBack() {
    if (ls.empty()) {
        ch = ' ';
        return;
    }
    column -= int32_t(ls.size() - 1);
    ch = ls[0];
    srcLine.insert(0, ls, 1);
}

void aCompiler::setText(const std::string& text) {
    const size_t length = std::min(text.size(), kMaxText);
    std::memcpy(strWk, text.data(), length);
    strWk[length] = '\0';
}

void aCompiler::getSym() {
    for (;;) {
        ls.assign(1, ch);
        // Bytes of 0x80 and above are no blanks: outside a string they are no symbol at all.
        while (static_cast<unsigned char>(ch) <= ' ') getCh();
        if (ch != '{') break;
        skipComment();
    }
    if (letter(ch)) return scanIdent();
    if (ch == '!') return scanHex();
    if (digit(ch)) return scanNumber();
    if (ch == '.') return scanFraction();
    if (ch == '"' || ch == '\'' || ch == '`') return scanString();
    if (ch == '}') error("Close comment mark but no open comment mark");
    const char first = ch;
    getCh();
    switch (first) {
        case ':': sym = follows('=') ? symBecomes : symIs; return;
        case '<': sym = follows('=') ? symLeq : follows('>') ? symNeq : symLss; return;
        case '>': sym = follows('=') ? symGeq : symGtr; return;
        case '^': sym = symMod; return;
        case '?': sym = symTypeBool; return;
        case '#': sym = symTypeInt; return;
        case '%': sym = symTypeReal; return;
        case '$': sym = symTypeStr; return;
        default: sym = sl->CharCode(first); return;
    }
}

bool aCompiler::follows(char c) {
    if (ch != c) return false;
    getCh();
    return true;
}

// Across lines up to the next "}"; an inner "{" does not nest.
void aCompiler::skipComment() {
    do {
        getCh();
        ls.assign(1, ch);
    } while (ch != '}');
    ch = ' ';
}

void aCompiler::scanIdent() {
    std::string text;
    do {
        text += ch;
        getCh();
    } while (letter(ch) || digit(ch));
    if (text.size() > size_t(kMaxIdent)) error("Identifier too long");
    setText(text);
    std::strcpy(id, text.c_str());
    typeChar = 0;
    if (ch && std::strchr("?#%$", ch)) {
        typeChar = ch;
        getCh();
    }
    sym = sl->ReservedWord(id);
}

// "!" and up to 8 hexadecimal digits, "_" between them ignored.
void aCompiler::scanHex() {
    sym = symInteger;
    std::string text(1, ch);
    uint32_t value = 0;
    int digits = 0;
    for (getCh();; getCh()) {
        if (ch == '_') {
            text += ch;
            continue;
        }
        const int nibble = hexValue(ch);
        if (nibble < 0) break;
        if (++digits > 8) error("Number too large");
        value = value << 4 | uint32_t(nibble);
        text += ch;
    }
    setText(text);
    intValue = int32_t(value);
}

// A decimal integer, or a real with a point or an exponent. An integer takes at most 10 characters
// and 32 bits (above 2147483647 it reads as negative).
void aCompiler::scanNumber() {
    sym = symInteger;
    std::string text;
    int points = 0;
    while (digit(ch) || (ch == '.' && !text.empty())) {
        if (ch == '.') ++points;
        if (text.size() < kMaxText) text += ch;
        getCh();
    }
    if (text[0] == '0') text.erase(0, 1);
    if (text.empty()) text = "0";
    if (points > 1) error("Incorrect real number format");
    if (points == 1) sym = symReal;
    if (ch == 'E' || ch == 'e') return scanExponent(text);
    if (text.size() > 10 ||
        (points == 0 && std::strtoull(text.c_str(), nullptr, 10) > UINT32_MAX)) {
        error("Number too large");
    }
    setText(text);
    intValue = StrToLong(text.c_str());
}

// A real that begins with its point; a point alone is the symbol ".".
void aCompiler::scanFraction() {
    std::string text(1, ch);
    getCh();
    if (!digit(ch)) {
        sym = symPeriod;
        return;
    }
    sym = symReal;
    while (digit(ch)) {
        if (text.size() < kMaxText) text += ch;
        getCh();
    }
    if (ch == 'E' || ch == 'e') return scanExponent(text);
    setText(text);
}

void aCompiler::scanExponent(std::string& text) {
    sym = symReal;
    text += 'E';
    getCh();
    if (ch == '+' || ch == '-') {
        text += ch;
        getCh();
    }
    if (!digit(ch)) error("Incorrect real number format");
    while (digit(ch)) {
        if (text.size() < kMaxText) text += ch;
        getCh();
    }
    setText(text);
}

// Quoted by ", ' or `; a doubled quote adds nothing and the literal goes on. Escapes: \n, \r, \t,
// \x and two hexadecimal digits, else the character itself. A quote character ends the literal
// however it was written.
void aCompiler::scanString() {
    quote = ch;
    sym = symString;
    std::string text;
    for (;;) {
        getCh();
        if (ch == '\\') {
            getCh();
            switch (ch) {
                case 'n':
                case 'N': ch = '\n'; break;
                case 'r':
                case 'R': ch = '\r'; break;
                case 't':
                case 'T': ch = '\t'; break;
                case 'x':
                case 'X': {
                    getCh();
                    const int high = hexValue(ch);
                    if (high < 0) error("Hexadecimal digit expected");
                    getCh();
                    const int low = hexValue(ch);
                    if (low < 0) error("Hexadecimal digit expected");
                    ch = char(high << 4 | low);
                    break;
                }
                default: break;
            }
        }
        if (ch != quote && text.size() < kMaxText) text += ch;
        const bool usedUp = column == lineLen;
        if (!usedUp && ch != quote) continue;
        if (usedUp) error("String must be closed on line");
        getCh();
        if (ch != quote) break;
    }
    setText(text);
}
