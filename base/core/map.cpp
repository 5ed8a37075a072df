#include "base/core/map.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/core/file.h"
#include "base/core/record.h"
#include "base/core/strings.h"

namespace {

const char kDelimiterText[] = {kMapDelimiter, '\0'};

bool lessNoCase(const std::string& a, const std::string& b) {
    return CompareNoCase(a.c_str(), b.c_str()) < 0;
}

// The longest line that the file reader hands over whole.
constexpr size_t kLongestMapLine = sizeString - 1;

bool fitsFile(const char* line) {
    return std::strlen(line) <= kLongestMapLine && !std::strpbrk(line, "\r\n");
}

std::string entryField(const char* line, int16_t n) {
    return line ? std::string(RecordField(line, n)) : std::string();
}

// Where a search of a key's entries starts: at the head, after the cursor, or at it.
enum class Start { head, next, cursor };

// A line's text without blanks at either end.
std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether the line's key (field 1) is the key, as a find of the key in field 1 of whole lines
// has it; the value (field 2) of such a line, read on from where its key ends, goes to value.
bool keyOfLine(std::string_view line, std::string_view key, bool ignoreCase,
               CMap::EntryValue* value) {
    // Field 1 as RecordField gives it: a text over the record limit has no fields.
    if (line.empty() || line.size() > size_t(maxSizeRecord)) return false;
    const size_t end = RecordFieldEnd(line, 1);
    if (end - 1 != key.size()) return false;
    const std::string_view field = line.substr(1, key.size());
    if (!(ignoreCase ? EqualNoCase(field, key) : field == key)) return false;
    if (value) {
        value->known = true;
        value->present = end < line.size();
        value->text = value->present ? line.substr(end + 1, RecordFieldEnd(line, end + 1) - end - 1)
                                     : std::string_view();
    }
    return true;
}

// A bucket of the map: beside its lines, the hash of each line's key (field 1), so that a find
// of a key by field 1 tests only the lines whose key hashes as the wanted one does. Keys equal
// without regard to case hash alike. The hashes follow every change of a line, however made.
class CMapBucket : public CHashedBucket<CStrList> {
    TL_TYPE(StrList, CStrList)
public:
    CMapBucket() { WatchLines(); }

    // FindFirstRecord, FindNextRecord or FindRecord of the key in field 1, whole lines, for a
    // key whose hash the map has at hand. Plain lines are tested here, where the value of the
    // line found is read on from its key; lines of other classes answer through their match,
    // with a search key the map keeps from one find to the next so that its room is reused.
    bool findKey(Start start, std::string_view key, uint32_t hash, bool ignoreCase, anArg& search,
                 CMap::EntryValue* value) {
        if (key.empty()) return false;
        const int32_t from = start == Start::head ? 1 : Where() + (start == Start::next ? 1 : 0);
        bool prepared = false;
        return findFrom(from, hash, [&](CItem* item) {
            if (typeid(*item) == typeid(CStrItem)) {
                const auto* line = static_cast<const CStrItem*>(item);
                return keyOfLine({line->GetStringPtr(), size_t(line->StrSize())}, key, ignoreCase,
                                 value);
            }
            if (!prepared) prepared = prepareRecord(search, 1, key.data(), ignoreCase, mpLine);
            return item->match(&search);
        });
    }

    bool Find(void* key) override {
        return keyOf(key) ? findMatch(Where(), key) : CList::Find(key);
    }
    bool FindFirst(void* key) override {
        return keyOf(key) ? findMatch(1, key) : CList::FindFirst(key);
    }
    bool FindNext(void* key) override {
        return keyOf(key) ? findMatch(Where() + 1, key) : CList::FindNext(key);
    }

protected:
    void lineTextChanged(CStrItem* item) override { rekey(item); }
    // Only plain lines: a line class of its own may answer to keys by a match of its own.
    bool itemHash(CItem* item, uint32_t& hash) const override {
        if (typeid(*item) != typeid(CStrItem)) return false;
        hash = TextHash(RecordField(static_cast<CStrItem*>(item)->GetStringPtr(), 1));
        return true;
    }

private:
    // The search of a record's field 1, the only one the hashes answer for.
    static const anArg* keyOf(void* key) {
        const auto* arg = static_cast<const anArg*>(key);
        return arg && arg->recordMode == 1 && arg->position == 1 ? arg : nullptr;
    }
    bool findMatch(int32_t from, void* key) {
        return findFrom(from, TextHash(keyOf(key)->text.c_str()),
                        [key](CItem* item) { return item->match(key); });
    }
};

// An entry's value against a wanted one, both trimmed, case ignored: as the entry read as a
// record matches it in field 2 (weBoth); an entry without a field 2 matches nothing.
bool valueIs(const CMap::EntryValue& found, CStrList& bucket, const char* value) {
    if (!found.known) {
        CRecord entry;
        return entry.NewRecord(bucket.StrItemPtr()) && entry.Match(2, value, weBoth);
    }
    return found.present && EqualNoCase(trimmedBlanks(found.text), trimmedBlanks(value));
}

// The first, next or cursor entry of the key in a bucket: the map's own buckets search by the
// key's hash, others as any string list does. The entry's value goes to value when the search
// read it.
bool findEntry(CStrList& bucket, Start start, std::string_view key, uint32_t hash, bool ignoreCase,
               anArg& search, CMap::EntryValue* value = nullptr) {
    if (typeid(bucket) == typeid(CMapBucket)) {
        return static_cast<CMapBucket&>(bucket).findKey(start, key, hash, ignoreCase, search,
                                                        value);
    }
    switch (start) {
        case Start::head: return bucket.FindFirstRecord(1, key.data(), ignoreCase, mpLine);
        case Start::next: return bucket.FindNextRecord(1, key.data(), ignoreCase, mpLine);
        case Start::cursor: break;
    }
    return bucket.FindRecord(1, key.data(), ignoreCase, mpLine);
}

}  // namespace

CMap::CMap(int16_t size) : CHshList(size) { SetTypeCode(kType); }

int16_t CMap::hash(void* key) {
    hashed_ = TextHash(static_cast<const char*>(key));
    hashedKey_ = key;
    return int16_t(hashed_ % uint32_t(Size()));
}

uint32_t CMap::fullHash(const char* key) const {
    return hashedKey_ == key ? hashed_ : TextHash(key);
}

bool CMap::addTable(uint16_t i) {
    if (Bucket(i)) return false;
    SetBucket(i, new CMapBucket);
    return true;
}

void CMap::Flush() {
    for (int16_t i = 0; i < Size(); ++i) {
        if (CList* bucket = Bucket(uint16_t(i))) bucket->Flush();
    }
}

CStrList* CMap::bucketOf(const char* key) {
    // Only a hash taken by this selection may stand for the key's.
    hashedKey_ = nullptr;
    CList* bucket = select(const_cast<char*>(key));
    TL_ASSERT_AS(bucket->Isa(CStrList::kType), CStrList::kTypeName);
    return static_cast<CStrList*>(bucket);
}

TPtr<CRecord> CMap::entryFor(const char* key, const char* value) {
    TPtr<CRecord> entry = new CRecord(int16_t(2), kDelimiterText);
    if (entry->PutField(1, key) && entry->PutField(2, value)) return entry;
    SetError(entry->Error());
    return nullptr;
}

bool CMap::MapInsert(const char* key, const char* value, AtWhere where) {
    SetError(0);
    TL_ASSERT_AS(key && value, "_key && _value");
    TPtr<CRecord> entry = entryFor(key, value);
    return entry && bucketOf(key)->RecInsert(entry, where);
}

bool CMap::Exists(const char* key, const char* value, bool ignoreCase) {
    TL_ASSERT_AS(key, "_key");
    CStrList* bucket = bucketOf(key);
    const uint32_t hash = fullHash(key);
    if (StrEmpty(value)) return findEntry(*bucket, Start::head, key, hash, ignoreCase, search_);
    EntryValue found;
    for (bool more = findEntry(*bucket, Start::head, key, hash, ignoreCase, search_, &found); more;
         more = findEntry(*bucket, Start::next, key, hash, ignoreCase, search_, &found)) {
        if (valueIs(found, *bucket, value)) return true;
        found = EntryValue();
    }
    return false;
}

TPtr<CStrList> CMap::FindList(const char* key, const char* value, bool ignoreCase) {
    TL_ASSERT_AS(key, "_key");
    // Exists leaves the key's bucket current.
    if (!StrEmpty(value)) {
        return Exists(key, value, true) ? static_cast<CStrList*>(Current()) : nullptr;
    }
    return findFirst(key, ignoreCase, nullptr);
}

CStrList* CMap::findFirst(const char* key, bool ignoreCase, EntryValue* value) {
    CStrList* bucket = bucketOf(key);
    return findEntry(*bucket, Start::head, key, fullHash(key), ignoreCase, search_, value)
               ? bucket
               : nullptr;
}

bool CMap::MapRemove(const char* key, const char* value, bool ignoreCase, AtWhere where) {
    TL_ASSERT_AS(key, "_key");
    TPtr<CStrList> bucket = FindList(key, value, ignoreCase);
    if (!bucket) return false;
    bucket->Remove(where, true);
    return true;
}

// The entry at or after the cursor is the one a caller walking the values stands on; a key
// whose entries all lie before the cursor is still found.
bool CMap::MapUpdate(const char* key, const char* value, bool ignoreCase) {
    SetError(0);
    TL_ASSERT_AS(key && value, "_key && _value");
    CStrList* bucket = bucketOf(key);
    const uint32_t hash = fullHash(key);
    if (!findEntry(*bucket, Start::cursor, key, hash, ignoreCase, search_) &&
        !findEntry(*bucket, Start::head, key, hash, ignoreCase, search_)) {
        return false;
    }
    TPtr<CRecord> entry = entryFor(key, value);
    return entry && bucket->RecReplace(entry);
}

TPtr<CStrList> CMap::StrList(const char* key) {
    TL_ASSERT_AS(key, "_key");
    TPtr<CList> bucket = GetList(hash(const_cast<char*>(key)));
    SetCurrent(bucket);
    return tlCast<CStrList>(bucket);
}

TPtr<CStrList> CMap::StrList(AtWhere where) {
    TPtr<CStrList> lines = new CStrList;
    for (int16_t i = 0; i < Size(); ++i) {
        CList* bucket = Bucket(uint16_t(i));
        if (!bucket) continue;
        for (TPtr<CItem> p = bucket->GetHeadItem(); p; p = p->NextSibItem())
            lines->StrInsert(tlCast<CStrItem>(p)->GetStringPtr(), where);
    }
    return lines;
}

bool CMap::firstMap(const char* key, bool ignoreCase, EntryValue* value) {
    if (StrEmpty(key)) {
        found_ = nullptr;
        return false;
    }
    key_ = key;
    ignoreCase_ = ignoreCase;
    CStrList* bucket = findFirst(key_.c_str(), ignoreCase, value);
    keyHash_ = fullHash(key_.c_str());
    // The same bucket as the last search's is kept without a change of its count.
    if (found_.Ptr() != bucket) found_ = bucket;
    return bucket;
}

bool CMap::nextMap(EntryValue* value) {
    return found_ && findEntry(*found_, Start::next, key_, keyHash_, ignoreCase_, search_, value);
}

std::string_view CMap::foundValue(const EntryValue& value) const {
    return value.known ? value.text : RecordField(found_->StrItemPtr(), 2);
}

namespace {

bool giveValue(bool found, std::string_view value, char* buffer, int16_t size) {
    if (!buffer) return found;
    TL_ASSERT_AS(size > 0, "_size > 0");
    const size_t n = found ? std::min(value.size(), size_t(size - 1)) : 0;
    if (n) std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return found;
}

}  // namespace

std::string CMap::GetFirstMap(const char* key, bool ignoreCase) {
    EntryValue value;
    return firstMap(key, ignoreCase, &value) ? std::string(foundValue(value)) : std::string();
}

bool CMap::GetFirstMap(const char* key, char* buffer, int16_t size, bool ignoreCase) {
    EntryValue value;
    const bool found = firstMap(key, ignoreCase, &value);
    return giveValue(found, found ? foundValue(value) : std::string_view(), buffer, size);
}

std::string CMap::GetNextMap() {
    EntryValue value;
    return nextMap(&value) ? std::string(foundValue(value)) : std::string();
}

bool CMap::GetNextMap(char* buffer, int16_t size) {
    EntryValue value;
    const bool found = nextMap(&value);
    return giveValue(found, found ? foundValue(value) : std::string_view(), buffer, size);
}

// ---- file form ----

bool CMap::Save(const char* name) {
    SetError(0);
    // Each entry line with its key; a stable sort keeps the order of the values of a key.
    std::vector<std::pair<std::string, const char*>> entries;
    for (int16_t i = 0; i < Size(); ++i) {
        CList* bucket = Bucket(uint16_t(i));
        for (TPtr<CItem> p = bucket ? bucket->GetHeadItem() : nullptr; p; p = p->NextSibItem()) {
            const char* line = tlCast<CStrItem>(p)->GetStringPtr();
            if (!fitsFile(line)) return Fail(errMapEntry);
            entries.emplace_back(entryField(line, 1), line);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenOutput()) return Fail(file->Error());
    // Lines are written in large pieces: the file writes each call through.
    constexpr size_t kPiece = 64 * 1024;
    const std::string lineEnd = *file->EOLDelim() ? file->EOLDelim() : std::string(1, '\0');
    std::string out;
    bool written = true;
    for (size_t i = 0; written && i < entries.size(); ++i) {
        out.append(entries[i].second).append(lineEnd);
        if (out.size() >= kPiece || i + 1 == entries.size()) {
            written = file->WriteBlock(out.data(), uint32_t(out.size()));
            out.clear();
        }
    }
    const uint32_t writeError = written ? 0 : file->Error();
    file->Close();
    SetError(writeError ? writeError : file->Error());
    return Error() == 0;
}

bool CMap::Load(const char* name) {
    SetError(0);
    TPtr<CFile> file = new CFile(name);
    if (!file->OpenInput()) return Fail(file->Error());
    char line[sizeString];
    bool ok = true;
    while (ok && file->ReadString(line, sizeof line)) {
        if (!*line) continue;
        CRecord entry;
        ok = entry.NewRecord(line) &&
             MapInsert(entry.GetField(1).c_str(), entry.GetField(2).c_str(), atTail);
        if (!ok && !Error()) SetError(entry.Error());
    }
    const uint32_t readError = file->Error();
    if (ok && readError != errEndOfFile) ok = SetError(readError) == 0;
    file->Close();
    return ok;
}
