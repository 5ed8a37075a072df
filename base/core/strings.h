// Helpers on zero-terminated byte texts. They work in place on buffers that the caller owns;
// where a result can grow the caller passes the buffer's size. Positions are 0-based.
// A blank is a byte whose unsigned value is at most 32 (bytes of 0x80 and above are letters).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/prefixb.h"

// The text of a printf format and its arguments, of any length.
std::string FormatV(const char* format, va_list args);

// The UTF-8 bytes of a code point.
std::string Utf8Of(uint32_t codePoint);
// Whether the byte continues a UTF-8 sequence (10xxxxxx) rather than beginning a character:
// a cut or a caret never stands before one.
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Searching: -1 when not found.
int16_t StrPos(const char* what, const char* text, bool ignoreCase = false);
int16_t WrdPos(const char* what, const char* text, bool ignoreCase = false);
int16_t ChrPos(char c, const char* text);
bool StrEmpty(const char* text);
bool IsDlm(char c);
bool IsBlank(char c);

// Building and cutting in place.
void ChrCpy(char* buffer, char c);
void ChrCat(char* text, char c, uint16_t size);
void StrNsrt(const char* what, char* text, uint16_t where, uint16_t size);
void ChrNsrt(char c, char* text, uint16_t where, uint16_t size);
void SubString(char* text, int32_t first, int32_t last);
void StrRemove(char* text, uint16_t first, uint16_t last);
void ChrRep(char oldChar, char newChar, char* text);
void PadStr(char* text, uint16_t width, uint16_t size);
void Before(const char* delimiter, const char* text, char* result, uint16_t size);
void After(const char* delimiter, const char* text, char* result, uint16_t size);

// ASCII case, whatever locale the process has set: only A-Z and a-z change, so the bytes of
// UTF-8 letters (0x80 and above) pass untouched. The comparisons fold to lower case, so "_"
// and "[" sort before letters: the order the system's sorted lists have always had. These are
// the library's only case folds.
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Eight characters (a word read from memory) upper-cased at once, each as AsciiUpper does it:
// the bytes from a to z lose 0x20, every other byte stays.
constexpr uint64_t AsciiUpper8(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    const uint64_t low7 = x & (ones * 0x7F);
    const uint64_t fromA = low7 + ones * (0x80 - 'a');
    const uint64_t pastZ = low7 + ones * (0x80 - 'z' - 1);
    const uint64_t letters = fromA & ~pastZ & ~x & (ones * 0x80);
    return x - (letters >> 2);
}
// Below, equal to or above 0 as strcmp after folding, bytes compared unsigned. Inline: it is
// the inner step of sorted insertion.
inline int32_t CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(AsciiLower(*a));
        const auto y = static_cast<unsigned char>(AsciiLower(*b));
        if (x != y || !x) return int32_t(x) - int32_t(y);
    }
}
bool EqualNoCase(std::string_view a, std::string_view b);
// A null text equals only a null text.
bool EqualNoCase(const char* a, const char* b);
// Where the first what begins in text, ignoring case; npos when nowhere.
size_t FindNoCase(std::string_view text, std::string_view what);

char* CapStr(char* text);
char* LwrStr(char* text);
char CapChr(char& c);
char LwrChr(char& c);

// Blanks, delimiters and quotes; the length-returning ones return the new length.
uint16_t Trim(char* text, whichEnd end);
uint16_t TrimDlm(char* text, whichEnd end);
uint16_t Squeeze(char* text, char c);
uint16_t SqueezeWS(char* text);
uint16_t Pack(char* text);
bool DeQuote(char* text);
// Copies without the blanks at the given ends, as Trim cuts them; a zero byte inside the text
// is a blank here too, and only at an end is it cut. Texts of any length.
std::string Trimmed(std::string_view text, whichEnd end = weBoth);
// Copies without any of the characters at the given ends: " \t" keeps line ends and controls.
std::string TrimmedOf(std::string_view text, std::string_view characters, whichEnd end = weBoth);

// XML escapes, in place: true when anything was escaped or decoded. A result that would not
// be shorter than the size is refused: the text stays as it was and the answer is false. The
// forms that answer a string size it for themselves.
bool EncodeXML(char* text, uint16_t size);
bool DecodeXML(char* text, uint16_t size);
std::string EncodedXML(std::string_view text);
std::string DecodedXML(std::string_view text);

// Keys and hashing. A key is domain + ':' + target type + '.' + key, without spaces and in
// upper case. The buffer form refuses a key that would not be shorter than the size: false,
// with an empty key when the buffer has room for one.
bool MakeKey(char* outKey, const char* domain, const char* targetType, const char* inKey,
             uint16_t size);
std::string MakeKey(const char* domain, const char* targetType, const char* inKey);
uint8_t MapChar(char c);

// Numbers.
bool IsNumber(const char* text);
int32_t StrToLong(const char* text);
int16_t StrToShort(const char* text);
double StrToDouble(const char* text);
int32_t DecToLong(const char* text);

// Byte order and shuffling.
void SetSwap(bool swap);
int16_t SwapShort(int16_t value);
int32_t SwapLong(int32_t value);
void Shuffle(char* buffer, int32_t n, int32_t seed);

// Time and identity.
void Pause(uint32_t milliseconds);
uint32_t GetTicks();
void GetTime(char* buffer, int16_t size);
int32_t LongTime(const char* text);
void GetDate(char* buffer, int16_t size);
int32_t LongDate(const char* text);
void GetGMT(char* buffer, int16_t size);
void GetID(char* buffer, int16_t size);
