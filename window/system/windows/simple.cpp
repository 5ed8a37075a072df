#include "window/system/windows/simple.h"

#include <algorithm>
#include <vector>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "platform/gui/gdi.h"
#include "platform/gui/window.h"
#include "window/system/events/notify.h"
#include "window/system/graphics/canvas.h"

namespace {

constexpr uint32_t basicAlignMask = 0x0FC00000;
constexpr uint32_t toolTipAttributes = WDW_POPUP | WDW_BORDER | WDW_INWINDOW;

// Edge styles of the edge bits: the pairs first, then the single bits, tested in this order.
struct EdgePair {
    uint32_t bits;
    uint32_t edge;
};
constexpr EdgePair edgePairs[] = {
    {WDW_RAISEDOUTER | WDW_SUNKENINNER, gui::EDGE_BUMP},
    {WDW_SUNKENOUTER | WDW_RAISEDINNER, gui::EDGE_ETCHED},
    {WDW_RAISEDOUTER | WDW_RAISEDINNER, gui::EDGE_RAISED},
    {WDW_SUNKENOUTER | WDW_SUNKENINNER, gui::EDGE_SUNKEN},
    {WDW_RAISEDOUTER, gui::BDR_RAISEDOUTER},
    {WDW_SUNKENOUTER, gui::BDR_SUNKENOUTER},
    {WDW_RAISEDINNER, gui::BDR_RAISEDINNER},
    {WDW_SUNKENINNER, gui::BDR_SUNKENINNER},
};

bool isLineEscape(const char* p, bool anyCase) {
    if (p[0] != '\\') return false;
    return p[1] == 'n' || p[1] == 'r' || (anyCase && (p[1] == 'N' || p[1] == 'R'));
}

// The stored form of a text: each escape \n, \N, \r or \R becomes one line feed.
std::string storedText(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (isLineEscape(p, true)) {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Lines end at CR and LF, and with escapes also at \n and \r (lower case only).
std::vector<std::string> splitLines(const char* text, bool escapes) {
    std::vector<std::string> lines(1);
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r') {
            lines.emplace_back();
        } else if (escapes && isLineEscape(p, false)) {
            lines.emplace_back();
            ++p;
        } else {
            lines.back() += *p;
        }
    }
    return lines;
}

int32_t lineCount(const std::string& text) {
    const auto feeds = int32_t(std::count(text.begin(), text.end(), '\n'));
    return text.back() == '\n' ? feeds : feeds + 1;
}

// The window font; a window without any (none of its own, its parent's or the application's)
// measures with the system font, which its canvas then draws with.
TPtr<CFont> measuringFont(const CWindow& window) {
    TPtr<CFont> font = window.GetFont();
    return font ? font : TPtr<CFont>(new CFont);
}

CWindow* statusParent(CReceiver* parent) {
    TL_ASSERT_AS(parent, "simple: _parent");
    TL_ASSERT_AS(parent->Isa(iWindow), "simple: _parent->Isa(iWindow)");
    return static_cast<CWindow*>(parent);
}

}  // namespace

CBasicWindow::CBasicWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           const char* title)
    : CWindow(parent, place, attributes, title) {
    SetTypeCode(kType);
    SetText(title);
    if (iMChild()) SetFont(static_cast<CWindow*>(Parent())->GetFont(), true);
    TPtr<CPoint> size = GetSize();
    TPtr<CRect> own = GetPlaceRect();
    own->SetSize(std::max(own->Wide(), size->X()), std::max(own->High(), size->Y()));
    calcRects();
}

void CBasicWindow::SetAlignment(uint32_t alignment) {
    SetAttributes(alignment | (GetAttributes() & ~basicAlignMask));
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
}

uint32_t CBasicWindow::EdgeStyle() const {
    const uint32_t attributes = GetAttributes();
    if (attributes & WDW_SUNKEN) return gui::EDGE_SUNKEN;
    for (const EdgePair& pair : edgePairs) {
        if ((attributes & pair.bits) == pair.bits) return pair.edge;
    }
    return 0;
}

// Texts of any length are kept whole.
void CBasicWindow::SetText(const char* text) {
    const std::string stored = storedText(text ? text : "");
    lines_ = stored.empty() ? 0 : lineCount(stored);
    widest_ = stored.empty() ? 0 : getTextWide(stored.c_str());
    CWindow::SetText(stored.c_str());
    if (IsOpen()) {
        Invalidate(TPtr<CRect>(), true);
        return;
    }
    TPtr<CRect> own = GetPlaceRect();
    if (own->Wide() >= 1 && own->High() >= 1) return;
    TPtr<CPoint> size = GetSize();
    if (own->Wide() < 1) own->SetWide(size->X());
    if (own->High() < 1) own->SetHigh(size->Y());
    calcRects();
}

int32_t CBasicWindow::getTextWide(const char* text) {
    TPtr<CFont> font = measuringFont(*this);
    int32_t widest = 1;
    for (const std::string& line : splitLines(text, false)) {
        const auto length = int16_t(std::min<size_t>(line.size(), INT16_MAX));
        widest = std::max<int32_t>(widest, font->GetTextWide(line.c_str(), length));
    }
    return widest;
}

int32_t CBasicWindow::getTextHigh(const char* text) {
    return int32_t(splitLines(text, false).size()) * measuringFont(*this)->GetTextHigh();
}

TPtr<CPoint> CBasicWindow::GetSize() {
    if (IsOpen()) return CWindow::GetSize();
    TPtr<CRect> own = GetPlaceRect();
    const int32_t wide = own->Wide() < 1 ? widest_ + margin() : own->Wide();
    const int32_t high = own->High() < 1 ? getTextHigh(GetTextPtr()) + margin() : own->High();
    return new CPoint(wide, high);
}

TPtr<CPoint> CBasicWindow::GetMinSize() {
    return new CPoint(widest_ + margin(), getTextHigh(GetTextPtr()) + margin());
}

bool CBasicWindow::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    const uint32_t edge = EdgeStyle();
    if (edge) canvas->DrawEdge(GetClientRect(), edge, gui::BF_RECT);
    int32_t y = (edge ? 8 : 4) - canvas->GetDescenderHigh();
    for (const std::string& line : splitLines(GetTextPtr(), true)) {
        paintLine(canvas, line, y, edge ? 4 : 0);
        y += canvas->GetTextHigh();
    }
    return true;
}

void CBasicWindow::paintLine(TPtr<CCanvas> canvas, const std::string& line, int32_t y,
                             int32_t edge) {
    const uint32_t attributes = GetAttributes();
    const char* text = GetTextPtr();
    int32_t x = edge;
    if (attributes & WDW_CENTER) {
        x = (canvas->Wide() - edge - canvas->GetTextWide(line.c_str())) / 2;
        SysLog::Log('W', "CBasicWindow::paint.WDW_CENTER: %s %d,%d", text, x, y);
    } else if (attributes & WDW_RIGHT) {
        x = canvas->Wide() - canvas->GetTextWide(line.c_str()) - edge;
        SysLog::Log('W', "CBasicWindow::paint.WDW_RIGHT: %s %d,%d", text, x, y);
    } else {
        SysLog::Log('W', "CBasicWindow::paint.WDW_LEFT: %s %d,%d", text, x, y);
    }
    canvas->Text(x, y, line.c_str(), int32_t(line.size()), false);
}

CStaticWindow::CStaticWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                             const char* title)
    : CBasicWindow(parent, place, attributes | WDW_CHILD, title) {
    SetTypeCode(kType);
}

bool CBasicWindow::openAside(uint32_t exStyle) {
    SetAttributes(GetAttributes() | WDW_HIDDEN);
    if (!CWindow::Open()) return false;
    const gui::HWND window = GetWindowPtr();
    gui::SetWindowLongPtr(window, gui::GWL_EXSTYLE,
                          gui::GetWindowLongPtr(window, gui::GWL_EXSTYLE) |
                              intptr_t(gui::WS_EX_NOACTIVATE | exStyle));
    Show();
    return true;
}

CToolTip::CToolTip(CReceiver* owner, TPtr<CRect> place, const char* text)
    : CBasicWindow(owner, place, toolTipAttributes, text) {
    // As the window's own colours, so that the default painting keeps them.
    SetColors(new CColor(uint16_t(0), uint16_t(0), uint16_t(0)),
              new CColor(uint16_t(255), uint16_t(255), uint16_t(224)), false);
}

CStatusWindow::CStatusWindow(CReceiver* parent, int32_t lines, uint32_t paneAttributes,
                             const char* weights)
    : CWindow(statusParent(parent), TPtr<CRect>(), WDW_CHILD | WDW_RELATIVE, ""),
      paneAttributes_(paneAttributes),
      weights_(new CRecord(weights ? weights : "")) {
    SetTypeCode(kType);
    // The panes are given the bar's height: asked to fill their area, they would leave the bar
    // out of it, the bar being their parents' status window.
    const int32_t high = lines * GetFont()->GetLineHigh() + 4;
    MoveWindow(new CRect(0, -1, 0, high));
    for (int16_t i = 1; i <= weights_->Number(); ++i) sum_ += uint32_t(weights_->GetLongField(i));
    const int32_t wide = statusParent(parent)->GetSize()->X();
    int32_t x = 0;
    for (int32_t pane = 1; pane <= PaneCount(); ++pane) {
        const int32_t paneWidth = paneWide(pane, wide);
        new CStaticWindow(this, new CRect(x, 0, paneWidth, high), paneAttributes_, "");
        x += paneWidth;
    }
    statusParent(parent)->SetStatusWindow(this);
}

int32_t CStatusWindow::paneWide(int32_t pane, int32_t width) const {
    if (sum_ == 0) return width / PaneCount();
    return int32_t(int64_t(width) * weights_->GetLongField(int16_t(pane)) / int64_t(sum_));
}

bool CStatusWindow::OnEvent(CEvent* event) {
    switch (event->What()) {
        case WDE_MOVE:
            if (onMove(event)) return true;
            break;
        // The parent hands its show-text events over: one the bar cannot show goes no further,
        // or it would come back to the bar.
        case WDE_NSHOWTEXT: return onShowText(event);
        // The bar's own size and paint: handed to the parent, they would resize and paint it.
        case WDE_SIZE: return onSize(event);
        case WDE_PAINT: onPaint(event); return true;
        default: break;
    }
    return CReceiver::OnEvent(event);
}

bool CStatusWindow::onMove(CEvent*) {
    if (!IsOpen()) return true;
    MoveWindow(new CRect(GetPlaceRect()));
    const int32_t wide = GetSize()->X();
    const int32_t high = GetRect()->High();
    int32_t x = 0;
    int32_t pane = 1;
    for (TPtr<CItem> item = GetHeadItem(); item; item = item->NextSibItem(), ++pane) {
        TL_ASSERT_AS(item->Isa(iStaticWindow), "simple: StaticWindow");
        const int32_t paneWidth = paneWide(pane, wide);
        static_cast<CStaticWindow*>(item.Ptr())->MoveWindow(new CRect(x, 0, paneWidth, high));
        x += paneWidth;
    }
    return true;
}

// The argument word is taken as the payload only when it is the event's item, a payload that
// names its text: a number is never read as an address.
bool CStatusWindow::onShowText(CEvent* event) {
    CAtom* payload = event->Item();
    if (!payload || event->GetArg() != uintptr_t(payload) || !payload->Isa(iNotify)) return false;
    auto* notify = static_cast<CNotify*>(payload);
    if (notify->NumberWords() || CList::Number() == 0) return false;
    auto pane = int32_t(reinterpret_cast<intptr_t>(notify->Data1()));
    if (pane < 1 || pane > CList::Number()) pane = 1;
    TPtr<CItem> item = GetHeadItem();
    for (int32_t i = 1; i < pane; ++i) item = item->NextSibItem();
    TL_ASSERT_AS(item->Isa(iStaticWindow), "simple: StaticWindow");
    static_cast<CStaticWindow*>(item.Ptr())->SetText(static_cast<const char*>(notify->Data2()));
    return true;
}
