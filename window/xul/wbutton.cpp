// Buttons, check boxes, radio buttons and canvases.
#include "window/xul/wbutton.h"

#include <algorithm>

#include "base/core/strings.h"
#include "platform/gui/dc.h"
#include "window/system/events/helpers.h"
#include "window/xul/formwind.h"
#include "window/xul/wlabel.h"

namespace {

// The edge of each state (rows) for each kind (columns: plain, "menubar", "toolbar").
constexpr EdgeStyle kStateEdges[6][3] = {
    {5, 0, 0}, {5, 5, 5}, {5, 0, 0}, {10, 10, 10}, {10, 10, 10}, {5, 0, 5},
};

constexpr uint32_t kMarkWhite = 0x8000003B;
constexpr uint32_t kMarkBlack = 0x80000032;
// The side of the check box's square in pixels, fixed whatever the font; a radio's circle is sized
// from its font instead.
constexpr int32_t kMarkSize = 15;

bool yesOrTrue(const char* value) {
    return value && (EqualNoCase(value, "true") || EqualNoCase(value, "yes"));
}

// Counts line-break characters and adds one, so an empty text is one line and "a\nb" is two. The
// count is 64-bit so that callers can multiply it by a line height before clamping.
int64_t lineCount(const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }) +
           1;
}

}  // namespace

// ---- button ----

CWButton::CWButton(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}

// A state or kind outside its enum falls back to idle or plain, which keeps both table indexes in
// range. For example, kind bkMenubar in state stOver reads row 1, column 1 and gives 5, while
// stPressedOut reads row 5 and gives 0.
EdgeStyle CWButton::StateEdge(EButtonKind kind, int32_t state) {
    const int32_t row = state >= stIdle && state <= stPressedOut ? state : stIdle;
    const int32_t column = kind >= bkPlain && kind <= bkToolbar ? kind : bkPlain;
    return kStateEdges[row][column];
}

// The kind and the default flag are read from the attributes here and kept; painting and sizing
// use the kept kind. A missing or unknown "class" gives a plain button.
void CWButton::ValidateForm() {
    CWBox::ValidateForm();
    const char* kindName = own("class");
    kind = !kindName                          ? bkPlain
           : EqualNoCase(kindName, "menubar") ? bkMenubar
           : EqualNoCase(kindName, "toolbar") ? bkToolbar
                                              : bkPlain;
    isDefault = yesOrTrue(own("default"));
}

// A button without children is a leaf, so it takes the plain widget's sizing and skips the box
// layout; SetSize makes the same choice and the two must agree.
int32_t CWButton::SetMinSize() {
    return HasChildNodes() ? CWBox::SetMinSize() : CWidget::SetMinSize();
}

void CWButton::SetSize(int32_t w, int32_t h) {
    if (HasChildNodes()) {
        CWBox::SetSize(w, h);
    } else {
        CWidget::SetSize(w, h);
    }
}

int32_t CWButton::getTextWide(const std::string& label) {
    if (HasChildNodes() || label.empty() || !font) return 0;
    // Starting at 1 keeps a label made only of empty lines from measuring 0, which stands for no
    // label.
    int32_t widest = 1;
    for (const std::string& line : WidgetLines(label)) {
        widest = std::max<int32_t>(widest, font->GetTextWide(line.c_str(), -1));
    }
    return widest;
}

// Unlike the width, an empty label still counts as one line high, so an unlabelled button keeps
// the height of its font.
int32_t CWButton::getTextHigh(const std::string& label) {
    if (HasChildNodes() || !font) return 0;
    return clampLength(lineCount(label) * font->GetTextHigh());
}

// The room asked for holds the label inside the edge drawn, from the first paint on.
int32_t CWButton::getMinWide() {
    // The largest of the "size" width, the content and the minimum width wins. With text 40 wide,
    // margins of 3 and 3 and an edge of 2, the content is 40 + 6 + 4 = 50; a size of 80 would
    // override it. The sums are 64-bit and clamped only at the end.
    if (HasChildNodes()) return CWBox::getMinWide();
    margins = getMarginsAttribute();
    const int64_t content = int64_t(getTextWide(getLabelAttribute())) + margins->Left() +
                            margins->Wide() + 2 * System::EdgeWide(int32_t(drawnEdge()));
    return clampLength(
        std::max({int64_t(getSizeWideAttribute()), content, int64_t(getMinWideAttribute())}));
}

int32_t CWButton::getMinHigh() {
    if (HasChildNodes()) return CWBox::getMinHigh();
    margins = getMarginsAttribute();
    const int64_t content = int64_t(getTextHigh(getLabelAttribute())) + margins->Top() +
                            margins->High() + 2 * System::EdgeWide(int32_t(drawnEdge()));
    return clampLength(
        std::max({int64_t(getSizeHighAttribute()), content, int64_t(getMinHighAttribute())}));
}

bool CWButton::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    // The edge is kept in the member as well as drawn, so it matches the state at the last paint.
    edge = StateEdge(kind, state);
    drawEdge(canvas, edge);
    if (HasChildNodes()) {
        const bool painted = paintBox(canvas);
        canvas->PopStyles();
        return painted;
    }
    const std::string label = getLabelAttribute();
    if (!label.empty()) {
        if (font) canvas->SetFont(font);
        align = getAlignAttribute();
        // Measured after SetFont, so that the line step belongs to the label's own font.
        const int32_t lineHigh = canvas->GetTextHigh();
        const int32_t edgeWide = System::EdgeWide(int32_t(edge));
        int64_t y = int64_t(top) + (int64_t(high) - lineHigh) / 2;
        for (const std::string& line : WidgetLines(label)) {
            const int32_t x =
                LineLeft(align, left, wide, canvas->GetTextWide(line.c_str()), edgeWide);
            showText(canvas, x, clampLength(y), line.c_str());
            y += lineHigh;
        }
    }
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// Refreshes paintRect from the current rectangle first, so that a button moved since its last
// paint is invalidated where it now stands.
void CWButton::repaint() {
    paintRect = GetRect();
    window->Invalidate(paintRect, true);
}

// While pressed, every change of state repaints, because a check box's mark fill depends on the
// state too; otherwise only a different edge does. A plain button going from idle to over keeps
// edge 5 and is not repainted, while a menubar button goes from 0 to 5 and is. lastState is
// updated either way, so the next call compares with the state just left.
void CWButton::moveTo(int32_t next) {
    state = next;
    if (state != lastState &&
        (pressed == stPressed || StateEdge(kind, state) != StateEdge(kind, lastState))) {
        repaint();
    }
    lastState = state;
}

void CWButton::onMouseOver(CDOMEvent* event) {
    CWidget::onMouseOver(event);
    moveTo(pressed == stPressed ? stPressedOver : stOver);
}

void CWButton::onMouseOut(CDOMEvent*) { moveTo(pressed == stPressed ? stPressedOut : stOut); }

void CWButton::onLMBDown(CMouseEvent* event) {
    CWidget::onLMBDown(event);
    // pressed stays at stPressed until release(), and it is what makes the mouse handlers choose
    // the pressed variants of over and out. lastState is set along with state so that the next
    // moveTo compares with the pressed look.
    pressed = state = lastState = stPressed;
    repaint();
}

void CWButton::release() {
    pressed = state = lastState = stIdle;
    repaint();
}

// Mouse focus is given up and the pressed state cleared before "command" is sent, so handlers find
// the button idle again. The release position is not looked at: a release outside the button sends
// the command too.
void CWButton::onLMBUp(CMouseEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetMouseFocus(nullptr);
    release();
    TPtr<CUIEvent> command = new CUIEvent;
    command->InitUIEvent("command", true, true, 1);
    DispatchEvent(command.Ptr());
}

void CWButton::onAttrModified(CDOMEvent*) {
    // Without a paintRect there is no area to invalidate, so the change simply shows at the next
    // paint.
    if (paintRect) window->Invalidate(paintRect, true);
}

// ---- check box ----

CWCheckBox::CWCheckBox(CWindow* window, const char* tag) : CWButton(window, tag) {
    SetTypeCode(kType);
}

bool CWCheckBox::getCheckedAttribute() { return yesOrTrue(own("checked")); }

// Measures like getTextWide but ignores child nodes, since a check box is sized by its label
// whether or not it has any.
int32_t CWCheckBox::labelWide(const std::string& label) {
    if (label.empty() || !font) return 0;
    int32_t widest = 1;
    for (const std::string& line : WidgetLines(label)) {
        widest = std::max<int32_t>(widest, font->GetTextWide(line.c_str(), -1));
    }
    return widest;
}

int32_t CWCheckBox::labelHigh(const std::string& label) {
    return font ? clampLength(lineCount(label) * font->GetTextHigh()) : 0;
}

// Room for the mark, four thirds of the font height, is added after the maximum, so it also widens
// an explicit size. With a label 50 wide, an edge of 2 and a font 15 high, the content is 50 + 2 *
// 4 = 58 and the result 58 + 15 + 5 = 78; a size of 100 gives 120.
int32_t CWCheckBox::getMinWide() {
    const int64_t fontHigh = font ? font->GetTextHigh() : 0;
    const int64_t content =
        int64_t(labelWide(getLabelAttribute())) + 2 * (System::EdgeWide(int32_t(edge)) + 2);
    return clampLength(std::max<int64_t>(getSizeWideAttribute(), content) + fontHigh +
                       fontHigh / 3);
}

int32_t CWCheckBox::getMinHigh() {
    const int64_t content =
        int64_t(labelHigh(getLabelAttribute())) + 2 * (System::EdgeHigh(int32_t(edge)) + 2);
    return clampLength(std::max<int64_t>(getSizeHighAttribute(), content));
}

// Pressed with the mouse outside counts as not pressed here: the fill returns to white, matching
// onLMBUp, which changes nothing when the release is out of bounds.
TPtr<CColor> CWCheckBox::markFill() const {
    if (state == stPressed || state == stPressedOver) return background;
    return new CColor(kMarkWhite);
}

// paintRect must be set, as all positions are offsets from its corner. With the corner at (100,
// 50) the square starts at (102, 52) and the tick runs (105, 58), (108, 61), (113, 56).
void CWCheckBox::drawMark(TPtr<CCanvas> canvas) {
    const int32_t x = paintRect->Left() + 2;
    const int32_t y = paintRect->Top() + 2;
    canvas->SetBackColor(markFill());
    canvas->Rectangle(x, y, kMarkSize, kMarkSize, fillSolid);
    canvas->DrawEdge(new CRect(x, y, kMarkSize, kMarkSize), 10, 15);
    if (!getCheckedAttribute()) return;
    canvas->SetForeColor(kMarkBlack);
    canvas->SetLineStyle(gui::PS_SOLID, 2);
    const int32_t l = paintRect->Left();
    const int32_t t = paintRect->Top();
    canvas->MoveTo(l + 5, t + 8);
    canvas->LineTo(l + 8, t + 11);
    canvas->LineTo(l + 13, t + 6);
}

void CWCheckBox::drawLabel(TPtr<CCanvas> canvas) {
    const std::string label = getLabelAttribute();
    if (label.empty()) return;
    if (font) canvas->SetFont(font);
    const int64_t inset = int64_t(font ? font->GetTextHigh() : 0) + 2;
    const int64_t textLeft = int64_t(paintRect->Left()) + inset;
    const int64_t textWide = int64_t(paintRect->Wide()) - 2 * inset;
    const int32_t lineHigh = canvas->GetTextHigh();
    int64_t y = int64_t(paintRect->Top()) + 2;
    for (const std::string& line : WidgetLines(label)) {
        const int64_t w = canvas->GetTextWide(line.c_str());
        int64_t x = textLeft;
        if (align & alignCenter) {
            x = textLeft + (textWide - w) / 2;
        } else if (align & alignRight) {
            // Against the text rectangle's right edge, never left of it.
            x = std::max(textLeft, textLeft + textWide - w);
        }
        showText(canvas, clampLength(x), clampLength(y), line.c_str());
        y += lineHigh;
    }
}

bool CWCheckBox::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    drawEdge(canvas, getEdgeAttribute());
    drawMark(canvas);
    // The mark's colours and line style are dropped before the label is drawn, so that the label
    // starts from the styles paint was given.
    canvas->PopStyles();
    canvas->PushStyles();
    drawLabel(canvas);
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

void CWCheckBox::onLMBUp(CMouseEvent* event) {
    // The attribute is changed before the base sends "command", so handlers read the new value. A
    // release outside leaves it alone but still sends the command.
    if (inBounds(new CPoint(event->ClientX(), event->ClientY()))) {
        SetAttribute("checked", getCheckedAttribute() ? "false" : "true");
    }
    CWButton::onLMBUp(event);
}

// ---- radio ----

CWRadio::CWRadio(CWindow* window, const char* tag) : CWCheckBox(window, tag) { SetTypeCode(kType); }

bool CWRadio::getCheckedAttribute() { return yesOrTrue(own("selected")); }

void CWRadio::setSelected(bool select) {
    SetAttribute("selected", select ? "true" : "false");
    if (paintRect) window->Invalidate(paintRect, true);
}

// The circle is three quarters of the font height, and the row's height sets both offsets, so the
// gap at the left equals the gap at the top. With a font 16 high and a row 20 high, d is 12 and
// the offset 4; the dot, 4 wide, starts 4 further in, at the circle's centre less 2.
void CWRadio::drawMark(TPtr<CCanvas> canvas) {
    const int32_t d = (font ? font->GetTextHigh() : 0) * 3 / 4;
    const int32_t x = paintRect->Left() + (paintRect->High() - d) / 2;
    const int32_t y = paintRect->Top() + (paintRect->High() - d) / 2;
    canvas->SetBackColor(markFill());
    canvas->Ellipse(x, y, d, d, fillSolid);
    if (!getCheckedAttribute()) return;
    canvas->SetForeColor(kMarkBlack);
    canvas->SetBackColor(kMarkBlack);
    canvas->SetLineStyle(gui::PS_SOLID, 2);
    canvas->Ellipse(x + d / 2 - 2, y + d / 2 - 2, 4, 4, fillSolid);
}

// ---- canvas ----

CWCanvas::CWCanvas(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }

int32_t CWCanvas::getMinWide() { return std::max(getSizeWideAttribute(), getMinWideAttribute()); }

int32_t CWCanvas::getMinHigh() { return std::max(getSizeHighAttribute(), getMinHighAttribute()); }

bool CWCanvas::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    // The old viewport is kept for restoring after the event; once the new one is set, drawing
    // coordinates start at the widget's corner, which is why the fill begins at 0, 0.
    TPtr<CRect> before = canvas->GetViewport();
    const gui::HRGN clip = canvas->SetViewport(GetRect(), nullptr);
    // Colours the element does not name itself are taken from the canvas, so they must be read
    // before the calls below change them.
    TPtr<CColor> back = own("bgcolor") ? getBackColorAttribute() : canvas->GetBackColor();
    TPtr<CColor> fore = own("color") ? getColorAttribute() : canvas->GetForeColor();
    canvas->SetBackColor(back);
    // The outline takes the fill's colour so that no border shows; the real foreground is set
    // afterwards for the scripts.
    canvas->SetForeColor(back);
    canvas->Rectangle(0, 0, wide, high, fillSolid);
    canvas->SetForeColor(fore);
    TPtr<CCustomEvent> event = new CCustomEvent;
    event->InitCustomEventNS("", "paint", true, true, canvas.Ptr());
    // Sent while the viewport and colours are still in place; both are undone right after, so
    // scripts must draw during the event.
    DispatchEvent(event.Ptr());
    canvas->SetViewport(before, clip);
    // The widgets painted after this one draw beyond its rectangle again.
    if (clip) gui::SelectClipRgn(canvas->GetHDC(), nullptr);
    canvas->PopStyles();
    return true;
}
