// The form window's events: window mouse, key and menu events become DOM events for the widget
// under the mouse, with key focus or with menu focus; the focus setters; the run of a widget's
// event attribute.
#include <string>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/windows/app.h"
#include "window/xul/formwind.h"
#include "window/xul/wtimers.h"

namespace {

// The modifier words of a key event's list, in their order.
struct aKeyModifier {
    uint32_t bit;
    const char* name;
};
constexpr aKeyModifier kKeyModifiers[] = {
    {WDK_ALT, "Alt"}, {WDK_META, "Meta"}, {WDK_CTRL, "Ctrl"}, {WDK_SHIFT, "Shift"}};

// Joins the names with single blanks in table order, whatever the bit values: Shift and Ctrl
// together give "Ctrl Shift", no modifier gives the empty string.
std::string modifierList(uint32_t modifiers) {
    std::string list;
    for (const aKeyModifier& m : kKeyModifiers) {
        if (!(modifiers & m.bit)) continue;
        if (!list.empty()) list += ' ';
        list += m.name;
    }
    return list;
}

// How often the widget timers are polled while a widget holds the mouse.
constexpr uint32_t kWidgetPoll = 30;

// A missing point equals nothing, so a release with no press recorded before it makes no click.
bool samePoint(const TPtr<CPoint>& a, const TPtr<CPoint>& b) {
    return a && b && a->X() == b->X() && a->Y() == b->Y();
}

}  // namespace

// A handler that returns false, such as a button press with no widget under the mouse, passes the
// event on to the base window; true ends it here.
bool CFormWindow::OnEvent(CEvent* event) {
    bool handled = false;
    switch (event->What()) {
        case WDE_KEYDOWN: handled = onKeyDown(event); break;
        case WDE_MOUSEENTER: handled = mouseEnterEvent(event); break;
        case WDE_MOUSELEAVE: handled = mouseLeaveEvent(event); break;
        case WDE_MOUSEMOVE: handled = mouseMoveEvent(event); break;
        case WDE_LMBDOWN: handled = mouseLMBDownEvent(event); break;
        case WDE_RMBDOWN: handled = mouseRMBDownEvent(event); break;
        case WDE_LMBUP: handled = mouseLMBUpEvent(event); break;
        case WDE_RMBUP: handled = mouseRMBUpEvent(event); break;
        case WDE_LMBDBLCLK: handled = mouseLMBDBLCLKEvent(event); break;
        case WDE_CONTROL: handled = menuItemEvent(event); break;
        case WDE_CMDKEY: handled = onCmdKey(event); break;
        case WDE_WIDGETPOLL: handled = pollWidgetTimers(); break;
        default: break;
    }
    // The base offers the event to a bound script procedure first; none is bound to the
    // codes above, which are no script events.
    return handled || CWindow::OnEvent(event);
}

// ---- widgets ----

bool CFormWindow::inForm(CNode* node) const {
    // The owner document alone does not settle it: a node taken out of the tree still names its
    // document. The climb to the topmost parent tells whether the node is attached now.
    if (!node || !form_ || node->OwnerDocumentPtr() != form_.Ptr()) return false;
    CNode* top = node;
    while (CNode* parent = top->ParentPtr()) top = parent;
    return top == form_.Ptr();
}

// Null for a null element, for one that is no widget and for a widget outside this form's tree.
// The focus setters tell the first case from the others by testing the element as well.
CWidget* CFormWindow::asWidget(CElement* element) const {
    return element && element->Isa(iWidget) && inForm(element) ? static_cast<CWidget*>(element)
                                                               : nullptr;
}

TPtr<CWidget> CFormWindow::inBounds(TPtr<CPoint> point) {
    if (!rootWidget_ || !point) return TPtr<CWidget>();
    // ScreenToClient changes the point it is given, so a copy is converted and the caller's point
    // stays in screen coordinates.
    TPtr<CPoint> client = new CPoint(point->X(), point->Y());
    ScreenToClient(client);
    return rootWidget_->inBounds(client);
}

// Empties the fields that name the widget, so that later events are not sent to it.
void CFormWindow::ForgetWidget(CWidget* widget) {
    // Comes while mouseHolder_ still names the widget, because ReleaseMouse does nothing for any
    // other; it also stops the poll timer.
    if (mouseHolder_ == widget) ReleaseMouse(widget);
    if (mouseWidget_ == widget) {
        mouseWidget_ = nullptr;
        CApplication* app = CApplication::App();
        // The application's mouse focus is dropped if it is still this window's; another window
        // that has taken it meanwhile keeps it.
        if (app && app->GetMouseFocus() == this) app->SetMouseFocus(nullptr);
    }
    if (hoverWidget_ == widget) hoverWidget_ = nullptr;
    if (menuWidget_ == widget) menuWidget_ = nullptr;
    if (keyWidget_ == widget) keyWidget_ = nullptr;
    // The root is kept as long as it is attached to the form, since hit testing starts from it.
    if (rootWidget_ == widget && !inForm(widget)) rootWidget_ = nullptr;
}

// ---- mouse ----

void CFormWindow::sendMouse(CWidget* widget, CEvent* event, const char* type, int32_t detail,
                            TPtr<CPoint> client, uint16_t button, CWidget* related) {
    TPtr<CPoint> place = event->GetPlace();
    const uint32_t mods = event->GetMods();
    TPtr<CMouseEvent> mouse = new CMouseEvent;
    // The event bubbles and can be cancelled. Callers that pass no client point, as the button
    // events do, get client coordinates 0, 0.
    mouse->InitMouseEvent(type, true, true, detail, place->X(), place->Y(),
                          client ? client->X() : 0, client ? client->Y() : 0,
                          (mods & WDK_CTRL) != 0, (mods & WDK_ALT) != 0, (mods & WDK_SHIFT) != 0,
                          (mods & WDK_META) != 0, button, TPtr<CNode>(related));
    widget->DispatchEvent(mouse.Ptr());
}

bool CFormWindow::mouseEnterEvent(CEvent* event) {
    TPtr<CWidget> under = inBounds(event->GetPlace());
    if (!under) {
        SetCursor(System::cursorArrow);
        hoverWidget_ = nullptr;
        return true;
    }
    TPtr<CPoint> client = event->GetPlace();
    ScreenToClient(client);
    sendMouse(under, event, "mouseover", 0, client, uint16_t(event->GetMods() & 7), under);
    // Tested after the dispatch, because a mouseover handler may have taken the widget out of the
    // form; a detached widget must not be remembered as hovered.
    hoverWidget_ = inForm(under) ? under.Ptr() : nullptr;
    return true;
}

bool CFormWindow::mouseLeaveEvent(CEvent* event) {
    if (TPtr<CWidget> hover = hoverWidget_) {
        // Cleared before the dispatch, so a handler that causes further mouse events does not get
        // a second mouseout for this widget; the local handle keeps the widget alive meanwhile.
        hoverWidget_ = nullptr;
        TPtr<CPoint> client = event->GetPlace();
        ScreenToClient(client);
        sendMouse(hover, event, "mouseout", 0, client, uint16_t(event->GetMods() & 7), hover);
    }
    return true;
}

bool CFormWindow::mouseMoveEvent(CEvent* event) {
    TPtr<CWidget> under = inBounds(event->GetPlace());
    TPtr<CPoint> client = event->GetPlace();
    ScreenToClient(client);
    const uint16_t buttons = uint16_t(event->GetMods() & 7);
    // Leaving comes before entering: on a move from widget A to B, A gets mouseout with B as the
    // related node, then B gets mouseover. Within one widget there is no mouseout, but mouseover
    // is sent again on every move.
    if (TPtr<CWidget> hover = hoverWidget_; hover && hover != under) {
        sendMouse(hover, event, "mouseout", 0, client, buttons, under);
    }
    if (under) sendMouse(under, event, "mouseover", 0, client, buttons, under);
    hoverWidget_ = under && inForm(under) ? under.Ptr() : nullptr;
    return true;
}

bool CFormWindow::buttonDown(CEvent* event, uint16_t button) {
    TPtr<CWidget> under = inBounds(event->GetPlace());
    if (!under) return false;
    sendMouse(under, event, "mousedown", 0, TPtr<CPoint>(), button, under);
    // Kept for buttonUp, which compares the place of the release with it to decide on a click.
    mouseDown_ = event->GetPlace();
    return true;
}

bool CFormWindow::buttonUp(CEvent* event, uint16_t button) {
    // A widget that holds the mouse gets the release wherever the pointer is, so a drag that ends
    // outside its bounds still finishes there.
    TPtr<CWidget> under = mouseHolder_ ? TPtr<CWidget>(mouseHolder_) : inBounds(event->GetPlace());
    if (!under) return false;
    TPtr<CPoint> place = event->GetPlace();
    const uint32_t mods = event->GetMods();
    TPtr<CMouseEvent> mouse = new CMouseEvent;
    // One event object serves both dispatches and is initialised anew for each. The handles taken
    // above keep the widget and the place alive if the mouseup handler changes the form.
    const auto send = [&](const char* type, int32_t detail) {
        mouse->InitMouseEvent(type, true, true, detail, place->X(), place->Y(), 0, 0,
                              (mods & WDK_CTRL) != 0, (mods & WDK_ALT) != 0,
                              (mods & WDK_SHIFT) != 0, (mods & WDK_META) != 0, button,
                              TPtr<CNode>(under.Ptr()));
        under->DispatchEvent(mouse.Ptr());
    };
    send("mouseup", 0);
    // A click needs the press and the release on the same pixel.
    if (samePoint(place, mouseDown_)) {
        if (button == 0) SysLog::Log('E', "Sending Click");
        // The detail is the click count: 1 here, 2 from the double-click event. The right button
        // comes through here too and sends a click with button 2.
        send("click", 1);
    }
    return true;
}

// The DOM numbers the buttons 0 for left, 1 for middle and 2 for right.
bool CFormWindow::mouseLMBDownEvent(CEvent* event) { return buttonDown(event, 0); }

bool CFormWindow::mouseRMBDownEvent(CEvent* event) { return buttonDown(event, 2); }

bool CFormWindow::mouseLMBUpEvent(CEvent* event) { return buttonUp(event, 0); }

bool CFormWindow::mouseRMBUpEvent(CEvent* event) { return buttonUp(event, 2); }

// A double click reaches the widget as a click with detail 2, not as an event type of its own, so
// handlers must look at the detail to tell them apart.
bool CFormWindow::mouseLMBDBLCLKEvent(CEvent* event) {
    TPtr<CWidget> under = inBounds(event->GetPlace());
    if (!under) return false;
    sendMouse(under, event, "click", 2, TPtr<CPoint>(), 0, under);
    return true;
}

// ---- a widget that holds the mouse ----

void CFormWindow::HoldMouse(CWidget* widget) {
    // A widget outside the form is refused, and the present holder keeps the mouse.
    if (!asWidget(widget)) return;
    // Must come before the focus is taken below: releasing gives the application's focus back to
    // its former owner. Otherwise this window would be stored as its own predecessor and the real
    // one lost.
    if (mouseHolder_) ReleaseMouse(mouseHolder_);
    mouseHolder_ = widget;
    CApplication* app = CApplication::App();
    if (!app) return;
    SetOldMouseFocus(app->SetMouseFocus(this));
    // The timer has no end of its own, so ReleaseMouse has to remove it. Its events come back
    // through OnEvent as WDE_WIDGETPOLL and reach pollWidgetTimers.
    pollTimer_ = new CTimer(this, WDE_WIDGETPOLL, 0, kWidgetPoll, timerEndless, 0, efEnabled);
    if (TPtr<CTimers> timers = app->Timers()) timers->InsertTimer(pollTimer_);
}

void CFormWindow::ReleaseMouse(CWidget* widget) {
    // A widget that no longer holds the mouse cannot take it from the one that does.
    if (!widget || widget != mouseHolder_) return;
    mouseHolder_ = nullptr;
    CApplication* app = CApplication::App();
    if (pollTimer_) {
        if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>()) {
            timers->RemoveTimer(pollTimer_, true);
        }
        pollTimer_ = nullptr;
    }
    // The earlier focus is restored if this window still has it; if another has taken it since,
    // that one is left alone.
    if (app && app->GetMouseFocus() == this) app->SetMouseFocus(GetOldMouseFocus());
}

bool CFormWindow::pollWidgetTimers() {
    if (CWTimers* timers = CWTimers::TheWTimers()) timers->PostTicks();
    return true;
}

// ---- keys ----

void CFormWindow::sendKey(CEvent* event, const std::string& identifier) {
    // Callers have checked that there is a key widget. The local handle keeps it alive if its
    // handler moves the focus elsewhere.
    TPtr<CWidget> target = keyWidget_;
    TPtr<CKeyboardEvent> key = new CKeyboardEvent;
    // The event does not bubble, so ancestors of the key widget get no keydown through bubbling.
    key->InitKeyboardEvent("keydown", false, false, identifier.c_str(), 0,
                           modifierList(event->GetMods()).c_str());
    target->DispatchEvent(key.Ptr());
}

// Tab moves the focus and is not sent to the widget. Other keys count as handled even when no
// widget has the key focus.
bool CFormWindow::onKeyDown(CEvent* event) {
    if (event->Key() == WDE_TAB) return tabToNextWidget();
    // A typed character carries its whole text, not only the low byte of its code.
    if (keyWidget_) sendKey(event, Utf8Of(event->Key()));
    return true;
}

bool CFormWindow::onCmdKey(CEvent* event) {
    if (event->Key() == WDE_TAB) return tabToNextWidget();
    // Escape leaves the form, as closing it does.
    if (event->Key() == WDE_ESCAPE) {
        // Nothing of the window is used after Close, and the key widget gets no keydown for
        // Escape.
        Close();
        return true;
    }
    if (keyWidget_) sendKey(event, std::string(1, char(CKey::TranslateCmdKey(event->Key()))));
    return true;
}

// ---- focus ----

void CFormWindow::sendFocus(CWidget* widget, const char* type) {
    // A focus or blur handler may change keyWidget_ or remove the widget, so the target is held
    // for the length of the dispatch.
    TPtr<CWidget> target = widget;
    TPtr<CUIEvent> focus = new CUIEvent;
    focus->InitUIEvent(type, false, false, 0);
    target->DispatchEvent(focus.Ptr());
}

// Follows the id the current widget names as its tab target. Where there is none, or the id leads
// to no widget of this form, the focus stays where it is and the key is still used up.
bool CFormWindow::tabToNextWidget() {
    if (!keyWidget_ || keyWidget_->getTabTo().empty() || !form_) return true;
    TPtr<CElement> next = form_->GetElementById(keyWidget_->getTabTo().c_str());
    CWidget* widget = asWidget(next);
    if (!widget) return true;
    sendFocus(keyWidget_, "blur");
    // Looked up again because the blur handler may have removed the next widget from the form. The
    // key focus is then empty and no focus event is sent.
    keyWidget_ = asWidget(next);
    if (keyWidget_) sendFocus(keyWidget_, "focus");
    return true;
}

void CFormWindow::SetKeyFocus(CElement* element) {
    CWidget* widget = asWidget(element);
    // A null element clears the focus; an element that is no widget of this form leaves everything
    // as it was. The other setters keep the same rule.
    if (element && !widget) return;
    if (keyWidget_ && keyWidget_ != widget) sendFocus(keyWidget_, "blur");
    // The blur handler has run by now and may have detached the new widget, hence the second test.
    // Setting the same widget again sends no blur but does send focus.
    keyWidget_ = widget && inForm(widget) ? widget : nullptr;
    if (keyWidget_) sendFocus(keyWidget_, "focus");
    if (CApplication* app = CApplication::App()) app->SetKeyFocus(keyWidget_ ? this : nullptr);
}

void CFormWindow::SetMouseWidget(CElement* element) {
    CWidget* widget = asWidget(element);
    if (element && !widget) return;
    // Shares its field with SetMouseFocus, so the later call of the two decides the widget. They
    // differ in what the application is told: here the mouse window, there the mouse focus.
    mouseWidget_ = widget;
    if (CApplication* app = CApplication::App()) app->SetMouseWindow(widget ? this : nullptr);
}

void CFormWindow::SetMouseFocus(CElement* element) {
    CWidget* widget = asWidget(element);
    if (element && !widget) return;
    mouseWidget_ = widget;
    if (CApplication* app = CApplication::App()) app->SetMouseFocus(widget ? this : nullptr);
}

void CFormWindow::SetMenuFocus(CElement* element) {
    CWidget* widget = asWidget(element);
    if (element && !widget) return;
    // Menu focus is a matter of this window alone; the application is not told.
    menuWidget_ = widget;
}

bool CFormWindow::onActivate(CEvent* event) {
    // A key widget chosen earlier keeps its place; otherwise the one under the mouse takes the
    // focus, if there is one.
    if (!keyWidget_) {
        TPtr<CWidget> under = inBounds(event->GetPlace());
        keyWidget_ = under && inForm(under) ? under.Ptr() : nullptr;
    }
    if (keyWidget_) sendFocus(keyWidget_, "focus");
    return CWindow::onActivate(event);
}

bool CFormWindow::onDeactivate(CEvent* event) {
    // keyWidget_ is not cleared, so the next activation gives the focus back to the same widget.
    if (keyWidget_) sendFocus(keyWidget_, "blur");
    return CWindow::onDeactivate(event);
}

// ---- menus and scripts ----

bool CFormWindow::menuItemEvent(CEvent* event) {
    // With no widget to receive it the menu event still counts as handled and does not reach the
    // base window.
    if (!menuWidget_) return true;
    TPtr<CWidget> target = menuWidget_;
    TPtr<CAtom> made = CDocument::CreateEventA("CustomEvent");
    TPtr<CCustomEvent> custom = tlCast<CCustomEvent>(made);
    // The window's event travels as the detail of the custom event, where the widget's handler can
    // read which menu item was meant.
    custom->InitCustomEventNS("formwindow", "menuitem", false, false, event);
    target->DispatchEvent(custom.Ptr());
    return true;
}

void CFormWindow::RunEvent(CAtom* atom) {
    // Handlers run in the module named by modName_; without a name no attribute is run.
    if (!modName_ || modName_->empty() || !atom || !atom->Isa(iDOMEvent)) return;
    auto* event = static_cast<CDOMEvent*>(atom);
    TPtr<CNode> target = event->CurrentTarget();
    if (!event->TypePtr() || !target || target->NodeType() != ELEMENT_NODE) return;
    // A "click" event looks for the attribute "onclick". The comparison below ignores case, so
    // "onClick" is found too.
    const std::string name = std::string("on") + event->TypePtr();
    auto* element = static_cast<CElement*>(target.Ptr());
    SysLog::Log('E', "%s: %s", element->GetTextPtr(), name.c_str());
    std::string code;
    bool found = false;
    for (uint32_t i = 0; !found; ++i) {
        TPtr<CAttr> attribute = element->GetAttributeNodeByNdx(i);
        // An index past the last attribute gives null: the element has no handler for this type,
        // and nothing is run.
        if (!attribute) return;
        if (EqualNoCase(attribute->NodeNamePtr(), name.c_str())) {
            code = attribute->Value().value_or("");
            found = true;
        }
    }
    SysLog::Log('F', "%s: %s='%s'", element->GetTextPtr(), name.c_str(), code.c_str());
    CSystem* system = CSystem::GetInstance();
    CZintra* runtime = system ? system->Zintra() : nullptr;
    if (!runtime) return;
    // A handler that dispatches another event finds its own event again afterwards.
    CAtom* outer = domEvent_;
    domEvent_ = atom;
    system->Window(this);
    // The script may change the window's module name while it runs; the copy keeps the text passed
    // to Run in place.
    const std::string module = *modName_;
    runtime->Run(code.c_str(), module.c_str(), false, false, nullptr);
    domEvent_ = outer;
}
