// The tab widgets. A "xul:tabbox" (a column) holds a "xul:tabs" strip of "xul:tab" buttons and a
// "xul:tabpanels" stack of "xul:tabpanel" columns, the one written first placed above the other.
// The n-th tab shows the n-th panel: a press on a tab other than the selected one makes the
// strip send "widget.selectTab" with the tab's number (a CWTabIdent), which the tab box catches
// as it bubbles up and hands to its strips and its panel stack. Tabs are numbered among the
// strip's tabs alone, from 1.
//
// The strip draws its tabs itself: the unselected ones in the tab font, the selected one last in
// the same font bold and underlined (which the tabs are measured with, so they keep their widths)
// and open toward the panels, with a sunken base line on either side of it. Tabs ask for the
// room their drawing takes. A strip refuses a
// number that names none of its tabs; a panel stack given a number without a panel hides the
// panel it showed and shows none.
#pragma once
#include <cstdint>

#include "window/xul/wbutton.h"
#include "window/xul/xulcodes.h"

// The detail of "widget.selectTab": a tab's number.
class CWTabIdent : public CAtom {
    TL_TYPE(WTabIdent, CAtom)
public:
    explicit CWTabIdent(int32_t tab) : tab(tab) { SetTypeCode(kType); }
    int32_t tab;
};

class CWTab : public CWButton {
    TL_TYPE(WTab, CWButton)
public:
    CWTab(CWindow* window, const char* tag);

    // The strip draws the tab.
    bool paint(TPtr<CCanvas> canvas) override { return CWidget::paint(canvas); }
    // The room its drawing takes: the label inside the edge and 4 pixels, and 8 pixels more
    // away from the panels.
    int32_t getMinWide() override;
    int32_t getMinHigh() override;
    void setFont(TPtr<CFont> tabFont) { font = tabFont; }
    // Draws the tab, open at the bottom (above the panels) or at the top, with its label
    // centred in the font; answers its right end.
    int32_t draw(TPtr<CCanvas> canvas, bool above, bool selected, TPtr<CFont> labelFont);
};

class CWTabs : public CWBox {
    TL_TYPE(WTabs, CWBox)
public:
    CWTabs(CWindow* window, const char* tag);

    // Makes the fonts of the tabs when they are not set.
    bool Open() override;
    // Gives every tab the selected tab's font first.
    int32_t SetMinSize() override;
    bool paint(TPtr<CCanvas> canvas) override;
    // A press on one of its tabs other than the selected one sends "widget.selectTab".
    void onLMBDown(CMouseEvent* event) override;

    // The n-th tab (from 1); empty when there is none.
    TPtr<CWTab> GetTab(int32_t n) const;
    // The tab at the strip's list cursor; empty when the cursor is on no tab.
    TPtr<CWTab> getTab();
    // Selects the n-th tab (below 1: the first) and repaints the tabs that change; a number
    // that names no tab is refused. Answers the tab selected.
    int32_t SelectTab(int32_t n);
    void SetAbove() { above = true; }
    // The number of the tab that is the node or holds it; -1 for none.
    int32_t inTab(CNode* node) const;
    int32_t GetSelectedTab() const { return selectedTab; }
    bool Above() const { return above; }

private:
    void invalidateTab(int32_t n, bool erase);
    // The font of the selected tab for the font given: bold and underlined.
    TPtr<CFont> selectedFontOf(TPtr<CFont> from);
    // The sunken base line beside the selected tab, or along the whole strip without one.
    void drawBaseLine(TPtr<CCanvas> canvas, CWTab* selected);

    bool above = false;
    int32_t selectedTab = 1;
    TPtr<CFont> tabFont;
    TPtr<CFont> selectedTabFont;
};

class CWTabPanel : public CWBox {
    TL_TYPE(WTabPanel, CWBox)
public:
    CWTabPanel(CWindow* window, const char* tag);
};

class CWTabPanels : public CWBox {
    TL_TYPE(WTabPanels, CWBox)
public:
    CWTabPanels(CWindow* window, const char* tag);

    // Shows the first panel and hides the others.
    bool Open() override;
    bool paint(TPtr<CCanvas> canvas) override;

    // Hides the panel shown and shows the n-th one (nothing for n below 1).
    void SelectTab(int32_t n);
    // The n-th panel (from 1); empty when there is none.
    TPtr<CWTabPanel> getTabPanel(int32_t n) const;
    void SetAbove() { above = true; }
    int32_t GetSelectedPanel() const { return selectedPanel; }

private:
    bool above = false;
    int32_t selectedPanel = -1;
};

class CWTabBox : public CWBox {
    TL_TYPE(WTabBox, CWBox)
public:
    CWTabBox(CWindow* window, const char* tag);

    // Listens for "widget.selectTab", selects the first tab and panel and marks whichever of
    // the strip and the stack comes first as above, then opens the children.
    bool Open() override;
    bool Close() override;
    void HandleEvent(CAtom* event) override;
    // Selects the number in the strips and, when they took it, in the first panel stack.
    virtual void onSelectTab(CDOMEvent* event);
};
