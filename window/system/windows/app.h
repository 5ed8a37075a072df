// CApplication: the process-wide application object and the root of the receiver tree (every
// top-level window is its child). It registers the one window class all windows use, holds the
// defaults new windows take, tracks the mouse window, the mouse capture and the key focus, keeps
// the servers of the same-machine request channel, runs the mouse drag machine and drives the
// main loop. The main program derives one application class per mode and calls InitInstance,
// Run and TermInstance in that order.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/core/list.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "window/system/events/command.h"
#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/keys.h"
#include "window/system/graphics/log.h"
#include "window/system/graphics/sound.h"
#include "window/system/menus/accels.h"
#include "window/system/typecodes.h"
#include "window/system/graphics/intercom.h"
#include "window/system/windows/draginfo.h"

class CWindow;

class CApplication : public CReceiver {
    TL_TYPE(Application, CReceiver)
public:
    CApplication();
    ~CApplication() override;

    // The one application; null before one is made and after it goes.
    static CApplication* App();

    void SetInstance(uintptr_t instance) { instance_ = instance; }
    uintptr_t GetInstance() const { return instance_; }
    void SetPrevInstance(uintptr_t instance) { prevInstance_ = instance; }
    void SetCmdShow(int32_t show) { cmdShow_ = show; }
    int32_t GetCmdShow() const { return cmdShow_; }
    void SetAppName(const char* name);
    // Also the window class name of every window.
    const char* GetAppName() const { return name_.c_str(); }
    void SetDefaultRect(TPtr<CRect> rect) { SetRect(rect); }
    TPtr<CRect> GetDefaultRect() const { return GetRect(); }
    // The font new windows take. InitInstance makes it the system font, opened when it is
    // first asked for: fontconfig's set-up costs more than the rest of a start-up that draws
    // nothing. Any thread may ask.
    void SetDefaultFont(TPtr<CFont> font);
    TPtr<CFont> GetDefaultFont() const;

    void SetMainWindow(CWindow* window);
    // The recorded main window; else the first child when it is a window (then recorded).
    CWindow* GetMainWindow();
    void SetActiveWindow(CWindow* window);
    CWindow* GetActiveWindow() const;
    void SetMouseWindow(CWindow* window);
    CWindow* GetMouseWindow() const;
    // Both answer the receiver they replace.
    CReceiver* SetMouseFocus(CReceiver* receiver);
    CReceiver* GetMouseFocus() const { return mouseFocus_; }
    CReceiver* SetKeyFocus(CReceiver* receiver);
    CReceiver* GetKeyFocus() const { return keyFocus_; }
    // Answers the flag before.
    bool SetIdle(bool idle);

    // The accelerator table, made by InitInstance.
    TPtr<CAccels> Accels() const { return accels_; }
    // The sound player; empty before InitInstance.
    TPtr<CSound> Sound() const { return sound_; }
    TPtr<CTimers> Timers() const;
    TPtr<CTranslate> Translator() const;
    uint32_t TimeBegan() const { return timeBegan_; }
    const char* GetClientSrvMsg() const { return clientServerMsg_.c_str(); }
    TPtr<CList> GetServers() const { return servers_; }
    // Other instances reach the window's requests through a socket named from its class and
    // title; false when it cannot listen (another instance holds that name). Run opens it for
    // the main window; the end of the instance closes it.
    bool OpenChannel(CWindow* window);
    const CChannelServer& Channel() const { return channel_; }
    bool GetDebug() const { return debug_; }
    void SetDebug(bool debug) { debug_ = debug; }
    // printf-style text to the console, when there is one.
    void ConWrite(const char* format, ...);

    bool registerWindow();
    bool unregisterWindow();
    // Whether the window class is registered, so that windows can be made.
    bool HasWindowClass() const;
    // Whether the object is a child of the application or a window below a child window.
    bool myWindow(void* object);

    // The program's end: the children close in turn, the latest first and the first (the
    // window the program began with) last, each asking as it closes (a changed text asks
    // whether to save it). The first that stays open (a window, or a receiver with an open
    // window below it) stops the end there, and it and every child before it stay as they are,
    // so a Cancel never leaves the program without the window that ends it. True when every
    // child closed.
    bool CloseAll();
    // While CloseAll runs. A quit that comes then ends none of the questions the end asks.
    bool Ending() const { return ending_; }

    // Receiver operations. Run's loop ends at a quit once CloseAll closed every window; a
    // window that stayed keeps the program going.
    int32_t Run() override;
    void Hide() override;
    void Show() override;
    bool OnEvent(CEvent* event) override;
    void Idle(CEvent* event) override;
    bool InitInstance() override;
    bool TermInstance() override;

    // The drag machine: armed by BeginDrag, dragging once the mouse is more than 7 pixels from
    // the start, ended by a button release (drop, or cancel while armed) or Escape (cancel).
    virtual bool BeginDrag(CWindow* source, CReceiver* receiver, TPtr<CPoint> start,
                           TPtr<CAtom> data, int16_t kind, bool flag, TPtr<CImage> image,
                           const char* text, TPtr<CFont> font);
    virtual CWindow* createMainWindow();
    virtual bool onLMBUp(CEvent* event);
    virtual bool onRMBUp(CEvent* event);
    virtual bool onCmdKey(CEvent* event);
    virtual bool onDragTimer(CEvent* event);
    virtual bool onDragging(CEvent* event);
    virtual void endDrag();
    void StopDrag(DragState state);
    bool IsDragging() const { return dragging_; }
    // Whether a drag is armed or under way: from BeginDrag until it stops.
    bool DragArmed() const { return bool(dragTimer_); }
    TPtr<CDragInfo> GetDragInfo() const { return dragInfo_; }

private:
    // The drag timer, made and put into the system's timer list, or taken out and dropped.
    void insertDragTimer(uint32_t command, uintptr_t arg);
    void removeDragTimer();

    uintptr_t instance_ = 0;
    uintptr_t prevInstance_ = 0;
    int32_t cmdShow_ = 0;
    std::string name_;
    mutable std::mutex defaultFontLock_;
    mutable TPtr<CFont> defaultFont_;
    // Set by InitInstance until the system font is opened or another font is set.
    mutable bool defaultFontDue_ = false;
    TPtr<CSound> sound_;
    // Links the windows clear when they go; the focus state also when they close (link.h).
    TLink<CWindow> mainWindow_;
    TOpenLink<CWindow> activeWindow_;
    TOpenLink<CWindow> mouseWindow_;
    TOpenLink<CReceiver> mouseFocus_;
    TOpenLink<CReceiver> keyFocus_;
    uint32_t timeBegan_ = 0;
    bool idle_ = false;
    std::string clientServerMsg_;
    TPtr<CList> servers_;
    TPtr<CAccels> accels_;
    // The event log, while switch E asks for one.
    std::unique_ptr<CLog> eventLog_;
    CChannelServer channel_;
    bool dragging_ = false;
    TPtr<CPoint> dragStart_;
    TPtr<CTimer> dragTimer_;
    TPtr<CDragInfo> dragInfo_;
    // A script may let a window go, or close it, while it drags.
    TOpenLink<CReceiver> savedMouseFocus_;
    TOpenLink<CReceiver> savedKeyFocus_;
    bool debug_ = false;
    bool ending_ = false;
};
