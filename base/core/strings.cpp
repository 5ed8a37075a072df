#include "base/core/strings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/core/hshlist.h"
#include "platform/os/clock.h"
#include "platform/os/guid.h"

namespace {

std::atomic<bool> swapBytes{false};

constexpr const char kDays[] = "SunMonTueWedThuFriSat";
constexpr const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Classes by the C locale's rules, whatever locale the process has set.
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
bool asciiAlnum(char c) { return asciiDigit(c) || (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'); }

constexpr std::array<uint8_t, 256> makeCharClasses() {
    std::array<uint8_t, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = uint8_t(c - 'A' + 17);
        table[c - 'A' + 'a'] = uint8_t(c - 'A' + 17);
    }
    for (int c = '1'; c <= '9'; ++c) table[c] = uint8_t(c - '0');
    table['0'] = 10;
    table['.'] = 12;
    table['_'] = 13;
    return table;
}

constexpr std::array<uint8_t, 256> kCharClasses = makeCharClasses();

// A position that a 16-bit result cannot carry would wrap to a negative index: it counts
// as not found.
int16_t position(const char* found, const char* text) {
    if (!found) return -1;
    const ptrdiff_t at = found - text;
    return at <= INT16_MAX ? int16_t(at) : int16_t(-1);
}

const char* findText(const char* what, const char* from, bool ignoreCase) {
    if (!ignoreCase) return std::strstr(from, what);
    const size_t at = FindNoCase(from, what);
    return at == std::string_view::npos ? nullptr : from + at;
}

uint16_t trimWith(char* text, whichEnd end, bool (*strip)(char)) {
    if (StrEmpty(text)) return 0;
    size_t len = std::strlen(text);
    if (end == weBoth || end == weEnd) {
        while (len > 0 && strip(text[len - 1])) --len;
        text[len] = '\0';
    }
    if (end == weBoth || end == weStart) {
        size_t skip = 0;
        while (skip < len && strip(text[skip])) ++skip;
        std::memmove(text, text + skip, len - skip + 1);
        len -= skip;
    }
    return uint16_t(len);
}

template <typename Strip>
std::string trimmedWith(std::string_view text, whichEnd end, Strip strip) {
    if (end == weBoth || end == weStart) {
        while (!text.empty() && strip(text.front())) text.remove_prefix(1);
    }
    if (end == weBoth || end == weEnd) {
        while (!text.empty() && strip(text.back())) text.remove_suffix(1);
    }
    return std::string(text);
}

// The part of a text between its leading and its trailing blanks.
struct Span {
    const char* begin;
    const char* end;
};

Span trimmed(const char* text) {
    Span s{text, text + std::strlen(text)};
    while (s.begin < s.end && IsBlank(*s.begin)) ++s.begin;
    while (s.end > s.begin && IsBlank(s.end[-1])) --s.end;
    return s;
}

bool startsHex(const char* p, const char* end) {
    return end - p >= 2 && p[0] == '0' && AsciiUpper(p[1]) == 'X';
}

bool hexLetter(char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F'; }

// Conversions as a 32-bit runtime gives them: a signed overflow sticks at the limit, an
// unsigned one at all ones, and unsigned values above INT32_MAX wrap to negative.
int32_t signedValue(const char* s, int base) {
    const long long v = std::strtoll(s, nullptr, base);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

int32_t unsignedValue(const char* s, int base) {
    const unsigned long long v = std::strtoull(s, nullptr, base);
    return int32_t(uint32_t(std::min<unsigned long long>(v, UINT32_MAX)));
}

// The runtime's conversions stop at a trailing 'L' or blank by themselves, so they can read
// the text where it stands.
int32_t numberValue(const char* text) {
    const Span s = trimmed(text);
    if (*s.begin == '-') return signedValue(s.begin, 0);
    return unsignedValue(s.begin, startsHex(s.begin, s.end) ? 16 : 10);
}

// The five named entities, in the order they are tested when decoding.
struct Entity {
    const char* text;
    char c;
};
constexpr Entity kEntities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'},
};

const char* entityFor(char c) {
    for (const Entity& e : kEntities) {
        if (e.c == c) return e.text;
    }
    return nullptr;
}

// Control bytes and bytes above 0x80 are written as "&#0x" with two hex digits and ';'.
bool escapedAsNumber(unsigned char b) { return b < 0x20 || b > 0x80; }
constexpr size_t kNumberLength = 7;

size_t encodedLength(char c) {
    if (escapedAsNumber((unsigned char)c)) return kNumberLength;
    const char* entity = entityFor(c);
    return entity ? std::strlen(entity) : 1;
}

int digitValue(char c, int base) {
    if (asciiDigit(c)) return c - '0';
    const char u = AsciiUpper(c);
    if (base == 16 && u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

size_t putUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// The byte at p, or NUL at and past the end of the text.
char byteAt(const char* p, const char* end) { return p < end ? *p : '\0'; }

// A numeric reference at p ("&#..."), in a text that ends at end. "&#0xNN;" is the byte form
// that EncodeXML writes and gives that byte back; "&#NN;" and "&#xNN;" are XML character
// references and give the character in UTF-8. Returns the bytes written to out (0 when p
// starts no valid reference) and sets used to the length of the reference. Every form is
// longer than what it gives.
size_t decodeReference(const char* p, const char* end, char* out, size_t& used) {
    const char* q = p + 2;
    const bool byteForm = byteAt(q, end) == '0' && AsciiUpper(byteAt(q + 1, end)) == 'X';
    int base = 10;
    if (byteForm) {
        q += 2;
        base = 16;
    } else if (AsciiUpper(byteAt(q, end)) == 'X') {
        ++q;
        base = 16;
    }
    const char* digits = q;
    uint32_t value = 0;
    for (int d = digitValue(byteAt(q, end), base); d >= 0; d = digitValue(byteAt(++q, end), base)) {
        value = value * uint32_t(base) + uint32_t(d);
        if (value > 0x10FFFF) return 0;
    }
    if (q == digits || byteAt(q, end) != ';' || value == 0) return 0;
    if (byteForm ? value > 0xFF : (value >= 0xD800 && value <= 0xDFFF)) return 0;
    used = size_t(q + 1 - p);
    if (byteForm) {
        out[0] = char(value);
        return 1;
    }
    return putUtf8(value, out);
}

// The entity or reference at the start of the text (which starts with '&'), as
// decodeReference answers.
size_t decodeEntityAt(std::string_view text, char* out, size_t& used) {
    for (const Entity& e : kEntities) {
        if (text.starts_with(e.text)) {
            out[0] = e.c;
            used = std::strlen(e.text);
            return 1;
        }
    }
    return byteAt(text.data() + 1, text.data() + text.size()) == '#'
               ? decodeReference(text.data(), text.data() + text.size(), out, used)
               : 0;
}

// The three parts of "a<sep>b<sep>c"; false when a part is missing or empty.
bool splitThree(const char* text, char sep, int32_t (&parts)[3]) {
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        const char* end = i < 2 ? std::strchr(p, sep) : p + std::strlen(p);
        if (!end || end == p) return false;
        parts[i] = signedValue(p, 10);
        p = end + 1;
    }
    return true;
}

void copyResult(const char* work, char* buffer, int16_t size) {
    TL_ASSERT(int32_t(std::strlen(work)) < size);
    std::strcpy(buffer, work);
}

}  // namespace

std::string Utf8Of(uint32_t codePoint) {
    char bytes[4];
    return std::string(bytes, putUtf8(codePoint, bytes));
}

int16_t StrPos(const char* what, const char* text, bool ignoreCase) {
    if (!what || !text) return -1;
    return position(findText(what, text, ignoreCase), text);
}

int16_t WrdPos(const char* what, const char* text, bool ignoreCase) {
    if (StrEmpty(what) || !text) return -1;
    const size_t len = std::strlen(what);
    for (const char* p = findText(what, text, ignoreCase); p;
         p = findText(what, p + len, ignoreCase)) {
        const bool startsWord = p == text || IsDlm(p[-1]);
        const bool endsWord = p[len] == '\0' || IsDlm(p[len]);
        if (startsWord && endsWord) return position(p, text);
    }
    return -1;
}

int16_t ChrPos(char c, const char* text) {
    if (!text) return -1;
    for (const char* p = text; *p; ++p) {
        if (*p == c) return position(p, text);
    }
    return -1;
}

bool StrEmpty(const char* text) { return !text || !*text; }

bool IsDlm(char c) { return (unsigned char)c < 0x80 && !asciiAlnum(c); }

bool IsBlank(char c) { return (unsigned char)c <= 32; }

void ChrCpy(char* buffer, char c) {
    buffer[0] = c;
    buffer[1] = '\0';
}

void ChrCat(char* text, char c, uint16_t size) {
    const size_t len = std::strlen(text);
    TL_ASSERT_AS(int32_t(len) < int32_t(size) - 1, "strlen(_s) < _size-1");
    text[len] = c;
    text[len + 1] = '\0';
}

void StrNsrt(const char* what, char* text, uint16_t where, uint16_t size) {
    const size_t lenS = std::strlen(what);
    const size_t lenT = std::strlen(text);
    TL_ASSERT_AS(lenS + lenT < size, "lenS + lenT < _size");
    TL_ASSERT_AS(where <= lenT, "_where <= lenT");
    std::memmove(text + where + lenS, text + where, lenT - where + 1);
    std::memcpy(text + where, what, lenS);
}

void ChrNsrt(char c, char* text, uint16_t where, uint16_t size) {
    const size_t len = std::strlen(text);
    TL_ASSERT_AS(int32_t(len) < int32_t(size) - 1, "len < _size-1");
    TL_ASSERT_AS(where <= len, "_where <= len");
    std::memmove(text + where + 1, text + where, len - where + 1);
    text[where] = c;
}

// Indexes outside the text, or a range that runs backwards, keep nothing.
void SubString(char* text, int32_t first, int32_t last) {
    if (StrEmpty(text)) return;
    const int64_t len = int64_t(std::strlen(text));
    if (first < 0 || first > last || last >= len) {
        text[0] = '\0';
        return;
    }
    std::memmove(text, text + first, size_t(last - first + 1));
    text[last - first + 1] = '\0';
}

// The last character is never removed: a range that reaches it leaves the text alone.
void StrRemove(char* text, uint16_t first, uint16_t last) {
    if (!text) return;
    const size_t len = std::strlen(text);
    if (first > last || size_t(last) + 1 >= len) return;
    std::memmove(text + first, text + last + 1, len - last);
}

void ChrRep(char oldChar, char newChar, char* text) {
    TL_ASSERT_AS(oldChar != '\0', "_old");
    for (char* p = text; *p; ++p) {
        if (*p != oldChar) continue;
        *p = newChar;
        if (newChar == '\0') return;
    }
}

void PadStr(char* text, uint16_t width, uint16_t size) {
    size_t len = std::strlen(text);
    while (len < width && len + 1 < size) text[len++] = ' ';
    text[len] = '\0';
}

void Before(const char* delimiter, const char* text, char* result, uint16_t size) {
    std::memset(result, 0, size);
    const char* found = std::strstr(text, delimiter);
    if (!found || size == 0) return;
    const size_t len = std::min(size_t(found - text), size_t(size - 1));
    std::memcpy(result, text, len);
}

void After(const char* delimiter, const char* text, char* result, uint16_t size) {
    std::memset(result, 0, size);
    const char* p = std::strstr(text, delimiter);
    if (!p) return;
    p += std::strlen(delimiter);
    if (!*p) return;
    TL_ASSERT_AS(std::strlen(p) < size, "strlen((const Pchar)p)<size_t(_sz)");
    std::strcpy(result, p);
}

char* CapStr(char* text) {
    for (char* p = text; p && *p; ++p) *p = AsciiUpper(*p);
    return text;
}

char* LwrStr(char* text) {
    for (char* p = text; p && *p; ++p) *p = AsciiLower(*p);
    return text;
}

char CapChr(char& c) { return c = AsciiUpper(c); }

char LwrChr(char& c) { return c = AsciiLower(c); }

namespace {

bool sameLetter(char x, char y) { return AsciiLower(x) == AsciiLower(y); }

}  // namespace

// Eight characters at a time, the last eight of a text of eight or more overlapping those
// before them: the keys of maps and tables are compared so on every look-up.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto sameWord = [&](size_t i) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        return x == y || AsciiUpper8(x) == AsciiUpper8(y);
    };
    if (a.size() < 8) return std::equal(a.begin(), a.end(), b.begin(), sameLetter);
    for (size_t i = 0; i + 8 < a.size(); i += 8) {
        if (!sameWord(i)) return false;
    }
    return sameWord(a.size() - 8);
}

bool EqualNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return EqualNoCase(std::string_view(a), std::string_view(b));
}

size_t FindNoCase(std::string_view text, std::string_view what) {
    const auto at = std::search(text.begin(), text.end(), what.begin(), what.end(), sameLetter);
    return at == text.end() && !what.empty() ? std::string_view::npos : size_t(at - text.begin());
}

uint16_t Trim(char* text, whichEnd end) { return trimWith(text, end, IsBlank); }

uint16_t TrimDlm(char* text, whichEnd end) { return trimWith(text, end, IsDlm); }

std::string Trimmed(std::string_view text, whichEnd end) { return trimmedWith(text, end, IsBlank); }

std::string TrimmedOf(std::string_view text, std::string_view characters, whichEnd end) {
    return trimmedWith(
        text, end, [characters](char c) { return characters.find(c) != std::string_view::npos; });
}

uint16_t Squeeze(char* text, char c) {
    size_t w = 0;
    for (size_t r = 0; text[r]; ++r) {
        if (text[r] == c && w > 0 && text[w - 1] == c) continue;
        text[w++] = text[r];
    }
    text[w] = '\0';
    return uint16_t(w);
}

uint16_t SqueezeWS(char* text) {
    size_t w = 0;
    bool inBlanks = false;
    for (size_t r = 0; text[r]; ++r) {
        const bool blank = IsBlank(text[r]);
        if (!blank)
            text[w++] = text[r];
        else if (!inBlanks)
            text[w++] = ' ';
        inBlanks = blank;
    }
    text[w] = '\0';
    return uint16_t(w);
}

uint16_t Pack(char* text) {
    size_t w = 0;
    for (size_t r = 0; text[r]; ++r) {
        if (text[r] != ' ' || r == 0) text[w++] = text[r];
    }
    text[w] = '\0';
    return uint16_t(w);
}

bool DeQuote(char* text) {
    if (StrEmpty(text) || (text[0] != '\'' && text[0] != '"')) return false;
    const char quote = text[0];
    char* w = text;
    for (const char* r = text; *r; ++r) {
        if (*r == '\\') {
            if (!*++r) break;
            *w++ = *r;
        } else if (*r != quote) {
            *w++ = *r;
        }
    }
    *w = '\0';
    return true;
}

namespace {

size_t encodedTotal(std::string_view text) {
    size_t total = 0;
    for (const char c : text) total += encodedLength(c);
    return total;
}

// Writes the escaped form of the text, total bytes long, into out from its end backwards, so
// that out may be the text itself when it has the room.
void encodeInto(std::string_view text, char* out, size_t total) {
    size_t w = total;
    for (size_t r = text.size(); r-- > 0;) {
        const char c = text[r];
        const size_t n = encodedLength(c);
        w -= n;
        if (n == 1) {
            out[w] = c;
        } else if (escapedAsNumber((unsigned char)c)) {
            char number[kNumberLength + 1];
            std::snprintf(number, sizeof number, "&#0x%02x;", (unsigned char)c);
            std::memcpy(out + w, number, n);
        } else {
            std::memcpy(out + w, entityFor(c), n);
        }
    }
}

// Decodes into out, which has room for the text: every entity is longer than what it stands
// for. Answers the decoded length.
size_t decodeInto(std::string_view text, char* out) {
    size_t w = 0;
    for (size_t r = 0; r < text.size();) {
        char bytes[4];
        size_t used = 0;
        const size_t n = text[r] == '&' ? decodeEntityAt(text.substr(r), bytes, used) : 0;
        if (n == 0) {
            out[w++] = text[r++];
            continue;
        }
        std::memcpy(out + w, bytes, n);
        w += n;
        r += used;
    }
    return w;
}

}  // namespace

bool EncodeXML(char* text, uint16_t size) {
    const std::string_view view(text);
    const size_t total = encodedTotal(view);
    if (total == view.size() || total >= size) return false;
    text[total] = '\0';
    encodeInto(view, text, total);
    return true;
}

std::string EncodedXML(std::string_view text) {
    std::string out(encodedTotal(text), '\0');
    encodeInto(text, out.data(), out.size());
    return out;
}

bool DecodeXML(char* text, uint16_t size) {
    const std::string_view view(text);
    if (view.find('&') == std::string_view::npos) return false;
    std::string decoded(view.size(), '\0');
    decoded.resize(decodeInto(view, decoded.data()));
    if (decoded.size() == view.size() || decoded.size() >= size) return false;
    std::memcpy(text, decoded.c_str(), decoded.size() + 1);
    return true;
}

std::string DecodedXML(std::string_view text) {
    std::string out(text.size(), '\0');
    out.resize(decodeInto(text, out.data()));
    return out;
}

std::string MakeKey(const char* domain, const char* targetType, const char* inKey) {
    std::string key = std::string(domain) + ':' + targetType + '.' + inKey;
    // Pack's 16-bit count would cut a longer key short: the text's own end tells.
    Pack(key.data());
    key.resize(std::strlen(key.c_str()));
    CapStr(key.data());
    return key;
}

// The separators count too, so a key that exactly fills the buffer is refused, not written
// one byte past it.
bool MakeKey(char* outKey, const char* domain, const char* targetType, const char* inKey,
             uint16_t size) {
    const size_t length = std::strlen(domain) + std::strlen(targetType) + std::strlen(inKey) + 2;
    if (length >= size) {
        if (size > 0) outKey[0] = '\0';
        return false;
    }
    const std::string key = MakeKey(domain, targetType, inKey);
    std::memcpy(outKey, key.c_str(), key.size() + 1);
    return true;
}

uint8_t MapChar(char c) { return kCharClasses[(unsigned char)c]; }

// Declared with the hashed list; here, beside the classes it reads for every character.
namespace {

// Four characters of a class taken in one step: h * 43^4 plus their own part, worked out beside
// the chain of multiplications that carries h, so that the chain grows by one multiplication
// per four characters rather than one per character. The sum is the same modulo 2^32.
constexpr uint32_t k43to4 = 43u * 43u * 43u * 43u;

uint32_t fourClasses(uint32_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return h * k43to4 + (((a * 43 + b) * 43 + c) * 43 + d);
}

}  // namespace

// A character is read only once the one before it is known to have a class, and so not to be
// the terminating NUL.
uint32_t TextHash(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        const uint32_t a = kCharClasses[p[0]];
        if (a) {
            const uint32_t b = kCharClasses[p[1]];
            const uint32_t c = b ? kCharClasses[p[2]] : 0;
            const uint32_t d = c ? kCharClasses[p[3]] : 0;
            if (d) {
                h = fourClasses(h, a, b, c, d);
                p += 4;
                continue;
            }
        }
        // One character: the end, one without a class, or one of a run cut short by either.
        if (!*p) return h;
        if (a) h = h * 43 + a;
        ++p;
    }
}

// A text that stops at a NUL hashes as the text before it.
uint32_t TextHash(std::string_view text) {
    uint32_t h = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        if (size - i >= 4) {
            const uint32_t a = kCharClasses[p[i]];
            const uint32_t b = kCharClasses[p[i + 1]];
            const uint32_t c = kCharClasses[p[i + 2]];
            const uint32_t d = kCharClasses[p[i + 3]];
            if (a && b && c && d) {
                h = fourClasses(h, a, b, c, d);
                i += 4;
                continue;
            }
        }
        if (!p[i]) break;
        if (const uint32_t c = kCharClasses[p[i]]) h = h * 43 + c;
        ++i;
    }
    return h;
}

bool IsNumber(const char* text) {
    if (StrEmpty(text)) return false;
    auto [p, end] = trimmed(text);
    const bool hex = startsHex(p, end);
    if (!hex && (p == end || (*p != '+' && *p != '-' && !asciiDigit(*p)))) return false;
    if (AsciiUpper(end[-1]) == 'L') --end;
    p += hex ? 2 : (asciiDigit(*p) ? 0 : 1);
    for (; p < end; ++p) {
        if (!asciiDigit(*p) && !(hex && hexLetter(*p))) return false;
    }
    return true;
}

int32_t StrToLong(const char* text) { return numberValue(text); }

int16_t StrToShort(const char* text) { return int16_t(numberValue(text)); }

// The leading decimal number only: the C library would also read "inf", "nan" and hexadecimal
// forms, which no text of the system means as numbers.
double StrToDouble(const char* text) {
    if (!text) return 0.0;
    const char* p = text;
    while (IsBlank(*p) && *p) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (asciiDigit(*p)) ++p;
    if (*p == '.') ++p;
    while (asciiDigit(*p)) ++p;
    if (p == digits || (p == digits + 1 && *digits == '.')) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (asciiDigit(*exponent)) {
            p = exponent;
            while (asciiDigit(*p)) ++p;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

int32_t DecToLong(const char* text) { return signedValue(text, 10); }

void SetSwap(bool swap) { swapBytes.store(swap, std::memory_order_relaxed); }

int16_t SwapShort(int16_t value) {
    if (!swapBytes.load(std::memory_order_relaxed)) return value;
    return int16_t(__builtin_bswap16(uint16_t(value)));
}

int32_t SwapLong(int32_t value) {
    if (!swapBytes.load(std::memory_order_relaxed)) return value;
    return int32_t(__builtin_bswap32(uint32_t(value)));
}

// The draw is unsigned so that a negative seed still picks indexes inside the buffer.
void Shuffle(char* buffer, int32_t n, int32_t seed) {
    uint32_t draw = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (draw == 0) draw = seed != 0 ? uint32_t(seed) : uint32_t(std::rand());
        std::swap(buffer[i], buffer[draw % uint32_t(n)]);
        draw >>= 1;
    }
}

void Pause(uint32_t milliseconds) { os::SleepMs(milliseconds); }

uint32_t GetTicks() { return os::TickCount(); }

void GetTime(char* buffer, int16_t size) {
    const os::CivilTime t = os::LocalNow();
    char work[sizeWord];
    std::snprintf(work, sizeof work, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    copyResult(work, buffer, size);
}

int32_t LongTime(const char* text) {
    int32_t parts[3];
    if (!splitThree(text, ':', parts)) return 0;
    return int32_t(int64_t(parts[0]) * 10000 + int64_t(parts[1]) * 100 + parts[2]);
}

void GetDate(char* buffer, int16_t size) {
    const os::CivilTime t = os::LocalNow();
    char work[sizeWord];
    std::snprintf(work, sizeof work, "%.3s %d, %d", kMonths + 3 * (t.month - 1), t.day, t.year);
    copyResult(work, buffer, size);
}

int32_t LongDate(const char* text) {
    int32_t parts[3];
    if (!splitThree(text, '/', parts)) return 0;
    return int32_t(int64_t(parts[2]) * 10000 + int64_t(parts[0]) * 100 + parts[1]);
}

// Written out by hand for a year of four digits: every reply of the book server carries the
// date, and formatting it costs more than the rest of the reply's head.
void GetGMT(char* buffer, int16_t size) {
    TL_ASSERT_AS(size > 29, "_size > 29");
    std::memset(buffer, 0, size_t(size));
    const os::CivilTime t = os::UtcNow();
    if (t.year < 1000 || t.year > 9999) {
        std::snprintf(buffer, size_t(size), "%.3s, %02d %.3s %d %02d:%02d:%02d GMT",
                      kDays + 3 * t.weekDay, t.day, kMonths + 3 * (t.month - 1), t.year, t.hour,
                      t.minute, t.second);
        return;
    }
    char* p = buffer;
    const auto text = [&p](const char* from, size_t length) {
        std::memcpy(p, from, length);
        p += length;
    };
    const auto twoDigits = [&p](int32_t n) {
        *p++ = char('0' + n / 10 % 10);
        *p++ = char('0' + n % 10);
    };
    text(kDays + 3 * t.weekDay, 3);
    text(", ", 2);
    twoDigits(t.day);
    text(" ", 1);
    text(kMonths + 3 * (t.month - 1), 3);
    text(" ", 1);
    twoDigits(t.year / 100);
    twoDigits(t.year % 100);
    text(" ", 1);
    twoDigits(t.hour);
    text(":", 1);
    twoDigits(t.minute);
    text(":", 1);
    twoDigits(t.second);
    text(" GMT", 4);
}

void GetID(char* buffer, int16_t size) {
    TL_ASSERT_AS(size >= 33, "_size >= 33");
    std::memset(buffer, 0, size_t(size));
    const std::string text = os::GuidText(os::NewGuid());
    char* w = buffer;
    for (char c : text) {
        if (asciiAlnum(c)) *w++ = c;
    }
}

std::string FormatV(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (length <= 0) return std::string();
    std::string text(size_t(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}
