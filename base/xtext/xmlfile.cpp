// The XML piece reader.
#include "base/xtext/xmlfile.h"

#include <cstring>
#include <vector>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/syslog.h"

namespace {

// Read text reaches the block in chunks of about this size.
constexpr size_t kChunk = 128;

// A zero byte is no blank: checkChar answers 0 at the end of the input, and a loop that passes
// over blanks would never stop there if 0 counted as one.
bool isBlank(char c) { return uint8_t(c) <= 32 && c != 0; }

bool endsName(char c) { return isBlank(c) || c == '/' || c == '>'; }

}  // namespace

CXMLFile::CXMLFile(const char* name, const char* searchPath)
    : input_(TPtr<CFile>(new CFile(name ? name : "", searchPath, false)), true) {
    SetTypeCode(kType);
}

CXMLFile::CXMLFile(TPtr<CFile> file) : input_(file, false) { SetTypeCode(kType); }

char CXMLFile::readChar() {
    const char c = input_.ReadChar();
    if (uint8_t(c) < 32 && c != 0 && c != '\t' && c != '\n' && c != '\r') return ' ';
    return c;
}

// False means the end of the input, because an empty line answers true and appends nothing. The
// partner of a line end is consumed with it, so CR LF ends one line while LF LF ends two.
bool CXMLFile::getLine(std::string& line) {
    char c = readChar();
    if (c == 0) return false;
    for (; c != 0 && c != '\r' && c != '\n'; c = readChar()) line += c;
    if (c != 0) {
        const char partner = c == '\r' ? '\n' : '\r';
        if (checkChar() == partner) readChar();
    }
    return true;
}

char CXMLFile::need() {
    const char c = readChar();
    if (c == 0) throw kEndOfInput;
    return c;
}

void CXMLFile::add(char c) {
    pending_ += c;
    if (pending_.size() >= kChunk) flush();
}

void CXMLFile::add(const char* text) {
    pending_ += text;
    if (pending_.size() >= kChunk) flush();
}

// Text below the chunk size waits in pending_, so getXML must flush once more before it answers
// true, or the tail of the piece would be missing from the block.
void CXMLFile::flush() {
    if (target_ && !pending_.empty()) target_->AddString(pending_.c_str());
    pending_.clear();
}

TPtr<CBlock> CXMLFile::GetXML() {
    TPtr<CBlock> block(new CBlock);
    // The end of the file sets no error here, an exception does. In both cases the block made
    // above is dropped, so a half-read piece never reaches the caller.
    try {
        if (getXML(block)) return block;
    } catch (const char* message) {
        SetError(input_.NotOpen() ? errReaderNotOpen : errXMLRead);
        SysLog::Log('X', "XML File Read Error: %s", message);
    }
    return TPtr<CBlock>();
}

bool CXMLFile::getXML(TPtr<CBlock> block) {
    // A call that threw may have left text behind, which must not open the next piece. Release
    // lets go of the caller's block on every way out, a throw included.
    pending_.clear();
    target_ = block;
    struct Release {
        CXMLFile* reader;
        ~Release() { reader->target_ = nullptr; }
    } release{this};

    char c = checkChar();
    while (isBlank(c)) {
        readChar();
        c = checkChar();
    }
    if (c == 0) {
        if (input_.NotOpen()) throw kNotOpen;
        return false;
    }
    if (c != '<') throw kUnexpectedCharacter;

    // What stands before the element is copied with the text that follows it, up to the next "<";
    // the input may end there, after the last element of the file.
    for (;;) {
        // The "<" is consumed here but not yet copied. Each branch writes it together with what
        // follows, and getElement writes it for an element.
        readChar();
        c = checkChar();
        if (c == '?') {
            readChar();
            add("<?");
            copyThrough("?>");
        } else if (c == '!') {
            readChar();
            add("<!");
            getBang();
        } else {
            break;
        }
        while ((c = checkChar()) != '<') {
            if (c == 0) {
                pending_.clear();
                return false;
            }
            add(readChar());
        }
    }
    std::string name;
    // For an empty element getElement has copied the whole of it already, so there is no content
    // to follow.
    if (getElement(name)) getContent(name);
    flush();
    return true;
}

bool CXMLFile::getElement(std::string& name) {
    add('<');
    char c = need();
    for (; !endsName(c); c = need()) {
        name += c;
        add(c);
    }
    add(c);
    if (c == '>') return true;
    if (c == '/' && checkChar() == '>') {
        add(need());
        return false;
    }
    // Attributes: a ">" inside quotes belongs to the value.
    char quote = 0;
    // The last character that is not a blank decides at the ">" whether the element is empty: "/"
    // before it means no content, also with blanks between the two. A "/" inside a quoted value
    // does no harm, as the closing quote replaces it.
    char last = c;
    for (;;) {
        c = need();
        add(c);
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return last != '/';
        }
        if (!isBlank(c)) last = c;
    }
}

// Takes over behind the start tag and ends with the end tag that empties the stack. For an "a"
// holding an empty "b" and then a "c" with text, the stack goes from a to a, c and back to a, then
// to nothing; "b" is never pushed.
void CXMLFile::getContent(const std::string& name) {
    // The open elements, innermost last: nesting is followed here, not on the call stack.
    std::vector<std::string> open{name};
    while (!open.empty()) {
        const char c = readChar();
        // The input ended inside an element.
        if (c == 0) throw kInvalidStructure;
        if (c != '<') {
            add(c);
            continue;
        }
        const char after = checkChar();
        if (after == '!') {
            readChar();
            add("<!");
            getBang();
        } else if (after == '?') {
            readChar();
            add("<?");
            copyThrough("?>");
        } else if (after == '/') {
            readChar();
            if (getEndTag() != open.back()) throw kInvalidStructure;
            open.pop_back();
        } else if (after == 0) {
            throw kEndOfInput;
        } else {
            std::string nested;
            if (getElement(nested)) open.push_back(nested);
        }
    }
}

// Blanks behind the name are dropped, so the tag is copied without them; other characters there
// are kept for the DOM to judge.
std::string CXMLFile::getEndTag() {
    std::string name;
    char c = need();
    for (; !endsName(c); c = need()) name += c;
    std::string rest;
    for (; c != '>'; c = need())
        if (!isBlank(c)) rest += c;
    add("</");
    add(name.c_str());
    add(rest.c_str());
    add('>');
    return name;
}

void CXMLFile::getBang() {
    const char c = checkChar();
    if (c == '-') {
        add(need());
        if (need() != '-') throw kExpectedComment;
        add('-');
        copyThrough("-->");
    } else if (c == '[') {
        add(need());
        for (const char* p = "CDATA["; *p; ++p) {
            if (need() != *p) throw kExpectedCData;
            add(*p);
        }
        copyThrough("]]>");
    } else {
        copyDeclaration();
    }
}

// The tail holds the last characters read, as many as the terminator has, so overlapping starts
// are found: with "]]>" and the input "]]]>" it goes through "]]" twice and then matches. It
// starts empty, so the dashes that open a comment cannot also close it.
void CXMLFile::copyThrough(const char* terminator) {
    const size_t length = std::strlen(terminator);
    std::string tail;
    while (tail.size() < length || tail.compare(tail.size() - length, length, terminator) != 0) {
        const char c = need();
        add(c);
        tail += c;
        if (tail.size() > length) tail.erase(0, 1);
    }
}

// A ">" ends the declaration when it stands outside quotes and brackets. In a document type with
// an internal subset, "[" raises depth to 1, the ">" of each inner declaration is passed over, and
// after "]" the next ">" ends it.
void CXMLFile::copyDeclaration() {
    char quote = 0;
    int32_t depth = 0;
    for (;;) {
        const char c = need();
        add(c);
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && depth > 0) {
            --depth;
        } else if (c == '>' && depth == 0) {
            return;
        }
    }
}
