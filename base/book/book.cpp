/*
 * Gives a new book its header record in memory, filled before any book file or server is reached,
 * and keeps that record in step with the part count. Key preparation is static: it works in the
 * caller's buffer and touches no book. The node operations are defaults for subclasses to
 * override. FindMarkedRefs goes through FindBookRefs, and that through the virtual FindBookKey, so
 * a subclass that supplies FindBookKey gets working answers from the other two.
 */
#include "base/book/book.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/book/findlist.h"
#include "base/config/prefs.h"
#include "base/core/paths.h"
#include "base/core/strings.h"

namespace {

// The longest key text after its kind.
constexpr size_t kMaxKeyText = CBook::kKeyBuffer - 2;

}  // namespace

CBook::CBook(const char* path)
    : info_(new CBookInfo(CBookInfo::kBookHeaderSize)), sizes_(new CRecord) {
    SetTypeCode(kType);
    SetPath(path);
    // Header fields are plain text: a quote in a path is a character like any other.
    info_->SetQuotes(false);
    // The template comes before the record and its values, because the fields below are put by
    // name.
    info_->SetTemplate(kInfoTemplate);
    info_->NewRecord("|||||||||||");
    info_->PutField("bookName", path_.c_str());
    info_->PutField("version", version);
    info_->PutField("copyright", cpyrite);
    info_->PutField("bookNode", "<Book>");
    info_->PutField("homeNode", "<Home>");
    info_->PutField("nrParts", int32_t(desc_.NrParts()));
    for (const char* name : {"nrRefs", "nrHash", "szKey", "nrKeys"}) info_->PutField(name, "0");
    info_->PutField("shared", 1);
    // One read, under the preferences' shared lock: books opened on many threads at once do not
    // wait for each other.
    if (CPreferences* preferences = CPreferences::GetInstance())
        preferences->GetPreference("books", "config/sizes", sizes_);
}

std::string CBook::Path() const {
    char directory[256];
    GetFilePath(directory, path_.c_str(), sizeof directory);
    return directory;
}

bool CBook::NrParts(int16_t nrParts) {
    // Refused before anything changes, so the descriptor and the header keep agreeing.
    if (nrParts < 1) return false;
    desc_.NrParts(nrParts);
    return info_->PutField("nrParts", int32_t(nrParts));
}

bool CBook::PutInfoField(const char* name, const char* value) {
    TL_ASSERT_AS(!StrEmpty(name) && value, "_name && _value");
    // Field number 0 means that the header has no field of this name.
    if (info_->GetFieldNr(name) != 0) return info_->PutField(name, value);
    return info_->AppendField(name, value);
}

std::string CBook::GetInfoField(const char* name) const { return info_->GetField(name); }

bool CBook::GetInfoField(const char* name, char* buffer, int16_t size) const {
    return info_->GetField(name, buffer, size);
}

void CBook::SetManifestTemplate(TPtr<CStrList> manifestTemplate) {
    manifestTemplate_ = manifestTemplate ? new CStrList(manifestTemplate) : nullptr;
}

// With cut 5, kind 'N' and "ab cde", the text becomes "ABCDE", is cut to 3 because it begins with
// 'A', and is stored as "NABC"; "bb cde" keeps all five and gives "NBBCDE".
void CBook::prepKey(char kind, char* key, int16_t size, int16_t cut) {
    TL_ASSERT_AS(!StrEmpty(key), "!StrEmpty(_key)");
    if (kind == '$') return;
    Pack(key);
    CapStr(key);
    // The first character of the text itself decides, not the kind.
    const int32_t limit = std::max<int32_t>(0, key[0] == 'A' ? cut - 2 : cut);
    if (std::strlen(key) > size_t(limit)) key[limit] = '\0';
    // Must follow the cut, which can leave a kept leading blank as the last character.
    Trim(key, weEnd);
    std::string stored(1, kind);
    stored.append(key, std::min(std::strlen(key), kMaxKeyText));
    // Strictly less, since the copy below also writes the terminating zero.
    TL_ASSERT_AS(stored.size() < size_t(size), "strlen((const Pchar)key)<size_t(_size)");
    std::memcpy(key, stored.c_str(), stored.size() + 1);
}

bool CBook::Create(int32_t, int32_t, int32_t, int32_t, int32_t) { return false; }

bool CBook::Lock(TPtr<CRef>, AWaitKind) { return false; }

bool CBook::Unlock(TPtr<CRef>) { return false; }

bool CBook::GetDesc(uint32_t, TPtr<CRecord> record) {
    // Cleared so that a caller reusing the record does not take an earlier node's fields for this
    // one's.
    if (record) record->Clear();
    return false;
}

bool CBook::MakeBookKey(char, const char*, TPtr<CRef>, bool) { return false; }

bool CBook::IfBookKey(char, const char*, bool) { return false; }

bool CBook::FindBookKey(char, const char*, TPtr<CList>, bool) { return false; }

bool CBook::FindBookRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut) {
    TPtr<CFindList> hits = new CFindList;
    FindBookKey(kind, key, TPtr<CList>(hits), cut);
    const std::vector<uint32_t> found = hits->Locations();
    nodes.insert(nodes.end(), found.begin(), found.end());
    // Judged by this call's hits, not by the vector: one already holding 7 stays {7} with false
    // when nothing is found.
    return !found.empty();
}

bool CBook::FindMarkedRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                           aReadMark& mark) {
    // Reset first, so a mark reused from an earlier lookup cannot vouch for this one.
    mark = aReadMark{};
    return FindBookRefs(kind, key, nodes, cut);
}

bool CBook::DeleteBookKey(char, const char*, TPtr<CRef>, bool) { return false; }

bool CBook::RenameNode(const char*, const char*, bool) { return false; }

bool CBook::Search(const char*, const char*, bool, TPtr<CList>) { return false; }

TPtr<CAtom> CBook::ReadPart(TPtr<CRef>, int16_t, const char*) { return TPtr<CAtom>(); }

bool CBook::WritePart(TPtr<CRef>, int16_t, TPtr<CAtom>, const char*) { return false; }

bool CBook::CreateNode(TPtr<CRef>, TPtr<CAtom>, TPtr<CAtom>, const char*) { return false; }

// The base ReadSharedManifest calls this too, so one override serves both.
TPtr<CAtom> CBook::GetManifest(TPtr<CRef>) { return TPtr<CAtom>(); }

TPtr<CAtom> CBook::GetContent(TPtr<CRef>) { return TPtr<CAtom>(); }
