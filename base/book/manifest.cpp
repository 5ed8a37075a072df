#include "base/book/manifest.h"

#include <cstdio>
#include <cstring>

#include "base/config/prefs.h"
#include "base/core/filelist.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/dom/element.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"

std::atomic<bool> CManifest::securityOn{false};

namespace {

std::string now() {
    char date[32];
    GetGMT(date, sizeof date);
    return date;
}

std::string_view fieldTrimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Field n of the record, trimmed; empty when the record has no such field.
std::string keyOf(const CRecord& record, int16_t n) {
    return Trimmed(record.GetField(n).c_str());
}

}  // namespace

CManifest::CManifest() { SetTypeCode(kType); }

CManifest::CManifest(TPtr<CManifest> other) : CManifest() {
    if (other) ListInsert(other, atTail);
}

// ---- whole manifest ----

bool CManifest::NewManifest(TPtr<CStrList> manifestTemplate) {
    SetError(0);
    thaw();
    Flush();
    if (manifestTemplate) {
        ListInsert(manifestTemplate, atTail);
    } else {
        InsertSection(kSection);
        FindSection(kSection);
        InsertItem("Name", "", atTail);
        InsertItem("Title", "", atTail);
    }
    stamp("FirstDate", false);
    stamp("LastDate", false);
    SetDirty(false, depthSelf);
    return true;
}

void CManifest::Clear() {
    thaw();
    if (!FindSection(kSection)) return;
    for (bool more = GotoFirstItem(); more; more = GotoNextItem()) SetValue("");
}

void CManifest::stamp(const char* name, bool blankOnly) {
    if (!findField(name)) return;
    if (blankOnly && !GetValue().empty()) return;
    thaw();
    SetValue(now().c_str());
}

bool CManifest::WriteFile(TPtr<CAtom> target, bool counted) {
    // A manifest can arrive from a peer or a damaged book without its section: refused, since
    // the dates it must carry have nowhere to go.
    if (!FindSection(kSection)) return Fail(errManifestNoSection);
    stamp("FirstDate", true);
    stamp("LastDate", false);
    return CIniList::WriteFile(target, counted);
}

int32_t CManifest::BookSize() {
    int64_t size = CIniList::BookSize();
    const size_t date = now().size();
    for (const char* name : {"FirstDate", "LastDate"}) {
        if (!findField(name)) continue;
        const std::string value = GetValue();
        if (name[0] == 'F' && !value.empty()) continue;
        // The line keeps its name and separator; its value may only lose blanks around it.
        if (value.size() < date) size += int64_t(date - value.size());
    }
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

// ---- fields ----

bool CManifest::findField(const char* name) {
    return !StrEmpty(name) && FindSection(kSection) && FindFirstName(name);
}

bool CManifest::IsFieldPresent(const char* name) { return findField(name); }

std::string_view CManifest::FieldView(const char* name) const {
    std::string_view value;
    if (!frozen_) {
        ValueOf(kSection, name, value);
        return value;
    }
    if (StrEmpty(name)) return value;
    // Measured once, not at every field compared; a field of another length is passed over
    // without a call.
    const std::string_view wanted(name);
    for (const auto& [field, text] : index_) {
        if (field.size() == wanted.size() && EqualNoCase(field, wanted)) return text;
    }
    return value;
}

// The fields as FindSection and FindFirstName find them: the first section of the name, its
// lines up to the next header, the first line of each name.
void CManifest::Freeze() {
    index_.clear();
    frozen_ = true;
    for (const CItem* item = sectionBody(kSection); item && !ifSection(lineText(item));
         item = item->NextRaw()) {
        const char* line = lineText(item);
        const char* at = std::strchr(line, sep());
        if (!at) continue;
        const std::string_view name = fieldTrimmed(std::string_view(line, size_t(at - line)));
        bool known = false;
        for (const auto& field : index_) known = known || EqualNoCase(field.first, name);
        if (!known) index_.emplace_back(name, fieldTrimmed(at + 1));
    }
}

void CManifest::thaw() {
    frozen_ = false;
    index_.clear();
}

std::string CManifest::GetManifestField(const char* name) {
    return findField(name) ? GetValue() : std::string();
}

std::vector<std::string> CManifest::GetManifestFields(std::initializer_list<const char*> names) {
    return SectionValues(kSection, names);
}

bool CManifest::GetManifestField(const char* name, char* value, int16_t size) {
    TL_ASSERT_AS(value, "_value");
    TL_ASSERT(size > 0);
    value[0] = '\0';
    return findField(name) && GetValue(value, size);
}

bool CManifest::GetManifestField(const char* name, TPtr<CRecord> record) {
    TL_ASSERT(record);
    return findField(name) && GetValue(record, ",");
}

int32_t CManifest::GetManifestLongField(const char* name) {
    const std::string value = GetManifestField(name);
    return value.empty() ? 0 : StrToLong(value.c_str());
}

int16_t CManifest::GetManifestIntField(const char* name) {
    return int16_t(GetManifestLongField(name));
}

bool CManifest::PutManifestField(const char* name, const char* value) {
    TL_ASSERT_AS(value, "_value");
    SetError(0);
    if (StrEmpty(name)) return Fail(errBookKeyEmpty);
    if (!FindSection(kSection)) return Fail(errManifestNoSection);
    thaw();
    if (FindFirstName(name)) return SetValue(value);
    return InsertItem(name, value, atTail);
}

bool CManifest::PutManifestField(const char* name, TPtr<CRecord> record) {
    TL_ASSERT(record);
    return PutManifestField(name, record->GetDelimStrPtr());
}

bool CManifest::PutManifestNrField(const char* name, uint32_t value) {
    return PutManifestField(name, std::to_string(int32_t(value)).c_str());
}

std::string CManifest::Note() {
    std::string note = GetManifestField("Note");
    return note.empty() ? GetManifestField("Notes") : note;
}

// ---- access keys ----

bool CManifest::holds(const char* keys, const char* field) const {
    TL_ASSERT(keys);
    const std::string value = FieldText(field);
    if (value.empty()) return false;
    const CRecord granted(value.c_str());
    const CRecord presented(keys);
    for (int16_t i = 1; i <= presented.Number(); ++i) {
        const std::string key = keyOf(presented, i);
        // An empty key, such as the field after a trailing delimiter, opens nothing.
        if (key.empty()) continue;
        for (int16_t j = 1; j <= granted.Number(); ++j) {
            if (EqualNoCase(keyOf(granted, j), key)) return true;
        }
    }
    return false;
}

bool CManifest::canOpen(const char* keys, const char* field) const {
    TL_ASSERT(keys);
    return FieldView(field).empty() || holds(keys, field);
}

bool CManifest::CanEdit(const char* keys) const { return canOpen(keys, "EditKeys"); }

// An empty stronger list opens its own kind only: it says nothing about the weaker ones.
bool CManifest::CanRead(const char* keys) const {
    return holds(keys, "EditKeys") || canOpen(keys, "ReadKeys");
}

bool CManifest::CanLink(const char* keys) const {
    return holds(keys, "EditKeys") || holds(keys, "ReadKeys") || canOpen(keys, "LinkKeys");
}

// ---- source types ----

std::string CManifest::SourceType(const char* source, const char* attribute) {
    TL_ASSERT(attribute);
    // The source is a manifest's field, so book data: too long a text matches nothing.
    if (!source || std::strlen(source) >= sizeString) return std::string();
    std::string copy = Trimmed(source);
    LwrStr(copy.data());
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return std::string();

    TPtr<CXPath> xpath = new CXPath;
    TPtr<CFileList> masks = new CFileList;
    std::string found;
    // Held while the selected nodes are read too: a user's change may rewrite them.
    prefs->Enter();
    TPtr<CNodeList> types = xpath->SelectNodes(prefs, "/preferences/sourcetypes/type");
    for (uint32_t i = 0; i < types->Length(); ++i) {
        TPtr<CElement> type = tlCast<CElement>(types->Item(i));
        TPtr<CNode> text = xpath->SelectSingleNode(type, "text()");
        std::optional<std::string> mask = text ? text->NodeValue() : std::nullopt;
        if (!mask || mask->size() >= sizeString) continue;
        if (masks->TestName(copy.c_str(), mask->c_str())) {
            found = type->GetAttribute(attribute).value_or("");
            break;
        }
    }
    prefs->Leave();
    return found;
}

std::string CManifest::SourceTypesKey(const char* attribute) {
    TL_ASSERT(attribute);
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return std::string();
    TPtr<CXPath> xpath = new CXPath;
    // Each type as its mask and value, each marked as present or not and ended by a control
    // character that neither holds unescaped.
    std::string key = "preferences";
    auto add = [&key](const std::optional<std::string>& text) {
        key += text ? '+' : '-';
        for (const char c : text.value_or("")) {
            if (c == '\\' || c == '\x1F') key += '\\';
            key += c;
        }
        key += '\x1F';
    };
    prefs->Enter();
    TPtr<CNodeList> types = xpath->SelectNodes(prefs, "/preferences/sourcetypes/type");
    for (uint32_t i = 0; i < types->Length(); ++i) {
        TPtr<CElement> type = tlCast<CElement>(types->Item(i));
        TPtr<CNode> text = xpath->SelectSingleNode(type, "text()");
        add(text ? text->NodeValue() : std::nullopt);
        add(type->GetAttribute(attribute));
    }
    prefs->Leave();
    return key;
}
