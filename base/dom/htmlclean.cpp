#include "base/dom/htmlclean.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"

namespace {

// The reader's code for an ampersand that starts a well-formed reference; the rest of the
// reference follows. A plain '&' is a character of the text that still needs escaping.
constexpr int32_t kReference = 0x100;
// A longer name is no entity: its ampersand is then plain text.
constexpr size_t kMaxEntityName = 32;
constexpr size_t kMaxReferenceDigits = 8;
// Open tags kept: one level is left for the html element that a page of several parts gets.
constexpr int32_t kMaxOpen = HTMLCleaner::maxDepth - 1;

// The HTML 4 Latin-1 entities, for the characters 160 to 255 in order.
constexpr std::array<const char*, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
constexpr int32_t kFirstLatin1 = 160;
// Entities that XML knows itself: they stay as they are.
constexpr std::array<const char*, 5> kXmlEntities = {"amp", "lt", "gt", "quot", "apos"};

// Tag classes. Block tags close the inline tags open above them; a div is not closed by them
// and stops their closing; empty tags are written closed and never opened.
constexpr std::array<const char*, 7> kBlockTags = {"blockquote", "body", "form",    "head",
                                                   "html",       "map",  "noscript"};
constexpr std::array<const char*, 18> kEmptyTags = {
    "area",  "base",    "basefont", "br",   "col",  "embed", "frame",  "hr",    "img",
    "input", "isindex", "keygen",   "link", "meta", "param", "source", "track", "wbr"};
// Words that mark an attribute as holding a secret; the debug copy stars its value out.
constexpr std::array<const char*, 4> kSecretWords = {"pass", "token", "secret", "key"};

bool isLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int32_t c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isBlank(int32_t c) { return c > 0 && c <= ' '; }
bool isNameChar(int32_t c) {
    return isLetter(c) || isDigit(c) || c == '-' || c == '_' || c == '.' || c == ':';
}
int32_t lower(int32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
uint32_t digitValue(int32_t c) { return uint32_t(isDigit(c) ? c - '0' : lower(c) - 'a' + 10); }

template <size_t N>
bool among(const std::string& name, const std::array<const char*, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Characters that XML 1.0 allows, as text or as references.
bool isXmlChar(uint32_t v) {
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
           (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
}

// "#" and the code in decimal: a numeric reference without '&' and ';'.
std::string numbered(int32_t code) {
    std::string text = "#";
    text += std::to_string(code);
    return text;
}

// The reference text, without '&' and ';', that an entity name becomes.
std::string translate(const std::string& name) {
    for (const char* xml : kXmlEntities) {
        if (EqualNoCase(name, xml)) return xml;
    }
    // The table tells "Agrave" from "agrave": the exact name wins over one in another case.
    for (size_t i = 0; i < kLatin1.size(); ++i) {
        if (name == kLatin1[i]) return numbered(kFirstLatin1 + int32_t(i));
    }
    for (size_t i = 0; i < kLatin1.size(); ++i) {
        if (EqualNoCase(name, kLatin1[i])) {
            return numbered(kFirstLatin1 + int32_t(i));
        }
    }
    return "#32";
}

// Appends a character of text or of an attribute value in its XML form.
void escape(std::string& to, int32_t c) {
    switch (c) {
        case kReference: to += '&'; break;
        case '&': to += "&amp;"; break;
        case '<': to += "&lt;"; break;
        case '>': to += "&gt;"; break;
        case '"': to += "&quot;"; break;
        case '\'': to += "&apos;"; break;
        default: to += char(c);
    }
}

// Appends a character of a comment or processing instruction, where nothing is escaped.
void append(std::string& to, int32_t c) { to += c == kReference ? '&' : char(c); }

bool secretWord(std::string_view text) {
    std::string low(text);
    std::transform(low.begin(), low.end(), low.begin(),
                   [](char c) { return char(lower(uint8_t(c))); });
    return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                       [&](const char* word) { return low.find(word) != std::string::npos; });
}

// Reads the text a character at a time. Named entities become numeric references, bytes that
// are not part of valid UTF-8 become references of their Latin-1 characters, control
// characters that XML refuses become blanks, and characters given back are read again first.
class Reader {
public:
    Reader(const char* text, uint32_t size)
        : text_(reinterpret_cast<const uint8_t*>(text)), size_(size) {
        // A byte-order mark says nothing that the result needs.
        if (size_ >= 3 && text_[0] == 0xEF && text_[1] == 0xBB && text_[2] == 0xBF) at_ = 3;
    }

    // The next character: a byte, kReference, or 0 at the end of the text. Without references
    // an ampersand is always a plain character.
    int32_t Get(bool references = true) {
        if (!pending_.empty()) {
            const int32_t c = pending_.back();
            pending_.pop_back();
            return c;
        }
        const int32_t c = raw();
        if (c == '&') return references ? reference() : c;
        if (c >= 0x80) return nonAscii(uint8_t(c));
        if (c != 0 && c < ' ' && c != '\t' && c != '\n' && c != '\r') return ' ';
        return c;
    }

    void Unget(int32_t c) { pending_.push_back(c); }

    // A place in the text to read from again.
    struct Mark {
        uint32_t at;
        std::vector<int32_t> pending;
    };
    Mark Here() const { return {at_, pending_}; }
    void Back(Mark mark) {
        at_ = mark.at;
        pending_ = std::move(mark.pending);
    }
    void Unget(const std::vector<int32_t>& read) {
        for (auto c = read.rbegin(); c != read.rend(); ++c) Unget(*c);
    }

    // Reads the word when it comes next (letters in any case); otherwise reads nothing.
    bool Accept(std::string_view word) {
        std::vector<int32_t> read;
        for (const char w : word) {
            read.push_back(Get(false));
            if (lower(read.back()) != lower(uint8_t(w))) return Unget(read), false;
        }
        return true;
    }

private:
    int32_t peek() const { return at_ < size_ ? text_[at_] : 0; }
    int32_t raw() { return peek() != 0 ? text_[at_++] : 0; }

    int32_t reference() {
        const uint32_t start = at_;
        std::string text;
        if (peek() == '#' ? numeric(text) : named(text)) {
            give(text);
            return kReference;
        }
        at_ = start;
        return '&';
    }

    // "#" and decimal digits or "#x" and hexadecimal digits, then ';', naming a character.
    bool numeric(std::string& text) {
        raw();
        int32_t c = raw();
        const bool hex = c == 'x' || c == 'X';
        if (hex) c = raw();
        std::string digits;
        uint32_t value = 0;
        while (hex ? isHexDigit(c) : isDigit(c)) {
            if (digits.size() == kMaxReferenceDigits) return false;
            digits += char(c);
            value = value * (hex ? 16 : 10) + digitValue(c);
            c = raw();
        }
        if (digits.empty() || c != ';' || !isXmlChar(value)) return false;
        text = (hex ? "#x" : "#") + digits + ";";
        return true;
    }

    bool named(std::string& text) {
        std::string name;
        int32_t c = raw();
        if (!isLetter(c)) return false;
        while (isLetter(c) || isDigit(c)) {
            if (name.size() == kMaxEntityName) return false;
            name += char(c);
            c = raw();
        }
        if (c != ';') return false;
        text = translate(name) + ";";
        return true;
    }

    int32_t nonAscii(uint8_t lead) {
        const uint32_t n = utf8Length(lead);
        if (n == 0) {
            give(numbered(lead) + ";");
            return kReference;
        }
        give(std::string_view(reinterpret_cast<const char*>(text_ + at_), n - 1));
        at_ += n - 1;
        return lead;
    }

    // The length of the UTF-8 sequence that the lead byte (already read) starts; 0 when the
    // bytes are not a valid sequence of a character that XML allows.
    uint32_t utf8Length(uint8_t lead) const {
        uint32_t n = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            n = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (n == 0 || uint64_t(at_) + n - 1 > size_) return 0;
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const uint8_t b = text_[at_ + i];
            if (b < (i == 0 ? low : 0x80) || b > (i == 0 ? high : 0xBF)) return 0;
        }
        // U+FFFE and U+FFFF.
        if (lead == 0xEF && text_[at_] == 0xBF && text_[at_ + 1] >= 0xBE) return 0;
        return n;
    }

    void give(std::string_view text) {
        for (auto c = text.rbegin(); c != text.rend(); ++c) pending_.push_back(uint8_t(*c));
    }

    const uint8_t* text_;
    uint32_t size_;
    uint32_t at_ = 0;
    // Characters to read before the text, the next one last.
    std::vector<int32_t> pending_;
};

// The open tags with their classes; entry 0 is the bottom, the empty name, never popped.
class NameStack {
public:
    NameStack() { entries_.push_back({std::string(), ' '}); }

    int32_t Open() const { return int32_t(entries_.size()) - 1; }
    void Push(const std::string& name, char kind) {
        TL_ASSERT(Open() < kMaxOpen);
        entries_.push_back({name, kind});
    }
    void Pop() {
        if (Open() > 0) entries_.pop_back();
    }
    const std::string& TopName() const { return entries_.back().name; }
    char TopClass() const { return entries_.back().kind; }
    // The highest open entry of the name; 0 when no open tag has it.
    int32_t Find(const std::string& name) const {
        for (int32_t i = Open(); i > 0; --i) {
            if (entries_[size_t(i)].name == name) return i;
        }
        return 0;
    }

private:
    struct Entry {
        std::string name;
        char kind;
    };
    std::vector<Entry> entries_;
};

struct Attribute {
    std::string name;
    std::string value;  // escaped
    char quote = '"';   // the page's own quote; a value it left unquoted gets '"'
};

char classOf(const std::string& name) {
    if (among(name, kBlockTags)) return 'B';
    if (name == "div") return 'F';
    if (among(name, kEmptyTags)) return 'E';
    return 'I';
}

const std::string* attributeValue(const std::vector<Attribute>& attributes, std::string_view name) {
    for (const Attribute& a : attributes) {
        if (a.name == name) return &a.value;
    }
    return nullptr;
}

// Whether the attribute's value stays out of the debug copy: secrets by name, the values of
// password and hidden inputs, and the header values and secrets of meta tags.
bool isSecret(const std::string& tag, const std::vector<Attribute>& attributes,
              const Attribute& a) {
    if (secretWord(a.name)) return true;
    if (tag == "input" && a.name == "value") {
        const std::string* type = attributeValue(attributes, "type");
        return type && (EqualNoCase(*type, "password") || EqualNoCase(*type, "hidden"));
    }
    if (tag == "meta" && a.name == "content") {
        const std::string* name = attributeValue(attributes, "name");
        return attributeValue(attributes, "http-equiv") || (name && secretWord(*name));
    }
    return false;
}

// One cleaning: reads the whole text and builds the result.
class Cleaning {
public:
    Cleaning(const char* text, uint32_t size) : in_(text, size) {}

    void Run() {
        for (int32_t c = in_.Get(); c != 0; c = in_.Get()) {
            if (c == '<') {
                markup();
            } else {
                text(c);
            }
        }
        finish();
    }

    const std::string& Text() const { return out_; }

    // The result with secret values starred out.
    std::string Masked() const {
        std::string masked = out_;
        for (const auto& [at, length] : secrets_) masked.replace(at, length, length, '*');
        return masked;
    }

private:
    void text(int32_t c) {
        if (stack_.Open() == 0 && !isBlank(c)) topText_ = true;
        escape(out_, c);
    }

    // After '<': a tag, a comment, a declaration, an instruction, or a '<' of the text.
    void markup() {
        const int32_t c = in_.Get();
        if (isLetter(c)) return startTag(c);
        if (c == '/') {
            const int32_t next = in_.Get();
            if (isLetter(next)) return endTag(next);
            // "</" without a name is no tag.
            in_.Unget(next);
            return skipPast('>');
        }
        if (c == '!') return declaration();
        if (c == '?') return instruction();
        in_.Unget(c);
        text('<');
    }

    void skipPast(int32_t end) {
        for (int32_t c = in_.Get(false); c != 0 && c != end; c = in_.Get(false)) {}
    }

    int32_t skipBlanks() {
        int32_t c = in_.Get();
        while (isBlank(c)) c = in_.Get();
        return c;
    }

    // Letters, digits, '-', '_', '.' in lower case; a ':' becomes '_', so that no name needs a
    // namespace declaration.
    std::string readName(int32_t first) {
        std::string name(1, char(lower(first)));
        int32_t c = in_.Get();
        for (; isNameChar(c); c = in_.Get()) name += c == ':' ? '_' : char(lower(c));
        in_.Unget(c);
        return name;
    }

    void startTag(int32_t first) {
        const std::string name = readName(first);
        std::vector<Attribute> attributes;
        const bool closed = readAttributes(attributes);
        const char kind = classOf(name);
        const bool rawText = !closed && (name == "script" || name == "style");
        if (kind == 'B') {
            while (stack_.TopClass() == 'I') closeTop();
        } else if (name == "p" && stack_.TopName() == "p") {
            closeTop();
        }
        // Deeper than the limit, start tags are dropped; their content stays.
        const bool written = stack_.Open() < kMaxOpen;
        if (written) {
            if (stack_.Open() == 0) ++topElements_;
            const bool leaf = closed || kind == 'E';
            writeStartTag(name, attributes, leaf);
            if (!leaf && !rawText) stack_.Push(name, kind);
        }
        if (rawText) rawBody(name, written);
    }

    // Up to the end of the tag; true when it ended with "/>". An attribute without a value
    // takes its name as value; "xmlns" and repeated attributes are left out.
    bool readAttributes(std::vector<Attribute>& attributes) {
        for (;;) {
            const int32_t c = in_.Get();
            if (c == 0 || c == '>') return false;
            if (c == '/') {
                const int32_t next = in_.Get();
                if (next == '>') return true;
                in_.Unget(next);
                continue;
            }
            if (!isLetter(c) && c != '_') continue;
            Attribute attribute{readName(c), std::string()};
            const int32_t next = skipBlanks();
            if (next == '=') {
                attribute.value = readValue(attribute.quote);
            } else {
                in_.Unget(next);
                attribute.value = attribute.name;
            }
            if (attribute.name != "xmlns" && !attributeValue(attributes, attribute.name)) {
                attributes.push_back(std::move(attribute));
            }
        }
    }

    std::string readValue(char& quote) {
        std::string value;
        const int32_t c = skipBlanks();
        if (c == '"' || c == '\'') {
            quote = char(c);
            quotedValue(c, value);
            return value;
        }
        in_.Unget(c);
        for (;;) {
            const int32_t v = in_.Get();
            if (v == 0 || isBlank(v)) return value;
            if (v == '>' || (v == '/' && endsTag())) {
                in_.Unget(v);
                return value;
            }
            escape(value, v);
        }
    }

    // Whether a '>' comes next (it is left unread).
    bool endsTag() {
        const int32_t next = in_.Get();
        in_.Unget(next);
        return next == '>';
    }

    // The quote ends the value only before a blank, '/', '>' or the end of the text.
    void quotedValue(int32_t quote, std::string& value) {
        for (int32_t c = in_.Get(); c != 0; c = in_.Get()) {
            if (c == quote) {
                const int32_t next = in_.Get();
                in_.Unget(next);
                if (next == 0 || isBlank(next) || next == '/' || next == '>') return;
            }
            escape(value, c);
        }
    }

    void writeStartTag(const std::string& name, const std::vector<Attribute>& attributes,
                       bool leaf) {
        out_ += '<';
        out_ += name;
        for (const Attribute& a : attributes) {
            out_ += ' ';
            out_ += a.name;
            out_ += '=';
            out_ += a.quote;
            if (isSecret(name, attributes, a)) secrets_.emplace_back(out_.size(), a.value.size());
            out_ += a.value;
            out_ += a.quote;
        }
        out_ += leaf ? "/>" : ">";
    }

    // The body of a script or style element is text up to its end tag. In a script a quote
    // starts a string that the same quote or the end of the line ends, and an end tag inside
    // a string does not end the script.
    void rawBody(const std::string& name, bool written) {
        const bool strings = name == "script";
        int32_t quote = 0;
        for (int32_t c = in_.Get(false); c != 0; c = in_.Get(false)) {
            if (quote != 0) {
                if (c == quote || c == '\n' || c == '\r') {
                    quote = 0;
                } else if (c == '\\') {
                    escape(out_, c);
                    c = in_.Get(false);
                    if (c == 0) break;
                }
            } else if (strings && (c == '"' || c == '\'')) {
                quote = c;
            } else if (c == '<' && endTagFollows(name)) {
                break;
            }
            escape(out_, c);
        }
        if (written) out_ += "</" + name + ">";
    }

    // After '<': '/', the name in any case, blanks and '>' are read; else nothing is.
    bool endTagFollows(const std::string& name) {
        std::vector<int32_t> read;
        auto next = [&] {
            read.push_back(in_.Get(false));
            return read.back();
        };
        bool ends = next() == '/';
        for (size_t i = 0; ends && i < name.size(); ++i) ends = lower(next()) == name[i];
        if (ends) {
            int32_t c = next();
            while (isBlank(c)) c = next();
            ends = c == '>';
        }
        if (!ends) in_.Unget(read);
        return ends;
    }

    // An end tag closes the tags open above its own; one that matches no open tag is dropped.
    void endTag(int32_t first) {
        const std::string name = readName(first);
        skipPast('>');
        const int32_t at = stack_.Find(name);
        if (at == 0) return;
        while (stack_.Open() >= at) closeTop();
    }

    void closeTop() {
        out_ += "</";
        out_ += stack_.TopName();
        out_ += '>';
        stack_.Pop();
    }

    // After "<!": a comment, a CDATA section, or a declaration (a document type and the like),
    // which the result has no place for.
    void declaration() {
        if (in_.Accept("--")) return comment();
        if (in_.Accept("[CDATA[")) return cdata();
        skipPast('>');
    }

    // Up to "-->". XML allows no "--" inside a comment and no '-' at its end: a blank goes
    // between.
    void comment() {
        std::string body;
        for (int32_t c = in_.Get(false); c != 0; c = in_.Get(false)) {
            if (c == '>' && body.ends_with("--")) {
                body.resize(body.size() - 2);
                break;
            }
            append(body, c);
        }
        out_ += "<!--";
        for (const char c : body) {
            if (c == '-' && out_.back() == '-') out_ += ' ';
            out_ += c;
        }
        if (out_.back() == '-') out_ += ' ';
        out_ += "-->";
    }

    // Up to "]]>", as text.
    void cdata() {
        std::vector<int32_t> body;
        for (int32_t c = in_.Get(false); c != 0; c = in_.Get(false)) {
            if (c == '>' && body.size() >= 2 && body.back() == ']' &&
                body[body.size() - 2] == ']') {
                body.resize(body.size() - 2);
                break;
            }
            body.push_back(c);
        }
        for (const int32_t c : body) text(c);
    }

    // After "<?": an instruction up to "?>". An XML declaration is dropped (the result is
    // UTF-8 and its own start), as is a "<?" without a target name, up to '>'.
    void instruction() {
        std::string target;
        int32_t c = in_.Get(false);
        for (; isNameChar(c) && c != ':'; c = in_.Get(false)) target += char(c);
        in_.Unget(c);
        if (target.empty() || !(isLetter(uint8_t(target[0])) || target[0] == '_'))
            return skipPast('>');
        std::string data;
        Reader::Mark from = in_.Here();
        for (c = unclosed_ ? 0 : in_.Get(false); c != 0; c = in_.Get(false)) {
            if (c == '>' && data.ends_with('?')) {
                data.pop_back();
                break;
            }
            append(data, c);
        }
        // Never closed: it ends at its first '>', so that the page after it stays the page.
        // No later one is closed either, so they need not look again.
        if (c == 0) {
            unclosed_ = true;
            in_.Back(std::move(from));
            data.clear();
            for (c = in_.Get(false); c != 0 && c != '>'; c = in_.Get(false)) append(data, c);
        }
        if (EqualNoCase(target, "xml")) return;
        const size_t start = data.find_first_not_of(" \t\r\n");
        out_ += "<?" + target;
        if (start != std::string::npos) out_ += ' ' + data.substr(start);
        out_ += "?>";
    }

    // Closes what is still open; a text that is not one element (none at all included) goes
    // into an html element.
    void finish() {
        while (stack_.Open() > 0) closeTop();
        if (!topText_ && topElements_ == 1) return;
        static constexpr std::string_view open = "<html>";
        out_.insert(0, open);
        out_ += "</html>";
        for (auto& secret : secrets_) secret.first += open.size();
    }

    Reader in_;
    NameStack stack_;
    // No "?>" follows: an instruction found once to run to the end of the text.
    bool unclosed_ = false;
    std::string out_;
    // Elements and non-blank text outside every element.
    int32_t topElements_ = 0;
    bool topText_ = false;
    // Where secret values lie in the result, and their lengths.
    std::vector<std::pair<size_t, size_t>> secrets_;
};

void writeDebugCopy(const std::string& text) {
    TPtr<CBlock> copy = new CBlock;
    copy->Copy(text.c_str());
    copy->Save(HTMLCleaner::debugFile);
}

// The lines of the text, ended by LF, CR, CR LF or LF CR, appended to the list.
void addLines(CStrList& list, const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        list.StrInsert(text.substr(start, end - start).c_str(), atTail);
        start = end + 1;
        if (end + 1 < text.size() && text[end + 1] != text[end] &&
            (text[end + 1] == '\r' || text[end + 1] == '\n')) {
            ++start;
        }
    }
}

}  // namespace

HTMLCleaner::HTMLCleaner() { SetTypeCode(kType); }

HTMLCleaner::~HTMLCleaner() = default;

bool HTMLCleaner::Clean(TPtr<CBlock> block) {
    TL_ASSERT(block);
    if (block->Empty()) return false;
    Cleaning cleaning(block->Lock(), block->GetSize());
    cleaning.Run();
    block->Unlock();
    // Outside data reaches the current directory only when debugging is asked for.
    if (CArgs::FArg('D')) writeDebugCopy(cleaning.Masked());
    block->Copy(cleaning.Text().c_str());
    return !block->Empty();
}

bool HTMLCleaner::Clean(TPtr<CStrList> list) {
    TL_ASSERT(list);
    TPtr<CBlock> block = new CBlock;
    if (!list->ToBlock(block) || !Clean(block)) return false;
    list->Flush();
    addLines(*list, block->ToString());
    list->GotoHead();
    return true;
}
