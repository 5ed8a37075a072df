// CMap: a multimap of texts on a hashed list. Each bucket is a string list whose lines are
// entries, two-field records delimited by the byte 0xFE: 0xFE key 0xFE value. A key may have
// several entries; its values are iterated in their order in the bucket.
#pragma once
#include <string>
#include <string_view>

#include "base/core/hshlist.h"
#include "base/core/record.h"
#include "base/core/strlist.h"

// The delimiter of an entry line.
constexpr char kMapDelimiter = char(0xFE);

class CMap : public CHshList {
    TL_TYPE(Map, CHshList)
public:
    // A size of 0 gives 32 buckets.
    explicit CMap(int16_t size = 0);

    // The key is a text.
    int16_t hash(void* key) override;
    // Buckets are string lists.
    bool addTable(uint16_t i) override;
    // Empties every bucket; the bucket lists stay.
    void Flush() override;

    // The map as a text file of its entry lines, sorted by key without regard to case. The
    // values of a key keep their order, so loading the file into an empty map gives the same
    // map. An entry the file could not give back is refused with errMapEntry before the file
    // is opened; file failures leave the file's code here.
    bool Save(const char* name) override;
    // Adds the entries of such a file at the tails of their buckets; entries already in the
    // map stay. Empty lines are skipped.
    bool Load(const char* name) override;

    // Adds an entry at the given place of the key's bucket; entries of the same key stay. An
    // entry the record form cannot carry is refused with false and the record's error code
    // (the key holding the delimiter, a quote left open, a text too long).
    virtual bool MapInsert(const char* key, const char* value, AtWhere where);
    // Removes the entry that FindList finds; false when there is none.
    virtual bool MapRemove(const char* key, const char* value, bool ignoreCase, AtWhere where);
    // Replaces the value of the key's first entry at or after the bucket's cursor, or else of
    // its first entry; false when the key has none.
    virtual bool MapUpdate(const char* key, const char* value, bool ignoreCase);
    // The key's bucket made current, without creating it; empty when it does not exist.
    virtual TPtr<CStrList> StrList(const char* key);
    // A new list of every entry line, buckets in order; atSorted sorts the lines ignoring case.
    virtual TPtr<CStrList> StrList(AtWhere where);
    // Without a value (null or empty): whether the key has an entry. With one: whether an
    // entry of the key has that value (both trimmed, case ignored). The bucket's cursor is left
    // on the entry found.
    virtual bool Exists(const char* key, const char* value, bool ignoreCase);
    // The key's bucket with its cursor on the entry that Exists finds; with a value the key is
    // compared ignoring case whatever the flag says. Empty when there is no such entry.
    virtual TPtr<CStrList> FindList(const char* key, const char* value, bool ignoreCase);

    // Iteration over the values of a key. The text forms give the empty text when there is no
    // (further) value; the buffer forms answer false then, and cut the value to the buffer.
    std::string GetFirstMap(const char* key, bool ignoreCase);
    virtual bool GetFirstMap(const char* key, char* buffer, int16_t size, bool ignoreCase);
    std::string GetNextMap();
    virtual bool GetNextMap(char* buffer, int16_t size);

    // The value (field 2) of the entry a search stopped on, when the search read it from the
    // entry's line: valid until the line changes.
    struct EntryValue {
        std::string_view text;
        bool known = false;
        // Whether the entry has a field 2 at all.
        bool present = false;
    };

private:
    bool firstMap(const char* key, bool ignoreCase, EntryValue* value);
    bool nextMap(EntryValue* value);
    std::string_view foundValue(const EntryValue& value) const;
    // The key's first entry in its bucket, made current; null when there is none.
    CStrList* findFirst(const char* key, bool ignoreCase, EntryValue* value);
    // The key's bucket, made when needed and made current.
    CStrList* bucketOf(const char* key);
    // The full hash of a key, taken again unless the selection of its bucket just took it.
    uint32_t fullHash(const char* key) const;
    // The entry record, or null with the record's refusal as this map's error.
    TPtr<CRecord> entryFor(const char* key, const char* value);

    // The search that GetNextMap goes on with.
    std::string key_;
    uint32_t keyHash_ = 0;
    TPtr<CStrList> found_;
    bool ignoreCase_ = true;
    // The last key this map's hash was taken of, by address, and its full hash.
    const void* hashedKey_ = nullptr;
    uint32_t hashed_ = 0;
    // The search key of the finds in the map's own buckets, kept so that its room is reused.
    anArg search_;
};
