// CFont: a screen font, opened from a face with style bits, width and size, from a font record,
// from a font element of the preferences, or by asking the user; it also measures text.
// CFontItem: a string-list item carrying a name and a font, for named font lists.
//
// A font record has the delimiter "," and four fields: face, style bits (1 bold, 2 italic,
// 4 underline), average character width (0: the font mapper's choice) and character height in
// pixels, as in Courier New,1,0,16. A preferences font element has the children name, style,
// width and pitch; missing ones read as 0, 0 and 8.
//
// Opening never destroys what the font had until the new font exists: a failed or cancelled
// Open leaves the handle, face and record as they were, and a font may be opened again. The
// face "System" (any case) is the stock system font, which is never deleted. Error() is the
// extended error of the last font dialog (0: none), cleared at each Open.
//
// Measuring: results are 16-bit. Each font measures in a memory context of its own, made on
// first use (most fonts only draw), with the font selected once; an unopened font measures
// with the system font.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "base/core/ptr.h"
#include "base/core/record.h"
#include "base/core/strlist.h"
#include "platform/gui/gdi.h"
#include "platform/gui/types.h"
#include "window/system/typecodes.h"

class CWindow;

class CFont : public CAtom {
    TL_TYPE(Font, CAtom)
public:
    // Unopened: no handle, empty face, all numbers 0, no record.
    CFont();
    ~CFont() override;

    // From a face, style bits, width and size. With ask set the font dialog starts from them
    // (owned by the window) and its choice is opened; a cancelled dialog answers true and
    // leaves the font as it was. An empty face is refused. Faces are kept whole; the font
    // asked of the platform reads the first LF_FACESIZE - 1 bytes.
    bool Open(CWindow* window, const char* face, uint32_t style, uint16_t width, uint16_t size,
              bool ask);
    // From a copy of a font record (any delimiter); false for an empty handle or face.
    bool Open(CWindow* window, TPtr<CRecord> record, bool ask);
    // Asks the user for a font, starting from the preferences font element at the path (or
    // "/preferences/windows/font" when that is empty), and stores the choice back there.
    // False when the preferences hold no font to start from, or the dialog failed.
    bool Open(CWindow* window, const char* path);
    // Opens the font of the preferences font element at the path, else of
    // "/preferences/windows/font", else "System", without asking.
    bool GetFontFromPref(CWindow* window, const char* path);

    // Fills fields 1-4 of the record from the font element at the path; true when the element
    // and its name were there, else the record is left as it was (also for an empty path).
    static bool GetFontInfoFromPref(const char* path, TPtr<CRecord> info);
    // Writes fields 1-4 of the record into the font element at the path, made as needed.
    // Nothing without the preferences or a record.
    static bool SetFontInfoInPref(const char* path, TPtr<CRecord> info);

    const char* GetFace() const { return face_.c_str(); }
    // As opened; 0 for an unopened font.
    uint32_t GetStyle() const { return style_; }
    uint16_t GetWidth() const { return width_; }
    uint16_t GetPitch() const { return size_; }
    gui::HFONT GetFont() const;
    // The record's text without its leading delimiter; empty before the first Open.
    const char* GetFontInfo() const;

    // tmAveCharWidth.
    int16_t GetCharWide();
    // tmHeight + tmExternalLeading.
    int16_t GetLineHigh();
    // The width of the first n bytes (n < 0: the whole text); 0 for n = 0 or no text. Inline:
    // layout measures every word, and most are whole words that end within their first few
    // bytes; when their characters were measured before, the walk that finds their end sums
    // them, and there is no call.
    int16_t GetTextWide(const char* text, int16_t n) {
        if (!text || n == 0) return 0;
        if (known_ && n < 0) {
            int64_t width = 0;
            for (size_t at = 0; at < kWalked; ++at) {
                const auto byte = uint8_t(text[at]);
                if (!byte) {
                    if (width < 0) break;
                    return int16_t(std::min<int64_t>(width, INT16_MAX));
                }
                width += known_[byte];
            }
        }
        return measuredWide(text, n);
    }
    // The height of "Mj" and one pixel.
    int16_t GetTextHigh();
    int16_t GetAscenderHigh();
    int16_t GetDescenderHigh();
    int16_t GetInternalLeading();
    int16_t GetExternalLeading();
    // How many leading bytes of the text fit in the width: the largest count whose width does
    // not pass it (0 when not even one does).
    int16_t GetTextCol(const char* text, int16_t width);

    uint32_t Error() override { return error_; }

private:
    // What an Open makes before it replaces the font's own.
    struct Choice;
    bool openChoice(Choice& choice, CWindow* window, bool ask);
    void take(Choice& choice);
    void release();
    gui::HDC measuring();
    // GetTextWide of any other text.
    int16_t measuredWide(const char* text, int16_t n);
    // The bytes that GetTextWide walks before it hands a text on.
    static constexpr size_t kWalked = 8;
    gui::TEXTMETRIC metrics();

    std::string face_;
    uint32_t style_ = 0;
    uint16_t width_ = 0;
    uint16_t size_ = 0;
    gui::HFONT font_ = nullptr;
    TPtr<CRecord> record_;
    uint32_t error_ = 0;
    bool stock_ = false;
    // The context this font measures in, with the font selected; null until first used.
    gui::HDC measure_ = nullptr;
    // The advances measured so far, by byte (gui::KnownAdvances), once the context is made.
    const int64_t* known_ = nullptr;
};

class CFontItem : public CStrItem {
    TL_TYPE(FontItem, CStrItem)
public:
    // A null name is the empty one.
    CFontItem(const char* name, TPtr<CFont> font);

    TPtr<CFont> GetFont() const { return font_; }

private:
    TPtr<CFont> font_;
};
