// The colour, colour-pair, palette, font and image modules through scripts, run as a mode runs
// them: colours by name, by number and by system word, pairs that share their colours, fonts
// measured against cairo's measurements of the face fontconfig gives, and images loaded.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/config/prefs.h"
#include "platform/gui/syscolor.h"
#include "tests/language/windowtest.h"
#include "tests/support/scratch.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"

namespace {

using zintratest::aWindowScript;

// Runs short scripts against the colour, palette, image and font classes and compares the text
// they leave in out with values worked out in C++. Where text is not enough, as for exact colours,
// reference counts and palette entries, the script leaves its object in a global and Held fetches
// it. Such globals outlive the run, so the tests release them by name when done. Expected font
// figures come from faceOf, which measures the same family and size through fontconfig and cairo.
class GraphicsBindings : public zintratest::WindowScriptTest {
protected:
    // The object the script left in its global of that name.
    template <typename T>
    T* Held(const char* name) {
        // A missing global, a cell without an atom and an atom of another class all come back as
        // null. No reference is added, so the pointer is good only while something else, normally
        // the global, keeps the object.
        const aVar* cell = runtime->Global(name);
        return cell && cell->HoldsAtom() ? dynamic_cast<T*>(reinterpret_cast<CAtom*>(cell->val))
                                         : nullptr;
    }
};

// Plain numbers are read red first: 305419896 is 0x12345678, which loses 0x12 and leaves red 0x34,
// green 0x56 and blue 0x78. With bit 31 set a number picks a system colour: -2147483643 is
// 0x80000005, so index 5. Components keep their low byte, so 300 becomes 44. An unknown name and a
// copy of none both give 0, black, and still make an object.
TEST_F(GraphicsBindings, ColoursByNameNumberAndSystemWord) {
    const struct {
        const char* name;
        const char* made;
        gui::COLORREF color;
    } cases[] = {
        {"a short name, in any case", "CColor('Red')", gui::RGB(0xAA, 0, 0)},
        {"a name of the keyword table", "CColor('CornflowerBlue')", gui::RGB(0x64, 0x95, 0xED)},
        {"hexadecimal", "CColor('#102030')", gui::RGB(0x10, 0x20, 0x30)},
        {"a system colour's name", "CColor('windowtext')", gui::GetSysColor(8)},
        {"a system word", "CColor(-2147483643)", gui::GetSysColor(5)},
        {"a number, its top byte dropped", "CColor(305419896)", gui::RGB(0x34, 0x56, 0x78)},
        {"white", "CColor(16777215)", gui::RGB(255, 255, 255)},
        {"components, their low bytes", "CColor(300, 128, 7)", gui::RGB(44, 128, 7)},
        {"fractions of 255", "CColor:FromFractions(1, 0, 1)", gui::RGB(255, 0, 255)},
        {"a copy", "CColor(CColor('#010203'))", gui::RGB(1, 2, 3)},
        {"a copy of none", "CColor(none)", 0},
        {"no such name", "CColor('nonesuch')", 0},
        {"black", "CColor()", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both HLS calls drop their results and run before the colour is read, so the checks also
        // show that they leave the object's own colour alone.
        ASSERT_TRUE(RunWith(std::string("var none : CColor\nC := ") + c.made +
                                "\nC.ColorHLS(1, 2, 3)\n" +
                                "C.ColorHLSFractions(1, 2, 3)\nout := string(C.GetColor) + ' ' + "
                                "C.Ima",
                            "glb C : CColor\n"))
            << errorText;
        CColor* color = Held<CColor>("C");
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->GetColor(), c.color);
        // The script prints its colour as a truth value, False for 0 and True otherwise; the exact
        // value is compared through the held object.
        EXPECT_EQ(Out(), std::string(c.color ? "True" : "False") + " 117");
    }
    runtime->ReleaseGlb("C");
}

TEST_F(GraphicsBindings, PairsShareTheirColours) {
    const char* globals = "glb P : CColorPair\n";
    ASSERT_TRUE(
        RunWith("var noPair : CColorPair\nvar a : CColor := CColor('#0000FF')\nvar b : CColor := "
                "CColor('#00FF00')\n"
                "P := CColorPair(a, b)\nvar copy : CColorPair := CColorPair(P)\n"
                "out := string(P.GetForeground = a) + string(P.GetBackground = b) + "
                "string(copy.GetForeground = a) + ' ' + string(valid(CColorPair().GetForeground)) "
                "+ string(valid(CColorPair(noPair).GetBackground)) + ' ' + P.Ima",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "TrueTrueTrue FalseFalse 118");
    // The script's own handles went with its run: the pair holds the colours.
    CColorPair* pair = Held<CColorPair>("P");
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(pair->GetForeground() && pair->GetBackground());
    EXPECT_EQ(pair->GetForeground()->GetColor(), gui::RGB(0, 0, 0xFF));
    // The script's variable a and the copied pair referred to this colour too; a count above 2
    // would mean that one of them outlived the run.
    EXPECT_EQ(pair->GetForeground()->RefCount(), 2u);  // the pair's and ours
    // This run finds the pair that the first one left in P. Setting none clears the foreground
    // (False) and c becomes the background (True); c then goes in as foreground and
    // TakeForeground(none) clears it (False), and SetBackground(none) clears the background
    // (False).
    ASSERT_TRUE(
        RunWith("var none : CColor\nvar c : CColor := CColor('#FFFFFF')\nP.SetForeground(none)\n"
                "P.TakeBackground(c)\nout := string(valid(P.GetForeground)) + "
                "string(P.GetBackground = c)\nP.SetForeground(c)\nP.TakeForeground(none)\n"
                "P.SetBackground(none)\nout := out + string(valid(P.GetForeground)) + "
                "string(valid(P.GetBackground))",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "FalseTrueFalseFalse");
    runtime->ReleaseGlb("P");
}

// A palette's image entries come from the image's colour table, else a grey ramp.
TEST_F(GraphicsBindings, PalettesOfImagesAndOfNone) {
    const std::string gif = std::string(TL_TEST_DATA) + "/gui/palette.gif";
    // A is made from nil, B from an atom that is no image and G from a GIF, so A and B take the
    // fallback and G the file's colours.
    ASSERT_TRUE(RunWith("A := CPalette(nil)\nB := CPalette(CAtom())\nG := CPalette(CImage('" + gif +
                            "', false))\nout := '' + A.Ima",
                        "glb A : CPalette\nglb B : CPalette\nglb G : CPalette\n"))
        << errorText;
    EXPECT_EQ(Out(), "153");
    // palPalEntry is the open-ended array at the end of LOGPALETTE. Copying its bytes with an
    // explicit length keeps zero bytes and makes the comparison cover the number of entries too.
    const auto entries = [&](const char* name) {
        const gui::LOGPALETTE& p = Held<CPalette>(name)->GetPalette();
        return std::string(reinterpret_cast<const char*>(p.palPalEntry),
                           sizeof(p.palPalEntry[0]) * p.palNumEntries);
    };
    EXPECT_EQ(entries("A"), entries("B"));
    EXPECT_NE(entries("A"), entries("G"));
    for (const char* name : {"A", "B", "G"}) runtime->ReleaseGlb(name);
}

TEST_F(GraphicsBindings, ImagesLoadAndMeasure) {
    const std::string data = std::string(TL_TEST_DATA) + "/gui/";
    // The first script loads a 7 by 5 picture and then a 5 by 4 one into the same object, so Load
    // must replace the measurements as well. In the second, CImage(40, 30, true) has no picture
    // and measures 0 by 0, with Error at 0.
    const aWindowScript scripts[] = {
        {"loaded from a folder",
         "var i : CImage := CImage('DATA/rgb24.bmp', false)\nvar s : CPoint := i.GetImageSize\n"
         "out := '' + i.Wide + 'x' + i.High + ' ' + s.GetX + 'x' + s.GetY + ' ' + "
         "i.GetMinSize.GetX + ' ' + string(i.ImageExists('DATA/rgba.png')) + "
         "string(i.ImageExists('DATA/none.png')) + ' ' + string(i.Load('DATA/rgba.png')) + ' ' + "
         "i.Wide + 'x' + i.High + ' ' + i.Ima",
         "7x5 7x5 7 TrueFalse True 5x4 138"},
        {"a transparent one, and ones with nothing to show",
         "var t : CImage := CImage('DATA/rgba.png', true)\nt.SetTransparent\n"
         "var e : CImage := CImage(40, 30, true)\n"
         "out := '' + t.Wide + ' ' + e.Wide + e.High + ' ' + CImage().Wide + CImage(true).High + "
         "' ' + string(CImage().Load('DATA/none.png')) + ' ' + e.Error",
         "5 00 00 False 0"},
    };
    for (const aWindowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        std::string body = s.body;
        // The search starts from the front after each replacement, so it relies on the data
        // folder's path not containing DATA/ itself. The 5 characters replaced include the slash,
        // because data ends in one.
        for (size_t at = body.find("DATA/"); at != std::string::npos; at = body.find("DATA/")) {
            body.replace(at, 5, data);
        }
        ASSERT_TRUE(RunWith(body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// The face fontconfig gives for the family, as cairo draws it at the size, with whole-pixel
// advances as the drawing layer asks for.
cairo_scaled_font_t* faceOf(const char* family, double size) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // The configuration's rules and then the default values have to be filled in before
    // FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(found);
    FcPatternDestroy(found);
    cairo_matrix_t matrix;
    cairo_matrix_t identity;
    // The size sits in the font matrix and the other matrix is the identity, so extents come out
    // in pixels and need no scaling.
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    // The scaled font holds its own reference to the face, so this one can go. The caller must
    // destroy the scaled font.
    cairo_font_face_destroy(face);
    return scaled;
}

TEST_F(GraphicsBindings, FontsMeasureAsTheirFacesDo) {
    const struct {
        const char* face;
        int32_t size;
        const char* text;
    } cases[] = {
        {"DejaVu Sans", 16, "Hello, World"},
        {"DejaVu Sans Mono", 13, "fixed 0123456789"},
        {"DejaVu Serif", 24, "Quick brown fox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        ASSERT_TRUE(RunWith(std::string("var f : CFont := CFont()\n"
                                        "out := string(f.GetFont = 0) + ' '\n"
                                        "var opened? := f.Open(nil, '") +
                            c.face + "', 0, 0, " + std::to_string(c.size) +
                            ", false)\n"
                            "out := out + string(opened) + string(f.GetFont <> 0) + ' ' + "
                            "f.GetTextWide('" +
                            c.text +
                            "', -1) + ' ' + f.GetAscenderHigh + ' ' + f.GetDescenderHigh + ' ' "
                            "+ f.GetTextHigh + ' ' + f.GetInternalLeading + ' ' + "
                            "f.GetExternalLeading + ' ' + f.GetPitch + ' ' + f.GetFace + ' ' + "
                            "f.GetFontInfo"))
            << errorText;
        cairo_scaled_font_t* face = faceOf(c.face, c.size);
        cairo_text_extents_t text;
        cairo_scaled_font_text_extents(face, c.text, &text);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(face, &extents);
        cairo_text_extents_t mj;
        cairo_scaled_font_text_extents(face, "Mj", &mj);
        cairo_scaled_font_destroy(face);
        // Ascent and descent are rounded before they are added, which can differ from rounding the
        // sum: 14.4 and 3.4 give 17, while 17.8 would give 18.
        const long ascent = std::lround(extents.ascent);
        const long descent = std::lround(extents.descent);
        // Text height is ascent plus descent plus 1, and internal leading is what the two take
        // beyond the size. With ascent 15, descent 4 and size 16 that makes a height of 20 and a
        // leading of 3.
        const std::string expected =
            "True TrueTrue " + std::to_string(std::lround(text.x_advance)) + " " +
            std::to_string(ascent) + " " + std::to_string(descent) + " " +
            std::to_string(ascent + descent + 1) + " " + std::to_string(ascent + descent - c.size) +
            " 0 " + std::to_string(c.size) + " " + c.face + " " + c.face + ",0,0," +
            std::to_string(c.size);
        EXPECT_EQ(Out(), expected);
    }
}

TEST_F(GraphicsBindings, FontsOpenedFromRecordsAndThePreferences) {
    tltest::ScratchDir prefsDir;
    tltest::WriteText(prefsDir / "fonts.kpf",
                      "<?xml version=\"1.0\"?>\n<preferences><windows><font><name>DejaVu "
                      "Serif</name><style>1</style><width>0</width><pitch>20</pitch></font>"
                      "</windows></preferences>\n");
    TPtr<CPreferences> prefs = new CPreferences;
    ASSERT_TRUE(prefs->Load((prefsDir / "fonts.kpf").c_str()));
    system->Preferences(prefs.Ptr());
    // A font record runs name, style, width, pitch, with fields counted from 1, so 'DejaVu Sans
    // Mono,2,0,14' gives style 2 and pitch 14. GetTextCol turns a width back into a number of
    // characters: the width of 'abcd' fits 4 of 'abcdefghij'. The third script writes
    // /preferences/other/font, a path the file lacks, and a second font object reads it back, so
    // the write has to create it.
    const aWindowScript scripts[] = {
        {"from a record, and columns that fit a width",
         "var f : CFont := CFont()\n"
         "out := string(f.Open(nil, CRecord('DejaVu Sans Mono,2,0,14', ','), false)) + ' ' + "
         "f.GetFace + ' ' + f.GetStyle + ' ' + f.GetPitch + ' ' + "
         "f.GetTextCol('abcdefghij', f.GetTextWide('abcd', 4)) + ' ' + f.GetTextCol('abc', 0) + "
         "' ' + f.GetTextWide('abcd', 0) + ' ' + string(f.GetCharWide > 0) + "
         "string(f.GetLineHigh > 0) + ' ' + f.Error + ' ' + f.Ima",
         "True DejaVu Sans Mono 2 14 4 0 0 TrueTrue 0 131"},
        {"refused: no face, no record",
         "var f : CFont := CFont()\nvar none : CRecord\n"
         "out := string(f.Open(nil, '', 0, 0, 12, false)) + string(f.Open(nil, none, false)) + "
         "' [' + f.GetFace + f.GetFontInfo + ']' + f.GetPitch",
         "FalseFalse []0"},
        {"the preferences' font, read and written",
         "var f : CFont := CFont()\nvar r : CRecord := CRecord('', ',')\n"
         "CFont:GetFontInfoFromPref('/preferences/windows/font', r)\n"
         "out := r.GetField(1) + ' ' + r.GetField(4) + ' ' + "
         "string(f.GetFontFromPref(nil, '')) + ' ' + f.GetFace + ' ' + f.GetStyle\n"
         "f.SetFontInfoInPref('/preferences/other/font', CRecord('DejaVu Sans,0,0,9', ','))\n"
         "var g : CFont := CFont()\n"
         "out := out + ' ' + string(g.GetFontFromPref(nil, '/preferences/other/font')) + ' ' + "
         "g.GetFontInfo",
         "DejaVu Serif 20 True DejaVu Serif 1 True DejaVu Sans,0,0,9"},
        {"named in a font list",
         "var f : CFont := CFont()\nvar none : CFont\n"
         "var i : CFontItem := CFontItem('body', f)\n"
         "out := string(i.GetFont = f) + ' ' + string(valid(CFontItem('none', none).GetFont)) + "
         "' ' + i.Ima",
         "True False 132"},
    };
    RunAll(scripts, std::size(scripts));
    // Takes the preferences out of the system before prefs and the scratch folder go out of scope.
    system->Preferences(nullptr);
}

}  // namespace
