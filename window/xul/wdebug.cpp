// The widget debug window: its lines and their painting.
#include "window/xul/wdebug.h"

#include <cstdarg>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/system/events/system.h"
#include "window/system/graphics/font.h"

namespace {

constexpr uint32_t kDebugFace = 0x8000000F;

// The format attribute has the compiler check each call's arguments against its format string, so
// values of other types need a cast to int or a C string first.
__attribute__((format(printf, 1, 2))) std::string debugLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

// Any type other than vertical or stacked is shown as horizontal.
const char* orientName(EBoxType type) {
    if (type == btVertical) return "Ver";
    if (type == btStacked) return "Alt";
    return "Hor";
}

// An edge without a name here, 0 included, gives an empty text rather than null, which keeps it
// valid for "%s".
const char* edgeName(EdgeStyle edge) {
    switch (edge) {
        case 9: return "Bump";
        case 6: return "Etched";
        case 5: return "Raised";
        case 10: return "Sunken";
        default: return "";
    }
}

}  // namespace

CWDebug::CWDebug(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title,
                 CWidget* widget)
    : CWindow(parent, place, attributes, title), widget(widget) {
    SetTypeCode(kType);
    // Lines() reads through the widget without testing it, so it must not be null.
    TL_ASSERT_AS(widget, "widget");
    SetBackground(new CColor(kDebugFace), true);
}

// Reads the widget anew at each call, so the text follows its current state. The result has 12
// entries, or 13 when child nodes add the box line; empty entries are spacers.
std::vector<std::string> CWDebug::Lines() const {
    std::vector<std::string> lines;
    lines.push_back(debugLine("Id = %s", widget->getIDAttribute().c_str()));
    lines.push_back(debugLine("Type = %s", widget->GetTextPtr()));
    if (widget->HasChildNodes()) {
        lines.push_back(debugLine("Box = %s Orient = %s", "Yes", orientName(widget->GetBoxType())));
    }
    lines.push_back(debugLine("Disabled = %s", yesNo(widget->getDisabledAttribute())));
    lines.push_back(debugLine("Editable = %s Edge = %s", yesNo(widget->getEditableAttribute()),
                              edgeName(widget->GetEdge())));
    lines.emplace_back();
    // "% 4d" pads to four places with room for a sign, so 7 and -7 end in the same column.
    lines.push_back(debugLine("subFlex =% 4d", widget->GetSubFlex()));
    lines.push_back(debugLine("Left    =% 4d Top     =% 4d", widget->Left(), widget->Top()));
    lines.push_back(debugLine("Wide    =% 4d High    =% 4d", widget->Wide(), widget->High()));
    lines.push_back(
        debugLine("minWide =% 4d minHigh =% 4d", widget->GetMinWide(), widget->GetMinHigh()));
    lines.emplace_back();
    TPtr<CFont> font = widget->GetWidgetFont();
    // A widget without a font shows an empty name and zeros.
    lines.push_back(debugLine("Font-name = %s", font ? font->GetFace() : ""));
    lines.push_back(debugLine("Style = %d Size = %d", font ? int(font->GetStyle()) : 0,
                              font ? int(font->GetWidth()) : 0));
    return lines;
}

bool CWDebug::paint(TPtr<CCanvas> canvas) {
    // A true answer from the base ends the painting here, and no lines are drawn.
    if (CWindow::paint(canvas)) return true;
    canvas->PushStyles();
    CSystem* system = CSystem::GetInstance();
    // Without a system object or window font the canvas keeps its current font, and the line
    // height measured next follows whichever is in use.
    TPtr<CAtom> windowFont = system ? system->WindowFont() : TPtr<CAtom>();
    if (windowFont) canvas->SetFont(TPtr<CFont>(static_cast<CFont*>(windowFont.Ptr())));
    const int32_t lineHigh = canvas->GetTextHigh();
    int32_t y = 4;
    for (const std::string& line : Lines()) {
        if (!line.empty()) canvas->Text(4, y, line.c_str(), -1, false);
        y += lineHigh;
    }
    canvas->PopStyles();
    return true;
}
