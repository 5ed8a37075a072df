// CWindow: the base of every window of the system. It is a receiver that owns one native
// window of the application's window class, its requested place and resolved rectangles, its
// attribute bits, font, colours, background image, menu set and tooltip, and one virtual handler
// per event code, so that a subclass overrides exactly the events it handles.
//
// Rectangles: the place is what the creator asked for (width and height are client sizes; 0
// or less counts from the area's size); the window rectangle is the resolved outer rectangle,
// in screen coordinates for a top-level window and in the parent's client coordinates for a
// child; the receiver's rectangle holds the frame offset as its left and top and the client size
// as its width and height.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "platform/gui/gdi.h"
#include "platform/gui/types.h"
#include "window/system/events/command.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/rect.h"
#include "window/system/menus/menus.h"
#include "window/system/typecodes.h"
#include "window/system/windows/draginfo.h"

class CApplication;
class CCanvas;
class CManifest;
class aDropTarget;

// Attribute bits.
constexpr uint32_t WDW_ATCENTER = 0x00000001;
constexpr uint32_t WDW_ATMOUSE = 0x00000002;
constexpr uint32_t WDW_RELATIVE = 0x00000004;
constexpr uint32_t WDW_SAMELEFT = 0x00000008;
constexpr uint32_t WDW_SAMETOP = 0x00000010;
constexpr uint32_t WDW_ALLCLIENT = 0x00000020;
constexpr uint32_t WDW_CHILD = 0x00000040;
constexpr uint32_t WDW_POPUP = 0x00000080;
constexpr uint32_t WDW_DIALOG = 0x00000100;
constexpr uint32_t WDW_FRAME = 0x00000200;
constexpr uint32_t WDW_HIDDEN = 0x00000400;
constexpr uint32_t WDW_BORDER = 0x00000800;
constexpr uint32_t WDW_SUNKEN = 0x00001000;
constexpr uint32_t WDW_HSCROLL = 0x00002000;
constexpr uint32_t WDW_INWINDOW = 0x00004000;
constexpr uint32_t WDW_MAXIMIZED = 0x00008000;
constexpr uint32_t WDW_MINIMIZED = 0x00010000;
constexpr uint32_t WDW_MODAL = 0x00020000;
constexpr uint32_t WDW_TOTOP = 0x00040000;
constexpr uint32_t WDW_VSCROLL = 0x00080000;
constexpr uint32_t WDW_BACKDROP = 0x00100000;
constexpr uint32_t WDW_SCROLLBAR = 0x00200000;
constexpr uint32_t WDW_LEFT = 0x00000000;
constexpr uint32_t WDW_RIGHT = 0x00800000;
constexpr uint32_t WDW_CENTER = 0x01000000;
constexpr uint32_t WDW_RAISEDOUTER = 0x04000000;
constexpr uint32_t WDW_SUNKENOUTER = 0x08000000;
constexpr uint32_t WDW_RAISEDINNER = 0x10000000;
constexpr uint32_t WDW_SUNKENINNER = 0x20000000;
constexpr uint32_t WDW_ZOOMED = 0x80000000;

// The kinds NewWindow builds.
enum WindowKind : uint32_t {
    wkButton = 2,
    wkCheckBox = 5,
    wkGroupBox = 11,
    wkImageWindow = 12,
    wkRadioButton = 21,
    wkStaticWindow = 32,
    wkEditWindow = 33,
    wkTreeWindow = 35,
    wkBookSession = 36,
};

class CWindow : public CReceiver {
    TL_TYPE(Window, CReceiver)
public:
    // A window without a place; the font is the system object's window font.
    explicit CWindow(CReceiver* parent);
    // The font is the application's default font.
    CWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    ~CWindow() override;

    // Built for scripts by kind, with the same parent, place, attributes and title; not opened.
    // An unknown kind, a kind whose class is not in this build, or a child window without a
    // parent gives an empty handle.
    static TPtr<CWindow> NewWindow(CReceiver* parent, uint32_t kind, TPtr<CRect> place,
                                   uint32_t attributes, const char* title);
    // A new window of one kind, made from NewWindow's arguments.
    using Maker = TPtr<CWindow> (*)(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                                    const char* title);
    // Teaches NewWindow a kind whose class lives in a folder above the window system (the book
    // session adds kind 36), while the library loads: added kinds are read without a lock. A
    // kind is added once; NewWindow's own kinds come first.
    static void AddKind(uint32_t kind, Maker maker);

    // Receiver operations.
    void SetText(const char* text) override;
    bool Open() override;
    bool Close() override;
    void Hide() override;
    void Show() override;
    bool OnEvent(CEvent* event) override;
    CReceiver* InBounds(TPtr<CPoint> point) override;

    virtual bool Activate();
    virtual bool IsOpen() const { return open_; }
    // While a close of the window that may ask the user runs (closeAsking): whether the window
    // closes is that question's answer alone. A Close that comes meanwhile, from the loop the
    // question runs, changes nothing and answers true; a receiver that must close the window
    // first waits for the answer (WaitForAnswer).
    bool IsAsking() const { return asking_; }
    // Once the window's asking close has ended with the window closed, the receiver's Close
    // runs again; a close that leaves the window open (the answer was Cancel) lets it go.
    // Nothing while the window is not asking.
    void WaitForAnswer(CReceiver* closer);
    virtual bool IsActive() const { return active_; }
    virtual bool iMChild() const;
    virtual bool Enable();
    virtual bool Disable();
    virtual void MoveWindow(TPtr<CRect> place);

    virtual TPtr<CMenus> GetMenus() const { return menus_; }
    virtual bool SetManifest(TPtr<CManifest> manifest);
    virtual gui::HWND GetWindowPtr() const { return hwnd_; }
    virtual void SetFont(TPtr<CFont> font, bool repaint);
    virtual void SetForeground(TPtr<CColor> color, bool repaint);
    virtual void SetBackground(TPtr<CColor> color, bool repaint);
    virtual void SetColors(TPtr<CColor> foreground, TPtr<CColor> background, bool repaint);
    virtual void SetColors(TPtr<CColorPair> colors, bool repaint);
    virtual void SetBackImage(TPtr<CImage> image, bool repaint);

    virtual void ClientToScreen(TPtr<CPoint> point);
    virtual void ClientToScreen(TPtr<CRect> rect);
    virtual void ScreenToClient(TPtr<CPoint> point);
    virtual void ScreenToClient(TPtr<CRect> rect);

    virtual TPtr<CPoint> GetPlace();
    virtual void SetSize(TPtr<CRect> size);
    virtual TPtr<CPoint> GetSize();
    virtual TPtr<CPoint> GetMinSize();
    virtual bool IsTabbable() const { return tabbable_; }
    // The base takes no drags.
    virtual bool Dragging(TPtr<CDragInfo> info, DragState state);
    virtual uint32_t getStyle(uint32_t style, uint32_t attributes);
    virtual bool paint(TPtr<CCanvas> canvas);
    // Fills the part to be painted with the background when the paint asks for an erase; a
    // window whose own drawing covers part of it fills only the rest.
    virtual void eraseBack(TPtr<CCanvas> canvas);
    // Starts drawing on the window's own canvas for a paint: the whole of it.
    virtual bool beginOwnDraw(TPtr<CCanvas> own);

    // Event handlers: true when the event was consumed, false to pass it to the parent.
    virtual bool onOpen(CEvent* event);
    virtual bool onClose(CEvent* event);
    virtual bool onActivate(CEvent* event);
    virtual bool onDeactivate(CEvent* event);
    virtual bool onSuspend(CEvent* event);
    virtual bool onResume(CEvent* event);
    virtual bool onPaint(CEvent* event);
    virtual bool onMove(CEvent* event);
    virtual bool onSize(CEvent* event);
    virtual bool onMinimize(CEvent* event);
    virtual bool onMaximize(CEvent* event);
    virtual bool onRestore(CEvent* event);
    virtual bool onKeyDown(CEvent* event);
    virtual bool onKeyUp(CEvent* event);
    virtual bool onCmdKey(CEvent* event);
    virtual bool onFunKey(CEvent* event);
    virtual bool onMouseMove(CEvent* event);
    virtual bool onMouseEnter(CEvent* event);
    virtual bool onMouseLeave(CEvent* event);
    virtual bool onMouseWheel(CEvent* event);
    virtual bool onLMBDown(CEvent* event);
    virtual bool onRMBDown(CEvent* event);
    virtual bool onLMBUp(CEvent* event);
    virtual bool onRMBUp(CEvent* event);
    virtual bool onLMBDblClk(CEvent* event);
    virtual bool onHScroll(CEvent* event);
    virtual bool onVScroll(CEvent* event);
    virtual bool onOK(CEvent* event);
    virtual bool onCancel(CEvent* event);
    virtual bool onYes(CEvent* event);
    virtual bool onNo(CEvent* event);
    virtual bool onAbort(CEvent* event);
    virtual bool onRetry(CEvent* event);
    virtual bool onIgnore(CEvent* event);
    virtual bool onNKeyDown(CEvent* event);
    virtual bool onNGetDispInfo(CEvent* event);
    virtual bool onNSelChanging(CEvent* event);
    virtual bool onNSelChanged(CEvent* event);
    virtual bool onNNodeExpanding(CEvent* event);
    virtual bool onNNodeExpanded(CEvent* event);
    virtual bool onNBeginDrag(CEvent* event);
    virtual bool onNBeginLabelEdit(CEvent* event);
    virtual bool onNEndLabelEdit(CEvent* event);
    virtual bool onNDeleteNode(CEvent* event);
    virtual bool onNLMBDown(CEvent* event);
    virtual bool onNLMBUp(CEvent* event);
    virtual bool onNDblClk(CEvent* event);
    virtual bool onNOutOfMemory(CEvent* event);
    virtual bool onNRMBDown(CEvent* event);
    virtual bool onNRMBUp(CEvent* event);
    virtual bool onNReturn(CEvent* event);
    virtual bool onNSetToOn(CEvent* event);
    virtual bool onNShowText(CEvent* event);
    virtual bool onAbout(CEvent* event);
    virtual bool onFileNew(CEvent* event);
    virtual bool onFileOpen(CEvent* event);
    virtual bool onFileClose(CEvent* event);
    virtual bool onFileSave(CEvent* event);
    virtual bool onFileSaveAs(CEvent* event);
    virtual bool onPrint(CEvent* event);
    virtual bool onPrintSetup(CEvent* event);
    virtual bool onPageSetup(CEvent* event);
    virtual bool onDropFiles(CEvent* event);
    virtual bool onEditClear(CEvent* event);
    virtual bool onEditUndo(CEvent* event);
    virtual bool onEditCut(CEvent* event);
    virtual bool onEditCopy(CEvent* event);
    virtual bool onEditPaste(CEvent* event);
    virtual bool onBackSpace(CEvent* event);
    virtual bool onTab(CEvent* event);
    virtual bool onClear(CEvent* event);
    virtual bool onReturn(CEvent* event);
    virtual bool onEscape(CEvent* event);
    virtual bool onEnd(CEvent* event);
    virtual bool onHome(CEvent* event);
    virtual bool onPageUp(CEvent* event);
    virtual bool onPageDown(CEvent* event);
    virtual bool onLeft(CEvent* event);
    virtual bool onUp(CEvent* event);
    virtual bool onRight(CEvent* event);
    virtual bool onDown(CEvent* event);
    virtual bool onInsert(CEvent* event);
    virtual bool onDelete(CEvent* event);
    virtual bool onHelp(CEvent* event);
    virtual bool onFKeys(CEvent* event);
    virtual bool onToolTipTimer(CEvent* event);
    virtual bool onChildColor(CEvent* event);

    virtual void showToolTip(CEvent* event);
    virtual void hideToolTip();

    // The menu set a framed window shows as its bar. Given before the window opens, its bar
    // counts in the window's size, so the client area keeps the size asked for.
    void SetMenus(TPtr<CMenus> menus);
    // The menu command's state in this window's menu set and in those of all its child windows.
    void Check(uint32_t command, CheckFlag check);
    void Enable(uint32_t command, EnableFlag enable);

    // Plain state.
    bool IsWindowEnabled() const;
    bool IsWindowVisible() const;
    // Whether a window made under this one starts hidden: while this one is not visible.
    virtual bool HidesChildren() const { return !IsWindowVisible(); }
    void SetAttributes(uint32_t attributes) { attributes_ = attributes; }
    uint32_t GetAttributes() const { return attributes_; }
    void SetToolWindow(CWindow* window) { toolWindow_ = window; }
    void SetStatusWindow(CWindow* window) { statusWindow_ = window; }
    // This window's own, else the nearest parent window's; null when none has one.
    CWindow* GetToolWindow() const;
    CWindow* GetStatusWindow() const;
    // Places the window by the other; refused (nothing changes) for a window that is placed by
    // this one, directly or through others.
    void SetRelative(TPtr<CWindow> window);
    void SetBorderStyle(uint32_t style) { borderStyle_ = style; }
    uint32_t GetBorderStyle() const { return borderStyle_; }
    // The receiver of the window's notifications: its parent unless set (a window may own
    // itself, to see its notifications before they climb to its parent).
    void SetOwner(CReceiver* owner) { owner_ = owner; }
    void SetCursorKind(int16_t kind) { cursorKind_ = kind; }
    int16_t GetCursorKind() const { return cursorKind_; }
    void SetOldMouseFocus(CReceiver* receiver) { oldMouseFocus_ = receiver; }
    CReceiver* GetOldMouseFocus() const { return oldMouseFocus_; }
    void SetOldKeyFocus(CReceiver* receiver) { oldKeyFocus_ = receiver; }
    CReceiver* GetOldKeyFocus() const { return oldKeyFocus_; }
    // Whether the object is a child window of this window or, recursively, of its children.
    bool myWindow(void* object) const;
    // The first descendant (depth first) whose identifier is the one given; empty when none.
    TPtr<CWindow> GetDialogItem(uint32_t identifier);
    void SetIdentifier(uint32_t identifier) { identifier_ = identifier; }
    uint32_t GetIdentifier() const { return identifier_; }
    void SetTabbable(bool tabbable) { tabbable_ = tabbable; }
    void SetUserWord(uint32_t word) { userWord_ = word; }
    uint32_t GetUserWord() const { return userWord_; }
    const std::string& GetClassName() const { return className_; }
    void SetDropTarget(aDropTarget* target) { dropTarget_ = target; }
    aDropTarget* GetDropTarget() const { return dropTarget_; }

    // Geometry, scrolling, colours and painting.
    TPtr<CRect> GetWindowRect() const { return windowRect_; }
    TPtr<CRect> GetPlaceRect() const { return place_; }
    TPtr<CPoint> GetFrameOffset() const { return frameOffset_; }
    // The client rectangle moved to 0,0.
    TPtr<CRect> GetClientRect();
    void ShowVScroll(bool show);
    void ShowHScroll(bool show);
    bool VScrollShown() const { return vScrollShown_; }
    bool HScrollShown() const { return hScrollShown_; }
    void SetScrollRange(uint32_t bar, int32_t minimum, int32_t maximum, int16_t page, bool redraw);
    void SetScrollPos(uint32_t bar, int32_t position, bool redraw);
    void ScrollVertical(int16_t dy, bool update);
    void ScrollHorizontal(int16_t dx, bool update);
    TPtr<CFont> GetFont() const { return font_; }
    TPtr<CImage> GetBackImage() const { return backImage_; }
    // New copies.
    TPtr<CColor> GetForeground() const;
    TPtr<CColor> GetBackground() const;
    // Controls that paint themselves have their own.
    virtual void Invalidate(TPtr<CRect> rect, bool erase);
    void UpdateWindow();
    // The own canvas: a memory canvas kept by the window, or the window canvas while painting.
    TPtr<CCanvas> GetCanvas() const;
    void SetCanvas(TPtr<CCanvas> canvas);

    // Tooltip text: empty means none.
    void SetToolTip(const char* text);
    std::string GetToolTip() const { return toolTip_; }
    TPtr<CWindow> GetToolTipWindow() const { return toolTipWindow_; }

protected:
    // Resolves the place into the window, client and frame rectangles.
    void calcRects();
    // Changes the rectangle in place by the attributes' placement rules.
    void resolvePlace(TPtr<CRect> rect, uint32_t attributes);
    void moveChild();
    // The notification pattern of the default handlers: the script code to this window when
    // it has script bindings, then the owner code to the owner.
    bool notify(uint32_t scriptCode, uint32_t ownerCode, void* data1, void* data2);
    // The owner given, else the application: the one that went, or none given, leaves the
    // application to hear of the window's events.
    CReceiver* Owner() const;
    void SetClassName(const char* name) { className_ = name ? name : ""; }
    void SetWindowPtr(gui::HWND hwnd) { hwnd_ = hwnd; }
    // Runs the close, which may ask the user, with IsAsking set (unless the window is asking
    // already: then true and nothing else); the close's answer. The window stays while it runs.
    bool closeAsking(const std::function<bool()>& close);
    // Takes the event's window word as the native window while there is none, when that
    // window is bound to this object (a window learns it from its first messages, which come
    // before its creation returns).
    void adoptWindow(CEvent* event);

private:
    // The object as a window; null when it is none.
    static CWindow* asWindow(CAtom* atom);
    void construct(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title,
                   TPtr<CFont> defaultFont);
    bool dispatch(CEvent* event);
    // Clears the system object's pointer to this window.
    void forget();
    // Gives the mouse and key focus back to what held them before this window took them.
    void restoreFocus();
    void showOnOpen(CApplication* app);
    // Shows the bar of a framed window and marks the Debug and IgnoreEvents entries.
    void openMenus();
    void makeBackdrop();
    void startToolTipTimer();
    // The area a child window is placed in: the parent's client area less the tool and status
    // bars, or the application's rectangle.
    TPtr<CRect> childArea();
    void resolveChildPlace(CRect& rect, uint32_t attributes);
    void resolveTopPlace(CRect& rect, uint32_t attributes);
    void placeRelative(CRect& rect, uint32_t attributes, int32_t areaWide, int32_t areaHigh);
    void repaintAfterChange(bool repaint);
    bool hasBar(uint32_t bar) const;
    void scrollBy(int32_t dx, int32_t dy, bool invalidate, bool updateNow);
    void notifyKey(CEvent* event, uint32_t scriptCode, uint32_t ownerCode);
    // Deactivates the active window and activates this one.
    void reactivate(CWindow* active);
    // A top-level window follows its receiver: disabled (under a modal window), the window
    // system gives it no input either.
    void enabledChanged() override;

    std::string className_;
    bool open_ = false;
    gui::HWND hwnd_ = 0;
    bool active_ = false;
    // The native window was disabled because the receiver was, and comes back with it (one
    // disabled for its own sake stays so).
    bool nativeHeld_ = false;
    // Links to windows and receivers this window does not hold (link.h).
    TLink<CWindow> toolWindow_;
    TLink<CWindow> statusWindow_;
    TPtr<CCanvas> canvas_;
    TPtr<CRect> place_;
    TPtr<CRect> windowRect_;
    TPtr<CRect> clientAtOrigin_;
    TPtr<CPoint> frameOffset_;
    uint32_t attributes_ = 0;
    uint32_t borderStyle_ = 0;
    int16_t cursorKind_ = 1;
    bool vScrollShown_ = false;
    bool hScrollShown_ = false;
    TPtr<CFont> font_;
    TPtr<CColor> foreground_;
    TPtr<CColor> background_;
    TPtr<CImage> backImage_;
    TPtr<CMenus> menus_;
    TLink<CReceiver> owner_;
    uint32_t identifier_ = 0;
    bool tabbable_ = false;
    TLink<CWindow> relativeTo_;
    // What held the mouse and the keys before this window took them; the focus is handed
    // back only to a window that is still open.
    TOpenLink<CReceiver> oldMouseFocus_;
    TOpenLink<CReceiver> oldKeyFocus_;
    aDropTarget* dropTarget_ = nullptr;
    bool asking_ = false;
    TLink<CReceiver> waitingForAnswer_;
    std::string toolTip_;
    TPtr<CWindow> toolTipWindow_;
    TPtr<CTimer> toolTipTimer_;
    TPtr<CPoint> toolTipPoint_;
    uint32_t toolTipTicks_ = 0;
    uint32_t userWord_ = 0;
    // The brush last answered to a native child asking for its colours.
    gui::HBRUSH childBrush_ = nullptr;
};
