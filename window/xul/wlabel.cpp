// Labels and captions: measuring and drawing lines of text.
#include "window/xul/wlabel.h"

#include <algorithm>

#include "window/system/events/helpers.h"
#include "window/xul/wbox.h"

// Measures and draws text of one or more lines for labels, and lets a caption register with its
// group box. WidgetLines cuts the text, LineLeft places each line, and paint steps down by the
// font's line height. Measuring must break lines as WidgetLines does, or the room asked for would
// not match the lines painted.
std::vector<std::string> WidgetLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

int32_t LineLeft(uint32_t align, int32_t left, int32_t wide, int32_t lineWide, int32_t edgeWide) {
    int64_t x = 0;
    // The left bit is tested first, so it wins when the right bit is set too.
    if (align & alignLeft) {
        x = int64_t(left) + edgeWide;
    } else if (align & alignRight) {
        // With left 10, wide 100 and edge 2, a line of 40 starts at 68; a line of 120 would start
        // at -12 and is held at 10.
        x = std::max<int64_t>(left, int64_t(left) + wide - lineWide - edgeWide);
    } else {
        // With the same widget a line of 40 starts at 10 + 30 = 40, while a line of 120 would
        // start at 0 and is held at 12, just inside the edge.
        x = std::max<int64_t>(int64_t(left) + edgeWide,
                              int64_t(left) + (int64_t(wide) - lineWide) / 2);
    }
    return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// ---- label ----

CWText::CWText(CWindow* window, const char* tag) : CWidget(window, tag) { SetTypeCode(kType); }

int32_t CWText::getTextWide(std::string_view text) {
    if (text.empty() || !font) return 0;
    int32_t widest = 1;
    for (const std::string& line : WidgetLines(text)) {
        widest = std::max<int32_t>(widest, font->GetTextWide(line.c_str(), -1));
    }
    return widest;
}

int32_t CWText::getTextHigh(std::string_view text) {
    if (text.empty() || !font) return 0;
    // One more line than there are breaks, as in WidgetLines: a text that ends in LF counts an
    // empty last line.
    const int64_t lines =
        std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }) + 1;
    return clampLength(lines * font->GetTextHigh());
}

int32_t CWText::getMinWide() {
    margins = getMarginsAttribute();
    const int64_t textWide =
        int64_t(getTextWide(measuredText())) + margins->Left() + margins->Wide();
    return clampLength(
        std::max({int64_t(getSizeWideAttribute()), textWide, int64_t(getMinWideAttribute())}));
}

int32_t CWText::getMinHigh() {
    margins = getMarginsAttribute();
    const int64_t textHigh =
        int64_t(getTextHigh(measuredText())) + margins->Top() + margins->High();
    return clampLength(
        std::max({int64_t(getSizeHighAttribute()), textHigh, int64_t(getMinHighAttribute())}));
}

bool CWText::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    const EdgeStyle style = getEdgeAttribute();
    drawEdge(canvas, style);
    align = getAlignAttribute();
    const std::string value = getValueAttribute();
    if (value.empty()) {
        // The styles pushed above must be popped on this early way out too.
        canvas->PopStyles();
        return true;
    }
    if (font) canvas->SetFont(font);
    // The widget's own edge attribute goes before the edge member, the same choice for every line.
    const int32_t edgeWide = System::EdgeWide(int32_t(style ? style : edge));
    // Taken after SetFont, since the step between lines must be that of the font they are drawn
    // in.
    const int32_t lineHigh = canvas->GetTextHigh();
    int64_t y = top;
    for (const std::string& line : WidgetLines(value)) {
        const int32_t x = LineLeft(align, left, wide, canvas->GetTextWide(line.c_str()), edgeWide);
        showText(canvas, x, clampLength(y), line.c_str());
        y += lineHigh;
    }
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- caption ----

CWCaption::CWCaption(CWindow* window, const char* tag) : CWText(window, tag) { SetTypeCode(kType); }

void CWCaption::ValidateForm() {
    CNode* parent = ParentPtr();
    if (parent && parent->Isa(iWGroupBox)) static_cast<CWGroupBox*>(parent)->SetCaption(this);
}
