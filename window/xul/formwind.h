// CFormWindow: the window that shows one XUL form. Open loads the ".xul" file into a form
// document whose elements are all widgets, checks that the root is a "xul:window" widget, lays
// the widget tree out, opens it, runs the root's "onload", binds the root's child widgets to the
// data document by their "path" attributes and opens the native window at the size the widgets
// ask for. Afterwards it paints the tree, lays it out again as the window changes size, turns
// the window's mouse, key and menu events into DOM events for the widget under the mouse, with
// key focus or with menu focus, and runs the script text of the widgets' "on" attributes in the
// form's script module.
//
// Forms are outside input: a form that cannot be opened shows why in a message box titled
// "Opening Form Window" and Open answers false, leaving the window as it was before, so that it
// can be opened again. The focus, hover and menu pointers name widgets of the tree; a widget
// that closes or leaves the document is forgotten by all of them.
//
// CFormDocument: the document of a form: every element it creates is a widget of its window.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/dom/document.h"
#include "base/dom/domimpl.h"
#include "base/dom/namespace.h"
#include "window/system/windows/window.h"
#include "window/system/events/command.h"
#include "window/topics/topic.h"
#include "window/xul/widget.h"
#include "window/xul/xulcodes.h"

class CFormDocument : public CDocument {
    TL_TYPE(FormDocument, CDocument)
public:
    explicit CFormDocument(CWindow* window);

    // A widget for the tag (a plain widget for a tag the factory does not name); null for an
    // empty tag.
    TPtr<CElement> CreateElement(const char* tagName) override;
    // A name beginning with "xul:" makes a widget of the whole name; any other goes the
    // document's namespace-aware way, which makes its element through CreateElement too.
    TPtr<CElement> CreateElementNS(const char* namespaceURI, const char* qualifiedName) override;

    CWindow* Window() const { return window_; }

private:
    CWindow* window_;
};

// The form window's own timer: it polls the widget timers while a widget holds the mouse.
constexpr uint32_t WDE_WIDGETPOLL = 0x900C;

class CFormWindow : public CWindow {
    TL_TYPE(FormWindow, CWindow)
public:
    // The DOM implementation of forms: its documents are form documents.
    class CFormDOMImp : public CDOMImplementation {
        TL_TYPE(FormDOMImp, CDOMImplementation)
    public:
        explicit CFormDOMImp(TPtr<CNamespace> namespaces);
        TPtr<CFormDocument> CreateFormDocument(CWindow* window);
    };

    // The backdrop bit is added to the attributes; the background is the button face and the
    // menu set empty. The form name is a file name, with or without folder and extension
    // ("xul" when none), optionally preceded by "XUL:".
    CFormWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                const char* formName);
    ~CFormWindow() override;

    // Loads and opens the form; true when the window is open.
    bool Open() override;
    // Closes the window and the widget tree; the generated script module goes with its files.
    // What the user typed into the form's widgets and GetData has not taken since is not
    // dropped without a question: No (or Escape) keeps the window open with it. A close that
    // comes while the question is up leaves it to the answer (CWindow::IsAsking).
    bool Close() override;
    bool OnEvent(CEvent* event) override;
    // The rectangle less the frame's left and top thickness.
    void MoveWindow(TPtr<CRect> place) override;
    bool paint(TPtr<CCanvas> canvas) override;
    bool onActivate(CEvent* event) override;
    bool onDeactivate(CEvent* event) override;
    bool onSize(CEvent* event) override;
    bool onKeyDown(CEvent* event) override;
    bool onCmdKey(CEvent* event) override;

    // The topic the form works on; anything but a topic is ignored.
    void SetTopic(CAtom* topic);
    TPtr<CTopic> Topic() const;
    // Takes effect at the next Open.
    void SetData(TPtr<CDocument> data) { data_ = data; }
    // Writes every bound widget's value back and answers the data document; empty without a
    // form or a data document. What was typed counts as taken from then on.
    TPtr<CDocument> GetData();
    // Applies the root widget's attributes to the window again and validates its children.
    void ValidateForm();
    TPtr<CFormDocument> Document() const { return form_; }
    CWidget* RootWidget() const { return rootWidget_; }
    bool DebugOn();
    // Remembers the cursor kind and makes it the application's (1 arrow ... 4 no).
    void SetCursor(int16_t kind);
    // The namespace the "xul" prefix stands for.
    static const char* XULNamespaceURI();

    // The form's script module: the first script element that loads one names it. A generated
    // module's files go when the window closes.
    void ModName(const char* name, bool generated = false);
    bool Script() const { return modName_.has_value(); }
    const char* GetModName() const { return modName_ ? modName_->c_str() : nullptr; }

    // ---- events ----
    // The widget under the screen point; empty when none.
    TPtr<CWidget> inBounds(TPtr<CPoint> point);
    bool menuItemEvent(CEvent* event);
    bool mouseMoveEvent(CEvent* event);
    bool mouseEnterEvent(CEvent* event);
    bool mouseLeaveEvent(CEvent* event);
    bool mouseLMBDownEvent(CEvent* event);
    bool mouseLMBUpEvent(CEvent* event);
    bool mouseRMBDownEvent(CEvent* event);
    bool mouseRMBUpEvent(CEvent* event);
    bool mouseLMBDBLCLKEvent(CEvent* event);
    // Moves key focus along the "tabto" chain.
    bool tabToNextWidget();
    // The focus setters take a widget or null; anything else changes nothing.
    void SetMouseWidget(CElement* widget);
    void SetMouseFocus(CElement* widget);
    void SetKeyFocus(CElement* widget);
    void SetMenuFocus(CElement* widget);
    CWidget* GetMouseWidget() const { return mouseWidget_; }
    CWidget* GetHoverWidget() const { return hoverWidget_; }
    CWidget* GetKeyFocus() const { return keyWidget_; }
    CWidget* GetMenuFocus() const { return menuWidget_; }
    // Runs the current target's attribute "on" + type for the DOM event, in the form's module.
    void RunEvent(CAtom* event);
    // The DOM event RunEvent is handling; null outside it.
    CAtom* Event() const { return domEvent_; }
    // The widget closed or left the document: no pointer of the window names it any more.
    void ForgetWidget(CWidget* widget);
    // A widget that follows the mouse while a button is held (marking in a text box or an
    // editor): the window captures the mouse, polls the widget timers every 30 ms, so that
    // the widget's "widget.timer" ticks come while the mouse rests, and hands the button's
    // release to that widget wherever it happens. ReleaseMouse of the holder ends it and gives
    // the capture back to whoever had it.
    void HoldMouse(CWidget* widget);
    void ReleaseMouse(CWidget* widget);
    CWidget* GetMouseHolder() const { return mouseHolder_; }

private:
    // The steps of Open; each failure shows its message and answers false.
    bool openForm(const std::string& path);
    bool findForm(std::string& path);
    void readColors();
    void layOut();
    void runOnLoad();
    bool linkData(const std::string& formPath);
    TPtr<CNode> findElementData(const char* path);
    // The form window's message box with the text.
    static void message(const char* title, const std::string& text, uint32_t flags);
    // Lets the widget tree, the documents and the script module go.
    void release();
    // Close without a question.
    bool closeForm();
    // Every widget of the tree, the root first, depth first.
    void eachWidget(const std::function<void(CWidget*)>& visit) const;
    // A widget holds what the user typed (a widget's dirty flag); GetData clears them.
    bool holdsTyping() const;
    bool mayDropTyping();
    void unloadScript();
    // A mouse event of the type to the widget, with the event's modifiers.
    void sendMouse(CWidget* widget, CEvent* event, const char* type, int32_t detail,
                   TPtr<CPoint> client, uint16_t button, CWidget* related);
    bool buttonDown(CEvent* event, uint16_t button);
    bool buttonUp(CEvent* event, uint16_t button);
    bool pollWidgetTimers();
    void sendFocus(CWidget* widget, const char* type);
    void sendKey(CEvent* event, const std::string& identifier);
    // Whether the node is in the form document's tree.
    bool inForm(CNode* node) const;
    // The element as a widget of this form's tree; null for anything else.
    CWidget* asWidget(CElement* element) const;

    bool debug_ = false;
    std::string formName_;
    TPtr<CNamespace> namespaces_;
    TPtr<CFormDOMImp> implementation_;
    TPtr<CFormDocument> form_;
    TPtr<CElement> root_;
    TPtr<CTopic> topic_;
    TPtr<CDocument> data_;
    CWidget* rootWidget_ = nullptr;
    CAtom* domEvent_ = nullptr;
    std::optional<std::string> modName_;
    bool generatedModule_ = false;
    CWidget* mouseWidget_ = nullptr;
    CWidget* hoverWidget_ = nullptr;
    CWidget* menuWidget_ = nullptr;
    CWidget* keyWidget_ = nullptr;
    CWidget* mouseHolder_ = nullptr;
    TPtr<CTimer> pollTimer_;
    TPtr<CPoint> mouseDown_;
    int32_t formWide_ = 0;
    int32_t formHigh_ = 0;
};
