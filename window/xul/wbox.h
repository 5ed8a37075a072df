// CWBox: the container widget. It lays its child widgets out in a stack, a column or a row,
// with its margins ("margins": left, top, right, bottom), where the right margin in rows and the
// bottom margin in columns also stand between children, and shares the room beyond the
// children's minimum among those with "flex", in proportion. A box is never laid out smaller
// than its minimum, nor smaller than its own "width", "height" or "size". Hidden children
// (attribute "hidden") add nothing to the minimum but are still placed; spacers add only flex.
//
// The classes that add little to a box:
// - CWWindow, the root "xul:window": shows a vertical scroll bar at its right edge while its
//   content is taller than it, and lays its content out shifted by the scroll position, so that
//   painting and hit tests follow it;
// - CWGroupBox: a framed column whose caption, when one registers, is drawn over the frame's
//   top line and placed where it is drawn;
// - CWRadioGroup: a group box that keeps at most one of its radios selected;
// - CWDeck: a stack that shows only the child its "selectedIndex" (from 0) names.
#pragma once
#include <array>
#include <cstdint>

#include "window/xul/widget.h"
#include "window/xul/wscroll.h"

class CWBox : public CWidget {
    TL_TYPE(WBox, CWidget)
public:
    CWBox(CWindow* window, const char* tag, EBoxType type);

    bool Open() override;
    void HideScrollers() override;
    void InitTemplates() override;
    void ValidateForm() override;
    int32_t SetMinSize() override;
    void SetSize(int32_t wide, int32_t high) override;
    bool paint(TPtr<CCanvas> canvas) override;
    // The box's own "width"/"size" and "height"/"size".
    int32_t getMinWide() override { return getSizeWideAttribute(); }
    int32_t getMinHigh() override { return getSizeHighAttribute(); }

protected:
    // A width and a height, or an x and a y: the two axes of a layout, at 0 and 1.
    using anAxisPair = std::array<int64_t, 2>;
    static constexpr int kNoAxis = -1;
    // The axis along which the children follow each other: 1 in a column, 0 in a row (and a box
    // of an unknown type), none in a stack, whose children share the box's corner.
    int alongAxis() const;
    // The layout pass with the children moved up and left by the scroll offsets.
    void layOut(int32_t wide, int32_t high, int32_t scrollX, int32_t scrollY);
    // Adds a child's minimum to the box's by the box type.
    void addChildMinimum(CWidget* child, int64_t ml, int64_t mt, int64_t mr, int64_t mb);
    // Paints the children (and the debug outline); false when a child's paint failed.
    bool paintBox(TPtr<CCanvas> canvas);

    int32_t captionWide = 0;
    int32_t captionHigh = 0;
};

class CWWindow : public CWBox {
    TL_TYPE(WWindow, CWBox)
public:
    CWWindow(CWindow* window, const char* tag);
    // Closes the scroll bar while it is open.
    ~CWWindow() override;

    void SetSize(int32_t wide, int32_t high) override;
    bool paint(TPtr<CCanvas> canvas) override;
    void onHScroll(CDOMEvent* event) override;
    void onVScroll(CDOMEvent* event) override;

    int32_t GetVScrollPos() const { return vScrollPos; }
    int32_t GetHScrollPos() const { return hScrollPos; }
    TPtr<CWScrollBar> GetVScroller() const { return vScroller; }

private:
    // Shows, moves or removes the scroll bar by the content's height.
    void placeScroller();
    void dropScroller();
    // The widget moves its content to the new position and repaints.
    void scrollTo(int32_t x, int32_t y);

    TPtr<CWScrollBar> vScroller;
    int32_t hScrollPos = 0;
    int32_t vScrollPos = 0;
};

class CWGroupBox : public CWBox {
    TL_TYPE(WGroupBox, CWBox)
public:
    CWGroupBox(CWindow* window, const char* tag);

    int32_t SetMinSize() override;
    void SetSize(int32_t wide, int32_t high) override;
    bool paint(TPtr<CCanvas> canvas) override;
    // The caption child registers itself; it counts while it is a child of the group box.
    void SetCaption(CWidget* widget) { caption = widget; }
    CWidget* GetCaption() const;

private:
    TPtr<CWidget> caption;
};

class CWRadioGroup : public CWGroupBox {
    TL_TYPE(WRadioGroup, CWGroupBox)
public:
    CWRadioGroup(CWindow* window, const char* tag);

    // Takes the first of its radios that the form marks "selected" as its choice.
    bool Open() override;
    // A single click on one of its radios selects that one alone.
    void onClick(CDOMEvent* event) override;
    CWidget* GetSelectedRadio() const { return selectedRadio.Ptr(); }

private:
    // The radio's "selected" attribute, and its picture repainted.
    void selectRadio(CWidget* radio, bool select);

    TPtr<CWidget> selectedRadio;
};

class CWDeck : public CWBox {
    TL_TYPE(WDeck, CWBox)
public:
    CWDeck(CWindow* window, const char* tag);

    // A new "selectedIndex" hides the scroll bars of the child shown before and repaints.
    bool SetAttribute(const char* name, const char* value) override;
    bool paint(TPtr<CCanvas> canvas) override;
    int32_t GetShownIndex() const { return shownIndex; }

private:
    // The child at the 1-based position; null when there is none.
    CWidget* childAt(int32_t position) const;
    // The 1-based position "selectedIndex" names; the first child for none or -1.
    int32_t selection() const;

    int32_t shownIndex = 0;
};
