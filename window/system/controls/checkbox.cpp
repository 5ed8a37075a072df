/*
 * Draws check boxes, radio buttons and group boxes on a canvas and turns a left-button release
 * into a change of state. The checked flag and link name of a radio button live in its CCheckBox
 * base, along with the mouse handling; the painting is its own. A release goes to bound
 * procedures, then to the owner, and flips the flag when nobody takes it, and the repaint shows
 * the result.
 */
#include "window/system/controls/checkbox.h"

#include <vector>

#include "window/system/events/codes.h"
#include "window/system/events/notify.h"
#include "window/system/graphics/canvas.h"

namespace {

// The owner's last chance at a release before the box toggles.
constexpr uint32_t checkRelease = 0x8431;
// White and black of the box and the tick.
constexpr uint32_t boxBackground = 0x8000003B;
constexpr uint32_t boxForeground = 0x80000032;
// The box covers 2 to 17 on both axes. The tick below is in canvas coordinates, so it does not
// follow when the box moves.
constexpr int32_t boxLeft = 2;
constexpr int32_t boxTop = 2;
constexpr int32_t boxSide = 15;
// The tick: a line through three points.
constexpr int32_t tick[3][2] = {{5, 8}, {8, 11}, {13, 6}};

// Every CR and every LF ends a line, so CR LF leaves an empty line between.
std::vector<std::string> captionLines(const char* text) {
    // Starting with one line keeps back() valid and gives an empty text one empty line.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            lines.emplace_back();
        else
            lines.back() += *p;
    }
    return lines;
}

void sunkenEdge(TPtr<CCanvas> canvas, TPtr<CRect> rect) {
    canvas->DrawEdge(rect, gui::EDGE_SUNKEN, gui::BF_RECT);
}

}  // namespace

CCheckBox::CCheckBox(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                     const char* link)
    : CStaticWindow(parent, place, attributes, text), checked_(attributes & WDW_CHECKED) {
    SetTypeCode(kType);
    SetLink(link);
    // The base measured the caption alone; the box needs room beside it.
    TPtr<CRect> own = GetPlaceRect();
    // GetSize replaces only a dimension below 1, so the requested size goes back first; otherwise
    // the base's caption width would count as requested.
    own->SetSize(place ? place->Wide() : 0, place ? place->High() : 0);
    TPtr<CPoint> size = GetSize();
    own->SetSize(size->X(), size->Y());
    calcRects();
}

// Before opening, only a dimension below 1 comes from the caption. A place of 0 by 30 with a
// caption 80 wide and a text height of 16 gives 80 + 16 + 8 = 104 by 30.
TPtr<CPoint> CCheckBox::GetSize() {
    if (IsOpen()) return CBasicWindow::GetSize();
    TPtr<CRect> own = GetPlaceRect();
    TPtr<CPoint> size = new CPoint(own->Wide(), own->High());
    if (size->X() >= 1 && size->Y() >= 1) return size;
    TPtr<CPoint> text = withBox(CBasicWindow::GetMinSize());
    if (size->X() < 1) size->SetX(text->X());
    if (size->Y() < 1) size->SetY(text->Y());
    return size;
}

TPtr<CPoint> CCheckBox::GetMinSize() { return withBox(CBasicWindow::GetMinSize()); }

// Changes the point it is given and returns it. Halving drops the remainder: a text height of 15
// adds 15 + 7 = 22. Without a font nothing is added.
TPtr<CPoint> CCheckBox::withBox(TPtr<CPoint> size) {
    TPtr<CFont> font = GetFont();
    const int32_t high = font ? font->GetTextHigh() : 0;
    size->SetX(size->X() + high + high / 2);
    return size;
}

// Sends no WDE_NSETTOON, so setting a box from code or through SetLinkedButton starts no further
// round of link notices.
void CCheckBox::SetButton(bool on) {
    SetDirty(true);
    checked_ = on;
    repaint();
}

void CCheckBox::repaint() {
    if (IsOpen()) Invalidate(TPtr<CRect>(), true);
}

bool CCheckBox::sameLink(const char* link) const {
    return link && *link && !link_.empty() && link_ == link;
}

void CCheckBox::SetLinkedButton(const char* link, bool on) {
    if (sameLink(link)) SetButton(on);
}

bool CCheckBox::GetLinkedButton(const char* link) { return sameLink(link) && GetButton(); }

bool CCheckBox::onCmdKey(CEvent* event) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(),
                                      reinterpret_cast<void*>(uintptr_t(event->Key())),
                                      reinterpret_cast<void*>(uintptr_t(event->GetMods())), 0));
    const auto arg = uintptr_t(payload.Ptr());
    if (HasProcedures() && CEvent::Send(this, this, WDS_CMDKEY, payload.Ptr(), arg)) return true;
    return CEvent::Send(Owner(), this, WDE_NCMDKEY, payload.Ptr(), arg);
}

bool CCheckBox::onLMBDown(CEvent*) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0));
    const auto arg = uintptr_t(payload.Ptr());
    if (HasProcedures() && CEvent::Send(this, this, WDS_LMBDOWN, payload.Ptr(), arg)) return true;
    return CEvent::Send(Owner(), this, WDE_LMBDOWN, payload.Ptr(), arg);
}

// A true answer from any of the three sends ends the release before the state changes. Turning off
// sends no link notice.
bool CCheckBox::onLMBUp(CEvent* event) {
    TPtr<CNotify> payload(new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0));
    const auto arg = uintptr_t(payload.Ptr());
    if (HasProcedures() && CEvent::Send(this, this, WDS_LMBUP, payload.Ptr(), arg)) return true;
    if (CEvent::Send(Owner(), this, WDE_NLMBUP, payload.Ptr(), arg)) return true;
    if (CEvent::Send(Owner(), this, checkRelease, payload.Ptr(), arg)) return true;
    SetDirty(true);
    checked_ = !checked_;
    if (checked_ && !link_.empty()) {
        // The state is already on when the owner hears of it, and the repaint follows the send, so
        // it shows whatever the handlers left.
        TPtr<CNotify> on(
            new CNotify(this, event->GetPlace(), const_cast<char*>(link_.c_str()), nullptr, 0));
        CEvent::Send(Owner(), this, WDE_NSETTOON, on.Ptr(), uintptr_t(on.Ptr()));
    }
    repaint();
    return true;
}

void CCheckBox::paintFrame(TPtr<CCanvas> canvas) {
    if (framed()) sunkenEdge(canvas, GetClientRect());
}

bool CCheckBox::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    paintFrame(canvas);
    canvas->PushStyles();
    TPtr<CRect> box = new CRect(boxLeft, boxTop, boxSide, boxSide);
    canvas->SetBackColor(boxBackground);
    canvas->Rectangle(box, fillSolid);
    sunkenEdge(canvas, box);
    canvas->SetForeColor(boxForeground);
    if (checked_) {
        canvas->SetLineStyle(gui::PS_SOLID, 2);
        canvas->MoveTo(tick[0][0], tick[0][1]);
        canvas->LineTo(tick[1][0], tick[1][1]);
        canvas->LineTo(tick[2][0], tick[2][1]);
    }
    canvas->PopStyles();
    paintCaption(canvas, boxLeft + boxSide + boxSide / 2, framed() ? 8 : 4);
    return true;
}

void CCheckBox::paintCaption(TPtr<CCanvas> canvas, int32_t x0, int32_t firstOffset) {
    const uint32_t attributes = GetAttributes();
    const int32_t edge = framed() ? 4 : 0;
    const int32_t wide = canvas->Wide();
    int32_t y = firstOffset - canvas->GetDescenderHigh();
    for (const std::string& line : captionLines(GetTextPtr())) {
        const int32_t lineWide = canvas->GetTextWide(line.c_str());
        int32_t x = x0 + edge;
        if (attributes & WDW_ATCENTER)
            x = x0 + (wide - x0 - lineWide - edge) / 2;
        else if (attributes & WDW_RIGHT)
            x = wide - lineWide - edge;
        canvas->Text(x, y, line.c_str(), int32_t(line.size()), false);
        y += canvas->GetTextHigh();
    }
}

CRadioButton::CRadioButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                           const char* text, const char* link)
    : CCheckBox(parent, place, attributes, text, link) {
    SetTypeCode(kType);
}

bool CRadioButton::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    paintFrame(canvas);
    const int32_t high = canvas->GetTextHigh();
    const int32_t margin = high / 4;
    // A text height of 16 gives a margin of 4, a diameter of 12 raised to 13 and a centre at 10.
    // An odd diameter has a middle pixel.
    int32_t diameter = high > 13 ? high * 3 / 4 : high;
    if (diameter % 2 == 0) ++diameter;
    const int32_t centre = diameter / 2 + margin;
    canvas->PushStyles();
    canvas->SetBackColor(boxBackground);
    canvas->Ellipse(margin, margin, diameter, diameter, fillSolid);
    if (GetButton()) {
        canvas->SetForeColor(boxForeground);
        canvas->SetLineStyle(gui::PS_SOLID, 2);
        canvas->Ellipse(centre - 1, centre - 1, 4, 4, fillSolid);
    }
    canvas->PopStyles();
    paintCaption(canvas, 23, framed() ? 4 : 0);
    return true;
}

CGroupBox::CGroupBox(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                     const char* link)
    : CStaticWindow(parent, place, attributes, text), link_(link ? link : "") {
    SetTypeCode(kType);
}

bool CGroupBox::Open() {
    if (!link_.empty()) {
        // Replaces a link name the radio button already had. Only direct children are visited, and
        // one added after opening keeps its own name.
        for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
            if (child->Isa(iRadioButton)) static_cast<CRadioButton*>(child)->SetLink(link_.c_str());
        }
    }
    return CWindow::Open();
}

void CGroupBox::MoveWindow(TPtr<CRect> place) {
    if (!place) return;
    // Both dimensions must be non-zero to count: 300 by 0 leaves a 200 by 80 box at 200 by 80.
    if (place->Wide() && place->High()) {
        SetSize(place);
        CWindow::MoveWindow(place);
        return;
    }
    // A zero size in a place means "as large as the area": keep the size the box has.
    TPtr<CRect> own = GetPlaceRect();
    CWindow::MoveWindow(new CRect(place->Left(), place->Top(), own->Wide(), own->High()));
}

bool CGroupBox::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    if (!(GetAttributes() & WDW_SUNKEN)) return true;
    TPtr<CRect> frame = GetClientRect();
    // At a text height of 16 the frame starts 12 lower, level with the middle of the caption drawn
    // at 4. The height shrinks equally, so the bottom edge stays.
    const int32_t drop = canvas->GetTextHigh() / 2 + 4;
    frame->SetTop(frame->Top() + drop);
    frame->SetHigh(frame->High() - drop);
    sunkenEdge(canvas, frame);
    const char* text = GetTextPtr();
    if (!*text) return true;
    const int32_t wide = canvas->Wide();
    const int32_t textWide = canvas->GetTextWide(text);
    int32_t x = 4;
    if (GetAttributes() & WDW_ATCENTER)
        x = (wide - textWide - 4) / 2;
    else if (GetAttributes() & WDW_RIGHT)
        x = wide - textWide - 4;
    canvas->Text(x, 4, text, -1, false);
    return true;
}
