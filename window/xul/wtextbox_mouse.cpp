// The text box's mouse: the character under the pointer, the caret placed by a press and a mark
// dragged out on the widget timer's ticks, scrolling at the field's ends, and the double click
// that marks or unmarks everything.
#include <algorithm>
#include <cstdint>

#include "base/core/strings.h"
#include "window/editing/textmeasure.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/app.h"
#include "window/xul/formwind.h"
#include "window/xul/wtextbox.h"

namespace {

// Pixels from either end of the field within which marking scrolls.
constexpr int32_t tbScrollEdge = 4;
constexpr uint32_t tbMouseTick = 30;

}  // namespace

// ---- the mouse ----

int32_t CWTextBox::whereMouseChar(int32_t x) {
    const std::string value = getValueAttribute();
    const auto length = int32_t(value.size());
    // A negative x or an empty value gives column 0.
    if (x < 0 || value.empty()) return 0;
    const int32_t first = textmeasure::CharStart(value, std::min(firstChar, length));
    const bool hide = password();
    const std::string all = shown(value, hide);
    // Widths are measured on what is shown, but the result is a column of the value. In a password
    // field a two-byte character is a single "*", so the two columns differ.
    const int32_t from = shownColumn(value, first, hide);
    const int32_t origin = textRect()->Left();
    const std::vector<int32_t> starts = textmeasure::CharStarts(value, first, length);
    const size_t k = textmeasure::FirstPassing(starts.size(), [&](size_t i) {
        // With the text starting at 10 and characters 8 wide, the right edges are 18, 26 and 34: x
        // = 18 gives the first character, x = 20 the second.
        const int32_t end = shownColumn(value, textmeasure::CharAfter(value, starts[i]), hide);
        return textmeasure::Width(font, all, from, end) + origin >= x;
    });
    return k < starts.size() ? starts[k] : length;
}

void CWTextBox::startTimer() {
    // A second press must not leave two timers running, as mouseTimer remembers only one.
    stopTimer();
    CWTimers* timers = CWTimers::TheWTimers();
    if (!timers) return;
    mouseTimer =
        new CWTimer(this, evtWidgetTimer, nullptr, tbMouseTick, wtimerEndless, 0, efEnabled);
    timers->InsertTimer(mouseTimer);
}

void CWTextBox::stopTimer() {
    if (!mouseTimer) return;
    // Taken out of the timer list before the field's own reference is dropped. A null mouseTimer
    // means none is running, so repeated calls do nothing.
    if (CWTimers* timers = CWTimers::TheWTimers()) timers->RemoveTimer(mouseTimer, false);
    mouseTimer = nullptr;
}

void CWTextBox::onLMBDown(CMouseEvent* event) {
    if (!editable) return;
    CFormWindow* form = FormWindow();
    if (form) form->SetCursor(System::cursorIBeam);
    caretChar = whereMouseChar(event->ClientX());
    selecting = true;
    // The anchor is not fixed here; the first markBlock() step sets it to the character it finds.
    anchorPending = true;
    anchorChar = 0;
    begMarkChar = endMarkChar = lastMouseChar = -1;
    invalidateText(false);
    if (form) form->HoldMouse(this);
    // An inactive field asks for the key focus instead of starting the timer here.
    if (active) {
        startTimer();
    } else if (form) {
        form->SetKeyFocus(this);
    }
}

void CWTextBox::onLMBUp(CMouseEvent*) {
    if (!editable || !active) return;
    selecting = false;
    // A press without a drag leaves an empty mark from the first step; it is dropped so that no
    // mark remains.
    if (begMarkChar == endMarkChar) clearMark();
    stopTimer();
    if (CFormWindow* form = FormWindow()) form->ReleaseMouse(this);
}

void CWTextBox::onMouseTime(CDOMEvent*) {
    if (!editable || !active || !selecting) return;
    TPtr<CPoint> point = System::GetMousePos();
    window->ScreenToClient(point);
    const std::string value = getValueAttribute();
    caretChar = std::min(whereMouseChar(point->X()), int32_t(value.size()));
    // markBlock() expects a point relative to the widget, while whereMouseChar() above needed
    // client coordinates.
    point->Set(point->X() - left, point->Y() - top);
    markBlock(point);
    // markBlock() has clamped this same point into the text, so a pointer outside the field counts
    // as being at its end and scrolls too. In a text 100 pixels wide, 0 to 4 scrolls left and 96
    // to 99 right, one character per tick.
    const int32_t inside = point->X() - (textRect()->Left() - left);
    if (inside <= tbScrollEdge) {
        scrollText(-1);
    } else if (inside >= textRect()->Wide() - tbScrollEdge) {
        scrollText(1);
    }
}

void CWTextBox::markBlock(TPtr<CPoint> point) {
    if (getValueAttribute().empty()) return;
    const TPtr<CRect> rect = textRect();
    const int32_t from = rect->Left() - left;
    // The inner maximum keeps the upper bound from falling below the lower one when the text has
    // no width, which std::clamp does not allow.
    point->Set(std::clamp(point->X(), from, std::max(from + rect->Wide() - 1, from)), point->Y());
    const int32_t c = whereMouseChar(point->X() + left);
    if (c != lastMouseChar) {
        lastMouseChar = c;
        if (anchorPending) {
            // The anchor stays fixed while the pointer moves: with the anchor at 5, character 2
            // gives the mark 2..5 and character 8 gives 5..8.
            anchorChar = begMarkChar = endMarkChar = c;
        } else if (c < anchorChar) {
            begMarkChar = c;
            endMarkChar = anchorChar;
        } else if (c > anchorChar) {
            begMarkChar = anchorChar;
            endMarkChar = c;
        }
    }
    anchorPending = false;
    invalidateText(true);
}

void CWTextBox::scrollText(int32_t delta) {
    const std::string value = getValueAttribute();
    int32_t first = textmeasure::CharStart(value, firstChar);
    for (; delta < 0 && first > 0; ++delta) first = textmeasure::CharBefore(value, first);
    for (; delta > 0; --delta) {
        const int32_t next = textmeasure::CharAfter(value, first);
        // Stops with the last character still in view: in "abc" the first shown column never
        // scrolls past 2.
        if (next >= int32_t(value.size())) break;
        first = next;
    }
    firstChar = first;
    invalidateText(true);
}

void CWTextBox::onClick(CDOMEvent* event) {
    // Detail carries the click count, so single clicks are left to the button handlers.
    if (static_cast<CUIEvent*>(event)->Detail() != 2 || !editable || !active) return;
    const auto length = int32_t(getValueAttribute().size());
    if (begMarkChar != 0) {
        begMarkChar = 0;
        endMarkChar = length;
    } else if (endMarkChar == length) {
        clearMark();
    }
    caretChar = length;
    invalidateText(false);
}

void CWTextBox::onRMBDown(CMouseEvent* event) {
    if (debugWindow || debugOn()) return CWidget::onRMBDown(event);
    if (CFormWindow* form = FormWindow()) {
        form->SetCursor(System::cursorIBeam);
        // Takes the focus, but unlike the left button sets neither the caret nor the mark here.
        if (editable && !active) form->SetKeyFocus(this);
    }
}

void CWTextBox::onRMBUp(CMouseEvent* event) {
    if (debugWindow) CWidget::onRMBUp(event);
}

void CWTextBox::onMouseMove(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}

void CWTextBox::onMouseOver(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorIBeam);
}
