#include "window/editing/tabs.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "platform/gui/gdi.h"
#include "window/system/events/helpers.h"

namespace {

// Two edges and 8 pixels around a label.
int32_t tabsMargin() { return 2 * System::EdgeWide(gui::EDGE_RAISED) + 8; }

// Space kept between the area's border and the row of tabs.
constexpr int32_t tabsInset = 4;
// A cut tab keeps its edges and one pixel of label.
constexpr int32_t tabsNarrowest = 13;
// Only the start of a line is measured: no screen shows more, and widths are 16-bit.
constexpr int16_t tabsMeasured = 512;

// Lines end at every CR and every LF, so CR LF ends two.
std::vector<std::string> tabsLines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            lines.emplace_back();
        else
            lines.back() += *p;
    }
    return lines;
}

int32_t tabsLineWide(const std::string& line, TPtr<CFont> font) {
    const int16_t n = int16_t(std::min<size_t>(line.size(), size_t(tabsMeasured)));
    return font->GetTextWide(line.c_str(), n);
}

// How many leading bytes fit in the width, never ending inside a UTF-8 character.
size_t tabsFitting(const std::string& line, TPtr<CFont> font, int32_t wide) {
    const std::string measured = line.substr(0, size_t(tabsMeasured));
    size_t n = size_t(std::max<int16_t>(font->GetTextCol(measured.c_str(), int16_t(wide)), 0));
    while (n > 0 && n < line.size() && IsUtf8Continuation(line[n])) --n;
    return n;
}

// The line as it fits in the width: whole, or cut with "..." when that fits too.
std::string tabsCutLine(const std::string& line, TPtr<CFont> font, int32_t wide) {
    if (tabsLineWide(line, font) <= wide) return line;
    const int32_t dots = font->GetTextWide("...", -1);
    if (dots > wide) return line.substr(0, tabsFitting(line, font, wide));
    return line.substr(0, tabsFitting(line, font, wide - dots)) + "...";
}

// The cap that makes the widths fit in the room when every wider one is cut to it.
int32_t tabsFairCap(std::vector<int32_t> wides, int32_t room) {
    std::sort(wides.begin(), wides.end());
    int32_t left = room;
    const size_t n = wides.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t share = left / int32_t(n - i);
        if (wides[i] > share) return std::max(share, tabsNarrowest);
        left -= wides[i];
    }
    return wides.empty() ? room : wides.back();
}

CTab* tabsTab(CItem* item) {
    TL_ASSERT_AS(item->Isa(iTab), "tabs: Tab");
    return static_cast<CTab*>(item);
}

CWindow* tabsPage(CItem* item) {
    TL_ASSERT_AS(item->Isa(iWindow), "tabs: Window");
    return static_cast<CWindow*>(item);
}

// Scripts pass the number: anything outside the 32-bit range is no tab.
int32_t tabsNumber(uintptr_t arg) {
    const auto n = static_cast<intptr_t>(arg);
    return n < 1 || n > INT32_MAX ? -1 : int32_t(n);
}

}  // namespace

// ---- CTab

CTab::CTab(const char* label) : rect_(new CRect), label_(label ? label : "") { SetTypeCode(kType); }

bool CTab::inTab(CPoint* point) const {
    if (!point) return false;
    return point->X() >= rect_->Left() && point->X() <= rect_->Right() &&
           point->Y() >= rect_->Top() && point->Y() <= rect_->Bottom();
}

int32_t CTab::GetWide(TPtr<CFont> font) { return getTextWide(label_.c_str(), font) + tabsMargin(); }

int32_t CTab::GetHigh(TPtr<CFont> font) { return getTextHigh(label_.c_str(), font) + tabsMargin(); }

int32_t CTab::getTextWide(const char* text, TPtr<CFont> font) {
    TL_ASSERT_AS(font, "tabs: _font");
    int32_t widest = 1;
    for (const std::string& line : tabsLines(text ? text : "")) {
        widest = std::max(widest, tabsLineWide(line, font));
    }
    return widest;
}

int32_t CTab::getTextHigh(const char* text, TPtr<CFont> font) {
    TL_ASSERT_AS(font, "tabs: _font");
    return int32_t(tabsLines(text ? text : "").size()) * font->GetTextHigh();
}

// The label sits inside the box less its edges and 2 more pixels on either side; the box is
// the tab less the 8 pixels away from the pages.
int32_t CTab::draw(TPtr<CCanvas> canvas, bool above, TPtr<CFont> font) {
    TPtr<CRect> box = new CRect(rect_);
    box->SetHigh(rect_->High() - 8);
    if (above) box->SetTop(rect_->Top() + 8);
    if (box->IsEmpty()) return rect_->Right();
    const uint32_t sides = gui::BF_LEFT | gui::BF_RIGHT | (above ? gui::BF_TOP : gui::BF_BOTTOM);
    canvas->DrawEdge(box, gui::EDGE_RAISED, sides);
    canvas->PushStyles();
    canvas->SetFont(font);
    box->Inset(4, 2);
    const int32_t lineHigh = std::max<int32_t>(font->GetTextHigh(), 1);
    std::vector<std::string> lines = tabsLines(label_.c_str());
    const size_t fitting = size_t(std::max(box->High() / lineHigh, 1));
    if (lines.size() > fitting) lines.resize(fitting);
    int32_t y = box->Top() + std::max(0, (box->High() - int32_t(lines.size()) * lineHigh) / 2);
    for (const std::string& whole : lines) {
        const std::string line = tabsCutLine(whole, font, box->Wide());
        const int32_t x = box->Left() + std::max(0, (box->Wide() - tabsLineWide(line, font)) / 2);
        canvas->Text(x, y, line.c_str(), -1, false);
        y += lineHigh;
    }
    canvas->PopStyles();
    return rect_->Right();
}

// ---- CTabs

CTabs::CTabs(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title)
    : CWindow(parent, place, attributes, title), tabs_(new CList) {
    SetTypeCode(kType);
}

CTabs::~CTabs() = default;

bool CTabs::TabInsert(TPtr<CTab> tab, AtWhere where) {
    if (!tab) return false;
    return tabs_->Insert(TPtr<CItem>(tab.Ptr()), where);
}

TPtr<CTab> CTabs::GetTab(int32_t n) {
    if (n < 1 || n > tabs_->Number()) return TPtr<CTab>();
    return tabsTab(tabs_->Item(n).Ptr());
}

TPtr<CTab> CTabs::getTab() {
    TPtr<CItem> item = tabs_->Item();
    if (!item) return TPtr<CTab>();
    return tabsTab(item.Ptr());
}

int32_t CTabs::SelectTab(int32_t n) {
    if (n < 1 || n > tabs_->Number()) return -1;
    if (n == curTab_) return n;
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
    curTab_ = n;
    return n;
}

int32_t CTabs::inTab(CPoint* point) {
    int32_t n = 1;
    for (CItem* item = tabs_->HeadRaw(); item; item = item->NextRaw(), ++n) {
        if (tabsTab(item)->inTab(point)) return n;
    }
    return -1;
}

bool CTabs::Open() {
    if (!font_) font_ = GetFont();
    if (!CWindow::Open()) return false;
    makeSelFont();
    return true;
}

void CTabs::makeSelFont() {
    if (selFont_ || !font_) return;
    selFont_ = new CFont;
    if (!selFont_->Open(this, font_->GetFace(), font_->GetStyle() | 1 | 4, font_->GetWidth(),
                        font_->GetPitch(), false)) {
        selFont_ = font_;
    }
}

// A tab is measured in both fonts it is drawn in: the selected one's label is bold.
int32_t CTabs::tabWide(CTab* tab) {
    const int32_t wide = tab->GetWide(GetFont());
    return selFont_ ? std::max(wide, tab->GetWide(selFont_)) : wide;
}

int32_t CTabs::tabHigh(CTab* tab) {
    const int32_t high = tab->GetHigh(GetFont());
    return selFont_ ? std::max(high, tab->GetHigh(selFont_)) : high;
}

// The strip is the row and the 4 pixels between it and the area's border: all of every tab
// shows, and the strip's edge on the page side is where the line under the tabs runs.
void CTabs::SetSize(TPtr<CRect> area) {
    if (!area) return;
    areaLeft_ = area->Left();
    areaTop_ = area->Top();
    areaWide_ = area->Wide();
    areaHigh_ = area->High();
    const int32_t innerHigh = areaHigh_ - 2 * tabsInset;
    if (!font_) font_ = GetFont();
    makeSelFont();
    int32_t high = 0;
    for (CItem* item = tabs_->HeadRaw(); item; item = item->NextRaw()) {
        high = std::max(high, tabHigh(tabsTab(item)));
    }
    if (high >= innerHigh) high = std::max(innerHigh - 1, 0);
    layoutRow(areaWide_ - 2 * tabsInset, high);
    const int32_t stripHigh = high + tabsInset;
    if (GetAttributes() & WDW_TABSBELOW) {
        MoveWindow(new CRect(areaLeft_, areaTop_ + areaHigh_ - stripHigh, areaWide_, stripHigh));
    } else {
        MoveWindow(new CRect(areaLeft_, areaTop_, areaWide_, stripHigh));
        area->SetTop(areaTop_ + stripHigh);
    }
    area->SetHigh(areaHigh_ - stripHigh);
}

void CTabs::layoutRow(int32_t innerWide, int32_t high) {
    std::vector<int32_t> wides;
    int64_t total = 0;
    for (CItem* item = tabs_->HeadRaw(); item; item = item->NextRaw()) {
        wides.push_back(tabWide(tabsTab(item)));
        total += wides.back();
    }
    const int32_t cap = total > innerWide ? tabsFairCap(wides, innerWide) : INT32_MAX;
    const int32_t top = (GetAttributes() & WDW_TABSBELOW) ? 0 : tabsInset;
    int32_t x = tabsInset;
    size_t i = 0;
    for (CItem* item = tabs_->HeadRaw(); item; item = item->NextRaw(), ++i) {
        const int32_t wide = std::min(wides[i], cap);
        tabsTab(item)->GetRect()->SetRect(x, top, wide, high);
        x += wide;
    }
}

bool CTabs::paint(TPtr<CCanvas> canvas) {
    if (!IsOpen() || tabs_->IsEmpty()) return true;
    // Erased, or the line under the tab selected before would stay.
    if (canvas->Erase()) canvas->Clear();
    canvas->PushStyles();
    TPtr<CTab> selected;
    int32_t n = 1;
    for (CItem* item = tabs_->HeadRaw(); item; item = item->NextRaw(), ++n) {
        if (n == curTab_)
            selected = tabsTab(item);
        else
            tabsTab(item)->draw(canvas, above_, font_);
    }
    if (!selected) {
        curTab_ = 1;
        selected = GetTab(1);
    }
    selected->draw(canvas, above_, selFont_ ? selFont_ : font_);
    drawPageLine(canvas, selected);
    canvas->PopStyles();
    return true;
}

// Along the page side, except under the selected tab.
void CTabs::drawPageLine(TPtr<CCanvas> canvas, TPtr<CTab> selected) {
    TPtr<CRect> strip = GetClientRect();
    TPtr<CRect> tab = selected->GetRect();
    const uint32_t side = above_ ? gui::BF_BOTTOM : gui::BF_TOP;
    canvas->DrawEdge(new CRect(0, 0, tab->Left(), strip->High()), gui::EDGE_ETCHED, side);
    const int32_t right = tab->Right() - 1;
    canvas->DrawEdge(new CRect(right, 0, strip->Wide() - right, strip->High()), gui::EDGE_ETCHED,
                     side);
}

bool CTabs::onLMBDown(CEvent* event) {
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    const int32_t n = inTab(point.Ptr());
    if (n > 0 && n != curTab_) CEvent::Send(this, this, WDE_TABSELECT, nullptr, uintptr_t(n));
    return true;
}

// ---- CTabPanels

CTabPanels::CTabPanels(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title)
    : CWindow(parent, place, attributes, title) {
    SetTypeCode(kType);
}

CTabPanels::~CTabPanels() = default;

CWindow* CTabPanels::page(int32_t n) const {
    int32_t i = 1;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw(), ++i) {
        if (i == n) return tabsPage(item);
    }
    return nullptr;
}

TPtr<CWindow> CTabPanels::SelectTab(int32_t n) {
    CWindow* chosen = n >= 1 ? page(n) : nullptr;
    if (!chosen) return TPtr<CWindow>();
    if (CWindow* shown = curTab_ > 0 ? page(curTab_) : nullptr) shown->Hide();
    curTab_ = n;
    chosen->Show();
    if (!IsOpen()) return TPtr<CWindow>();
    Invalidate(TPtr<CRect>(), true);
    return TPtr<CWindow>(chosen);
}

bool CTabPanels::Open() {
    if (IsOpen()) return true;
    bool first = true;
    for (CItem* item = HeadRaw(); item; item = item->NextRaw()) {
        CWindow* page = tabsPage(item);
        if (first)
            page->Show();
        else
            page->Hide();
        first = false;
    }
    return CWindow::Open();
}

bool CTabPanels::paint(TPtr<CCanvas>) { return IsOpen(); }

// ---- CTabPanel

CTabPanel::CTabPanel(CWindow* parent, TPtr<CRect> place, uint32_t attributes, const char* title)
    : CWindow(parent, place, attributes, title) {
    SetTypeCode(kType);
}

CTabPanel::~CTabPanel() = default;

// ---- CTabBox

CTabBox::CTabBox(CWindow* parent, TPtr<CRect> place, uint32_t attributes)
    : CWindow(parent, place, attributes, "") {
    SetTypeCode(kType);
}

CTabBox::~CTabBox() = default;

TPtr<CWindow> CTabBox::NewTab(const char* label) {
    const uint32_t attributes = (GetAttributes() & WDW_TABSBELOW) | WDW_CHILD;
    if (!strip_) strip_ = new CTabs(this, GetClientRect(), attributes, "");
    if (!pages_) pages_ = new CTabPanels(this, GetClientRect(), attributes, "");
    strip_->TabInsert(new CTab(label), atTail);
    layout();
    return new CTabPanel(pages_.Ptr(), TPtr<CRect>(new CRect), WDW_CHILD | WDW_ALLCLIENT, "");
}

TPtr<CWindow> CTabBox::SelectTab(int32_t n) {
    if (!strip_ || !pages_ || strip_->SelectTab(n) < 0) return TPtr<CWindow>();
    return pages_->SelectTab(n);
}

bool CTabBox::onSelectTab(CEvent* event) {
    if (!strip_ || !pages_) return true;
    const int32_t n = tabsNumber(event->GetArg());
    if (strip_->SelectTab(n) > 0) pages_->SelectTab(n);
    return true;
}

// Laid out from the client area, so that strip and pages line up with it wherever the box
// sits. Every page is placed again: the page area shrinks when a taller tab comes.
void CTabBox::layout() {
    TPtr<CRect> area = new CRect(GetClientRect());
    strip_->SetSize(area);
    pages_->MoveWindow(area);
    for (CItem* item = pages_->HeadRaw(); item; item = item->NextRaw()) {
        CWindow* page = tabsPage(item);
        page->MoveWindow(page->GetPlaceRect());
    }
}

bool CTabBox::Open() {
    if (IsOpen()) return true;
    if (!strip_ || !pages_) return false;
    const bool below = GetAttributes() & WDW_TABSBELOW;
    strip_->SelectTab(1);
    if (below)
        strip_->SetBelow();
    else
        strip_->SetAbove();
    pages_->SelectTab(1);
    if (below)
        pages_->SetBelow();
    else
        pages_->SetAbove();
    layout();
    return CWindow::Open();
}

bool CTabBox::OnEvent(CEvent* event) {
    if (event->What() == WDE_TABSELECT && onSelectTab(event)) return true;
    return CWindow::OnEvent(event);
}
