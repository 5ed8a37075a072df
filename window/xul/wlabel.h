// CWText: the "xul:label" widget. It shows its "value" as lines, broken at every CR and at
// every LF (so CR LF leaves an empty line between), the first at the widget's top, each placed
// left, right or centred (the default) within the widget; it asks for the room of its widest
// line and of all its lines, with its margins. Lines and values of any length are taken.
//
// CWCaption: a label that, placed directly in a group box, registers as that box's caption. The
// group box draws the caption's "label" over its frame with the caption's font, and the caption
// asks for the room of that label.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

// The lines of a widget's text: a new line at every CR and at every LF.
std::vector<std::string> WidgetLines(std::string_view text);

// Where a line of the width starts in a widget at left, wide pixels wide with an edge of the
// given width: at the left edge ("left"), against the right edge ("right"), else centred; never
// left of the widget.
int32_t LineLeft(uint32_t align, int32_t left, int32_t wide, int32_t lineWide, int32_t edgeWide);

class CWText : public CWidget {
    TL_TYPE(WText, CWidget)
public:
    CWText(CWindow* window, const char* tag);

    bool paint(TPtr<CCanvas> canvas) override;
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    void onLMBDown(CMouseEvent*) override {}
    void onLMBUp(CMouseEvent*) override {}

    // The widest line in the widget's font, at least 1; 0 for an empty text.
    int32_t getTextWide(std::string_view text);
    // The font's line height times the number of lines; 0 for an empty text.
    int32_t getTextHigh(std::string_view text);

protected:
    // The text the widget asks room for: the value it shows.
    virtual std::string measuredText() { return getValueAttribute(); }
};

class CWCaption : public CWText {
    TL_TYPE(WCaption, CWText)
public:
    CWCaption(CWindow* window, const char* tag);

    // Registers with a group box parent; nothing else is read.
    void ValidateForm() override;
    // The group box draws the caption.
    bool paint(TPtr<CCanvas> canvas) override { return CWidget::paint(canvas); }

protected:
    // The label the group box draws.
    std::string measuredText() override { return getLabelAttribute(); }
};
