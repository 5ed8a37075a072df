/*
 * Maps namespace URIs to prefixes and back over a sorted list of delimited text lines. A lookup
 * scans the lines in turn and leaves the list's cursor on the match; the caller then reads or
 * replaces the line at that cursor, so nothing that moves the cursor may come between the two
 * steps.
 */
#include "base/dom/namespace.h"

#include <cstring>
#include <string_view>

#include "base/dom/node.h"

namespace {

constexpr char kDelimiter = '\xFF';

// Field 1 or 2 of a line "<FF>uri<FF>prefix".
std::string_view field(const char* line, int16_t n) {
    // For "<FF>urn:a<FF>p" the text after the first byte is "urn:a<FF>p" and cut is 5, so field 1
    // is "urn:a" and field 2 is "p".
    std::string_view text(line);
    if (text.empty() || text[0] != kDelimiter) return {};
    text.remove_prefix(1);
    const size_t cut = text.find(kDelimiter);
    if (n == 1) return text.substr(0, cut);
    return cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
}

}  // namespace

CNamespace::CNamespace() {
    SetTypeCode(kType);
    // URIs and prefixes are case-sensitive: so is the order that keeps the lines unique.
    SortSpec(false, false, false, nullptr);
    AddNamespace("xml", kXmlNamespace, false);
}

bool CNamespace::findField(int16_t n, const char* text) {
    const int32_t count = Number();
    for (int32_t i = 1; i <= count; ++i) {
        if (field(StrItemPtr(i), n) == text) return true;
    }
    return false;
}

bool CNamespace::AddNamespace(const char* prefix, const char* namespaceURI, bool replace) {
    if (!namespaceURI || !*namespaceURI) return false;
    const char* newPrefix = prefix ? prefix : "";
    // The delimiter byte cannot stand inside a field.
    if (std::strchr(namespaceURI, kDelimiter) || std::strchr(newPrefix, kDelimiter)) return false;
    const std::string line = std::string(1, kDelimiter) + namespaceURI + kDelimiter + newPrefix;
    if (findField(1, namespaceURI)) {
        // Without the replace flag a known URI keeps its old prefix and the call still returns
        // true.
        if (replace && field(StrItemPtr(), 2) != newPrefix) StrReplace(line.c_str());
        return true;
    }
    StrInsert(line.c_str(), atSortedUnique);
    return true;
}

std::string CNamespace::GetNamespaceURI(const char* prefix) {
    if (!prefix || !*prefix || !findField(2, prefix)) return "";
    return std::string(field(StrItemPtr(), 1));
}

std::string CNamespace::GetPrefix(const char* namespaceURI) {
    if (!namespaceURI || !*namespaceURI || !findField(1, namespaceURI)) return "";
    return std::string(field(StrItemPtr(), 2));
}
