// The text box's sizes and colours, its painting with the caret kept in sight, and its focus
// and caret.
#include <algorithm>
#include <cstdint>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "window/editing/caret.h"
#include "window/editing/textmeasure.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/app.h"
#include "window/xul/formwind.h"
#include "window/xul/wtextbox.h"

namespace {

// System colours: window, window text, the mark's back (light grey) and text (white).
constexpr uint32_t tbWindowColor = 0x80000005;
constexpr uint32_t tbWindowText = 0x80000008;
constexpr uint32_t tbMarkBack = 0x80000033;
constexpr uint32_t tbMarkText = 0x8000003B;
// Characters a scroll back moves at once.
constexpr int32_t tbScrollBack = 10;

// Whether the colour attribute is given (own or a default), so that it wins over the field's.
bool tbColorGiven(CWidget* widget, const char* name) {
    return widget->GetAttributePtr(name) || widget->getDefault(name).has_value();
}

}  // namespace

// ---- sizes and colours ----

int32_t CWTextBox::getMinWide() { return textMinWide(); }

int32_t CWTextBox::getMinHigh() { return textMinHigh(); }

void CWTextBox::ValidateForm() {
    CWidget::ValidateForm();
    editable = getEditableAttribute();
    if (editable) {
        selBackColor = new CColor(tbMarkBack);
        selTextColor = new CColor(tbMarkText);
    } else {
        selBackColor = window->GetBackground();
        selTextColor = window->GetForeground();
    }
    // The colour attributes, when given, win over the field's own.
    if (!tbColorGiven(this, "color")) {
        foreground = editable ? TPtr<CColor>(new CColor(tbWindowText)) : window->GetForeground();
    }
    if (!tbColorGiven(this, "bgcolor")) {
        background = editable ? TPtr<CColor>(new CColor(tbWindowColor)) : window->GetBackground();
    }
}

// ---- painting ----

std::string CWTextBox::shown(const std::string& value, bool hide) {
    if (!hide) return value;
    return std::string(size_t(textmeasure::CharCount(value, 0, int32_t(value.size()))), '*');
}

int32_t CWTextBox::shownColumn(const std::string& value, int32_t column, bool hide) {
    return hide ? textmeasure::CharCount(value, 0, column) : column;
}

TPtr<CRect> CWTextBox::textRect() {
    TPtr<CRect> rect = GetRect();
    rect->Inset(System::EdgeWide(int32_t(edge)) + 1, System::EdgeHigh(int32_t(edge)));
    return rect;
}

void CWTextBox::invalidateText(bool now) {
    if (!imOpen) return;
    window->Invalidate(textRect(), true);
    if (now) window->UpdateWindow();
}

// A caret left of the first shown character scrolls back 10 characters at a time; one past the
// right edge makes the first shown character the first from which the caret fits, found by
// halving. Answers the caret's offset from the text's left.
int32_t CWTextBox::scrollToCaret(const std::string& value, const std::string& text, bool hide,
                                 int32_t wide) {
    const auto length = int32_t(value.size());
    caretChar = std::max(caretChar, 0);
    while (caretChar < firstChar) {
        for (int32_t n = 0; n < tbScrollBack && firstChar > 0; ++n) {
            firstChar = textmeasure::CharBefore(value, firstChar);
        }
    }
    firstChar = textmeasure::CharStart(value, std::min(firstChar, length));
    const int32_t caret = std::min(caretChar, length);
    if (caret <= firstChar) return 0;
    const int32_t caretShown = shownColumn(value, caret, hide);
    const int32_t offset =
        textmeasure::Width(font, text, shownColumn(value, firstChar, hide), caretShown);
    if (offset <= wide) return offset;
    const std::vector<int32_t> starts = textmeasure::CharStarts(value, firstChar, caret);
    const size_t k = textmeasure::FirstPassing(starts.size(), [&](size_t i) {
        return textmeasure::Width(font, text, shownColumn(value, starts[i], hide), caretShown) <=
               wide;
    });
    firstChar = k < starts.size() ? starts[k] : caret;
    return textmeasure::Width(font, text, shownColumn(value, firstChar, hide), caretShown);
}

bool CWTextBox::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    // The field in its own background, then its edge: the outline would be drawn in the
    // fill's colour, so a rectangle one pixel larger without it gives the same pixels, at a
    // fraction of the cost.
    edge = getEdgeAttribute();
    paintRect = GetRect();
    canvas->SetForeColor(background);
    canvas->SetBackColor(background);
    canvas->SetLineStyle(gui::PS_NULL, 0);
    canvas->Rectangle(paintRect->Left(), paintRect->Top(), paintRect->Wide() + 1,
                      paintRect->High() + 1, fillSolid);
    if (edge) {
        canvas->DrawEdge(paintRect, edge, 15);
        paintRect->Inset(System::EdgeWide(int32_t(edge)), System::EdgeHigh(int32_t(edge)));
    }
    const TPtr<CRect> rect = textRect();
    canvas->SetFont(font);
    const std::string value = getValueAttribute();
    text = value;
    const bool hide = password();
    const std::string all = shown(value, hide);
    const int32_t offset = scrollToCaret(value, all, hide, rect->Wide());
    // Only what fits the field is drawn.
    const int32_t from = shownColumn(value, firstChar, hide);
    const int32_t to = from + font->GetTextCol(all.c_str() + from,
                                               int16_t(std::clamp(rect->Wide(), 0, INT16_MAX)));
    int32_t x = rect->Left();
    const auto run = [&](int32_t a, int32_t b, bool marked) {
        a = std::clamp(a, from, to);
        b = std::clamp(b, a, to);
        if (a >= b) return;
        canvas->SetForeColor(marked ? selTextColor : foreground);
        canvas->SetBackColor(marked ? selBackColor : background);
        canvas->Text(x, rect->Top(), all.c_str() + a, b - a, false);
        x += textmeasure::Width(font, all, a, b);
    };
    if (markValid(value) && begMarkChar < endMarkChar) {
        const int32_t b = shownColumn(value, begMarkChar, hide);
        const int32_t e = shownColumn(value, endMarkChar, hide);
        run(from, b, false);
        run(b, e, active);
        run(e, to, false);
    } else {
        run(from, to, false);
    }
    caretX = rect->Left() + offset;
    if (editable && active) {
        if (CCaret* caret = CCaret::GetInstance(); caret && caret->GetUser() == window) {
            caret->SetPos(uint16_t(std::max(caretX, 0)), uint16_t(std::max(rect->Top() + 1, 0)));
            caret->ShowCaret();
        }
    }
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

void CWTextBox::onAttrModified(CDOMEvent*) { invalidateText(false); }

// ---- focus and the caret ----

void CWTextBox::takeCaret() {
    CCaret* caret = CCaret::GetInstance();
    // Made on first use where the program has not made it.
    if (!caret) {
        CCaret::CreateInstance();
        caret = CCaret::GetInstance();
    }
    caret->CreateCaret(window, 1, uint16_t(std::max<int16_t>(font->GetTextHigh(), 1)));
}

void CWTextBox::releaseCaret() {
    if (!active || !editable) return;
    CCaret* caret = CCaret::GetInstance();
    if (!caret || caret->GetUser() != window) return;
    caret->HideCaret();
    caret->DestroyCaret();
}

void CWTextBox::onFocus(CDOMEvent*) {
    if (active) return;
    active = true;
    if (!editable) return;
    takeCaret();
    invalidateText(true);
}

void CWTextBox::onBlur(CDOMEvent*) {
    if (!active) return;
    releaseCaret();
    active = false;
    invalidateText(false);
}
