// The push-button family and the script-drawn canvas.
//
// CWButton ("xul:button"): a horizontal box. With child elements it lays them out and paints
// them inside its edge; without, it shows its "label" (lines centred by default). It follows
// the left button through its states: pressed from the press until the release, which sends a
// bubbling "command" event wherever the pointer then is. Its edge comes from its state and its
// "class": a plain button is raised unless pressed; "menubar" and "toolbar" buttons are flat
// when idle, raised under the mouse and sunken while pressed (a pressed "menubar" button is
// flat again once the mouse leaves it). A change of state that changes the edge repaints it.
//
// CWCheckBox ("xul:checkbox"): a button that draws a mark box and its label (from the left by
// default); a release over it turns "checked" over, then it sends "command" as a button does.
// CWRadio ("xul:radio"): a check box drawn as a circle with a dot while "selected"; only its
// radio group (or setSelected) changes "selected". Check boxes answer the type test as
// themselves and as widgets, never as buttons or boxes; radios never as check boxes.
//
// CWCanvas ("xul:canvas"): fills its rectangle and hands the form's scripts a "paint" event
// whose detail is the canvas, with the drawing origin at the widget's corner.
//
// "class", "default", "checked" and "selected" are the element's own attributes, of any length.
#pragma once
#include <cstdint>
#include <string>

#include "window/xul/wbox.h"
#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

// The kinds that "class" names.
enum EButtonKind : int32_t { bkPlain = 0, bkMenubar = 1, bkToolbar = 2 };

class CWButton : public CWBox {
    TL_TYPE(WButton, CWBox)
public:
    // The button's visual states.
    enum EState : int32_t {
        stIdle = 0,
        stOver = 1,         // the mouse over it, not pressed
        stOut = 2,          // the mouse left it, not pressed
        stPressed = 3,      // from the press on it
        stPressedOver = 4,  // pressed, the mouse back over it
        stPressedOut = 5,   // pressed, the mouse outside
    };

    CWButton(CWindow* window, const char* tag);

    void ValidateForm() override;
    int32_t SetMinSize() override;
    void SetSize(int32_t wide, int32_t high) override;
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    bool paint(TPtr<CCanvas> canvas) override;
    void onMouseOver(CDOMEvent* event) override;
    void onMouseOut(CDOMEvent* event) override;
    void onLMBDown(CMouseEvent* event) override;
    void onLMBUp(CMouseEvent* event) override;
    void onAttrModified(CDOMEvent* event) override;

    EButtonKind getClassAttribute() const { return kind; }
    bool getDefaultAttribute() const { return isDefault; }
    int32_t GetState() const { return state; }
    // The widest line of the label in the widget's font, at least 1; 0 with child nodes or an
    // empty label.
    int32_t getTextWide(const std::string& label);
    // The label's number of lines times the font's line height; 0 with child nodes.
    int32_t getTextHigh(const std::string& label);

    // The edge a button of the kind shows in the state.
    static EdgeStyle StateEdge(EButtonKind kind, int32_t state);

protected:
    // The edge the button draws now, which its size makes room for: the one of its state.
    virtual EdgeStyle drawnEdge() { return StateEdge(kind, state); }
    // Marks the whole button for painting again.
    void repaint();
    // Leaves the pressed state and repaints.
    void release();
    // Moves to the state; repaints when it changes while pressed or changes the edge.
    void moveTo(int32_t next);

    EButtonKind kind = bkPlain;
    bool isDefault = false;
    int32_t pressed = 0;
    int32_t state = stIdle;
    int32_t lastState = stIdle;
};

class CWCheckBox : public CWButton {
public:
    using TBase = CWButton;
    static constexpr int16_t kType = iWCheckBox;
    static constexpr const char* kTypeName = "WCheckBox";
    int16_t Ima() const override { return kType; }
    bool Isa(int16_t code) const override { return code == kType || CWidget::Isa(code); }
    std::string IAm() override { return "#type"; }

    CWCheckBox(CWindow* window, const char* tag);

    int32_t SetMinSize() override { return CWidget::SetMinSize(); }
    void SetSize(int32_t wide, int32_t high) override { CWidget::SetSize(wide, high); }
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    bool paint(TPtr<CCanvas> canvas) override;
    void onLMBUp(CMouseEvent* event) override;

    // The mark's attribute ("checked"; "selected" for a radio) is "true" or "yes".
    virtual bool getCheckedAttribute();

protected:
    // The widest line, at least 1; 0 for an empty label. The lines, one for an empty label,
    // times the font's line height.
    int32_t labelWide(const std::string& label);
    int32_t labelHigh(const std::string& label);
    // The colour the mark box is filled with: the background while pressed, else white.
    TPtr<CColor> markFill() const;
    // Draws the label in the text rectangle: paintRect less the font height and 2 pixels at
    // each side, less 2 pixels at the top and bottom.
    void drawLabel(TPtr<CCanvas> canvas);
    virtual void drawMark(TPtr<CCanvas> canvas);
};

class CWRadio : public CWCheckBox {
public:
    using TBase = CWCheckBox;
    static constexpr int16_t kType = iWRadio;
    static constexpr const char* kTypeName = "WRadio";
    int16_t Ima() const override { return kType; }
    bool Isa(int16_t code) const override { return code == kType || CWidget::Isa(code); }
    std::string IAm() override { return "#type"; }

    CWRadio(CWindow* window, const char* tag);

    bool getCheckedAttribute() override;
    // Writes "selected" and repaints.
    void setSelected(bool select);

protected:
    void drawMark(TPtr<CCanvas> canvas) override;
};

class CWCanvas : public CWidget {
    TL_TYPE(WCanvas, CWidget)
public:
    CWCanvas(CWindow* window, const char* tag);

    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    bool paint(TPtr<CCanvas> canvas) override;
};
