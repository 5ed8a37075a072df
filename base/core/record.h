// CRecord: a delimited record. The text's first character is the field delimiter and every
// field follows one delimiter, so |red|green| holds red, green and an empty field. A double
// quote, an apostrophe or a backquote (unless it is the delimiter) opens a quoted part that
// ends at the next such quote not preceded by a backslash; delimiters inside it belong to the
// field, and the quotes stay in the field's text. A record may carry a template, a record of
// the same shape whose fields name the record's fields.
//
// Field numbers are 1-based; a negative number counts from the end; 0 is a programmer's error.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/core/list.h"

class CFile;

constexpr int16_t maxSizeRecord = 4096;  // characters of a record text
constexpr int16_t maxNrFields = 256;     // the largest field number accepted
constexpr int16_t maxSizeField = 1024;   // field values are shorter than this

// The key that CRecord::match takes: a field and the text it must equal, ignoring case.
struct RecordKey {
    int16_t field;
    const char* text;
};

// Where the field that starts at from ends in a record text whose first character is the
// delimiter, quotes honoured: the offset of the next delimiter outside quoted parts, or the
// text's length. For readers that walk a text too long to be held as a record.
size_t RecordFieldEnd(std::string_view text, size_t from);

// Field n (negative counts from the end) of a record text, quotes honoured, as a record made
// from the text gives it, without making one: empty when the record would have no such field.
std::string_view RecordField(std::string_view text, int16_t n);

class CRecord : public CItem {
    TL_TYPE(Record, CItem)
public:
    CRecord();
    // Copies the template and the text.
    explicit CRecord(TPtr<CRecord> other);
    // The text's first character is the delimiter.
    explicit CRecord(const char* text);
    // The delimiter's first character followed by the text (null: the delimiter alone).
    CRecord(const char* text, const char* delimiter);
    // n empty fields.
    CRecord(int16_t nrFields, const char* delimiter);
    // Cuts fixed-width text by a record of widths (see NewRecord).
    CRecord(const char* text, TPtr<CRecord> sizes);
    ~CRecord() override;

    // The New and Clear forms clear the dirty flag. A text over maxSizeRecord is refused with
    // errRecordTooLong and leaves the record as it was.
    void NewRecord(TPtr<CRecord> other);
    // An empty or null text gives one empty field delimited by a blank.
    bool NewRecord(const char* text);
    bool NewRecord(const char* text, const char* delimiter);
    bool NewRecord(int16_t nrFields, const char* delimiter);
    // One field per field of sizes, with its delimiter: a number w takes the next w characters,
    // trimmed; a field that is itself a record of widths cuts a nested record, whose full text
    // becomes the value. Returns the characters consumed, or -1 with the error code set.
    int16_t NewRecord(const char* text, TPtr<CRecord> sizes);
    // Empties every field; with a template, the record first takes the template's shape.
    void Clear();
    bool Empty() const;
    int16_t Number() const;
    char GetDelimiter() const { return text_.empty() ? '\0' : text_[0]; }

    // Quotes protect delimiters unless switched off.
    void SetQuotes(bool honoured) {
        quotes_ = honoured;
        reindex();
    }
    bool Quotes() const { return quotes_; }
    void NoQuotes() { SetQuotes(false); }
    int16_t Count() const { return Number(); }

    // The text without a delimiter the record put in front itself (GetDelimStr) or with it (D).
    // The buffer forms give false, errRecordTooLong and an empty buffer when the text does not
    // fit the buffer.
    bool GetDelimStr(char* buffer, int16_t size);
    bool GetDelimStrD(char* buffer, int16_t size);
    std::string GetDelimStr() const { return GetDelimStrPtr(); }
    std::string GetDelimStrD() const { return text_; }
    const char* GetDelimStrPtr() const;
    const char* GetDelimStrDPtr() const { return text_.c_str(); }
    std::string ToString() override { return GetDelimStr(); }

    // An empty or null template removes it.
    bool SetTemplate(const char* templateText);
    std::string GetTemplate() const { return names_.Text(); }
    // Null when there is none.
    const char* GetTemplatePtr() const {
        return names_.Text().empty() ? nullptr : names_.Text().c_str();
    }
    bool GetFieldName(int16_t n, char* name, int16_t size) const;
    std::string GetFieldName(int16_t n) const;

    // The argument is a RecordKey.
    bool match(void* key) override;

    // Begin offset and length of field n.
    int16_t OfsField(int16_t n) const;
    int16_t LenField(int16_t n) const;
    bool FieldEmpty(int16_t n) const;
    // The field's begin and end offsets (end = begin - 1 for an empty field); a missing field
    // gives the text's length and -1.
    void FindField(int16_t n, int16_t& begin, int16_t& end) const;
    int16_t TrimField(int16_t n, whichEnd end);
    void TrimAll(whichEnd end);

    // Reading: the buffer form cuts the value to the buffer and is false for a missing field;
    // the string forms give an empty text for a missing field or name.
    bool GetField(int16_t n, char* buffer, int16_t size) const;
    std::string GetField(int16_t n) const;
    bool GetField(const char* name, char* buffer, int16_t size) const;
    std::string GetField(const char* name) const;

    // Writing. Each refuses, with false and an error code, what the record cannot hold: a
    // missing field (errNoField), a value of maxSizeField or more (errFieldTooLong), a text over
    // maxSizeRecord (errRecordTooLong), or a value that would not read back unchanged
    // (errFieldQuoting). A refusal leaves the record as it was.
    bool PutField(int16_t n, const char* value);
    bool PutField(const char* name, const char* value);
    // The value becomes field n and the old field n moves up; n = Number() + 1 appends.
    bool InsertField(int16_t n, const char* value);
    // Inserts name2 into the template and the value into the record where name1 stands, or
    // after the last field when name1 is empty.
    bool InsertField(const char* name1, const char* name2, const char* value);
    bool InsertField(const char* name1, const char* name2, int32_t value);
    bool AppendField(const char* value);
    bool AppendField(const char* name, const char* value);
    bool DeleteField(int16_t n);
    bool DeleteField(const char* name);

    // The number of the template field of that name, ignoring case; 0 when there is none.
    int16_t GetFieldNr(const char* name) const;
    // Field n against a value, both trimmed and ignoring case: weStart = the value starts the
    // field, weBoth = equal, weEnd = the first occurrence of the value ends the field.
    bool Match(int16_t n, const char* value, whichEnd mode) const;
    // The highest field number that matches, or 0.
    int16_t FindField(const char* value, whichEnd mode) const;

    // Typed reads of the trimmed field; a missing field or name gives false or 0.
    bool IsNumber(int16_t n) const;
    bool IsNumber(const char* name) const;
    bool GetBoolField(int16_t n) const;
    bool GetBoolField(const char* name) const;
    int16_t GetIntField(int16_t n) const;
    int16_t GetIntField(const char* name) const;
    int32_t GetLongField(int16_t n) const;
    int32_t GetLongField(const char* name) const;
    double GetDoubleField(int16_t n) const;
    double GetDoubleField(const char* name) const;

    // Typed writes, refused as PutField refuses.
    bool PutBoolField(int16_t n, bool value);
    bool PutBoolField(const char* name, bool value);
    bool PutField(int16_t n, int32_t value);
    bool PutField(const char* name, int32_t value);
    bool PutLLField(int16_t n, int64_t value);
    bool PutLLField(const char* name, int64_t value);

    // Block form: the template (nothing when none), a NUL, the text, a NUL.
    bool BlockTo(TPtr<CAtom> source) override;
    bool ToBlock(TPtr<CAtom> target) override;
    int32_t BookSize() override { return int32_t(names_.Text().size() + text_.size() + 2); }

    // File forms, on an open CFile; a failed read or write leaves the file's error code here.
    // Two lines, the template (empty when there is none) and the full text; a record without
    // text writes nothing. Lines over maxSizeRecord are refused with errRecordTooLong.
    bool ReadFile(TPtr<CAtom> source, bool) override;
    bool WriteFile(TPtr<CAtom> target, bool) override;
    // One line: the text without a delimiter the record put in front; the template stays.
    virtual bool ReadThis(TPtr<CAtom> source);
    virtual bool WriteThis(TPtr<CAtom> target);
    // The named file's first line is the text.
    bool Load(const char* name) override;
    bool Save(const char* name) override;

private:
    // Finds the text's delimiters; called after every change of the text or of the quote rule.
    void reindex();
    // Field n (negative counts from the end) by the delimiters found; false when the text has
    // no such field.
    bool locateField(int16_t n, size_t& begin, size_t& length) const;
    std::string_view fieldView(int16_t n) const;
    bool readLine(CFile& file, std::string& line);
    int16_t fieldNumber(int16_t n) const;
    std::string trimmedField(int16_t n) const;
    int16_t cut(const char* text, const CRecord& sizes);
    int16_t cutFailed(uint32_t code);

    // The template, and where each of its names begins: found once for each template, so that
    // a name is looked up without walking the template. Every change of the template goes
    // through Set; lookups change nothing, so several threads may read one record.
    class Names {
    public:
        const std::string& Text() const { return text_; }
        void Set(std::string text);
        // The number of the field of that name, ignoring case; 0 when there is none. Names are
        // cut at every delimiter (quotes play no part) and the name holds none.
        int16_t Number(std::string_view name) const;

    private:
        // The first eight characters of a name upper-cased in one word, the first in the lowest
        // byte and zeros past its end: it settles a name of eight characters or fewer.
        static uint64_t headOf(std::string_view name);

        // A name: where it stands in the text, and its head.
        struct Name {
            uint64_t head;
            uint16_t begin;
            uint16_t length;
        };

        std::string text_;
        std::vector<Name> names_;
    };

    bool delimAdded_ = false;
    bool quotes_ = true;
    Names names_;
    std::string text_;
    // The offsets of the text's delimiters outside quoted parts, the first at 0: one per
    // field, all found when the text is set, so that a field is found without walking the text
    // again and reads change nothing. Texts are at most maxSizeRecord long, so 16 bits hold an
    // offset. The first few are held in the record itself, so that a short record
    // costs no allocation for them.
    class Delimiters {
    public:
        void clear() { count_ = 0; }
        void push_back(uint16_t at) {
            if (count_ < kHeld) {
                held_[count_] = at;
            } else if (more_.size() > size_t(count_ - kHeld)) {
                more_[size_t(count_ - kHeld)] = at;
            } else {
                more_.push_back(at);
            }
            ++count_;
        }
        size_t size() const { return count_; }
        uint16_t operator[](size_t i) const { return i < kHeld ? held_[i] : more_[i - kHeld]; }

    private:
        static constexpr uint16_t kHeld = 8;
        uint16_t held_[kHeld] = {};
        uint16_t count_ = 0;
        std::vector<uint16_t> more_;
    };
    Delimiters delims_;
};
