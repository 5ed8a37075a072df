/*
 * Runs the colour chooser: a box with a computed palette, the caller's custom colours and a sample
 * of the current choice. ChooseColor checks the caller's record, makes the box, then takes the
 * result either from a queued answer or from a modal run. Painting and mouse presses both find the
 * swatches through colorCell, so what is drawn and what can be clicked stay in step.
 */
#include <array>

#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/window.h"

namespace gui {

namespace {

constexpr int32_t colorAddId = 712;
constexpr int32_t colorColumns = 8;
constexpr int32_t colorBasicRows = 6;
constexpr int32_t colorCustomCount = 16;
constexpr int32_t colorCellWidth = 32;
constexpr int32_t colorCellHeight = 18;
constexpr int32_t colorPitchX = 38;
constexpr int32_t colorPitchY = 22;
constexpr POINT colorBasicAt{10, 26};
constexpr POINT colorCustomAt{10, 186};
constexpr RECT colorSampleBox{10, 238, 310, 262};

// The 48 basic colours: eight hues (the last grey) from light tints down to dark shades.
std::array<COLORREF, colorColumns * colorBasicRows> colorBasics() {
    constexpr COLORREF hues[colorColumns] = {RGB(255, 0, 0),   RGB(255, 128, 0),  RGB(255, 255, 0),
                                             RGB(0, 192, 0),   RGB(0, 192, 192),  RGB(0, 0, 255),
                                             RGB(160, 0, 192), RGB(255, 255, 255)};
    // Per row: how much white is mixed in (out of 4), then how much of the colour is kept
    // (out of 4).
    constexpr int32_t white[colorBasicRows] = {2, 1, 0, 0, 0, 0};
    // For red, row 0 gives (255, 127, 127), since a zero channel becomes 255 * 2 / 4 = 127; row 5
    // gives (63, 0, 0), since 255 * 1 / 4 = 63.
    constexpr int32_t kept[colorBasicRows] = {4, 4, 4, 3, 2, 1};
    std::array<COLORREF, colorColumns * colorBasicRows> out{};
    for (int32_t row = 0; row < colorBasicRows; ++row) {
        for (int32_t column = 0; column < colorColumns; ++column) {
            const COLORREF hue = hues[column];
            const auto mix = [&](int32_t c) {
                const int32_t tinted = (c * (4 - white[row]) + 255 * white[row]) / 4;
                return uint8_t(tinted * kept[row] / 4);
            };
            const bool grey = column == colorColumns - 1;
            // The last column ignores its hue and steps evenly from white to black: 255, 204, 153,
            // 102, 51, 0.
            const uint8_t level = uint8_t(255 * (colorBasicRows - 1 - row) / (colorBasicRows - 1));
            out[size_t(row * colorColumns + column)] =
                grey ? RGB(level, level, level)
                     : RGB(mix(GetRValue(hue)), mix(GetGValue(hue)), mix(GetBValue(hue)));
        }
    }
    return out;
}

// Cells are numbered row by row, as the colour tables are. Basic cell 10 is column 2 of row 1, so
// it starts at x = 10 + 2 * 38 = 86 and y = 26 + 22 = 48.
RECT colorCell(POINT origin, int32_t index) {
    const int32_t x = origin.x + (index % colorColumns) * colorPitchX;
    const int32_t y = origin.y + (index / colorColumns) * colorPitchY;
    return {x, y, x + colorCellWidth, y + colorCellHeight};
}

// The right and bottom edges are outside, so a point in the gap between two swatches belongs to
// neither.
bool colorInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void colorFill(HDC dc, RECT r, COLORREF color) {
    // The brush is made for this one fill and must be deleted here, or each repaint would leak one
    // per swatch.
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
}

// The colour dialog drawn: basic and custom swatches, the colour chosen, and a button that
// puts it among the custom colours (the caller's table, at once).
class ColorDialogBox : public detail::CommonDialogBox {
public:
    ColorDialogBox(COLORREF first, COLORREF* custom)
        : basics_(colorBasics()), chosen_(first), custom_(custom) {}

    COLORREF Chosen() const { return chosen_; }

private:
    bool Command(int32_t id, uint32_t) override {
        if (id == IDOK) {
            End(true);
        } else if (id == colorAddId) {
            // Writes straight into the caller's table, so the added colour stays there even if the
            // dialog is then cancelled.
            custom_[nextCustom_] = chosen_;
            // After slot 15 the next addition goes back to slot 0.
            nextCustom_ = (nextCustom_ + 1) % colorCustomCount;
            InvalidateRect(Handle(), nullptr, true);
        } else {
            // Leaves the command to CommonDialogBox::take, which ends the dialog for IDCANCEL.
            return false;
        }
        return true;
    }

    void Press(POINT at) override {
        // The loops need no early exit: cells do not overlap, so one press picks at most one
        // swatch, and a press elsewhere changes nothing.
        for (int32_t i = 0; i < int32_t(basics_.size()); ++i) {
            if (colorInside(colorCell(colorBasicAt, i), at)) choose(basics_[size_t(i)]);
        }
        for (int32_t i = 0; i < colorCustomCount; ++i) {
            if (!colorInside(colorCell(colorCustomAt, i), at)) continue;
            choose(custom_[i]);
            // Adding goes to the custom colour picked.
            nextCustom_ = i;
        }
    }

    void Paint(HDC dc) override {
        detail::CommonDialogLabel(dc, 10, 8, "Basic colors:");
        detail::CommonDialogLabel(dc, 10, 168, "Custom colors:");
        for (int32_t i = 0; i < int32_t(basics_.size()); ++i) {
            colorFill(dc, colorCell(colorBasicAt, i), basics_[size_t(i)]);
        }
        for (int32_t i = 0; i < colorCustomCount; ++i) {
            // The caller's entries may carry a high byte; it is masked off for drawing only, and
            // the table keeps it.
            colorFill(dc, colorCell(colorCustomAt, i), custom_[i] & 0xFFFFFF);
        }
        colorFill(dc, colorSampleBox, chosen_);
    }

    void choose(COLORREF color) {
        chosen_ = color & 0xFFFFFF;
        // Only the sample shows the choice, so the swatches need no repaint.
        InvalidateRect(Handle(), &colorSampleBox, true);
    }

    std::array<COLORREF, colorColumns * colorBasicRows> basics_;
    COLORREF chosen_;
    // Borrowed from the caller: it must have room for 16 colours and outlive the box.
    COLORREF* custom_;
    int32_t nextCustom_ = 0;
};

DialogTemplate colorDialogLayout() {
    // Static because the returned template refers to this array after the function has returned.
    static const DialogItem items[] = {
        {BUTTON_CLASS, "Add to Custom Colors", WS_TABSTOP, 10, 272, 170, 24, colorAddId},
        {BUTTON_CLASS, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 188, 272, 60, 24, IDOK},
        {BUTTON_CLASS, "Cancel", WS_TABSTOP, 254, 272, 60, 24, IDCANCEL},
    };
    return {"Color", 320, 306, items, int32_t(std::size(items))};
}

}  // namespace

bool ChooseColor(CHOOSECOLOR* dialog) {
    // Clears what an earlier dialog left, so that after a plain cancel the error reads 0 and can
    // be told from a failure.
    detail::SetCommDlgError(0);
    if (!dialog || !dialog->lpCustColors) {
        detail::SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, CC_ENABLEHOOK, dialog->lpfnHook)) return false;
    const LPCCHOOKPROC hook = dialog->Flags & CC_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    const COLORREF first = dialog->Flags & CC_RGBINIT ? dialog->rgbResult & 0xFFFFFF : 0;
    ColorDialogBox box(first, dialog->lpCustColors);
    // The box is made even when an answer is queued, so the hook still gets its WM_INITDIALOG. If
    // making it fails, the queued answer is not taken.
    if (!box.Make(dialog->hwndOwner, colorDialogLayout(), hook, LPARAM(dialog))) return false;
    COLORREF chosen = 0;
    // A queued answer takes the place of the modal run; the box's destructor then destroys the
    // window on return.
    if (const auto answer = detail::TakeCommonAnswer(CommonDialog::Color)) {
        if (answer->cancel) return false;
        chosen = answer->color & 0xFFFFFF;
        // A slot outside 0 to 15 leaves the custom table alone, while the colour is still
        // returned.
        if (answer->customSlot >= 0 && answer->customSlot < colorCustomCount) {
            dialog->lpCustColors[answer->customSlot] = chosen;
        }
    } else if (DialogsRunForReal() && box.Run()) {
        chosen = box.Chosen();
    } else {
        // As with a queued cancel, rgbResult keeps the caller's value.
        return false;
    }
    dialog->rgbResult = chosen;
    return true;
}

}  // namespace gui
