// Box layout: the two passes of a container, its painting, and the root window, group box,
// radio group and deck built on it.
#include "window/xul/wbox.h"

#include <algorithm>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/events/codes.h"
#include "window/system/windows/window.h"
#include "window/xul/formwind.h"
#include "window/xul/wscroll.h"

CWBox::CWBox(CWindow* window, const char* tag, EBoxType type) : CWidget(window, tag) {
    SetTypeCode(kType);
    boxType = type;
}

bool CWBox::Open() {
    if (!CWidget::Open()) return false;
    bool opened = true;
    eachChild([&](CWidget* child) {
        opened = child->Open();
        return opened;
    });
    return opened;
}

void CWBox::HideScrollers() {
    eachChild([](CWidget* child) {
        child->HideScrollers();
        return true;
    });
}

void CWBox::InitTemplates() {
    eachChild([](CWidget* child) {
        child->InitTemplates();
        return true;
    });
}

void CWBox::ValidateForm() {
    CWidget::ValidateForm();
    eachChild([](CWidget* child) {
        child->ValidateForm();
        return true;
    });
}

// ---- minimum size ----

void CWBox::addChildMinimum(CWidget* child, int64_t ml, int64_t mt, int64_t mr, int64_t mb) {
    const int64_t cw = child->GetMinWide();
    const int64_t ch = child->GetMinHigh();
    switch (boxType) {
        case btStacked:
            minWide = clampLength(std::max<int64_t>(minWide, cw) + mr);
            minHigh = clampLength(std::max<int64_t>(minHigh, ch) + mb);
            break;
        case btVertical:
            minWide = clampLength(std::max<int64_t>(minWide, cw + ml + mr));
            minHigh = clampLength(minHigh + ch + mb);
            break;
        default:
            minWide = clampLength(minWide + cw + mr);
            minHigh = clampLength(std::max<int64_t>(minHigh, ch + mt + mb));
            break;
    }
}

int32_t CWBox::SetMinSize() {
    if (const EBoxType orient = getBoxTypeAttribute()) boxType = orient;
    margins = getMarginsAttribute();
    const int64_t ml = margins->Left();
    const int64_t mt = margins->Top();
    const int64_t mr = margins->Wide();
    const int64_t mb = margins->High();
    minWide = clampLength(ml + mr);
    minHigh = clampLength(mt + mb);
    subFlex = 0;
    eachChild([&](CWidget* child) {
        if (child->Hidden()) return true;
        subFlex = clampLength(int64_t(subFlex) + child->SetMinSize());
        if (!child->Isa(iWSpacer)) addChildMinimum(child, ml, mt, mr, mb);
        return true;
    });
    minWide = clampLength(std::max(minWide, getMinWide()));
    minHigh = clampLength(std::max(minHigh, getMinHigh()));
    SysLog::Log('W', "WBox::SetMinSize: subflex=% 4d, wide=% 4d, high=% 4d, %s", subFlex, minWide,
                minHigh, GetTextPtr());
    return getFlexAttribute();
}

// ---- layout ----

void CWBox::SetSize(int32_t w, int32_t h) { layOut(w, h, 0, 0); }

void CWBox::layOut(int32_t w, int32_t h, int32_t scrollX, int32_t scrollY) {
    wide = w;
    high = h;
    margins = getMarginsAttribute();
    const int64_t ml = margins->Left();
    const int64_t mt = margins->Top();
    const int64_t mr = margins->Wide();
    const int64_t mb = margins->High();
    const int64_t halfCaption = captionHigh / 2;
    const int64_t cornerX = int64_t(left) - scrollX;
    const int64_t cornerY = int64_t(top) - scrollY;
    int64_t x = cornerX + ml;
    int64_t y = cornerY + mt + halfCaption;
    const int64_t availW = std::max(minWide, w) - ml - mr;
    const int64_t availH = std::max(minHigh, h) - halfCaption - mt - mb;
    int64_t extra = 0;
    if (subFlex != 0) {
        if (boxType == btVertical) {
            extra = availH - (minHigh - captionHigh - mt - mb);
        } else if (boxType != btStacked) {
            extra = availW - (minWide - ml - mr);
        }
    }
    const bool tabRow = Isa(iWTabs);
    eachChild([&](CWidget* child) {
        if (child->Isa(iWCaption)) return true;
        const int64_t flex = child->getFlexAttribute();
        const int64_t cw = child->GetMinWide();
        const int64_t ch = child->GetMinHigh();
        int64_t childWide = cw;
        int64_t childHigh = ch;
        const bool fixed = flex == 0 || subFlex == 0;
        // A tab row gives every fixed child its minimum, as does a box of an unknown type.
        if (fixed && !tabRow && boxType == btStacked) {
            if (child->HasChildNodes()) {
                childWide = std::max(availW, cw);
                childHigh = std::max(availH, ch);
            } else {
                childWide = child->Wide();
                childHigh = child->High();
            }
        } else if (fixed && !tabRow && boxType == btVertical) {
            childWide = std::max(availW, cw);
        } else if (fixed && !tabRow && boxType == btHorizontal) {
            childHigh = std::max(availH, ch);
        } else if (!fixed) {
            const int64_t share =
                clampLength(std::max<__int128>(0, __int128(extra) * flex / subFlex));
            if (boxType == btStacked) {
                childWide = availW;
                childHigh = availH;
            } else if (boxType == btVertical) {
                childWide = availW;
                childHigh = ch + share;
            } else {
                childWide = cw + share;
                childHigh = availH;
            }
        }
        child->Place(clampLength(x), clampLength(y), clampLength(childWide),
                     clampLength(childHigh));
        const bool spacer = child->Isa(iWSpacer);
        if (boxType == btStacked) {
            x = cornerX;
            y = cornerY;
        } else if (boxType == btVertical) {
            y = clampLength(y + child->High() + (spacer ? 0 : mb));
        } else {
            x = clampLength(x + child->Wide() + (spacer ? 0 : mr));
        }
        SysLog::Log('W', "WBox::SetSize: % 4d, % 4d, % 4d, % 4d, % 4d, % 4d, % 3d, % 3d, %s",
                    child->Left(), child->Top(), child->Wide(), child->High(), clampLength(x),
                    clampLength(y), clampLength(availW), clampLength(availH), child->GetTextPtr());
        child->SetSize(child->Wide(), child->High());
        return true;
    });
}

// ---- painting ----

bool CWBox::paintBox(TPtr<CCanvas> canvas) {
    if (debugOn()) {
        canvas->PushStyles();
        paintRect = GetRect();
        if (boxType == btStacked) {
            canvas->SetForeColor(uint16_t(255), uint16_t(0), uint16_t(0));
        } else if (boxType == btVertical) {
            canvas->SetForeColor(uint16_t(0), uint16_t(255), uint16_t(0));
        } else {
            canvas->SetForeColor(uint16_t(0), uint16_t(0), uint16_t(255));
        }
        canvas->Rectangle(paintRect, fillHollow);
        canvas->PopStyles();
    }
    bool painted = true;
    eachChild([&](CWidget* child) {
        painted = child->paint(canvas);
        return painted;
    });
    return painted && CWidget::paint(canvas);
}

bool CWBox::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    const bool painted = paintBox(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- the root window ----

CWWindow::CWWindow(CWindow* window, const char* tag) : CWBox(window, tag, btHorizontal) {
    SetTypeCode(kType);
}

CWWindow::~CWWindow() { dropScroller(); }

void CWWindow::dropScroller() {
    if (!vScroller) return;
    if (vScroller->IsOpen()) vScroller->Close();
    // A bar that comes and goes must not pile up among the form window's children.
    if (CReceiver* parent = vScroller->Parent()) {
        parent->RemoveChild(TPtr<CReceiver>(vScroller.Ptr()));
    }
    vScroller = nullptr;
}

void CWWindow::SetSize(int32_t w, int32_t h) {
    // A window grown past its content, or content that shrank, leaves nothing hidden above.
    vScrollPos =
        clampLength(std::clamp<int64_t>(vScrollPos, 0, std::max<int64_t>(0, int64_t(minHigh) - h)));
    hScrollPos =
        clampLength(std::clamp<int64_t>(hScrollPos, 0, std::max<int64_t>(0, int64_t(minWide) - w)));
    layOut(w, h, hScrollPos, vScrollPos);
}

void CWWindow::placeScroller() {
    if (high >= minHigh) {
        dropScroller();
        return;
    }
    TPtr<CRect> rect = GetRect();
    if (!vScroller) {
        vScroller = new CWScrollBar(window, rect, WDW_VSCROLL, this);
        vScroller->Open();
    } else {
        vScroller->Move(rect);
    }
    vScroller->SetInfo(minHigh, high, vScrollPos);
}

bool CWWindow::paint(TPtr<CCanvas> canvas) {
    if (hidden) {
        dropScroller();
        return true;
    }
    canvas->PushStyles();
    setColorsAndClear(canvas);
    placeScroller();
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}

void CWWindow::scrollTo(int32_t x, int32_t y) {
    hScrollPos = x;
    vScrollPos = y;
    SetSize(wide, high);
    window->Invalidate(GetRect(), true);
}

void CWWindow::onVScroll(CDOMEvent* event) {
    const int32_t low = static_cast<CUIEvent*>(event)->Detail() & 0xFFFF;
    const int32_t position = vScroller ? vScroller->GetPosition() : low;
    scrollTo(hScrollPos, std::max(0, position));
}

void CWWindow::onHScroll(CDOMEvent* event) {
    const int32_t position = static_cast<CUIEvent*>(event)->Detail() & 0xFFFF;
    if (position != hScrollPos) scrollTo(position, vScrollPos);
}

// ---- group box ----

CWGroupBox::CWGroupBox(CWindow* window, const char* tag) : CWBox(window, tag, btVertical) {
    SetTypeCode(kType);
}

CWidget* CWGroupBox::GetCaption() const {
    return caption && caption->ParentPtr() == this ? caption.Ptr() : nullptr;
}

int32_t CWGroupBox::SetMinSize() {
    if (const EBoxType orient = getBoxTypeAttribute()) boxType = orient;
    captionWide = 0;
    captionHigh = 0;
    if (CWidget* shown = GetCaption()) {
        shown->SetMinSize();
        captionWide = shown->GetMinWide();
        captionHigh = shown->GetMinHigh();
    }
    margins = getMarginsAttribute();
    const int64_t ml = margins->Left();
    const int64_t mt = margins->Top();
    const int64_t mr = margins->Wide();
    const int64_t mb = margins->High();
    minWide = clampLength(ml + captionWide);
    minHigh = clampLength(mt + captionHigh);
    subFlex = 0;
    bool first = true;
    eachChild([&](CWidget* child) {
        if (child->Isa(iWCaption)) return true;
        subFlex = clampLength(int64_t(subFlex) + child->SetMinSize());
        if (child->Isa(iWSpacer)) return true;
        const int64_t cw = child->GetMinWide();
        const int64_t ch = child->GetMinHigh();
        if (boxType == btStacked || boxType == btVertical) {
            addChildMinimum(child, ml, mt, mr, mb);
        } else {
            // A row starts over from the left margin.
            if (first) minWide = clampLength(ml);
            minWide = clampLength(minWide + cw + mr);
            minHigh = clampLength(std::max<int64_t>(minHigh, ch + mt + captionHigh + mb));
        }
        first = false;
        return true;
    });
    minWide = clampLength(std::max({minWide, captionWide, getMinWideAttribute()}));
    minHigh = clampLength(std::max(minHigh, getMinHighAttribute()));
    SysLog::Log('W', "WBox::SetMinSize: subflex=% 4d, wide=% 4d, high=% 4d, %s", subFlex, minWide,
                minHigh, GetTextPtr());
    return getFlexAttribute();
}

bool CWGroupBox::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    setColorsAndClear(canvas);
    CWidget* shown = GetCaption();
    if (!shown) {
        canvas->RoundRect(left, top, wide, high, 8, 8, fillSolid);
    } else {
        const int32_t half = captionHigh / 2;
        canvas->RoundRect(left, clampLength(int64_t(top) + half), wide,
                          clampLength(int64_t(high) - half), 8, 8, fillSolid);
        canvas->SetFont(shown->GetWidgetFont());
        const std::string label = shown->getLabelAttribute();
        if (!label.empty()) {
            int64_t x = int64_t(left) + 8;
            int64_t y = top;
            const int64_t textWide = canvas->GetTextWide(label.c_str());
            if (align & alignCenter) {
                x = std::max(x, left + (wide - textWide) / 2);
            } else if (align & alignRight) {
                x = std::max(x, left + wide - textWide);
            }
            if (align & alignBottom) y = int64_t(top) + high;
            // Opaque, with a blank either side: the caption covers the frame line behind it.
            canvas->Text(clampLength(x), clampLength(y), " ", -1, false);
            canvas->Text(label.c_str(), -1, false);
            canvas->Text(" ", -1, false);
        }
    }
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- radio group ----

CWRadioGroup::CWRadioGroup(CWindow* window, const char* tag) : CWGroupBox(window, tag) {
    SetTypeCode(kType);
}

void CWRadioGroup::selectRadio(CWidget* radio, bool select) {
    radio->SetAttribute("selected", select ? "true" : "false");
    if (TPtr<CRect> shown = radio->GetPaintRect()) window->Invalidate(shown, true);
}

void CWRadioGroup::onClick(CDOMEvent* event) {
    if (static_cast<CUIEvent*>(event)->Detail() != 1) return;
    TPtr<CNode> target = event->Target();
    if (!target || !target->Isa(iWRadio) || target.Ptr() == selectedRadio.Ptr()) return;
    if (selectedRadio) selectRadio(selectedRadio, false);
    selectedRadio = static_cast<CWidget*>(target.Ptr());
    selectRadio(selectedRadio, true);
}

// ---- deck ----

CWDeck::CWDeck(CWindow* window, const char* tag) : CWBox(window, tag, btStacked) {
    SetTypeCode(kType);
}

CWidget* CWDeck::childAt(int32_t position) const {
    CWidget* found = nullptr;
    int32_t n = 0;
    eachChild([&](CWidget* child) {
        if (++n == position) found = child;
        return !found;
    });
    return found;
}

int32_t CWDeck::selection() const {
    const int32_t chosen = StrToShort(ownText("selectedIndex").c_str()) + 1;
    return chosen == 0 ? 1 : chosen;
}

bool CWDeck::SetAttribute(const char* name, const char* value) {
    const int32_t old = StrToShort(ownText("selectedIndex").c_str()) + 1;
    const bool set = CElement::SetAttribute(name, value);
    if (name && std::string_view(name) == "selectedIndex") {
        if (CWidget* before = childAt(old)) before->HideScrollers();
        paintRect = GetRect();
        window->Invalidate(paintRect, true);
    }
    return set;
}

bool CWDeck::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    const int32_t chosen = selection();
    if (chosen != shownIndex) {
        int32_t n = 0;
        eachChild([&](CWidget* child) {
            if (++n == chosen) {
                child->Show();
            } else {
                child->Hide();
            }
            return true;
        });
        shownIndex = chosen;
    }
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}
