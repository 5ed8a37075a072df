// The tab control: CTabs is a strip of labelled tabs (CTab items) in one row above or below a
// page area; CTabPanels is the page stack, whose child windows (CTabPanel) are the pages, one
// shown at a time; CTabBox owns one strip and one stack, makes a tab and its page in one call
// and switches pages when a tab is clicked. Tab numbers are 1-based everywhere: tab n of the
// strip belongs to page n, the n-th child of the stack.
//
// Scripts pass tab numbers: a number outside 1 to the number of tabs is refused and changes
// nothing. Tabs too wide or too tall for the area are cut, and so are their labels.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/list.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

// The event a strip sends itself when a tab is chosen; the argument is the tab number.
constexpr uint32_t WDE_TABSELECT = 1001;
// Box attribute: the strip goes below the pages.
constexpr uint32_t WDW_TABSBELOW = 0x08000000;

class CTab : public CItem {
    TL_TYPE(Tab, CItem)
public:
    // A null label is the empty one. The label may hold several lines ended by CR or LF.
    explicit CTab(const char* label);

    // The tab's place in the strip's client coordinates; empty until the strip is laid out.
    TPtr<CRect> GetRect() const { return rect_; }
    const char* GetLabel() const { return label_.c_str(); }
    // All four borders count as inside.
    bool inTab(CPoint* point) const;
    // The label's size and 12 more: two edges of 2 pixels and 8.
    virtual int32_t GetWide(TPtr<CFont> font);
    virtual int32_t GetHigh(TPtr<CFont> font);
    // The widest line (lines end at every CR and every LF), at least 1.
    static int32_t getTextWide(const char* text, TPtr<CFont> font);
    // One font text height per line.
    static int32_t getTextHigh(const char* text, TPtr<CFont> font);
    // Draws the tab with its raised edge on all sides but the page side, and the label in the
    // font centred in it; lines and characters that do not fit are left out. Answers the x
    // just right of the tab.
    int32_t draw(TPtr<CCanvas> canvas, bool above, TPtr<CFont> font);

private:
    TPtr<CRect> rect_;
    std::string label_;
};

class CTabs : public CWindow {
    TL_TYPE(Tabs, CWindow)
public:
    CTabs(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    ~CTabs() override;

    // False for an empty handle.
    bool TabInsert(TPtr<CTab> tab, AtWhere where);
    // Tab n (1-based); empty for a number outside the list.
    TPtr<CTab> GetTab(int32_t n);
    // The tab under the list's cursor.
    TPtr<CTab> getTab();
    int32_t NumberOfTabs() const { return tabs_->Number(); }
    TPtr<CList> GetTabs() const { return tabs_; }
    void SetAbove() { above_ = true; }
    void SetBelow() { above_ = false; }
    bool IsAbove() const { return above_; }
    int32_t CurTab() const { return curTab_; }
    // -1 for a number outside 1 to the number of tabs; the number itself otherwise, the strip
    // repainted when it changed.
    int32_t SelectTab(int32_t n);
    // The number of the first tab that holds the client point; -1 when none.
    int32_t inTab(CPoint* point);
    TPtr<CFont> GetTabFont() const { return font_; }
    TPtr<CFont> GetSelFont() const { return selFont_; }

    // The normal font is the window font unless one was given; the selected tab's font is the
    // same, bold and underlined.
    bool Open() override;
    // Lays the tabs out in one row, each as wide as its label in the wider of the two fonts;
    // places the strip at the top of the area (the bottom with WDW_TABSBELOW) and shrinks the
    // rectangle in place to the area left for the pages.
    void SetSize(TPtr<CRect> area) override;
    bool paint(TPtr<CCanvas> canvas) override;
    // A click on a tab other than the selected one sends WDE_TABSELECT with its number.
    bool onLMBDown(CEvent* event) override;

private:
    // The widths the tabs get in the inner width: their own, the widest cut down alike when
    // the row would not fit.
    void layoutRow(int32_t innerWide, int32_t high);
    void drawPageLine(TPtr<CCanvas> canvas, TPtr<CTab> selected);
    // The selected tab's font: the normal one, bold and underlined.
    void makeSelFont();
    int32_t tabWide(CTab* tab);
    int32_t tabHigh(CTab* tab);

    bool above_ = true;
    int32_t curTab_ = 1;
    TPtr<CList> tabs_;
    TPtr<CFont> font_;
    TPtr<CFont> selFont_;
    int32_t areaLeft_ = 0;
    int32_t areaTop_ = 0;
    int32_t areaWide_ = 0;
    int32_t areaHigh_ = 0;
};

class CTabPanels : public CWindow {
    TL_TYPE(TabPanels, CWindow)
public:
    CTabPanels(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    ~CTabPanels() override;

    void SetAbove() { above_ = true; }
    void SetBelow() { above_ = false; }
    int32_t CurTab() const { return curTab_; }
    // Shows page n instead of the one shown; the page when the stack is open. A number outside
    // 1 to the number of pages answers an empty handle and changes nothing.
    TPtr<CWindow> SelectTab(int32_t n);

    // Shows the first page and hides the others, then opens. True when open already.
    bool Open() override;
    // Nothing to draw: the pages cover the stack.
    bool paint(TPtr<CCanvas> canvas) override;

private:
    // Page n (1-based); null when there is none.
    CWindow* page(int32_t n) const;

    bool above_ = false;
    int32_t curTab_ = -1;
};

class CTabPanel : public CWindow {
    TL_TYPE(TabPanel, CWindow)
public:
    CTabPanel(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title);
    ~CTabPanel() override;
};

class CTabBox : public CWindow {
    TL_TYPE(TabBox, CWindow)
public:
    CTabBox(CWindow* parent, TPtr<CRect> place, uint32_t attributes);
    ~CTabBox() override;

    TPtr<CTabs> GetStrip() const { return strip_; }
    TPtr<CTabPanels> GetPages() const { return pages_; }

    // Adds a tab with the label and answers its new, empty page.
    virtual TPtr<CWindow> NewTab(const char* label);
    // Selects tab n and shows page n; the page when the box is open, else empty. A number the
    // strip refuses changes nothing and answers empty.
    virtual TPtr<CWindow> SelectTab(int32_t n);
    virtual bool onSelectTab(CEvent* event);

    // False when no tab was added. Selects tab 1, lays out and opens.
    bool Open() override;
    // WDE_TABSELECT goes to onSelectTab; the rest to the window's own handling, which passes
    // what it does not take to the parent.
    bool OnEvent(CEvent* event) override;

private:
    // The box's area laid out by the strip; the pages are moved to what is left.
    void layout();

    TPtr<CTabs> strip_;
    TPtr<CTabPanels> pages_;
};
