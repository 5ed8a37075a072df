// The widget base: construction with its defaults, the open and close protocol with its
// listener registrations, the DOM event routing to the handlers, data binding, hit tests,
// coordinate conversion and the paint helpers.
#include "window/xul/widget.h"

#include <cstring>

#include "base/config/prefs.h"
#include "base/core/assert.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "base/dom/xpath.h"
#include "platform/gui/gdi.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/xul/formwind.h"
#include "window/xul/wdebug.h"

namespace {

// The widget's stand-in in its element's listener lists.
class CWListener : public CItem {
    TL_TYPE(WListener, CItem)
public:
    // The pointer is not owned and not checked later, so the listener must not be called once its
    // widget is gone.
    explicit CWListener(CWidget* widget) : widget_(widget) { SetTypeCode(kType); }
    // The call is virtual: a derived widget such as CWEditor sees the event in its own HandleEvent
    // before the base routes it.
    void HandleEvent(CAtom* event) override { widget_->HandleEvent(event); }

private:
    CWidget* widget_;
};

// The event types every open widget listens for, in the order they are registered.
constexpr const char* kWidgetTypes[] = {
    "focus",    "blur",      "keydown", "keyup", "textinput", "mousemove",    "mouseover",
    "mouseout", "mousedown", "mouseup", "click", "scroll",    evtAttrModified};

// One handler of HandleEvent: the type it takes and the event class it reads.
struct aWidgetRoute {
    const char* type;
    // HandleEvent checks this class before the call, which is what makes the unchecked casts in
    // the handlers valid.
    int16_t eventClass;
    // Calls through these pointers are still virtual: the row for "focus" names CWidget::onFocus,
    // yet an editor's own onFocus runs.
    void (CWidget::*handler)(CDOMEvent*);
};

// The rows cover the same types as kWidgetTypes. A new event needs an entry in both: registered
// without a row it reaches only the form, and with a row but no registration it does not arrive
// through the shared list.
const aWidgetRoute kWidgetRoutes[] = {
    {"focus", iDOMEvent, &CWidget::onFocus},
    {"blur", iDOMEvent, &CWidget::onBlur},
    {"keydown", iKeyboardEvent, &CWidget::onKeyDown},
    {"keyup", iKeyboardEvent, &CWidget::onKeyUp},
    {"textinput", iTextEvent, &CWidget::onTextInput},
    {"mousemove", iMouseEvent, &CWidget::onMouseMove},
    {"mouseover", iMouseEvent, &CWidget::onMouseOver},
    {"mouseout", iMouseEvent, &CWidget::onMouseOut},
    {"mousedown", iMouseEvent, &CWidget::onMouseDown},
    {"mouseup", iMouseEvent, &CWidget::onMouseUp},
    {"click", iUIEvent, &CWidget::onClick},
    {"scroll", iUIEvent, &CWidget::onScroll},
    {evtAttrModified, iMutationEvent, &CWidget::onAttrModified},
};

// The attribute names an open widget registers for: "on" and at least one letter more.
bool eventAttribute(const char* name) {
    // The length test keeps a bare "on" out, so the type that listen takes from the third letter
    // on is never empty.
    return name && std::strlen(name) > 2 && AsciiLower(name[0]) == 'o' &&
           AsciiLower(name[1]) == 'n';
}

}  // namespace

CWidget::CWidget(CWindow* window, const char* tag) : CElement(tag), window(window) {
    SetTypeCode(kType);
    TL_ASSERT_AS(window, "_window");
    // One listener serves the widget for life, because removal in listen must name the same object
    // that was added.
    listener_ = new CWListener(this);
    findDefaults(tag);
    // This font and the window's two colours serve until ValidateForm replaces them with the
    // form's values.
    font = new CFont;
    font->Open(window, "System", 0, 9, 20, false);
    foreground = window->GetForeground();
    background = window->GetBackground();
}

CWidget::~CWidget() {
    // The debug window keeps a plain pointer to this widget, so it must close before the widget is
    // destroyed.
    if (debugWindow) debugWindow->Close();
    // The system publishes the widget of the event in hand to scripts: never a freed one.
    CSystem* system = CSystem::GetInstance();
    if (system && system->Widget() == this) system->Widget(nullptr);
}

void CWidget::findDefaults(const char* tag) {
    CPreferences* preferences = CPreferences::GetInstance();
    // Without preferences or a tag there is nothing to look up, and defaults stays as it was.
    if (!preferences || StrEmpty(tag)) return;
    std::string name = tag;
    // The preferences name widgets without the prefix: "xul:hbox" is looked up as "hbox".
    if (name.compare(0, 4, "xul:") == 0) name.erase(0, 4);
    // The tag comes from a form: it is matched as a name, whatever it holds.
    const std::string path = "/preferences/widgets/*[name()=" + XPathLiteral(name) + "]";
    preferences->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> found = xpath->SelectSingleNode(TPtr<CNode>(preferences), path.c_str());
    // Only an element node may be cast. It is stored before Leave, so the search and the use of
    // its result lie within the same Enter and Leave pair.
    if (found && found->NodeType() == ELEMENT_NODE) defaults = static_cast<CElement*>(found.Ptr());
    preferences->Leave();
}

CFormWindow* CWidget::FormWindow() const {
    // Gives null when the window is no form window, which is why callers test the result before
    // using it.
    return tlAs<CFormWindow>(window);
}

bool CWidget::debugOn() {
    CFormWindow* form = FormWindow();
    return form && form->DebugOn();
}

CWidget* CWidget::parentWidget() const {
    // A parent that is no widget gives null, and that ends the upward walks in ClientToWidget and
    // WidgetToClient.
    CNode* parent = ParentPtr();
    return tlAs<CWidget>(parent);
}

void CWidget::leavingDocument(CDocument* document) {
    CElement::leavingDocument(document);
    // A widget can leave its document without being closed, so the form is told here as well as in
    // Close.
    if (CFormWindow* form = FormWindow()) form->ForgetWidget(this);
}

// ---- open and close ----

void CWidget::listen(bool add) {
    // Adding and removing share this one path, so both name the same types, listener and flag.
    const auto registration = [&](const char* type) {
        if (add) {
            AddEventListener(type, listener_, false);
        } else {
            RemoveEventListener(type, listener_, false);
        }
    };
    for (const char* type : kWidgetTypes) registration(type);
    for (uint32_t i = 0;; ++i) {
        TPtr<CAttr> attribute = GetAttributeNodeByNdx(i);
        if (!attribute) break;
        const char* name = attribute->NodeNamePtr();
        // Skips the "on": the attribute "onclick" registers for "click". A type without a route,
        // say "foo" from "onfoo", still reaches the form through HandleEvent, which runs RunEvent
        // for it.
        if (eventAttribute(name)) registration(name + 2);
    }
}

bool CWidget::Open() {
    TL_ASSERT_AS(window, "window");
    // Scripts can ask twice: the widget stays as it is.
    if (imOpen) return false;
    listen(true);
    imOpen = true;
    if (dataNode) {
        // A bound node's value replaces the text; a node without a value leaves the text alone.
        if (const char* value = dataNode->NodeValuePtr()) text = value;
    }
    openRect = GetRect();
    return true;
}

bool CWidget::Close() {
    TL_ASSERT_AS(window, "window");
    if (CFormWindow* form = FormWindow()) form->ForgetWidget(this);
    imOpen = false;
    bool closed = true;
    eachChild([&](CWidget* child) {
        // Close stands first in the condition on purpose: the other way round, one child's failure
        // would leave the children after it unclosed.
        closed = child->Close() && closed;
        return true;
    });
    listen(false);
    return closed;
}

// ---- validation and size ----

void CWidget::ValidateForm() {
    // Copies the attributes into fields that painting reads later, such as disabled in showText
    // and edge in drawEdge.
    disabled = getDisabledAttribute();
    edge = getEdgeAttribute();
    id = getIDAttribute();
    margins = getMarginsAttribute();
    tabTo = getTabToAttribute();
    text = getTextAttribute();
    align = getAlignAttribute();
    font = getFont();
    foreground = getColorAttribute();
    background = getBackColorAttribute();
}

int32_t CWidget::SetMinSize() {
    margins = getMarginsAttribute();
    // The two getters are virtual, so an editor reports its text's minimum here. The size starts
    // out at this minimum, and the widget's flex goes back to the caller.
    minWide = clampLength(getMinWide());
    minHigh = clampLength(getMinHigh());
    wide = minWide;
    high = minHigh;
    SysLog::Log('W', "Wdgt::SetMinSize: subflex=% 4d, wide=% 4d, high=% 4d, %s", subFlex, minWide,
                minHigh, GetTextPtr());
    return getFlexAttribute();
}

void CWidget::SetSize(int32_t, int32_t) {}

// Each call makes a new rectangle, so drawEdge can inset the one it got without moving the widget.
TPtr<CRect> CWidget::GetRect() const { return new CRect(left, top, wide, high); }

// ---- events ----

void CWidget::HandleEvent(CAtom* atom) {
    TL_ASSERT_AS(window, "window");
    if (!atom || !atom->Isa(iDOMEvent)) return;
    auto* event = static_cast<CDOMEvent*>(atom);
    const char* type = event->TypePtr();
    for (const aWidgetRoute& route : kWidgetRoutes) {
        // An event without a type matches no row but is still passed to the form below.
        if (!type || !EqualNoCase(type, route.type)) continue;
        // A matching type with the wrong event class skips the handler, and the search ends all
        // the same.
        if (event->Isa(route.eventClass)) (this->*route.handler)(event);
        break;
    }
    // Runs after the widget's own handler, so the form's scripts find the state that the handler
    // left.
    if (CFormWindow* form = FormWindow()) form->RunEvent(event);
}

bool CWidget::DispatchEvent(CAtom* event) {
    // Set before the listeners run, so that scripts can ask which widget the event belongs to. The
    // destructor clears it if it still names a widget being destroyed.
    if (CSystem* system = CSystem::GetInstance()) system->Widget(this);
    CNode::DispatchEvent(event);
    return true;
}

void CWidget::onFocus(CDOMEvent*) {
    keyFocus = true;
    window->SetToolTip(getToolTipAttribute().c_str());
}

void CWidget::onBlur(CDOMEvent*) {
    keyFocus = false;
    // The tip belongs to the window, not the widget, so it is cleared for whichever widget gets
    // the focus next.
    window->SetToolTip("");
}

void CWidget::onMouseMove(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorArrow);
}

void CWidget::onMouseOver(CDOMEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorArrow);
}

void CWidget::onMouseDown(CDOMEvent* event) {
    auto* mouse = static_cast<CMouseEvent*>(event);
    // Fills in the client position before any button handler runs.
    EventSToC(mouse);
    switch (mouse->Button()) {
        case 0: onLMBDown(mouse); break;
        case 1: onMMBDown(mouse); break;
        case 2: onRMBDown(mouse); break;
        default: break;
    }
}

void CWidget::onMouseUp(CDOMEvent* event) {
    auto* mouse = static_cast<CMouseEvent*>(event);
    EventSToC(mouse);
    switch (mouse->Button()) {
        case 0: onLMBUp(mouse); break;
        case 1: onMMBUp(mouse); break;
        case 2: onRMBUp(mouse); break;
        default: break;
    }
}

void CWidget::onLMBDown(CMouseEvent*) {
    if (CFormWindow* form = FormWindow()) form->SetCursor(System::cursorArrow);
}

void CWidget::onRMBDown(CMouseEvent* event) {
    CFormWindow* form = FormWindow();
    if (form) form->SetCursor(System::cursorArrow);
    // While the event bubbles, the ancestors receive it too; only the widget actually pressed
    // opens a window, and only one at a time.
    if (event->EventPhase() != phaseAtTarget || !debugOn() || debugWindow) return;
    // The mouse focus stays here until the release, which onRMBUp needs in order to close the
    // window.
    if (form) form->SetMouseFocus(this);
    debugWindow = new CWDebug(nullptr, new CRect(0, 0, 320, 240),
                              WDW_TOTOP | WDW_BORDER | WDW_POPUP | WDW_ATMOUSE, id.c_str(), this);
    debugWindow->Open();
}

void CWidget::onRMBUp(CMouseEvent*) {
    // Without a debug window this widget did not take the mouse focus here, so it must not clear
    // it for another.
    if (!debugWindow) return;
    if (CFormWindow* form = FormWindow()) form->SetMouseFocus(nullptr);
    debugWindow->Close();
    // An empty handle lets the next press open a new window, as onRMBDown tests it.
    debugWindow = nullptr;
}

void CWidget::onScroll(CDOMEvent* event) {
    // The scroll code lies in the upper 16 bits: a detail of 0x00050002 gives 5. The unsigned cast
    // keeps a set top bit from being spread by the shift.
    const uint32_t code = uint32_t(static_cast<CUIEvent*>(event)->Detail()) >> 16;
    if (code == WDE_HSCROLL) onHScroll(event);
    if (code == WDE_VSCROLL) onVScroll(event);
}

void CWidget::onAttrModified(CDOMEvent*) { SysLog::Log('D', "here"); }

// ---- data ----

void CWidget::Update() {
    if (dataNode) {
        const char* value = dataNode->NodeValuePtr();
        // A missing text and a missing value count as equal, but a missing one differs from an
        // empty one. An unchanged node is not written, and so not marked dirty.
        const bool differ = !text ? value != nullptr : !value || *text != value;
        if (differ) {
            dataNode->NodeValue(text ? text->c_str() : nullptr);
            dataNode->SetDirty(true, depthSelf);
        }
    }
    eachChild([](CWidget* child) {
        child->Update();
        return true;
    });
}

// ---- hit tests and coordinates ----

TPtr<CWidget> CWidget::inBounds(TPtr<CPoint> point) {
    // A hidden widget hides its whole subtree from the test, and a child is found only where the
    // point also lies within its parent.
    if (hidden || !point || !GetRect()->InBounds(point)) return TPtr<CWidget>();
    TPtr<CWidget> found;
    eachChild([&](CWidget* child) {
        found = child->inBounds(point);
        // Returning false ends the walk, so the first child that reports a hit wins over later
        // ones. Without a hit the widget itself is the answer.
        return !found;
    });
    return found ? found : TPtr<CWidget>(this);
}

void CWidget::ClientToWidget(TPtr<CPoint> point) {
    // The caller's own point is changed, so a caller that still needs the original has to copy it
    // first.
    point->Set(point->X() - left, point->Y() - top);
    if (CWidget* parent = parentWidget()) parent->ClientToWidget(point);
}

void CWidget::WidgetToClient(TPtr<CPoint> point) {
    point->Set(point->X() + left, point->Y() + top);
    if (CWidget* parent = parentWidget()) parent->WidgetToClient(point);
}

void CWidget::EventSToC(CMouseEvent* event) {
    // A position above zero on either axis counts as already known. This also spares an ancestor
    // from converting an event again as it bubbles up.
    if (event->ClientX() > 0 || event->ClientY() > 0) return;
    TPtr<CPoint> point = new CPoint(event->ScreenX(), event->ScreenY());
    window->ScreenToClient(point);
    event->SetClientX(point->X());
    event->SetClientY(point->Y());
}

// ---- painting ----

bool CWidget::paint(TPtr<CCanvas>) {
    if (hidden) {
        SysLog::Log('E', "%s should be hidden", GetTextPtr());
    } else {
        SysLog::Log('E', "painting %s (%d, %d, %d, %d)", GetTextPtr(), left, top, wide, high);
    }
    return true;
}

void CWidget::setColorsAndClear(TPtr<CCanvas> canvas) {
    TPtr<CColor> back = getBackColorAttribute();
    canvas->SetBackColor(back);
    TPtr<CColor> fore = getColorAttribute();
    paintRect = GetRect();
    // The solid fill is drawn in the foreground colour, so the background takes that role for the
    // rectangle; the real foreground is set at the end for what the caller draws next.
    canvas->SetForeColor(back);
    // The outline would be drawn in the fill's colour: a rectangle one pixel larger without it
    // gives the same pixels, at a fraction of the cost.
    LineStyle style = gui::PS_SOLID;
    int32_t width = 1;
    // Reads the current line style so that it can be put back after the fill.
    canvas->GetLineStyle(style, width);
    canvas->SetLineStyle(gui::PS_NULL, 0);
    canvas->Rectangle(paintRect->Left(), paintRect->Top(), paintRect->Wide() + 1,
                      paintRect->High() + 1, fillSolid);
    canvas->SetLineStyle(style, width);
    canvas->SetForeColor(fore);
}

void CWidget::drawEdge(TPtr<CCanvas> canvas, EdgeStyle style) {
    setColorsAndClear(canvas);
    // A zero style falls back to the edge field. If that is zero too, paintRect stays the full
    // rectangle.
    const EdgeStyle drawn = style ? style : edge;
    if (!drawn) return;
    canvas->DrawEdge(paintRect, drawn, 15);
    // From here on paintRect is the area inside the edge, where contents can go without covering
    // it.
    paintRect->Inset(System::EdgeWide(int32_t(drawn)), System::EdgeHigh(int32_t(drawn)));
}

void CWidget::showText(TPtr<CCanvas> canvas, int32_t x, int32_t y, const char* shown) {
    if (disabled) {
        canvas->GrayText(x, y, shown, -1);
    } else {
        canvas->Text(x, y, shown, -1, false);
    }
}
