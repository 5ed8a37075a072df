// CColor: a colour as the windowing library draws it, and CColorPair, a foreground and a
// background colour for text, selection and marking.
//
// A colour's word is either a COLORREF (0x00BBGGRR) or a system-colour marker 0x80000000 + n,
// which GetColor() looks up each time, so drawing follows the colour scheme. Colours are equal
// when their words are: a marker and the RGB value it resolves to now are different colours.
#pragma once
#include <cstdint>
#include <utility>

#include "base/core/atom.h"
#include "base/core/ptr.h"
#include "platform/gui/gdi.h"
#include "window/system/typecodes.h"

class CColor : public CAtom {
    TL_TYPE(Color, CAtom)
public:
    // Black.
    CColor();
    // The low byte of each component.
    CColor(uint16_t red, uint16_t green, uint16_t blue);
    // Fractions of 255, truncated toward zero (0.5 gives 127).
    CColor(float red, float green, float blue);
    // A copy of the other colour's word; black for an empty handle.
    explicit CColor(TPtr<CColor> other);
    // A colour number: a system-colour marker, one of the named markers 0x80000032-0x8000003B,
    // or 0xRRGGBB (the top byte dropped).
    explicit CColor(uint32_t number);
    // A colour text: "#RRGGBB" or "!RRGGBB", a short name, a system-colour name or a name of the
    // colour-name table, ignoring case. Anything else, the empty text and null give black; an
    // unreadable hexadecimal pair gives 0 for its component. Texts of any length are read.
    explicit CColor(const char* text);

    // The word of a name of the colour-name table (ignoring case); 0 when it is absent.
    static gui::COLORREF searchColorName(const char* name);

    // The COLORREF to draw with.
    gui::COLORREF GetColor() const;
    // Becomes the plain RGB colour (the top byte dropped): a system colour no longer.
    void SetColor(gui::COLORREF rgb) { word_ = rgb & 0xFFFFFF; }

    // Scripts may call these; they leave the colour as it is.
    void ColorHLS(uint16_t hue, uint16_t lightness, uint16_t saturation);
    void ColorHLS(float hue, float lightness, float saturation);

    bool operator==(const CColor& other) const { return word_ == other.word_; }
    bool operator!=(const CColor& other) const { return word_ != other.word_; }

private:
    uint32_t word_ = 0;
};

class CColorPair : public CAtom {
    TL_TYPE(ColorPair, CAtom)
public:
    // Both colours empty.
    CColorPair() : CColorPair(TPtr<CColor>(), TPtr<CColor>()) {}
    CColorPair(TPtr<CColor> foreground, TPtr<CColor> background);
    // Shares the other pair's colours; empty handles for an empty pair.
    explicit CColorPair(TPtr<CColorPair> other);

    // The pair shares the colour given; null empties its place.
    void SetForeground(TPtr<CColor> color) { foreground_ = std::move(color); }
    void SetForeground(CColor* color) { foreground_ = color; }
    void SetBackground(TPtr<CColor> color) { background_ = std::move(color); }
    void SetBackground(CColor* color) { background_ = color; }
    TPtr<CColor> GetForeground() const { return foreground_; }
    TPtr<CColor> GetBackground() const { return background_; }

private:
    TPtr<CColor> foreground_;
    TPtr<CColor> background_;
};
