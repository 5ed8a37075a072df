// The dialog a script builds of an edit field, a check box, a group box of two radio buttons and
// a button that ends it with 0x8405, and where its controls show in its picture, headless and
// in an X window alike.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/testdriver.h"

namespace zintratest {

// Leaves the dialog in the global D and its button in B.
constexpr const char* kDialogScript =
    "D := CDialog(System.App, CRect(60, 60, 320, 200), 0, 'Form')\n"
    "var e : CEditWindow := CEditWindow(D, CRect(10, 10, 140, 22), 0, 'name')\n"
    "var c : CCheckBox := CCheckBox(D, CRect(170, 10, 0, 0), 0, 'Checked', '')\n"
    "var g : CGroupBox := CGroupBox(D, CRect(10, 50, 150, 90), 4096, 'Group', 'g')\n"
    "var r1 : CRadioButton := CRadioButton(g, CRect(10, 20, 0, 0), 0, 'One', '')\n"
    "var r2 : CRadioButton := CRadioButton(g, CRect(10, 50, 0, 0), 0, 'Two', '')\n"
    "B := CButton(D, CRect(220, 150, 80, 24), 0, 'Done', 33797, 0)\n"
    "c.SetButton(true)\n";

// Whether the picture of the dialog's client area shows its controls where the script placed
// them: each control's area holds pixels other than the dialog's face, the face shows between
// them, and the edit field is white inside. Empty when it does; else what is amiss.
inline std::string ControlsWhereLaidOut(const gui::test::Pixels& shown) {
    if (shown.width != 320 || shown.height != 200) {
        return "a picture of " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    }
    const uint32_t face = shown.At(310, 100) & 0xFFFFFF;
    const auto marked = [&](int32_t x0, int32_t y0, int32_t wide, int32_t high) {
        int32_t other = 0;
        for (int32_t y = y0; y < y0 + high; ++y) {
            for (int32_t x = x0; x < x0 + wide; ++x) other += (shown.At(x, y) & 0xFFFFFF) != face;
        }
        return other;
    };
    const struct {
        const char* name;
        int32_t x, y, wide, high;
        bool drawn;
    } areas[] = {
        {"edit field", 10, 10, 140, 22, true},
        {"check box", 170, 10, 60, 16, true},
        {"group box", 10, 50, 150, 90, true},
        {"button", 220, 150, 80, 24, true},
        {"between the field and the group", 10, 34, 140, 14, false},
        {"right of the group", 165, 60, 45, 80, false},
    };
    std::string amiss;
    for (const auto& a : areas) {
        const int32_t other = marked(a.x, a.y, a.wide, a.high);
        if (a.drawn != (other > 20)) {
            amiss += std::string(a.name) + ": " + std::to_string(other) + " pixels off the face; ";
        }
    }
    if ((shown.At(130, 20) & 0xFFFFFF) != 0xFFFFFF) amiss += "the edit field is not white; ";
    return amiss;
}

}  // namespace zintratest
