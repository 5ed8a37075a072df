// Small windows built directly on CWindow. CBasicWindow shows a few lines of text with an
// alignment and an optional edge; CStaticWindow is its child-window form (a text label);
// CToolTip is the pop-up that shows a window's tooltip text; CStatusWindow is a status bar of
// proportional text panes along the bottom of its parent.
//
// A basic window's text turns the escapes \n, \N, \r and \R into line feeds when it is set,
// and is measured then; a place width or height below 1 takes the measured size while the
// window is not open.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "base/core/record.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

class CBasicWindow : public CWindow {
    TL_TYPE(BasicWindow, CWindow)
public:
    CBasicWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);

    // Replaces the alignment and edge bits (mask 0x0FC00000); repaints when open.
    void SetAlignment(uint32_t alignment);
    // The edge style of the edge bits; 0 when none is set.
    uint32_t EdgeStyle() const;
    int32_t GetLineCount() const { return lines_; }
    int32_t GetWidest() const { return widest_; }

    void SetText(const char* text) override;
    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override;
    bool paint(TPtr<CCanvas> canvas) override;

    // The widest line (lines end at CR and at LF) in the window font; at least 1.
    virtual int32_t getTextWide(const char* text);
    // One font text height per line.
    virtual int32_t getTextHigh(const char* text);

protected:
    // Opens the window and shows it without making it the active window, with the extended
    // styles added: a tip leaves the keys with the window it tells about.
    bool openAside(uint32_t exStyle);

private:
    // 8 more on each side's pair with an edge.
    int32_t margin() const { return EdgeStyle() ? 16 : 8; }
    void paintLine(TPtr<CCanvas> canvas, const std::string& line, int32_t y, int32_t edge);

    int32_t lines_ = 0;
    int32_t widest_ = 0;
};

class CStaticWindow : public CBasicWindow {
    TL_TYPE(StaticWindow, CBasicWindow)
public:
    // A basic window with WDW_CHILD added.
    CStaticWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
};

// Black on light yellow, in a bordered pop-up kept on the screen, which never becomes the
// active window. Mouse buttons pass on to the owner window.
class CToolTip : public CBasicWindow {
public:
    // The place is in screen coordinates.
    CToolTip(CReceiver* owner, TPtr<CRect> place, const char* text);

    // Shown without taking the activation from its owner.
    bool Open() override { return openAside(0); }
    bool onLMBDown(CEvent*) override { return false; }
    bool onRMBDown(CEvent*) override { return false; }
    bool onLMBUp(CEvent*) override { return false; }
    bool onRMBUp(CEvent*) override { return false; }
    bool onLMBDblClk(CEvent*) override { return false; }
};

// The panes are CStaticWindow children; pane i is as wide as its share of the weights. Moves,
// show-text events and its own size and paint requests are its own; every other event goes to
// the parent.
class CStatusWindow : public CWindow {
    TL_TYPE(StatusWindow, CWindow)
public:
    // weights: a delimited record of numbers, its first character the delimiter (",1,1").
    // Weights that sum to 0 make equal panes. The bar is lines text lines high, one pixel
    // above the bottom of the parent's client area, and becomes the parent's status window.
    CStatusWindow(CReceiver* parent, int32_t lines, uint32_t paneAttributes, const char* weights);

    bool OnEvent(CEvent* event) override;
    // Places the bar and its panes again.
    bool onMove(CEvent* event) override;
    // The event's argument is a CNotify: pane number (1-based) and text; a number outside
    // the panes means pane 1.
    virtual bool onShowText(CEvent* event);

    int32_t PaneCount() const { return int32_t(weights_->Number()); }

private:
    // The width of a pane over the given width of the bar.
    int32_t paneWide(int32_t pane, int32_t width) const;

    uint32_t paneAttributes_;
    uint32_t sum_ = 0;
    TPtr<CRecord> weights_;
};
