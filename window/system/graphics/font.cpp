#include "window/system/graphics/font.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/config/prefs.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/dom/chardata.h"
#include "base/dom/xpath.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "window/system/controls/dialogs.h"
#include "window/system/events/system.h"

namespace {

constexpr const char* kDefaultFontPath = "/preferences/windows/font";
constexpr uint32_t kBold = 1;
constexpr uint32_t kItalic = 2;
constexpr uint32_t kUnderline = 4;

CPreferences* preferences() {
    CSystem* system = CSystem::GetInstance();
    return system ? static_cast<CPreferences*>(system->Preferences()) : nullptr;
}

bool isSystemFace(const std::string& face) { return strcasecmp(face.c_str(), "System") == 0; }

// The font dialog, started from the record (named: from its face) and owned by the window; the
// choice is written back into the record. Answers whether a font was chosen; error is the
// dialog's extended error, 0 when the user cancelled. The font the dialog makes is not kept:
// the caller makes its own from the record.
bool askUserForFont(CWindow* window, TPtr<CRecord> record, bool named, uint32_t& error) {
    TPtr<CDialogs> dialogs = new CDialogs;
    const gui::HFONT chosen = named ? dialogs->GetNamedFontFromUser(window, record)
                                    : dialogs->GetFontFromUser(window, record);
    error = chosen ? 0 : gui::CommDlgExtendedError();
    if (chosen) gui::DeleteObject(chosen);
    return chosen != nullptr;
}

// A font record of the four values; empty when the face is too long for a record.
TPtr<CRecord> fontRecord(const std::string& face, uint32_t style, uint16_t width, uint16_t size) {
    const std::string text = face + "," + std::to_string(style) + "," + std::to_string(width) +
                             "," + std::to_string(size);
    TPtr<CRecord> record = new CRecord;
    record->NewRecord(text.c_str(), ",");
    return record;
}

gui::LOGFONT logFont(const std::string& face, uint32_t style, uint16_t width, uint16_t size) {
    gui::LOGFONT font{};
    font.lfHeight = -int32_t(size);
    font.lfWidth = width;
    font.lfWeight = (style & kBold) ? gui::FW_BOLD : gui::FW_NORMAL;
    font.lfItalic = (style & kItalic) ? 1 : 0;
    font.lfUnderline = (style & kUnderline) ? 1 : 0;
    face.copy(font.lfFaceName, gui::LF_FACESIZE - 1);
    return font;
}

int16_t clamp16(int32_t value) { return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// A width as GetTextExtentPoint32 gives it, then cut as every measure is.
int16_t clampWide(int64_t width) { return clamp16(int32_t(std::min<int64_t>(width, INT32_MAX))); }

// The bytes of the character at text[at]: a well-formed UTF-8 sequence is one character, any
// other byte stands for itself, as drawing reads them.
size_t characterSize(const char* text, size_t length, size_t at) {
    const auto lead = uint8_t(text[at]);
    if (lead < 0xC2 || lead > 0xF4) return 1;
    const size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (at + size > length) return 1;
    for (size_t next = at + 1; next < at + size; ++next) {
        if (!IsUtf8Continuation(text[next])) return 1;
    }
    return size;
}

// The start of the character that holds text[at] (at itself when a character starts there).
size_t characterStart(const char* text, size_t length, size_t at) {
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
        if (characterSize(text, length, at - back) > back) return at - back;
    }
    return at;
}

// The text of a child of a font element; none when it is missing.
std::optional<std::string> childText(CXPath& xpath, TPtr<CNode> element, const char* child) {
    TPtr<CNode> node = xpath.SelectSingleNode(element, (std::string(child) + "/text()").c_str());
    if (!node) return std::nullopt;
    return node->NodeValue();
}

// A preferences font element as read; style, width and pitch as their defaults when missing.
struct FontElement {
    bool found = false;
    std::optional<std::string> name;
    int16_t style = 0;
    int16_t width = 0;
    int16_t pitch = 8;
};

FontElement readFontElement(CPreferences& prefs, const char* path) {
    FontElement read;
    if (StrEmpty(path)) return read;
    CPreferences::WriteLock hold(prefs);
    CElement* root = prefs.DocumentElementPtr();
    if (!root) return read;
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> element = xpath->SelectSingleNode(root, path);
    if (!element || element->NodeType() != ELEMENT_NODE) return read;
    read.found = true;
    read.name = childText(*xpath, element, "name");
    const auto number = [&](const char* child, int16_t& value) {
        if (std::optional<std::string> text = childText(*xpath, element, child)) {
            value = StrToShort(text->c_str());
        }
    };
    number("style", read.style);
    number("width", read.width);
    number("pitch", read.pitch);
    return read;
}

// Sets the text of the child of the element, making the element, the child and its text as
// needed (a new element has no text for a setting to hold).
void storeChildText(CPreferences& prefs, const std::string& element, const char* child,
                    const std::string& value) {
    CPreferences::WriteLock hold(prefs);
    CElement* root = prefs.DocumentElementPtr();
    if (!root) return;
    TPtr<CXPath> xpath = new CXPath;
    const std::string path = "/preferences/" + element + "/" + child;
    TPtr<CNode> node = xpath->SelectSingleNode(root, path.c_str(), true);
    if (!node) return;
    if (TPtr<CNode> text = xpath->SelectSingleNode(node, "text()")) {
        text->NodeValue(value.c_str());
    } else {
        node->AppendChild(prefs.CreateTextNode(value.c_str()));
    }
}

// The path below the preferences root: "/preferences/windows/font" is windows/font.
std::string relativePrefPath(const char* path) {
    std::string relative(path);
    const size_t root = relative.find("preferences/");
    if (root != std::string::npos) relative.erase(0, root + std::strlen("preferences/"));
    if (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
    return relative;
}

}  // namespace

struct CFont::Choice {
    std::string face;
    uint32_t style = 0;
    uint16_t width = 0;
    uint16_t size = 0;
    TPtr<CRecord> record;
    gui::HFONT font = nullptr;
    bool stock = false;

    // Takes the values from the record (the dialog's choice).
    void fromRecord() {
        face = record->GetField(1);
        style = uint32_t(record->GetLongField(2));
        width = uint16_t(record->GetLongField(3));
        size = uint16_t(record->GetLongField(4));
    }
};

CFont::CFont() { SetTypeCode(kType); }

CFont::~CFont() { release(); }

bool CFont::Open(CWindow* window, const char* face, uint32_t style, uint16_t width, uint16_t size,
                 bool ask) {
    error_ = 0;
    if (StrEmpty(face)) return false;
    Choice choice{face, style, width, size, fontRecord(face, style, width, size)};
    return openChoice(choice, window, ask);
}

bool CFont::Open(CWindow* window, TPtr<CRecord> record, bool ask) {
    error_ = 0;
    if (!record) return false;
    const std::string text = record->GetDelimStrD();
    if (text.empty()) return false;
    Choice choice;
    choice.record = new CRecord;
    choice.record->NewRecord(text.c_str() + 1, std::string(1, text[0]).c_str());
    choice.fromRecord();
    if (choice.face.empty()) return false;
    return openChoice(choice, window, ask);
}

bool CFont::Open(CWindow* window, const char* path) {
    error_ = 0;
    Choice choice;
    choice.record = new CRecord(int16_t(4), ",");
    CPreferences* prefs = preferences();
    if (prefs) {
        if (!StrEmpty(path)) GetFontInfoFromPref(path, choice.record);
        if (choice.record->Empty()) GetFontInfoFromPref(kDefaultFontPath, choice.record);
        if (choice.record->Empty()) return false;
    }
    uint32_t error = 0;
    if (!askUserForFont(window, choice.record, prefs != nullptr, error)) {
        error_ = error;
        return error == 0;
    }
    choice.fromRecord();
    if (!openChoice(choice, window, false)) return false;
    if (prefs && !StrEmpty(path)) SetFontInfoInPref(path, record_);
    return true;
}

bool CFont::GetFontFromPref(CWindow* window, const char* path) {
    CPreferences* prefs = preferences();
    if (!prefs) return Open(window, "System", 0, 0, 0, false);
    FontElement read = readFontElement(*prefs, path);
    if (!read.found) read = readFontElement(*prefs, kDefaultFontPath);
    if (!read.found || !read.name) return Open(window, "System", 0, 0, 0, false);
    return Open(window, read.name->c_str(), uint32_t(read.style), uint16_t(read.width),
                uint16_t(read.pitch), false);
}

bool CFont::GetFontInfoFromPref(const char* path, TPtr<CRecord> info) {
    CPreferences* prefs = preferences();
    if (!prefs || !info) return false;
    const FontElement read = readFontElement(*prefs, path);
    if (!read.found || !read.name) return false;
    if (info->Number() < 4) info->NewRecord(int16_t(4), ",");
    info->PutField(1, read.name->c_str());
    info->PutField(2, int32_t(read.style));
    info->PutField(3, int32_t(read.width));
    info->PutField(4, int32_t(read.pitch));
    return true;
}

bool CFont::SetFontInfoInPref(const char* path, TPtr<CRecord> info) {
    CPreferences* prefs = preferences();
    if (!prefs || !info || StrEmpty(path)) return false;
    const std::string element = relativePrefPath(path);
    const char* const children[] = {"name", "style", "width", "pitch"};
    for (int16_t field = 1; field <= 4; ++field) {
        storeChildText(*prefs, element, children[field - 1], info->GetField(field));
    }
    return true;
}

gui::HFONT CFont::GetFont() const { return font_; }

const char* CFont::GetFontInfo() const { return record_ ? record_->GetDelimStrPtr() : ""; }

bool CFont::openChoice(Choice& choice, CWindow* window, bool ask) {
    if (isSystemFace(choice.face)) {
        choice.font = gui::GetStockObject(gui::SYSTEM_FONT);
        choice.stock = true;
    } else {
        if (ask) {
            uint32_t error = 0;
            if (!askUserForFont(window, choice.record, true, error)) {
                error_ = error;
                return error == 0;
            }
            choice.fromRecord();
        }
        const gui::LOGFONT request = logFont(choice.face, choice.style, choice.width, choice.size);
        choice.font = gui::CreateFontIndirect(&request);
    }
    if (!choice.font) return false;
    take(choice);
    return true;
}

void CFont::take(Choice& choice) {
    release();
    face_ = std::move(choice.face);
    style_ = choice.style;
    width_ = choice.width;
    size_ = choice.size;
    record_ = choice.record;
    font_ = choice.font;
    stock_ = choice.stock;
}

void CFont::release() {
    if (measure_) gui::DeleteDC(measure_);
    measure_ = nullptr;
    known_ = nullptr;
    if (font_ && !stock_) gui::DeleteObject(font_);
    font_ = nullptr;
}

gui::HDC CFont::measuring() {
    if (!measure_) {
        measure_ = gui::CreateMemoryDC(0, 0);
        if (measure_ && font_) gui::SelectObject(measure_, font_);
        known_ = measure_ ? gui::KnownAdvances(measure_) : nullptr;
    }
    return measure_;
}

gui::TEXTMETRIC CFont::metrics() {
    gui::TEXTMETRIC m{};
    gui::GetTextMetrics(measuring(), &m);
    return m;
}

int16_t CFont::GetCharWide() { return clamp16(metrics().tmAveCharWidth); }

int16_t CFont::GetLineHigh() {
    const gui::TEXTMETRIC m = metrics();
    return clamp16(m.tmHeight + m.tmExternalLeading);
}

int16_t CFont::measuredWide(const char* text, int16_t n) {
    // Texts of characters measured before are summed without asking the context.
    const size_t count = n < 0 ? std::strlen(text) : strnlen(text, size_t(n));
    if (known_ && count <= gui::kKnownAdvancesSummed) {
        const int64_t width = gui::SumKnownAdvances(known_, std::string_view(text, count));
        if (width >= 0) return clampWide(width);
    }
    gui::SIZE size{};
    if (!gui::GetTextExtentPoint32(measuring(), text, int32_t(std::min<size_t>(count, INT32_MAX)),
                                   &size)) {
        return 0;
    }
    return clamp16(size.cx);
}

int16_t CFont::GetTextHigh() {
    gui::SIZE size{};
    gui::GetTextExtentPoint32(measuring(), "Mj", 2, &size);
    return clamp16(size.cy + 1);
}

int16_t CFont::GetAscenderHigh() { return clamp16(metrics().tmAscent); }

int16_t CFont::GetDescenderHigh() { return clamp16(metrics().tmDescent); }

int16_t CFont::GetInternalLeading() { return clamp16(metrics().tmInternalLeading); }

int16_t CFont::GetExternalLeading() { return clamp16(metrics().tmExternalLeading); }

int16_t CFont::GetTextCol(const char* text, int16_t width) {
    if (!text || width < 0) return 0;
    const size_t length = std::min<size_t>(std::strlen(text), INT16_MAX);
    // Counts that end inside a character are never probed: the bytes of a cut character would
    // measure as other characters, and widths would no longer grow with the count.
    size_t low = 0;
    size_t high = length;
    while (low < high) {
        size_t probe = characterStart(text, length, (low + high + 1) / 2);
        if (probe <= low) probe = low + characterSize(text, length, low);
        if (probe > high) break;
        if (GetTextWide(text, int16_t(probe)) <= width) {
            low = probe;
        } else {
            high = probe - 1;
        }
    }
    return int16_t(low);
}

CFontItem::CFontItem(const char* name, TPtr<CFont> font) : CStrItem(name ? name : ""), font_(font) {
    SetTypeCode(kType);
}
