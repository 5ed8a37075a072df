// CWidget: the element class of every XUL form. A form document makes one widget per element
// through the element factory (NewWidget); the widget is a DOM element of that document and at
// the same time what lays out, paints, takes focus and reacts to DOM events inside its form
// window. Positions are absolute in the form window's client coordinates.
//
// Layout runs in two passes from the root: SetMinSize bottom-up (each widget answers its flex),
// then SetSize top-down. Open registers the widget as a listener of its own element for the
// event types it handles and for every "on" attribute; HandleEvent calls the handler of the
// type and then lets the form window run the target's event attribute.
//
// The attribute getters read the element's own attribute, then the widget's defaults element
// of the preferences ("/preferences/widgets/" and the tag without "xul:"), then, for colours
// and fonts, the parent widget; a value beginning with "$" names a system variable and one
// beginning with "?" is a string expression (resolveVar). Values and tags of any length are
// taken.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/dom/element.h"
#include "base/dom/events.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"
#include "window/xul/xulcodes.h"

class CFormWindow;
class CWDebug;
class CWindow;

// The event types the widget classes exchange beside the DOM's own.
constexpr const char* evtWidgetMouseTime = "widget.mouseTime";
constexpr const char* evtWidgetCut = "widget.cut";
constexpr const char* evtWidgetCopy = "widget.copy";
constexpr const char* evtWidgetPaste = "widget.paste";
constexpr const char* evtWidgetDelete = "widget.delete";
constexpr const char* evtWidgetSelectAll = "widget.selectAll";
constexpr const char* evtWidgetNotify = "widget.notify";
constexpr const char* evtWidgetTimer = "widget.timer";
constexpr const char* evtWidgetSelectTab = "widget.selectTab";

// How a container lays out its children; 0 for a widget that is no container.
enum EBoxType : int32_t { btNone = 0, btStacked = 1, btVertical = 2, btHorizontal = 3 };

// Content alignment bits of the "align" attribute.
constexpr uint32_t alignLeft = 0x400000;
constexpr uint32_t alignRight = 0x800000;
constexpr uint32_t alignCenter = 0x1000000;
constexpr uint32_t alignTop = 0x2000000;
constexpr uint32_t alignVCenter = 0x4000000;
constexpr uint32_t alignBottom = 0x8000000;

class CWidget : public CElement {
    TL_TYPE(Widget, CElement)
public:
    // The element factory: the widget class the tag names (compared whole, ignoring case), or
    // a plain widget for any other tag.
    static TPtr<CElement> NewWidget(CWindow* window, const char* tag);

    // The tag is the element's full name, such as "xul:box".
    CWidget(CWindow* window, const char* tag);
    ~CWidget() override;

    // ---- DOM ----
    // The handler of the event's type (whole names; an event of another class than the
    // handler reads reaches none), then the form window's run of the target's attribute.
    void HandleEvent(CAtom* event) override;
    // Publishes the widget as the system's current widget, then dispatches.
    bool DispatchEvent(CAtom* event) override;

    // ---- the widget protocol ----
    virtual bool IsActive() { return keyFocus; }
    virtual bool Open();
    // Closes the child widgets and removes the registrations of Open; the AND of the
    // children's answers.
    virtual bool Close();
    virtual void Hide() { hidden = true; }
    virtual void Show() { hidden = false; }
    virtual void HideScrollers() {}
    virtual void InitTemplates() {}
    // Reads the attributes into the fields.
    virtual void ValidateForm();
    virtual void Select(bool select) { selected = select; }
    virtual bool isSelected() { return selected; }
    // Computes the minimum size; answers the widget's flex.
    virtual int32_t SetMinSize();
    virtual void SetSize(int32_t wide, int32_t high);
    virtual int32_t GetMinWide() { return minWide; }
    virtual int32_t GetMinHigh() { return minHigh; }
    virtual bool paint(TPtr<CCanvas> canvas);
    // The deepest visible widget under the client point, the first in document order among
    // overlapping siblings; empty when the point is outside.
    virtual TPtr<CWidget> inBounds(TPtr<CPoint> point);
    virtual void ClientToWidget(TPtr<CPoint> point);
    virtual void WidgetToClient(TPtr<CPoint> point);
    // Fills the client point of a mouse event that has none yet.
    virtual void EventSToC(CMouseEvent* event);
    // The intrinsic minimum size; classes with content answer their content's.
    virtual int32_t getMinWide() { return minWide; }
    virtual int32_t getMinHigh() { return minHigh; }

    virtual void onFocus(CDOMEvent* event);
    virtual void onBlur(CDOMEvent* event);
    virtual void onKeyDown(CDOMEvent*) {}
    virtual void onKeyUp(CDOMEvent*) {}
    virtual void onTextInput(CDOMEvent*) {}
    virtual void onCmdKey(CDOMEvent*) {}
    virtual void onFunKey(CDOMEvent*) {}
    virtual void onMouseMove(CDOMEvent* event);
    virtual void onMouseOver(CDOMEvent* event);
    virtual void onMouseOut(CDOMEvent*) {}
    virtual void onMouseDown(CDOMEvent* event);
    virtual void onMouseUp(CDOMEvent* event);
    virtual void onLMBDown(CMouseEvent* event);
    virtual void onMMBDown(CMouseEvent*) {}
    // In debug mode a press aimed at this widget opens its debug window, and the release
    // closes it.
    virtual void onRMBDown(CMouseEvent* event);
    virtual void onLMBUp(CMouseEvent*) {}
    virtual void onMMBUp(CMouseEvent*) {}
    virtual void onRMBUp(CMouseEvent* event);
    virtual void onClick(CDOMEvent*) {}
    // Routes by the window scroll code in the upper half of the detail.
    virtual void onScroll(CDOMEvent* event);
    virtual void onHScroll(CDOMEvent*) {}
    virtual void onVScroll(CDOMEvent*) {}
    virtual void onAttrModified(CDOMEvent* event);

    // ---- data, geometry, state ----
    // The text node the widget's text is bound to (kept alive by the widget).
    void SetDataNode(CNode* node) { dataNode = node; }
    CNode* GetDataNode() const { return dataNode.Ptr(); }
    // Writes the text into the data node when it differs, then does so for the child widgets.
    void Update();
    // A new rectangle (left, top, wide, high).
    TPtr<CRect> GetRect() const;
    int32_t Left() const { return left; }
    int32_t Top() const { return top; }
    int32_t Wide() const { return wide; }
    int32_t High() const { return high; }
    // Visits the child nodes that are widgets, in document order, until visit answers false.
    template <class Visit>
    void eachChild(Visit visit) const;
    // Where the parent's layout puts the widget, before the widget's SetSize lays out its own
    // content.
    void Place(int32_t x, int32_t y, int32_t w, int32_t h) {
        left = x;
        top = y;
        wide = w;
        high = h;
    }
    const std::string& getTabTo() const { return tabTo; }
    bool debugOn();
    CWindow* Window() const { return window; }
    // The form window the widget lives in; null when its window is none.
    CFormWindow* FormWindow() const;
    int32_t GetSubFlex() const { return subFlex; }
    EBoxType GetBoxType() const { return boxType; }
    bool Opened() const { return imOpen; }
    bool IsHidden() const { return hidden; }
    uint32_t GetAlign() const { return align; }
    EdgeStyle GetEdge() const { return edge; }
    const std::optional<std::string>& GetTextValue() const { return text; }
    // The place's left and top alone, as a script sets them: no layout, no repaint.
    void SetPosX(int32_t x) { left = x; }
    void SetPosY(int32_t y) { top = y; }
    // Set on the widgets a template generated, which the next build of their box removes.
    void SetGenerated(bool made) { generated = made; }
    bool IsGenerated() const { return generated; }
    CWDebug* GetDebugWindow() const { return debugWindow.Ptr(); }
    TPtr<CFont> GetWidgetFont() const { return font; }
    TPtr<CColor> GetWidgetForeground() const { return foreground; }
    TPtr<CColor> GetWidgetBackground() const { return background; }
    TPtr<CRect> GetMargins() const { return margins; }
    TPtr<CRect> GetPaintRect() const { return paintRect; }

    // ---- attribute resolution ----
    // "$name": the variable's text when it holds a block; "?expr": the expression's value;
    // anything else, and a missing variable, as written. Null or empty gives empty.
    static std::string resolveVar(const char* text);
    // The attribute of the widget's defaults element; nullopt without one.
    std::optional<std::string> getDefault(const char* name) const;

    uint32_t getAlignAttribute();
    EBoxType getBoxTypeAttribute();
    EdgeStyle getEdgeAttribute();
    TPtr<CColor> getColorAttribute();
    TPtr<CColor> getBackColorAttribute();
    // Left, top, right and bottom margins in the rectangle's four fields.
    TPtr<CRect> getMarginsAttribute();
    int32_t getMinWideAttribute();
    int32_t getMinHighAttribute();
    int32_t getSizeWideAttribute();
    int32_t getSizeHighAttribute();
    // The least size of a field of text lines: the size attribute's width, else the minimum
    // width (read under the preferences' lock); "rows" lines (one without it) of 5/4 the font's
    // height inside the edge, or the size attribute's height when that is more.
    int32_t textMinWide();
    int32_t textMinHigh();
    int32_t getFlexAttribute();
    bool getDisabledAttribute();
    bool getEditableAttribute();
    bool getDebugAttribute();
    bool getFitAttribute();
    std::optional<std::string> getFontNameAttribute();
    uint32_t getFontStyleAttribute();
    int32_t getFontSizeAttribute();
    std::string getIDAttribute();
    std::string getLabelAttribute();
    std::string getTitleAttribute();
    std::string getValueAttribute();
    std::string getTextAttribute();
    std::string getTabToAttribute();
    std::string getToolTipAttribute();
    std::string getTypeAttribute();
    std::string getXPathAttribute();
    // The font the attributes name, else the window's.
    TPtr<CFont> getFont();

    // ---- accessors of the script bindings ----
    std::string Align() { return ownText("align"); }
    void Align(const char* value) { SetAttribute("align", value); }
    bool AllowEvents() { return true; }
    void AllowEvents(bool allow) { SetAttribute("allowEvents", allow ? "true" : "false"); }
    // Reads the attribute, which box layout goes by, not the flag.
    bool Hidden();
    void Hidden(bool hide);
    std::string Id() { return ownText("id"); }
    void Id(const char* value) { SetAttribute("id", value); }
    std::string Style() { return ownText("style"); }
    void Style(const char* value) { SetAttribute("style", value); }
    std::string Tooltip() { return ownText("tooltip"); }
    void Tooltip(const char*) {}
    std::string TooltipText() { return ownText("tooltiptext"); }
    void TooltipText(const char* value) { SetAttribute("tooltiptext", value); }
    std::string Value() { return ownText("value"); }
    void Value(const char* value) { SetAttribute("value", value); }
    bool Collapsed() { return false; }
    void Collapsed(bool) {}
    // Attributes a widget does not take: no text, 0, and setters that change nothing. Left and
    // Top read the widget's place (above); LeftI and Top(int) are their setters.
#define TL_UNTAKEN_TEXT(Name)                                        \
    std::optional<std::string> Name() const { return std::nullopt; } \
    void Name(const char*) {}
#define TL_UNTAKEN_NUMBER(Name)        \
    int32_t Name() const { return 0; } \
    void Name(int32_t) {}
    TL_UNTAKEN_TEXT(ClassName)
    TL_UNTAKEN_TEXT(ContextMenu)
    TL_UNTAKEN_TEXT(Dir)
    TL_UNTAKEN_TEXT(Menu)
    TL_UNTAKEN_TEXT(Observes)
    TL_UNTAKEN_TEXT(Orient)
    TL_UNTAKEN_TEXT(Pack)
    TL_UNTAKEN_TEXT(Persist)
    TL_UNTAKEN_TEXT(Ref)
    TL_UNTAKEN_TEXT(StatusText)
    TL_UNTAKEN_NUMBER(Flex)
    TL_UNTAKEN_NUMBER(Height)
    TL_UNTAKEN_NUMBER(MaxHeight)
    TL_UNTAKEN_NUMBER(MaxWidth)
    TL_UNTAKEN_NUMBER(MinHeight)
    TL_UNTAKEN_NUMBER(MinWidth)
    TL_UNTAKEN_NUMBER(Ordinal)
    TL_UNTAKEN_NUMBER(Width)
#undef TL_UNTAKEN_TEXT
#undef TL_UNTAKEN_NUMBER
    void LeftI(int32_t) {}
    void Top(int32_t) {}

protected:
    // The widget's form window leaves it behind when it goes out of the document.
    void leavingDocument(CDocument* document) override;
    // The own attribute's text when present (neither absent nor empty); null otherwise.
    const char* own(const char* name) const;
    std::string ownText(const char* name) const;
    // The parent node as a widget; null when it is none.
    CWidget* parentWidget() const;
    // What the element's listener lists hold for this widget, for classes that listen to more.
    TPtr<CItem> listener() const { return listener_; }
    // A "widget.notify" event to the parent node, carrying the event.
    void notifyParent(CDOMEvent* event);
    // Key input of the widgets that edit text: the parent is told of the event, then a typed
    // key, or a command key, goes into the key buffer (after its modifier prefix when the buffer
    // is empty) and is translated; a character beyond ASCII is typed whole. True when the
    // buffer holds command bytes to run.
    bool takeKey(CDOMEvent* event, std::span<char> keys, bool command);
    // The prefix of a key's modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift. A typed key counts Meta
    // as Alt too, and Shift only beside another modifier (it is already in the character).
    static uint8_t keyPrefix(CKeyboardEvent* key, bool typed);

public:
    // Forms and scripts may ask for any size: lengths and positions of the layout are held
    // within half the 32-bit range, so that a position and a length add up without wrapping.
    static constexpr int64_t kLongestLength = (int64_t(1) << 30) - 1;
    static int32_t clampLength(int64_t value) {
        return int32_t(value < -kLongestLength  ? -kLongestLength
                       : value > kLongestLength ? kLongestLength
                                                : value);
    }

protected:
    // Paint helpers of the drawing classes.
    void setColorsAndClear(TPtr<CCanvas> canvas);
    void drawEdge(TPtr<CCanvas> canvas, EdgeStyle style);
    void showText(TPtr<CCanvas> canvas, int32_t x, int32_t y, const char* text);
    std::string id;
    std::string tabTo;
    TPtr<CElement> defaults;
    CWindow* window;
    TPtr<CNode> dataNode;
    TPtr<CWDebug> debugWindow;
    EBoxType boxType = btNone;
    bool imOpen = false;
    bool hidden = false;
    bool keyFocus = false;
    bool disabled = false;
    bool selected = false;
    bool editable = true;
    bool generated = false;
    std::optional<std::string> text;
    EdgeStyle edge = 0;
    uint32_t align = 0;
    TPtr<CFont> font;
    TPtr<CColor> foreground;
    TPtr<CColor> background;
    TPtr<CRect> paintRect;
    TPtr<CRect> openRect;
    int32_t subFlex = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t wide = 0;
    int32_t high = 0;
    int32_t minWide = 0;
    int32_t minHigh = 0;
    TPtr<CRect> margins;

private:
    // The event types Open registers the widget for, besides its "on" attributes.
    void listen(bool add);
    // The defaults element of the tag, looked up in the preferences.
    void findDefaults(const char* tag);

    // What the element's listener lists hold: a stand-in that forwards to the widget, so that
    // the widget's own lists hold no handle to the widget itself.
    TPtr<CItem> listener_;
};

template <class Visit>
void CWidget::eachChild(Visit visit) const {
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->Isa(iWidget) && !visit(static_cast<CWidget*>(child))) return;
    }
}
