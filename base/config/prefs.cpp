/*
 * Holds the settings as one XML tree, reached through a single shared instance, and keeps named
 * recall lists as attributes in that tree. The getters build an XPath expression and copy the text
 * out in readValue under a shared lock; the setters all end in storeValue, which locks
 * exclusively. Where both locks are taken, Enter comes first and rw_ second. CreateInstance has to
 * run before GetInstance gives anything, and changes reach the file only when the preferences
 * object is destroyed.
 */
#include "base/config/prefs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/dom/xpath.h"

namespace {

TPtr<CPreferences>& thePreferences() {
    static TPtr<CPreferences> preferences;
    return preferences;
}

// Only the text is lowered, so the word must be given in lower case.
bool sameNoCase(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    if (text.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (LwrChr(c) != word[i]) return false;
    }
    return true;
}

// "Yes" gives 1 and "OFF" gives 0; other text goes to StrToLong.
int32_t boolNumber(const std::string& text) {
    if (sameNoCase(text, "true") || sameNoCase(text, "yes") || sameNoCase(text, "on")) return 1;
    if (sameNoCase(text, "false") || sameNoCase(text, "no") || sameNoCase(text, "off")) return 0;
    return StrToLong(text.c_str());
}

const char* const kRecallRoot = "/preferences/recall/";

// Each byte as two lower-case hexadecimal digits.
std::string hexBytes(const char* text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char* p = text; *p; ++p) {
        // Without the unsigned type a byte above 0x7F could give a negative index; 0xE9 gives
        // "e9".
        const auto byte = uint8_t(*p);
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

// Enter keeps out storeValue and WriteLock, which take it before they change the tree. The value
// is held in a local, so it is complete before Leave.
template <typename T>
T lockedPref(CPreferences& prefs, T (CPreferences::*get)(const char*, const char*),
             const char* path, const char* prefID) {
    prefs.Enter();
    T value = (prefs.*get)(path, prefID);
    prefs.Leave();
    return value;
}

}  // namespace

// ---- the singleton ----

bool CPreferences::CreateInstance() {
    TPtr<CPreferences>& preferences = thePreferences();
    if (preferences) return false;
    preferences = new CPreferences;
    return true;
}

// Null before CreateInstance and after DeleteInstance, so callers have to test it.
CPreferences* CPreferences::GetInstance() { return thePreferences().Ptr(); }

void CPreferences::DeleteInstance() { thePreferences() = nullptr; }

// ---- the document ----

CPreferences::CPreferences() {
    SetTypeCode(kType);
    PreserveWhiteSpace(true);
}

// The old file becomes the backup and the tree is written in its place. After a failed load
// the tree holds little or nothing of the file: writing it would lose the user's settings.
// Settings as they were loaded leave the file as the user keeps it, and a tree the markup
// cannot carry would write nothing after the file had gone to its backup.
CPreferences::~CPreferences() {
    if (fileName_.empty() || !loaded_) return;
    std::string text;
    // An empty loadedMarkup_ stands for a loaded tree that had no markup form, so a form it has
    // now counts as a change.
    if (!markup(text, CFile::GetDefaultDelim()) || text == loadedMarkup_) return;
    uint32_t error = 0;
    BackupFile(fileName_.c_str(), "kpf.bak", error);
    CDocument::Save(fileName_.c_str());
}

bool CPreferences::Load(const char* fileName) {
    TL_ASSERT(!StrEmpty(fileName));
    fileName_ = fileName;
    std::unique_lock lock(rw_);
    loaded_ = CDocument::Load(fileName);
    loadedMarkup_.clear();
    // A loaded tree the markup cannot carry has no form: any form it takes later differs. The
    // load itself went well, and its code says so.
    if (loaded_ && !markup(loadedMarkup_, CFile::GetDefaultDelim())) {
        loadedMarkup_.clear();
        SetError(0);
    }
    // Counted after a failed load too, since the tree may no longer be what it was.
    ++changes_;
    return loaded_;
}

// The caller holds rw_, exclusively when create is set. A relative path is put below the root
// element: "a" with "b/c" gives "/preferences/a/b/c", while a null path with "b" gives
// "/preferences//b", which finds b at any depth. The result is null without a root element or when
// the expression is too long.
TPtr<CNode> CPreferences::findTextNode(const char* path, const char* prefID, bool create) {
    TL_ASSERT(!StrEmpty(path) || !StrEmpty(prefID));
    std::string expression;
    if (StrEmpty(path) || path[0] != '/') expression = "/preferences/";
    if (path) expression += path;
    // Also after an empty path or one ending in "/": the "//" then searches below.
    if (!StrEmpty(prefID)) {
        expression += '/';
        expression += prefID;
    }
    CElement* root = DocumentElementPtr();
    if (expression.size() >= sizeString || !root) return nullptr;
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> node = xpath->SelectSingleNode(root, expression.c_str(), create);
    // An element keeps its value in a text child, so the search goes one step further; an
    // attribute, as the recall lists use, is returned as it is.
    if (node && node->NodeType() == ELEMENT_NODE) node = xpath->SelectSingleNode(node, "text()");
    return node;
}

bool CPreferences::readValue(const char* path, const char* prefID, std::string& text, size_t size) {
    text.clear();
    std::shared_lock lock(rw_);
    TPtr<CNode> node = findTextNode(path, prefID, false);
    std::optional<std::string> value;
    if (node) value = node->NodeValue();
    // The size counts the terminator: a value of 9 characters needs size 10. A longer value is
    // refused rather than cut, and the text stays empty.
    if (!value || value->size() >= size) return false;
    text = std::move(*value);
    return true;
}

bool CPreferences::storeValue(const char* path, const char* prefID, const char* text) {
    Enter();
    bool stored = false;
    {
        std::unique_lock lock(rw_);
        TPtr<CNode> node = findTextNode(path, prefID, true);
        stored = node && node->NodeValue(text);
        // Counted even when nothing was stored, because the search with create may already have
        // added nodes.
        ++changes_;
    }
    Leave();
    return stored;
}

bool CPreferences::SetPreference(const char* path, const char* prefID, const char* text) {
    return storeValue(path, prefID, text ? text : "");
}

bool CPreferences::SetPreference(const char* path, const char* prefID, int32_t number) {
    return storeValue(path, prefID, std::to_string(number).c_str());
}

bool CPreferences::SetPreference(const char* path, const char* prefID, TPtr<CRecord> record) {
    return storeValue(path, prefID, record ? record->GetDelimStrPtr() : "");
}

bool CPreferences::GetPreference(const char* path, const char* prefID, char* buffer, int16_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    std::string text;
    if (!readValue(path, prefID, text, size_t(size))) return false;
    // The terminator fits, as readValue refuses a value of size characters or more.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The number is 0 both for a missing setting and for a stored 0; only the result tells them apart.
bool CPreferences::GetPreference(const char* path, const char* prefID, int32_t& number) {
    number = 0;
    std::string text;
    if (!readValue(path, prefID, text, sizeString)) return false;
    number = boolNumber(text);
    return true;
}

bool CPreferences::GetPreference(const char* path, const char* prefID, TPtr<CRecord> record) {
    std::string text;
    if (!record || !readValue(path, prefID, text, sizeString)) return false;
    return record->NewRecord(text.c_str());
}

bool CPreferences::GetBoolPref(const char* path, const char* prefID) {
    std::string text;
    readValue(path, prefID, text, sizeLine);
    CapStr(text.data());
    // Only the first letter counts for "yes" and "true", but "on" must match whole. A missing
    // setting leaves the text empty and gives false, as does a number such as "1".
    return text.starts_with('Y') || text.starts_with('T') || text == "ON";
}

int32_t CPreferences::GetIntPref(const char* path, const char* prefID) {
    int32_t number = 0;
    GetPreference(path, prefID, number);
    return number;
}

std::string CPreferences::GetStringPref(const char* path, const char* prefID) {
    std::string text;
    readValue(path, prefID, text, SIZE_MAX);
    return text;
}

std::string CPreferences::LockedStringPref(const char* path, const char* prefID) {
    return lockedPref(*this, &CPreferences::GetStringPref, path, prefID);
}

bool CPreferences::LockedBoolPref(const char* path, const char* prefID) {
    return lockedPref(*this, &CPreferences::GetBoolPref, path, prefID);
}

int32_t CPreferences::LockedIntPref(const char* path, const char* prefID) {
    return lockedPref(*this, &CPreferences::GetIntPref, path, prefID);
}

// The result is never null: a missing setting gives the new record unfilled.
TPtr<CRecord> CPreferences::GetRecPref(const char* path, const char* prefID) {
    TPtr<CRecord> record = new CRecord;
    GetPreference(path, prefID, record);
    return record;
}

// The predicate tests a child element called name, not an attribute: "item", "main" and "width"
// select the width below the item whose name is main.
std::string CPreferences::NamedPrefID(const char* element, const char* name, const char* rest) {
    TL_ASSERT(!StrEmpty(element) && name);
    std::string prefID = std::string(element) + "[name=" + XPathLiteral(name) + "]";
    if (!StrEmpty(rest)) prefID += std::string("/") + rest;
    return prefID;
}

// While this object lives, its thread must not call the getters or setters: they would lock rw_
// again. Work on the tree directly instead, as the CRecall constructor does.
CPreferences::WriteLock::WriteLock(CPreferences& prefs) : prefs_(prefs) {
    prefs_.Enter();
    prefs_.rw_.lock();
}

CPreferences::WriteLock::~WriteLock() {
    // Counted before rw_ is released, so that no reader under the lock meets the new tree with the
    // old count.
    ++prefs_.changes_;
    prefs_.rw_.unlock();
    prefs_.Leave();
}

// ---- recall lists ----

CRecall::CRecall(const char* name) {
    SetTypeCode(kType);
    TL_ASSERT(IsName(name));
    path_ = std::string(kRecallRoot) + name;
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return;
    CPreferences::WriteLock lock(*prefs);
    TPtr<CXPath> xpath = new CXPath;
    xpath->SelectSingleNode(prefs, path_.c_str(), true);
}

// findTextNode refuses an expression of sizeString or more, so the root and the name together must
// stay below it.
bool CRecall::IsName(const char* name) {
    return !StrEmpty(name) && std::strlen(kRecallRoot) + std::strlen(name) < sizeString;
}

// Works in place, as the output never overtakes the input: "User Name-2" becomes "username2". Keys
// that differ only in case or punctuation therefore share one attribute.
void CRecall::squeezeit(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        char c = *in;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (c >= '0' && c <= '9')) *out++ = LwrChr(c);
    }
    *out = '\0';
}

// A squeezed key holds no "_": neither encoded form can meet a plain name, and each is undone by
// dropping its prefix (and reading the hexadecimal bytes back).
bool CRecall::attributeOf(const char* key, std::string& attribute) {
    if (StrEmpty(key) || std::strlen(key) + 1 >= sizeString) return false;
    std::string name = key;
    squeezeit(name.data());
    name.resize(std::strlen(name.c_str()));
    if (name.empty()) {
        // A key without letters or digits would leave no name: "--" becomes "_x2d2d".
        name = "_x" + hexBytes(key);
    } else if (name[0] >= '0' && name[0] <= '9') {
        // An XML name cannot start with a digit: "2nd" becomes "_2nd".
        name = "_" + name;
    }
    attribute = "@" + name;
    // Checked again because the hexadecimal form doubles the key's length.
    return attribute.size() < sizeString;
}

void CRecall::Value(const char* key, const char* value) {
    CPreferences* prefs = CPreferences::GetInstance();
    std::string attribute;
    if (!prefs || !attributeOf(key, attribute)) return;
    const char* text = value ? value : "";
    if (std::strlen(text) >= sizeString) return;
    // The escaped value must still be a short text.
    const std::string escaped = EncodedXML(text);
    if (escaped.size() >= sizeString) return;
    // SetPreference enters again inside this pair, so Enter has to nest.
    prefs->Enter();
    prefs->SetPreference(path_.c_str(), attribute.c_str(), escaped.c_str());
    prefs->Leave();
}

bool CRecall::Value(const char* key, char* buffer, int32_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    CPreferences* prefs = CPreferences::GetInstance();
    std::string attribute;
    if (!prefs || !attributeOf(key, attribute)) return false;
    // Capped before the narrowing, so a large size cannot turn negative. The room must hold the
    // escaped form, which is decoded in place afterwards.
    const int16_t room = int16_t(std::min<int32_t>(size, sizeString));
    prefs->Enter();
    prefs->GetPreference(path_.c_str(), attribute.c_str(), buffer, room);
    prefs->Leave();
    return DecodeXML(buffer, uint16_t(room));
}

std::string CRecall::Value(const char* key) {
    char buffer[sizeString];
    // The result can be ignored, since the buffer is set to an empty text before anything can
    // fail.
    Value(key, buffer, sizeString);
    return buffer;
}
