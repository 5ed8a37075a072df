#include "base/core/record.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strings.h"

namespace {

// Delimiters for records that are started by a field operation rather than from a text.
constexpr char kAppendDelimiter = '\xFE';
constexpr char kNameDelimiter = '\xAD';

bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

// The character in every byte of a word, and the bytes of a word that are zero, each marked
// by its high bit.
constexpr uint64_t spread(char c) { return 0x0101010101010101ull * uint8_t(c); }
constexpr uint64_t zeroBytes(uint64_t x) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x | low7);
}

#if defined(__SSE2__)
// Of the sixteen characters from p, those that are the delimiter and, when quotes count, those
// that are quotes, each marked by a bit.
struct Marks {
    uint32_t delimiters;
    uint32_t quotes;
};
Marks marks16(const char* p, char delimiter, bool quotes) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    Marks marks{uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8(delimiter)))), 0};
    if (quotes) {
        marks.quotes = uint32_t(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(chars, _mm_set1_epi8('\''))),
                                           _mm_cmpeq_epi8(chars, _mm_set1_epi8('`')))));
    }
    return marks;
}
#endif

// The offset of the first character at or after i that is the delimiter or, when quotes count,
// a quote; size when there is none. Sixteen or eight characters are tested at a time, the rest
// one by one.
size_t nextMark(const char* chars, size_t i, size_t size, char delimiter, bool quotes) {
#if defined(__SSE2__)
    for (; size - i >= 16; i += 16) {
        const Marks marks = marks16(chars + i, delimiter, quotes);
        if (const uint32_t hits = marks.delimiters | marks.quotes)
            return i + size_t(std::countr_zero(hits));
    }
    // The last few of a text of sixteen or more: the sixteen that end it, less those before i.
    if (i < size && size >= 16) {
        const Marks marks = marks16(chars + size - 16, delimiter, quotes);
        const uint32_t hits = (marks.delimiters | marks.quotes) >> (16 - (size - i));
        return hits ? i + size_t(std::countr_zero(hits)) : size;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t d = spread(delimiter);
        for (; size - i >= 8; i += 8) {
            uint64_t word;
            std::memcpy(&word, chars + i, 8);
            uint64_t hits = zeroBytes(word ^ d);
            if (quotes) {
                hits |= zeroBytes(word ^ spread('"')) | zeroBytes(word ^ spread('\'')) |
                        zeroBytes(word ^ spread('`'));
            }
            if (hits) return i + size_t(std::countr_zero(hits)) / 8;
        }
    }
    for (; i < size; ++i) {
        if (chars[i] == delimiter || (quotes && isQuote(chars[i]))) return i;
    }
    return size;
}

// The offset of the first delimiter at or after from that stands outside a quoted part, or
// the text's length. The scan starts outside quotes, as it does after any such delimiter.
// Outside quoted parts sixteen or eight characters are tested at a time.
size_t nextDelimiter(std::string_view text, size_t from, bool quotes) {
    if (text.empty()) return 0;
    const char* chars = text.data();
    const size_t size = text.size();
    const char delimiter = chars[0];
    if (from >= size) return size;
    for (size_t i = nextMark(chars, from, size, delimiter, quotes); i < size;
         i = nextMark(chars, i + 1, size, delimiter, quotes)) {
        const char c = chars[i];
        if (c == delimiter) return i;
        // A quote: the quoted part ends at the next such quote not preceded by a backslash.
        for (++i; i < size && !(chars[i] == c && chars[i - 1] != '\\'); ++i) {}
        if (i >= size) break;
    }
    return size;
}

// Copies n characters; the short ones that fields mostly are in two overlapping moves rather
// than through a call.
void copyChars(char* to, const char* from, size_t n) {
    if (n >= 8 && n <= 16) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

int16_t countFields(std::string_view text, bool quotes) {
    int16_t count = 0;
    for (size_t at = nextDelimiter(text, 0, quotes); at < text.size();
         at = nextDelimiter(text, at + 1, quotes)) {
        ++count;
    }
    return count;
}

// A field's place in the text.
struct FieldSpan {
    size_t begin = 0;
    size_t length = 0;
};

// Field n, counted from 1; false when the text has fewer fields.
bool locate(std::string_view text, bool quotes, int32_t n, FieldSpan& span) {
    if (n < 1 || text.empty()) return false;
    // The text opens with its delimiter, so field 1 starts after its first character.
    size_t at = 1;
    for (int32_t k = 1; k < n; ++k) {
        at = nextDelimiter(text, at, quotes);
        if (at >= text.size()) return false;
        ++at;
    }
    span.begin = at;
    span.length = nextDelimiter(text, at, quotes) - at;
    return true;
}

// Field n with a negative n counted from the end; 0 when it is beyond the accepted numbers.
int32_t resolve(std::string_view text, bool quotes, int16_t n) {
    if (std::abs(n) > maxNrFields) return 0;
    return n < 0 ? n + countFields(text, quotes) + 1 : n;
}

std::string_view fieldOf(std::string_view text, bool quotes, int16_t n) {
    FieldSpan span;
    if (!locate(text, quotes, resolve(text, quotes, n), span)) return {};
    return text.substr(span.begin, span.length);
}

// The value of a field of one to nine decimal digits and nothing else, which IsNumber accepts
// and the number readers read as it stands; false for any other field, which is read the long
// way (trimmed, signs, hexadecimal, a trailing L, values past 32 bits).
bool plainNumber(std::string_view field, int32_t& value) {
    if (field.empty() || field.size() > 9) return false;
    int32_t read = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        read = read * 10 + (c - '0');
    }
    value = read;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) CapChr(c);
    return text;
}

// Whether the value can change how the text around it is cut: only a delimiter or a quote can.
bool mayCut(std::string_view value, char delimiter, bool quotes) {
    for (char c : value) {
        if (c == delimiter || (quotes && isQuote(c))) return true;
    }
    return false;
}

// Checks a changed text in which the value is to stand as field n of a record of the given
// number of fields. The value is stored as it is, so it is accepted only when it reads back
// as that one field with its own text: a delimiter outside its quoted parts would make new
// fields, and a quote it leaves open would swallow the fields after it. A value put behind
// the old end of the text is always checked: a quote left open there would swallow it.
uint32_t check(std::string_view text, bool quotes, int32_t n, std::string_view value,
               int16_t fields, bool appended) {
    if (text.size() > size_t(maxSizeRecord)) return errRecordTooLong;
    if (!appended && !mayCut(value, text[0], quotes)) return 0;
    FieldSpan span;
    const bool same = countFields(text, quotes) == fields && locate(text, quotes, n, span) &&
                      text.substr(span.begin, span.length) == value;
    return same ? 0 : errFieldQuoting;
}

uint32_t checkValue(const char* value) {
    TL_ASSERT(value);
    return std::strlen(value) >= size_t(maxSizeField) ? errFieldTooLong : 0;
}

// Replaces field n of the text by the value; 0 or the error that refused it.
uint32_t replaceIn(std::string& text, bool quotes, int16_t n, const char* value) {
    if (uint32_t error = checkValue(value)) return error;
    const int32_t k = resolve(text, quotes, n);
    FieldSpan span;
    if (!locate(text, quotes, k, span)) return errNoField;
    std::string changed = text;
    changed.replace(span.begin, span.length, value);
    if (uint32_t error = check(changed, quotes, k, value, countFields(text, quotes), false)) {
        return error;
    }
    text = std::move(changed);
    return 0;
}

// Inserts the value as field n, moving the old field n and those after it up by one; n one
// beyond the last field appends it. An empty text takes a first field behind the given
// delimiter, or refuses when there is none.
uint32_t insertIn(std::string& text, bool quotes, int16_t n, const char* value,
                  char emptyDelimiter) {
    if (uint32_t error = checkValue(value)) return error;
    if (text.empty()) {
        if (!emptyDelimiter || n != 1) return errNoField;
        const std::string changed = std::string(1, emptyDelimiter) + value;
        if (uint32_t error = check(changed, quotes, 1, value, 1, false)) return error;
        text = changed;
        return 0;
    }
    const int16_t count = countFields(text, quotes);
    const int32_t k = std::abs(n) > maxNrFields ? 0 : (n < 0 ? n + count + 1 : n);
    if (k < 1 || k > count + 1) return errNoField;
    std::string changed = text;
    FieldSpan span;
    const bool appended = !locate(text, quotes, k, span);
    if (appended) {
        changed += text[0];
        changed += value;
    } else {
        changed.insert(span.begin, std::string(value) + text[0]);
    }
    if (uint32_t error = check(changed, quotes, k, value, int16_t(count + 1), appended)) {
        return error;
    }
    text = std::move(changed);
    return 0;
}

// Removes field n and the delimiter in front of it.
uint32_t eraseIn(std::string& text, bool quotes, int16_t n) {
    FieldSpan span;
    if (!locate(text, quotes, resolve(text, quotes, n), span)) return errNoField;
    text.erase(span.begin - 1, span.length + 1);
    return 0;
}

// The file of a file form; anything else is a programmer's error.
TPtr<CFile> fileOf(const TPtr<CAtom>& object) {
    TL_ASSERT_AS(object, "File");
    return tlCast<CFile>(object);
}

bool holdsLineEnd(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

}  // namespace

size_t RecordFieldEnd(std::string_view text, size_t from) {
    return nextDelimiter(text, from, true);
}

// An empty text makes a record of one empty field; a text over the limit makes none.
std::string_view RecordField(std::string_view text, int16_t n) {
    if (text.empty() || text.size() > size_t(maxSizeRecord)) return {};
    return fieldOf(text, true, n);
}

CRecord::CRecord() { SetTypeCode(kType); }

CRecord::CRecord(TPtr<CRecord> other) : CRecord() {
    TL_ASSERT(other);
    quotes_ = other->quotes_;
    names_ = other->names_;
    text_ = other->text_;
    reindex();
}

CRecord::CRecord(const char* text) : CRecord() {
    TL_ASSERT_AS(text, "_chars");
    if (std::strlen(text) > size_t(maxSizeRecord)) {
        SetError(errRecordTooLong);
        return;
    }
    text_ = text;
    reindex();
}

CRecord::CRecord(const char* text, const char* delimiter) : CRecord() {
    NewRecord(text, delimiter);
}

CRecord::CRecord(int16_t nrFields, const char* delimiter) : CRecord() {
    TL_ASSERT_AS(!StrEmpty(delimiter), "!StrEmpty(_delm)");
    TL_ASSERT_AS(nrFields > 0, "0 < _nrFields && _nrFields <= maxSizeRecord");
    if (nrFields > maxSizeRecord) {
        SetError(errRecordTooLong);
        return;
    }
    text_.assign(size_t(nrFields), delimiter[0]);
    delimAdded_ = true;
    reindex();
}

CRecord::CRecord(const char* text, TPtr<CRecord> sizes) : CRecord() { NewRecord(text, sizes); }

CRecord::~CRecord() = default;

void CRecord::NewRecord(TPtr<CRecord> other) {
    TL_ASSERT(other);
    delimAdded_ = other->delimAdded_;
    quotes_ = other->quotes_;
    names_ = other->names_;
    text_ = other->text_;
    reindex();
    SetDirty(false);
}

bool CRecord::NewRecord(const char* text) {
    SetError(0);
    if (StrEmpty(text)) text = " ";
    const size_t length = std::strlen(text);
    if (length > size_t(maxSizeRecord)) return Fail(errRecordTooLong);
    text_.assign(text, length);
    reindex();
    delimAdded_ = false;
    SetDirty(false);
    return true;
}

bool CRecord::NewRecord(const char* text, const char* delimiter) {
    SetError(0);
    TL_ASSERT_AS(!StrEmpty(delimiter), "!StrEmpty(_delm)");
    if (!text) text = "";
    if (std::strlen(text) + 1 > size_t(maxSizeRecord)) return Fail(errRecordTooLong);
    // Built apart first: the text may be this record's own.
    text_ = std::string(1, delimiter[0]) + text;
    reindex();
    delimAdded_ = true;
    SetDirty(false);
    return true;
}

bool CRecord::NewRecord(int16_t nrFields, const char* delimiter) {
    SetError(0);
    TL_ASSERT_AS(!StrEmpty(delimiter), "!StrEmpty(_delm)");
    TL_ASSERT_AS(nrFields > 0, "0 < _nrFields && _nrFields <= maxNrFields");
    if (nrFields > maxNrFields) return Fail(errRecordTooLong);
    text_.assign(size_t(nrFields), delimiter[0]);
    reindex();
    delimAdded_ = true;
    SetDirty(false);
    return true;
}

int16_t CRecord::NewRecord(const char* text, TPtr<CRecord> sizes) {
    SetError(0);
    TL_ASSERT_AS(text, "_string");
    TL_ASSERT(sizes);
    return cut(text, *sizes);
}

void CRecord::Clear() {
    if (!names_.Text().empty()) {
        text_ = names_.Text();
        reindex();
    }
    if (!text_.empty()) text_.assign(size_t(Number()), text_[0]);
    reindex();
    SetDirty(false);
}

bool CRecord::Empty() const { return text_.find_first_not_of(GetDelimiter()) == std::string::npos; }

// nextDelimiter's rule, applied to the whole text at once so that reading a record changes
// nothing in it and several threads may read one record. The text is searched sixteen or eight
// characters at a time up to its first quote, the usual text having none; from there on it is
// walked character by character.
void CRecord::reindex() {
    delims_.clear();
    const char* text = text_.data();
    const size_t size = text_.size();
    if (size == 0) return;
    const char delimiter = text[0];
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time where the machine compares them at once.
    for (; size - i >= 16; i += 16) {
        const Marks marks = marks16(text + i, delimiter, quotes_);
        // A quote that is the delimiter opens nothing.
        if (marks.quotes & ~marks.delimiters) break;
        for (uint32_t hits = marks.delimiters; hits; hits &= hits - 1)
            delims_.push_back(uint16_t(i + size_t(std::countr_zero(hits))));
    }
    // The last few of a text of sixteen or more, unless a quote stopped the walk: the sixteen
    // that end it, less those before i.
    if (size >= 16 && size - i < 16 && i < size) {
        const size_t seen = 16 - (size - i);
        const Marks marks = marks16(text + size - 16, delimiter, quotes_);
        if (!((marks.quotes & ~marks.delimiters) >> seen)) {
            for (uint32_t hits = marks.delimiters >> seen; hits; hits &= hits - 1)
                delims_.push_back(uint16_t(i + size_t(std::countr_zero(hits))));
            return;
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t d = spread(delimiter);
        for (; size - i >= 8; i += 8) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            const uint64_t delimiters = zeroBytes(word ^ d);
            // A quote that is the delimiter opens nothing.
            if (quotes_ && ((zeroBytes(word ^ spread('"')) | zeroBytes(word ^ spread('\'')) |
                             zeroBytes(word ^ spread('`'))) &
                            ~delimiters)) {
                break;
            }
            for (uint64_t hits = delimiters; hits; hits &= hits - 1)
                delims_.push_back(uint16_t(i + size_t(std::countr_zero(hits)) / 8));
        }
    }
    for (; i < size; ++i) {
        const char c = text[i];
        if (c == delimiter) {
            delims_.push_back(uint16_t(i));
        } else if (quotes_ && isQuote(c)) {
            for (++i; i < size && !(text[i] == c && text[i - 1] != '\\'); ++i) {}
        }
    }
}

int16_t CRecord::Number() const { return int16_t(delims_.size()); }

inline int16_t CRecord::fieldNumber(int16_t n) const {
    TL_ASSERT_AS(n != 0, "_iField");
    return n;
}

inline bool CRecord::locateField(int16_t n, size_t& begin, size_t& length) const {
    if (std::abs(n) > maxNrFields) return false;
    const int32_t k = n < 0 ? n + Number() + 1 : n;
    if (k < 1) return false;
    // The field's own delimiter and the next one, when there is one.
    const size_t count = delims_.size();
    if (size_t(k) > count) return false;
    begin = size_t(delims_[size_t(k - 1)]) + 1;
    length = (size_t(k) < count ? size_t(delims_[size_t(k)]) : text_.size()) - begin;
    return true;
}

inline std::string_view CRecord::fieldView(int16_t n) const {
    size_t begin = 0;
    size_t length = 0;
    if (!locateField(n, begin, length)) return {};
    return std::string_view(text_).substr(begin, length);
}

bool CRecord::GetDelimStr(char* buffer, int16_t size) {
    SetError(0);
    TL_ASSERT(buffer && size > 0);
    const char* text = GetDelimStrPtr();
    buffer[0] = '\0';
    if (std::strlen(text) >= size_t(size)) return Fail(errRecordTooLong);
    std::strcpy(buffer, text);
    return true;
}

bool CRecord::GetDelimStrD(char* buffer, int16_t size) {
    SetError(0);
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    if (text_.size() >= size_t(size)) return Fail(errRecordTooLong);
    std::strcpy(buffer, text_.c_str());
    return true;
}

const char* CRecord::GetDelimStrPtr() const {
    return text_.c_str() + (delimAdded_ && !text_.empty() ? 1 : 0);
}

bool CRecord::SetTemplate(const char* templateText) {
    SetError(0);
    if (templateText && std::strlen(templateText) > size_t(maxSizeRecord)) {
        return Fail(errRecordTooLong);
    }
    names_.Set(templateText ? templateText : "");
    return true;
}

bool CRecord::GetFieldName(int16_t n, char* name, int16_t size) const {
    TL_ASSERT_AS(name, "_name");
    TL_ASSERT(size > 0);
    name[0] = '\0';
    if (names_.Text().empty()) return false;
    const std::string_view field = fieldOf(names_.Text(), quotes_, n);
    const size_t kept = std::min(field.size(), size_t(size - 1));
    field.copy(name, kept);
    name[kept] = '\0';
    return true;
}

std::string CRecord::GetFieldName(int16_t n) const {
    return std::string(fieldOf(names_.Text(), quotes_, n));
}

bool CRecord::match(void* key) {
    const auto* k = static_cast<const RecordKey*>(key);
    if (!k || !k->text || k->field == 0) return false;
    size_t begin = 0;
    size_t length = 0;
    if (!locateField(k->field, begin, length)) return false;
    return EqualNoCase(std::string_view(text_).substr(begin, length), k->text);
}

int16_t CRecord::OfsField(int16_t n) const {
    int16_t begin = 0;
    int16_t end = 0;
    FindField(n, begin, end);
    return begin;
}

int16_t CRecord::LenField(int16_t n) const { return int16_t(fieldView(fieldNumber(n)).size()); }

bool CRecord::FieldEmpty(int16_t n) const { return LenField(n) == 0; }

void CRecord::FindField(int16_t n, int16_t& begin, int16_t& end) const {
    size_t at = 0;
    size_t length = 0;
    if (!locateField(fieldNumber(n), at, length)) {
        begin = int16_t(text_.size());
        end = -1;
        return;
    }
    begin = int16_t(at);
    end = int16_t(at + length - 1);
}

int16_t CRecord::TrimField(int16_t n, whichEnd end) {
    const std::string_view field = fieldView(fieldNumber(n));
    const std::string value = Trimmed(field, end);
    if (value.size() != field.size()) {
        replaceIn(text_, quotes_, n, value.c_str());
        reindex();
    }
    SetDirty(true);
    return LenField(n);
}

void CRecord::TrimAll(whichEnd end) {
    for (int16_t n = Number(); n > 0; --n) TrimField(n, end);
    SetDirty(true);
}

bool CRecord::GetField(int16_t n, char* buffer, int16_t size) const {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    size_t begin = 0;
    size_t length = 0;
    if (!locateField(fieldNumber(n), begin, length)) return false;
    const size_t kept = std::min(length, size_t(size - 1));
    copyChars(buffer, text_.data() + begin, kept);
    buffer[kept] = '\0';
    return true;
}

std::string CRecord::GetField(int16_t n) const { return std::string(fieldView(fieldNumber(n))); }

bool CRecord::GetField(const char* name, char* buffer, int16_t size) const {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    const int16_t n = GetFieldNr(name);
    return n != 0 && GetField(n, buffer, size);
}

std::string CRecord::GetField(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n ? GetField(n) : std::string();
}

bool CRecord::PutField(int16_t n, const char* value) {
    SetError(0);
    if (uint32_t error = replaceIn(text_, quotes_, fieldNumber(n), value)) return Fail(error);
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::PutField(const char* name, const char* value) {
    const int16_t n = GetFieldNr(name);
    return n ? PutField(n, value) : Fail(errNoField);
}

bool CRecord::InsertField(int16_t n, const char* value) {
    SetError(0);
    if (uint32_t error = insertIn(text_, quotes_, fieldNumber(n), value, '\0')) {
        return Fail(error);
    }
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::InsertField(const char* name1, const char* name2, const char* value) {
    SetError(0);
    TL_ASSERT_AS(name1, "_name1");
    TL_ASSERT_AS(!StrEmpty(name2), "!StrEmpty(_name2)");
    if (GetFieldNr(name2) != 0) return Fail(errNoField);
    const int16_t count = Number();
    int16_t at = int16_t(count + 1);
    if (!StrEmpty(name1) && (at = GetFieldNr(name1)) == 0) return Fail(errNoField);
    // Without a template the record's fields so far have no names.
    std::string names = names_.Text();
    if (names.empty() && !StrEmpty(name1)) return Fail(errNoField);
    if (names.empty()) names.assign(size_t(count), kNameDelimiter);
    std::string text = text_;
    uint32_t error = insertIn(names, quotes_, at, name2, kNameDelimiter);
    if (!error) error = insertIn(text, quotes_, at, value, kAppendDelimiter);
    if (error) return Fail(error);
    names_.Set(std::move(names));
    text_ = std::move(text);
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::InsertField(const char* name1, const char* name2, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return InsertField(name1, name2, text);
}

bool CRecord::AppendField(const char* value) {
    SetError(0);
    const int16_t n = int16_t(text_.empty() ? 1 : Number() + 1);
    if (uint32_t error = insertIn(text_, quotes_, n, value, kAppendDelimiter)) {
        return Fail(error);
    }
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::AppendField(const char* name, const char* value) {
    SetError(0);
    TL_ASSERT(name);
    if (!StrEmpty(name) && GetFieldNr(name) != 0) return Fail(errNoField);
    const int16_t count = Number();
    // Without a template the record's fields so far have no names.
    std::string names = names_.Text();
    if (names.empty()) names.assign(size_t(count), text_.empty() ? kAppendDelimiter : text_[0]);
    std::string text = text_;
    uint32_t error = insertIn(names, quotes_, int16_t(count + 1), name, kAppendDelimiter);
    if (!error) error = insertIn(text, quotes_, int16_t(count + 1), value, kAppendDelimiter);
    if (error) return Fail(error);
    names_.Set(std::move(names));
    text_ = std::move(text);
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::DeleteField(int16_t n) {
    SetError(0);
    if (uint32_t error = eraseIn(text_, quotes_, fieldNumber(n))) return Fail(error);
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::DeleteField(const char* name) {
    SetError(0);
    const int16_t n = GetFieldNr(name);
    std::string names = names_.Text();
    if (n == 0 || text_.empty() || eraseIn(names, quotes_, n) != 0) return Fail(errNoField);
    names_.Set(std::move(names));
    // A record may end before its template does; then only the name goes.
    eraseIn(text_, quotes_, n);
    reindex();
    SetDirty(true);
    return true;
}

// Names are whole template fields compared without case; quotes play no part. A name that
// holds the delimiter itself is searched for across fields, as a plain text search would. One
// pass over the name finds its length and whether it holds the delimiter.
int16_t CRecord::GetFieldNr(const char* name) const {
    const std::string& names = names_.Text();
    if (!name || !*name || names.empty()) return 0;
    const char delimiter = names[0];
    size_t length = 0;
    bool across = false;
    for (; name[length]; ++length) across |= name[length] == delimiter;
    if (!across) return names_.Number(std::string_view(name, length));
    const std::string upperNames = upper(names + delimiter);
    const size_t at = upperNames.find(delimiter + upper(name) + delimiter);
    if (at == std::string::npos) return 0;
    return int16_t(1 + std::count(upperNames.begin(), upperNames.begin() + at, delimiter));
}

void CRecord::Names::Set(std::string text) {
    text_ = std::move(text);
    names_.clear();
    const std::string_view all(text_);
    for (size_t begin = 1; begin <= all.size();) {
        const size_t end = std::min(all.find(all[0], begin), all.size());
        const std::string_view name = all.substr(begin, end - begin);
        names_.push_back({headOf(name), uint16_t(begin), uint16_t(name.size())});
        begin = end + 1;
    }
}

uint64_t CRecord::Names::headOf(std::string_view name) {
    uint64_t head = 0;
    const size_t kept = std::min<size_t>(name.size(), 8);
    for (size_t i = 0; i < kept; ++i) head |= uint64_t(uint8_t(name[i])) << (8 * i);
    return AsciiUpper8(head);
}

int16_t CRecord::Names::Number(std::string_view name) const {
    const uint64_t head = headOf(name);
    for (size_t i = 0; i < names_.size(); ++i) {
        const Name& known = names_[i];
        if (known.length != name.size() || known.head != head) continue;
        if (name.size() <= 8 ||
            EqualNoCase(std::string_view(text_).substr(known.begin, known.length), name)) {
            return int16_t(i + 1);
        }
    }
    return 0;
}

bool CRecord::Match(int16_t n, const char* value, whichEnd mode) const {
    TL_ASSERT(value);
    size_t begin = 0;
    size_t length = 0;
    if (!locateField(fieldNumber(n), begin, length)) return false;
    const std::string field = upper(Trimmed(std::string_view(text_).substr(begin, length), weBoth));
    const std::string wanted = upper(Trimmed(value, weBoth));
    const size_t at = field.find(wanted);
    if (at == std::string::npos) return false;
    return wanted.size() == field.size() || (mode == weStart && at == 0) ||
           (mode == weEnd && at + wanted.size() == field.size());
}

int16_t CRecord::FindField(const char* value, whichEnd mode) const {
    for (int16_t n = Number(); n > 0; --n) {
        if (Match(n, value, mode)) return n;
    }
    return 0;
}

bool CRecord::IsNumber(int16_t n) const { return ::IsNumber(trimmedField(n).c_str()); }

bool CRecord::IsNumber(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n != 0 && IsNumber(n);
}

bool CRecord::GetBoolField(int16_t n) const { return EqualNoCase(trimmedField(n), "true"); }

bool CRecord::GetBoolField(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n != 0 && GetBoolField(n);
}

int16_t CRecord::GetIntField(int16_t n) const {
    int32_t value = 0;
    if (plainNumber(fieldView(fieldNumber(n)), value)) return int16_t(value);
    const std::string field = trimmedField(n);
    return ::IsNumber(field.c_str()) ? int16_t(DecToLong(field.c_str())) : 0;
}

int16_t CRecord::GetIntField(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n ? GetIntField(n) : 0;
}

int32_t CRecord::GetLongField(int16_t n) const {
    int32_t value = 0;
    if (plainNumber(fieldView(fieldNumber(n)), value)) return value;
    const std::string field = trimmedField(n);
    return ::IsNumber(field.c_str()) ? StrToLong(field.c_str()) : 0;
}

int32_t CRecord::GetLongField(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n ? GetLongField(n) : 0;
}

double CRecord::GetDoubleField(int16_t n) const {
    const std::string field = trimmedField(n);
    return field.empty() ? 0 : StrToDouble(field.c_str());
}

double CRecord::GetDoubleField(const char* name) const {
    const int16_t n = GetFieldNr(name);
    return n ? GetDoubleField(n) : 0;
}

bool CRecord::PutBoolField(int16_t n, bool value) { return PutField(n, value ? "true" : "false"); }

bool CRecord::PutBoolField(const char* name, bool value) {
    const int16_t n = GetFieldNr(name);
    return n ? PutBoolField(n, value) : Fail(errNoField);
}

bool CRecord::PutField(int16_t n, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PutField(n, text);
}

bool CRecord::PutField(const char* name, int32_t value) {
    const int16_t n = GetFieldNr(name);
    return n ? PutField(n, value) : Fail(errNoField);
}

bool CRecord::PutLLField(int16_t n, int64_t value) {
    return PutField(n, std::to_string(value).c_str());
}

bool CRecord::PutLLField(const char* name, int64_t value) {
    const int16_t n = GetFieldNr(name);
    return n ? PutLLField(n, value) : Fail(errNoField);
}

bool CRecord::BlockTo(TPtr<CAtom> source) {
    SetError(0);
    TL_ASSERT(source);
    if (!source->Isa(iBlock)) return false;
    TPtr<CBlock> block = tlCast<CBlock>(source);
    if (block->Empty()) return false;
    const std::string_view bytes(block->Lock(), block->GetSize());
    // Both pieces must end inside the block; a damaged block changes nothing.
    const size_t end1 = bytes.find('\0');
    const size_t end2 = end1 == std::string_view::npos ? end1 : bytes.find('\0', end1 + 1);
    const std::string names(bytes.substr(0, end1 == std::string_view::npos ? 0 : end1));
    const std::string text(end2 == std::string_view::npos
                               ? std::string_view()
                               : bytes.substr(end1 + 1, end2 - end1 - 1));
    block->Unlock();
    if (end2 == std::string_view::npos) return false;
    if (names.size() > size_t(maxSizeRecord) || text.size() > size_t(maxSizeRecord)) {
        return Fail(errRecordTooLong);
    }
    if (!names.empty()) names_.Set(names);
    if (!text.empty()) text_ = text;
    reindex();
    SetDirty(true);
    return true;
}

bool CRecord::ToBlock(TPtr<CAtom> target) {
    SetError(0);
    TL_ASSERT(target);
    if (!target->Isa(iBlock)) return false;
    TPtr<CBlock> block = tlCast<CBlock>(target);
    const std::string& names = names_.Text();
    if (!block->Alloc(uint32_t(names.size() + text_.size() + 2))) return Fail(block->Error());
    char* bytes = block->Lock();
    // Alloc zeroes the memory, so the two NULs are already there.
    names.copy(bytes, names.size());
    text_.copy(bytes + names.size() + 1, text_.size());
    block->Unlock();
    return true;
}

bool CRecord::ReadFile(TPtr<CAtom> source, bool) {
    SetError(0);
    TPtr<CFile> file = fileOf(source);
    names_.Set({});
    text_.clear();
    reindex();
    delimAdded_ = false;
    SetDirty(false);
    std::string names;
    std::string text;
    if (!readLine(*file, names) || !readLine(*file, text)) return false;
    names_.Set(std::move(names));
    text_ = std::move(text);
    reindex();
    return true;
}

bool CRecord::WriteFile(TPtr<CAtom> target, bool) {
    SetError(0);
    TPtr<CFile> file = fileOf(target);
    // An empty record is written too: inside a stored list, writing nothing would make the
    // reader take the next item's lines for this record.
    if (holdsLineEnd(names_.Text()) || holdsLineEnd(text_)) return Fail(errRecordLineEnd);
    if (!file->WriteString(names_.Text().c_str()) || !file->WriteString(text_.c_str())) {
        return Fail(file->Error());
    }
    SetDirty(false);
    return true;
}

bool CRecord::ReadThis(TPtr<CAtom> source) {
    SetError(0);
    TPtr<CFile> file = fileOf(source);
    std::string line;
    return readLine(*file, line) && NewRecord(line.c_str());
}

bool CRecord::WriteThis(TPtr<CAtom> target) {
    SetError(0);
    TPtr<CFile> file = fileOf(target);
    const char* text = GetDelimStrPtr();
    if (holdsLineEnd(text)) return Fail(errRecordLineEnd);
    return file->WriteString(text) || Fail(file->Error());
}

bool CRecord::Load(const char* name) {
    SetError(0);
    TL_ASSERT(name);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenInput()) return Fail(file->Error());
    std::string line;
    const bool read = readLine(*file, line);
    file->Close();
    if (!read) return false;
    text_ = std::move(line);
    reindex();
    delimAdded_ = false;
    SetDirty(false);
    return true;
}

bool CRecord::Save(const char* name) {
    SetError(0);
    TL_ASSERT(name);
    if (holdsLineEnd(text_)) return Fail(errRecordLineEnd);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenOutput()) return Fail(file->Error());
    uint32_t error = file->WriteString(text_.c_str()) ? 0 : file->Error();
    if (!file->Close() && error == 0) error = file->Error();
    if (error) return Fail(error);
    SetDirty(false);
    return true;
}

// One byte more than the longest text tells an over-long line apart.
bool CRecord::readLine(CFile& file, std::string& line) {
    char buffer[maxSizeRecord + 2];
    if (!file.ReadString(buffer, sizeof buffer)) return Fail(file.Error());
    if (std::strlen(buffer) > size_t(maxSizeRecord)) return Fail(errRecordTooLong);
    line = buffer;
    return true;
}

int16_t CRecord::cutFailed(uint32_t code) {
    SetError(code);
    return -1;
}

std::string CRecord::trimmedField(int16_t n) const {
    return Trimmed(fieldView(fieldNumber(n)), weBoth);
}

int16_t CRecord::cut(const char* text, const CRecord& sizes) {
    const size_t length = std::strlen(text);
    if (length > size_t(maxSizeRecord)) return cutFailed(errRecordTooLong);
    const int16_t count = sizes.Number();
    if (count == 0) return cutFailed(errNoField);
    std::string result(size_t(count), sizes.text_[0]);
    size_t at = 0;
    for (int16_t n = 1; n <= count; ++n) {
        const std::string width = Trimmed(fieldOf(sizes.text_, sizes.quotes_, n), weBoth);
        std::string value;
        if (::IsNumber(width.c_str())) {
            const int32_t w = DecToLong(width.c_str());
            if (w < 0 || w >= maxSizeField) return cutFailed(errFieldTooLong);
            value = Trimmed(std::string_view(text + at, std::min<size_t>(size_t(w), length - at)),
                            weBoth);
            at = std::min(length, at + size_t(w));
        } else {
            CRecord nested;
            CRecord nestedSizes(width.c_str());
            nested.SetQuotes(quotes_);
            nestedSizes.SetQuotes(quotes_);
            const int16_t used = nested.cut(text + at, nestedSizes);
            if (used < 0) return cutFailed(nested.Error());
            value = nested.text_;
            at += size_t(used);
        }
        if (uint32_t error = replaceIn(result, quotes_, n, value.c_str())) {
            return cutFailed(error);
        }
    }
    text_ = std::move(result);
    reindex();
    delimAdded_ = false;
    SetDirty(false);
    return int16_t(at);
}
