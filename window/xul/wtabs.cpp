// Tab boxes, tab strips, tabs and tab panels.
#include "window/xul/wtabs.h"

#include <algorithm>

#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "window/system/events/helpers.h"

namespace {

// Visits the children of the node that are of the type, numbered from 1, until visit answers
// false.
template <class Visit>
void eachOfType(const CNode* parent, int16_t type, Visit visit) {
    int32_t n = 0;
    // The number rises only for children of the type, as the type test comes first; text and other
    // elements use up none. The next sibling is read after the visit, so a visitor must not take
    // the child out of the tree.
    for (CNode* child = parent->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->Isa(type) && !visit(static_cast<CWidget*>(child), ++n)) return;
    }
}

CWidget* nthOfType(const CNode* parent, int16_t type, int32_t n) {
    CWidget* found = nullptr;
    if (n < 1) return found;
    eachOfType(parent, type, [&](CWidget* child, int32_t k) {
        if (k == n) found = child;
        // Answering false ends the walk once the child is found.
        return !found;
    });
    return found;
}

}  // namespace

// ---- tab ----

CWTab::CWTab(CWindow* window, const char* tag) : CWButton(window, tag) {
    SetTypeCode(kType);
    edge = 5;
}

namespace {

// What a tab's drawing takes beside its label: the inset from the edge on each side, and the
// strip of 8 pixels toward the panels.
constexpr int32_t kTabInset = 4;
constexpr int32_t kTabOffset = 8;

}  // namespace

int32_t CWTab::getMinWide() {
    margins = getMarginsAttribute();
    // The sum is formed in 64 bits and cut to a valid length at the end. The button's own minimum
    // still holds when it is larger.
    const int64_t drawn = int64_t(getTextWide(getLabelAttribute())) + margins->Left() +
                          margins->Wide() + 2 * kTabInset;
    return clampLength(std::max<int64_t>(CWButton::getMinWide(), drawn));
}

int32_t CWTab::getMinHigh() {
    margins = getMarginsAttribute();
    // A label 14 high with no margins needs 14 + 8 + 8 = 30: two insets of 4 and the strip of 8.
    const int64_t drawn = int64_t(getTextHigh(getLabelAttribute())) + margins->Top() +
                          margins->High() + 2 * kTabInset + kTabOffset;
    return clampLength(std::max<int64_t>(CWButton::getMinHigh(), drawn));
}

int32_t CWTab::draw(TPtr<CCanvas> canvas, bool above, bool, TPtr<CFont> labelFont) {
    // Font changes made below are undone by PopStyles, so one tab's font does not leak into the
    // next drawing.
    canvas->PushStyles();
    // The strip away from the panels lets the selected tab's open side meet the base line.
    TPtr<CRect> shape =
        above ? new CRect(left, clampLength(int64_t(top) + kTabOffset), wide, high - kTabOffset)
              : new CRect(left, top, wide, high - kTabOffset);
    // The side toward the panels gets no edge: the bottom when the strip is above, the top
    // otherwise. With top 100 and height 30 the shape covers 108 to 130 above the panels and 100
    // to 122 below them.
    canvas->DrawEdge(shape, 5,
                     above ? gui::BF_LEFT | gui::BF_TOP | gui::BF_RIGHT
                           : gui::BF_LEFT | gui::BF_RIGHT | gui::BF_BOTTOM);
    // The inset changes the shape itself, so it has to follow the edge; the label then lies inside
    // it.
    shape->Inset(kTabInset, kTabInset);
    if (labelFont) canvas->SetFont(labelFont);
    canvas->Text(getLabelAttribute().c_str(), shape, 5, true);
    canvas->PopStyles();
    return clampLength(int64_t(left) + wide);
}

// ---- strip ----

CWTabs::CWTabs(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}

TPtr<CFont> CWTabs::selectedFontOf(TPtr<CFont> from) {
    TPtr<CFont> bold = new CFont;
    // The style bits of the given font are kept and the new ones added. When the font is missing
    // or cannot be opened, the given one is returned, so the selected tab then looks like the
    // others.
    if (!from || !bold->Open(window, from->GetFace(), from->GetStyle() | 5, from->GetWidth(),
                             from->GetPitch(), false)) {
        return from;
    }
    return bold;
}

bool CWTabs::Open() {
    // Fonts set earlier are kept. The tab font comes first, because the selected tab's font is
    // derived from it.
    if (!tabFont) tabFont = font;
    if (!selectedTabFont) selectedTabFont = selectedFontOf(tabFont);
    return CWBox::Open();
}

int32_t CWTabs::SetMinSize() {
    // Measuring can come before Open, when no selected font exists yet; one is then derived for
    // this pass and not stored.
    TPtr<CFont> measured = selectedTabFont ? selectedTabFont : selectedFontOf(font);
    eachOfType(this, iWTab, [&](CWidget* tab, int32_t) {
        static_cast<CWTab*>(tab)->setFont(measured);
        return true;
    });
    // The box measures its children here, so the tabs must have their font by now.
    return CWBox::SetMinSize();
}

TPtr<CWTab> CWTabs::GetTab(int32_t n) const {
    return static_cast<CWTab*>(nthOfType(this, iWTab, n));
}

TPtr<CWTab> CWTabs::getTab() {
    TPtr<CItem> at = Item();
    return at && at->Isa(iWTab) ? TPtr<CWTab>(static_cast<CWTab*>(at.Ptr())) : TPtr<CWTab>();
}

int32_t CWTabs::inTab(CNode* node) const {
    // A press on something inside a tab counts for the tab.
    while (node && node->ParentPtr() != this) node = node->ParentPtr();
    int32_t found = -1;
    if (!node) return found;
    eachOfType(this, iWTab, [&](CWidget* tab, int32_t n) {
        if (tab == node) found = n;
        return found < 0;
    });
    return found;
}

void CWTabs::invalidateTab(int32_t n, bool erase) {
    if (TPtr<CWTab> tab = GetTab(n)) window->Invalidate(tab->GetRect(), erase);
}

int32_t CWTabs::SelectTab(int32_t n) {
    if (n < 0) n = 1;
    // A refused number answers the old selection, which is how the tab box learns of the refusal;
    // selecting the current tab again answers that same number without repainting.
    if (n == selectedTab || !GetTab(n)) return selectedTab;
    // Both the tab losing the selection and the one gaining it look different afterwards. Before
    // the strip is open there is nothing on the screen to repaint.
    if (Opened()) {
        invalidateTab(selectedTab, true);
        invalidateTab(n, true);
    }
    selectedTab = n;
    return n;
}

void CWTabs::onLMBDown(CMouseEvent* event) {
    CWidget::onLMBDown(event);
    // A press on a tab reaches the strip while bubbling; a press on the strip's bare area has the
    // strip as its target and is ignored.
    if (event->EventPhase() != phaseBubbling) return;
    const int32_t n = inTab(event->RelatedTarget().Ptr());
    if (n < 1 || n == selectedTab) return;
    TPtr<CCustomEvent> select = new CCustomEvent;
    // The event must bubble, as the tab box listens higher up and accepts it only in that phase.
    // selectedTab is not touched here; it changes only in SelectTab.
    select->InitCustomEventNS("", evtWidgetSelectTab, true, true, new CWTabIdent(n));
    DispatchEvent(select.Ptr());
}

void CWTabs::drawBaseLine(TPtr<CCanvas> canvas, CWTab* selected) {
    const EdgeFlags side = above ? gui::BF_BOTTOM : gui::BF_TOP;
    // Without a selected tab there is no gap to leave, so one unbroken line is drawn.
    if (!selected) {
        canvas->DrawEdge(GetRect(), 10, side);
        return;
    }
    TPtr<CRect> r = selected->GetRect();
    canvas->DrawEdge(new CRect(left, top, r->Left() - left, high), 10, side);
    // With the strip at 0 and 300 wide and the tab at 80 and 60 wide, the left piece covers 0 to
    // 80 and the right one starts at 139, on the tab's last pixel, and is 161 wide.
    const int64_t from = int64_t(r->Left()) + r->Wide() - 1;
    canvas->DrawEdge(
        new CRect(clampLength(from), top, clampLength(int64_t(left) + wide - from), high), 10,
        side);
}

bool CWTabs::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    CWTab* chosen = nullptr;
    // The selected tab is only remembered in this pass and drawn after the others, so that its
    // edge lies over its neighbours. It stays null when selectedTab names no tab.
    eachOfType(this, iWTab, [&](CWidget* child, int32_t n) {
        auto* tab = static_cast<CWTab*>(child);
        if (n == selectedTab) {
            chosen = tab;
        } else {
            tab->draw(canvas, above, false, tabFont ? tabFont : font);
        }
        return true;
    });
    if (chosen) chosen->draw(canvas, above, true, selectedTabFont ? selectedTabFont : font);
    drawBaseLine(canvas, chosen);
    // This calls CWidget's paint and passes over CWBox's, since the tabs have been drawn above.
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- panels ----

CWTabPanel::CWTabPanel(CWindow* window, const char* tag) : CWBox(window, tag, btVertical) {
    SetTypeCode(kType);
}

CWTabPanels::CWTabPanels(CWindow* window, const char* tag) : CWBox(window, tag, btStacked) {
    SetTypeCode(kType);
}

bool CWTabPanels::Open() {
    bool first = true;
    // Visibility is settled before the box opens its children. The first child is shown whatever
    // its type.
    eachChild([&](CWidget* child) {
        if (first) {
            child->Show();
        } else {
            child->Hide();
        }
        first = false;
        return true;
    });
    return CWBox::Open();
}

TPtr<CWTabPanel> CWTabPanels::getTabPanel(int32_t n) const {
    return static_cast<CWTabPanel*>(nthOfType(this, iWTabPanel, n));
}

void CWTabPanels::SelectTab(int32_t n) {
    if (n < 1) return;
    // Holds -1 until a first panel is chosen, so the first call has nothing to hide.
    if (selectedPanel > 0) {
        TPtr<CWTabPanel> shown = getTabPanel(selectedPanel);
        if (!shown) return;
        shown->HideScrollers();
        shown->Hide();
        // Gone from the screen too, also when no panel takes its place.
        window->Invalidate(GetRect(), true);
    }
    TPtr<CWTabPanel> chosen = getTabPanel(n);
    // selectedPanel keeps its old number when n names no panel. With two panels and the second
    // shown, 3 hides it and leaves 2 stored; a later 1 hides the second again, without effect, and
    // shows the first.
    if (!chosen) return;
    selectedPanel = n;
    chosen->Show();
    paintRect = GetRect();
    edge = getEdgeAttribute();
    if (edge) {
        const int32_t rim = System::EdgeHigh(int32_t(edge));
        // Only the area between the upper and lower rim is repainted: top 50, height 200 and a rim
        // of 2 give top 52 and height 196.
        paintRect->SetRect(paintRect->Left(), paintRect->Top() + rim, paintRect->Wide(),
                           paintRect->High() - 2 * rim);
    }
    window->Invalidate(paintRect, true);
}

bool CWTabPanels::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    // SelectTab may have left the rectangle narrowed by the rim, so the full one is taken again
    // before the edge is drawn.
    paintRect = GetRect();
    edge = getEdgeAttribute();
    if (edge) {
        // The side facing the strip stays open here; the strip draws its base line there.
        canvas->DrawEdge(paintRect, edge,
                         above ? gui::BF_LEFT | gui::BF_TOP | gui::BF_RIGHT
                               : gui::BF_LEFT | gui::BF_RIGHT | gui::BF_BOTTOM);
    }
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- tab box ----

CWTabBox::CWTabBox(CWindow* window, const char* tag) : CWBox(window, tag, btVertical) {
    SetTypeCode(kType);
}

bool CWTabBox::Open() {
    AddEventListener(evtWidgetSelectTab, listener(), false);
    int32_t n = 0;
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        // Every child node counts, so only a strip or stack that is the very first child is marked
        // as above.
        ++n;
        if (child->Isa(iWTabs)) {
            auto* strip = static_cast<CWTabs*>(child);
            // Done before the children open, so the strip starts with its selection made and has
            // nothing to repaint.
            strip->SelectTab(1);
            if (n == 1) strip->SetAbove();
        } else if (child->Isa(iWTabPanels)) {
            auto* panels = static_cast<CWTabPanels*>(child);
            panels->SelectTab(1);
            if (n == 1) panels->SetAbove();
        }
    }
    return CWBox::Open();
}

bool CWTabBox::Close() {
    // The type, listener and capture flag must match those given in Open, or the listener would
    // stay registered.
    RemoveEventListener(evtWidgetSelectTab, listener(), false);
    return CWidget::Close();
}

void CWTabBox::HandleEvent(CAtom* atom) {
    // The class is tested before the cast, and events of other kinds or names go on to the widget.
    if (atom && atom->Isa(iCustomEvent)) {
        auto* event = static_cast<CDOMEvent*>(atom);
        const char* type = event->TypePtr();
        if (type && EqualNoCase(type, evtWidgetSelectTab)) {
            onSelectTab(event);
            return;
        }
    }
    CWidget::HandleEvent(atom);
}

void CWTabBox::onSelectTab(CDOMEvent* event) {
    // The event comes from a strip below and so arrives bubbling; one dispatched on the tab box
    // itself is ignored.
    if (event->EventPhase() != phaseBubbling) return;
    // Other small classes answer the tab number's type code too: the class itself is tested.
    CAtom* detail = static_cast<CCustomEvent*>(event)->Detail();
    const auto* ident = dynamic_cast<const CWTabIdent*>(detail);
    if (!ident) return;
    const int32_t n = ident->tab;
    bool taken = true;
    for (CNode* child = FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->Isa(iWTabs)) {
            // SelectTab stands first in the condition, so each strip reached is asked even after
            // another has refused. Asked for 4, a strip of three tabs answers its old number,
            // which clears the flag and leaves the panels as they are.
            taken = static_cast<CWTabs*>(child)->SelectTab(n) == n && taken;
        } else if (child->Isa(iWTabPanels)) {
            // The panels follow the strips, and only when they took the number.
            if (taken) static_cast<CWTabPanels*>(child)->SelectTab(n);
            return;
        }
    }
}
