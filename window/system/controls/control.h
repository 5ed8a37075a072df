// CControl: a window over a native child control of the platform layer. It is always a child,
// takes its parent's font, carries a control identifier that no other control of the process
// has had, lets the native control paint itself, and hands the control's notifications
// (WDE_CONTROL) to onCommand.
//
// CButton: the native push button ("BUTTON"). A click on it sends its command code and
// argument to its owner, unless a script procedure bound to the button takes the click first.
// A place width or height below 1 takes the size of the caption in the window font (70 x 20 at
// least); a button sized before it has a font of its own measures in its parent's.
#pragma once
#include <cstdint>

#include "base/core/point.h"
#include "base/core/ptr.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

// Attribute bits of controls: a stop of Tab (for a button also a left-aligned caption), and
// the default button of its window. WDW_CENTER centres a button's caption and WDW_RIGHT makes
// it owner-drawn (and right-aligned when neither WDW_TABSTOP nor WDW_CENTER is set).
constexpr uint32_t WDW_TABSTOP = 0x00400000;
constexpr uint32_t WDW_DEFBUTTON = 0x20000000;

class CControl : public CWindow {
    TL_TYPE(Control, CWindow)
public:
    CControl(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text);

    bool Open() override;
    // The native control goes with this window: a control closed while its parent stays open
    // leaves no native window behind that still names it.
    bool Close() override;
    void SetText(const char* text) override;
    bool OnEvent(CEvent* event) override;
    uint32_t getStyle(uint32_t style, uint32_t attributes) override;
    bool paint(TPtr<CCanvas> canvas) override;
    bool onActivate(CEvent* event) override;
    bool onDeactivate(CEvent* event) override;
    bool onSuspend(CEvent* event) override;
    bool onResume(CEvent* event) override;
    bool onSize(CEvent* event) override;

    // The native control repaints itself: only a control with child windows invalidates.
    void Invalidate(TPtr<CRect> rect, bool erase) override;
    // A notification of the native control; true when it was taken.
    virtual bool onCommand(CEvent* event);

    // The identifier the next control gets.
    static uint32_t NextIdentifier() { return nextIdentifier_; }

private:
    // Counts up from 0 over the process's life; identifiers are never reused.
    static uint32_t nextIdentifier_;
};

class CButton : public CControl {
    TL_TYPE(Button, CControl)
public:
    CButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
            uint32_t command = 0, uint32_t argument = 0);
    ~CButton() override;

    static TPtr<CPoint> DefaultButtonSize() { return new CPoint(70, 20); }

    bool Open() override;
    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override;
    uint32_t getStyle(uint32_t style, uint32_t attributes) override;
    bool paint(TPtr<CCanvas> canvas) override;
    bool onLMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    bool onCommand(CEvent* event) override;

    // The command code and argument word a click sends.
    void SetCommand(uint32_t command) { command_ = command; }
    uint32_t GetCommand() const { return command_; }
    void SetArgument(uint32_t argument) { argument_ = argument; }
    uint32_t GetArgument() const { return argument_; }

private:
    // The caption's width plus 12 (at least 70) by the text height plus 12 (at least 20).
    TPtr<CPoint> captionSize();
    // The window font, else the nearest parent window's, else the application's default font.
    TPtr<CFont> measuringFont() const;
    // Makes the button the system's current window; true when script procedures are bound.
    bool becomeCurrent();

    uint32_t command_;
    uint32_t argument_;
};
