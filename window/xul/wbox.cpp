// Box layout: the two passes of a container, its painting, and the root window, group box,
// radio group and deck built on it.
#include "window/xul/wbox.h"

#include <algorithm>

#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/system/events/codes.h"
#include "window/system/windows/window.h"
#include "window/xul/formwind.h"
#include "window/xul/wbuilder.h"
#include "window/xul/wbutton.h"
#include "window/xul/wscroll.h"

CWBox::CWBox(CWindow* window, const char* tag, EBoxType type) : CWidget(window, tag) {
    SetTypeCode(kType);
    // This is the direction until SetMinSize finds another one in the form's attribute.
    boxType = type;
}

bool CWBox::Open() {
    if (!CWidget::Open()) return false;
    bool opened = true;
    eachChild([&](CWidget* child) {
        // The first child that fails to open ends the walk, and the children after it stay closed.
        // The false travels up through the enclosing boxes to the form window, which reports it.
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
    // A failed build reports itself and leaves the box as it was.
    CWBuilder builder;
    builder.Build(window, this);
    // This runs after the build, so it walks the children as the build left them and templates
    // nested in them are expanded too.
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
    const anAxisPair own = {child->GetMinWide(), child->GetMinHigh()};
    const anAxisPair before = {ml, mt};
    const anAxisPair after = {mr, mb};
    // Along the box the children add up, across it the largest counts. In a vertical box with
    // margins of 5, which starts at 10 by 10, a child of 100 by 20 gives 110 by 35, and a second
    // of 60 by 20 gives 110 by 60.
    anAxisPair least = {minWide, minHigh};
    const int along = alongAxis();
    for (const int a : {0, 1}) {
        if (along == kNoAxis) {
            least[a] = std::max(least[a], own[a]) + after[a];
        } else if (a == along) {
            least[a] += own[a] + after[a];
        } else {
            least[a] = std::max(least[a], own[a] + before[a] + after[a]);
        }
    }
    // The sums are made in 64 bits, where a few 32-bit lengths cannot overflow, and are cut back
    // to the range of a length at the end.
    minWide = clampLength(least[0]);
    minHigh = clampLength(least[1]);
}

int32_t CWBox::SetMinSize() {
    // A zero answer means that the form names no direction, and the box keeps the type it has.
    if (const EBoxType orient = getBoxTypeAttribute()) boxType = orient;
    margins = getMarginsAttribute();
    // The margins travel in a rectangle, but its Wide and High are not a size here: they hold the
    // right and bottom margins.
    const int64_t ml = margins->Left();
    const int64_t mt = margins->Top();
    const int64_t mr = margins->Wide();
    const int64_t mb = margins->High();
    minWide = clampLength(ml + mr);
    minHigh = clampLength(mt + mb);
    subFlex = 0;
    eachChild([&](CWidget* child) {
        // A hidden child is not measured and adds neither length nor flex.
        if (child->Hidden()) return true;
        // Each child's SetMinSize answers its flex, so measuring and adding up take one pass.
        // Children with flex 1, 0 and 3 make subFlex 4, the number layOut later divides by.
        subFlex = clampLength(int64_t(subFlex) + child->SetMinSize());
        // A spacer brings its flex into the sum but no length or margin of its own.
        if (!child->Isa(iWSpacer)) addChildMinimum(child, ml, mt, mr, mb);
        return true;
    });
    // The box's own minimum can raise what the children need but not lower it.
    minWide = clampLength(std::max(minWide, getMinWide()));
    minHigh = clampLength(std::max(minHigh, getMinHigh()));
    SysLog::Log('W', "WBox::SetMinSize: subflex=% 4d, wide=% 4d, high=% 4d, %s", subFlex, minWide,
                minHigh, GetTextPtr());
    return getFlexAttribute();
}

// ---- layout ----

void CWBox::SetSize(int32_t w, int32_t h) { layOut(w, h, 0, 0); }

int CWBox::alongAxis() const {
    // Whatever is neither vertical nor stacked runs horizontally, an unknown type included.
    if (boxType == btVertical) return 1;
    return boxType == btStacked ? kNoAxis : 0;
}

// Each axis the same way: x and widths at 0, y and heights at 1.
void CWBox::layOut(int32_t w, int32_t h, int32_t scrollX, int32_t scrollY) {
    // The size is stored as given, even when it is below the minimum. The root window depends on
    // this: it compares high with minHigh to tell whether it needs a scroll bar.
    wide = w;
    high = h;
    margins = getMarginsAttribute();
    // The margin before the children (with the caption's upper half) and the one after them,
    // which also stands between them along the box.
    const anAxisPair caption = {0, captionHigh};
    const anAxisPair before = {margins->Left(), margins->Top()};
    const anAxisPair after = {margins->Wide(), margins->High()};
    // Scrolling moves the children and not the box: with scrollY at 40 each coordinate that starts
    // from this corner lies 40 higher.
    const anAxisPair corner = {int64_t(left) - scrollX, int64_t(top) - scrollY};
    const anAxisPair given = {w, h};
    const anAxisPair least = {minWide, minHigh};
    const int along = alongAxis();
    anAxisPair at{};
    anAxisPair room{};
    for (const int a : {0, 1}) {
        at[a] = corner[a] + before[a] + caption[a] / 2;
        // The room is what remains between the margins, taken from the larger of minimum and given
        // size. A minimum of 60, a given height of 100 and margins of 5 leave 90, and without a
        // caption that is 40 beyond what the children need.
        room[a] = std::max(least[a], given[a]) - caption[a] / 2 - before[a] - after[a];
    }
    // The flexible children share the room along the box beyond the minimum; a stack shares none.
    const int64_t extra =
        subFlex != 0 && along != kNoAxis
            ? room[along] - (least[along] - caption[along] - before[along] - after[along])
            : 0;
    // A tab row gives every fixed child its minimum, as does a box of an unknown type; the others
    // stretch their fixed children across (a stack: those with children, in both directions).
    const bool stretches =
        !Isa(iWTabs) && (boxType == btStacked || boxType == btVertical || boxType == btHorizontal);
    eachChild([&](CWidget* child) {
        // A caption takes no part in the flow; the group box places it itself once this layout is
        // done.
        if (child->Isa(iWCaption)) return true;
        const int64_t flex = child->getFlexAttribute();
        // The test of subFlex also keeps the division below from dividing by zero.
        const bool fixed = flex == 0 || subFlex == 0;
        // With 40 to share, flex 1 and flex 3 get 10 and 30. The division rounds down, so 100
        // shared by three equal children gives 33 each and leaves one over. The product is made in
        // 128 bits because both factors are 64 bits wide, and a negative share becomes 0.
        const int64_t share =
            fixed ? 0 : clampLength(std::max<__int128>(0, __int128(extra) * flex / subFlex));
        const anAxisPair own = {child->GetMinWide(), child->GetMinHigh()};
        const anAxisPair kept = {child->Wide(), child->High()};
        anAxisPair size{};
        for (const int a : {0, 1}) {
            // A flexible child gets its minimum plus its share along the box and exactly the room
            // across it. In a stack no axis is the one along, so such a child gets the room both
            // ways.
            if (!fixed) {
                size[a] = a == along ? own[a] + share : room[a];
            } else if (!stretches || a == along) {
                size[a] = own[a];
            } else if (along == kNoAxis && !child->HasChildNodes()) {
                // A childless fixed member of a stack keeps the size it already has.
                size[a] = kept[a];
            } else {
                // A fixed child is stretched to the room but not squeezed: with room 90, one that
                // needs 60 gets 90 and one that needs 120 gets 120.
                size[a] = std::max(room[a], own[a]);
            }
        }
        child->Place(clampLength(at[0]), clampLength(at[1]), clampLength(size[0]),
                     clampLength(size[1]));
        // The next position follows from the size the child really has after Place, which need not
        // be the one asked for.
        const anAxisPair placed = {child->Wide(), child->High()};
        if (along == kNoAxis) {
            at = corner;
        } else {
            // The margin after a child doubles as the gap to the next. From 5, a child 20 long
            // with a margin of 5 puts the next one at 30, while a spacer adds no gap beyond its
            // own length.
            const int64_t gap = child->Isa(iWSpacer) ? 0 : after[along];
            at[along] = clampLength(at[along] + placed[along] + gap);
        }
        SysLog::Log('W', "WBox::SetSize: % 4d, % 4d, % 4d, % 4d, % 4d, % 4d, % 3d, % 3d, %s",
                    child->Left(), child->Top(), child->Wide(), child->High(), clampLength(at[0]),
                    clampLength(at[1]), clampLength(room[0]), clampLength(room[1]),
                    child->GetTextPtr());
        // This must follow Place, because a child box starts its own layout from its left and top.
        child->SetSize(child->Wide(), child->High());
        return true;
    });
}

// ---- painting ----

bool CWBox::paintBox(TPtr<CCanvas> canvas) {
    // With debugging on, the box is framed in red for a stack, green for a column and blue for a
    // row. The frame comes before the children, who may paint over it, and its colour is taken
    // back before they start.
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
    // The box's own widget painting comes after the children, and is left out when one of them has
    // failed.
    return painted && CWidget::paint(canvas);
}

bool CWBox::paint(TPtr<CCanvas> canvas) {
    // Hidden counts as painted; a false here would stop the parent before the remaining children.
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

// The form window also holds the bar as a child, so it would outlive this widget if it were not
// taken out there.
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

// Content 1000 high in a window of 600 can be scrolled from 0 to 400. If the window grows to 1200
// the upper limit becomes 0, and the content returns to the top. The width works the same way.
void CWWindow::SetSize(int32_t w, int32_t h) {
    // A window grown past its content, or content that shrank, leaves nothing hidden above.
    vScrollPos =
        clampLength(std::clamp<int64_t>(vScrollPos, 0, std::max<int64_t>(0, int64_t(minHigh) - h)));
    hScrollPos =
        clampLength(std::clamp<int64_t>(hScrollPos, 0, std::max<int64_t>(0, int64_t(minWide) - w)));
    layOut(w, h, hScrollPos, vScrollPos);
}

void CWWindow::placeScroller() {
    // Both numbers must be current: minHigh comes from SetMinSize and high from SetSize, and paint
    // calls this after them.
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
    // Range and position are handed over at each painting, so the bar follows a changed size or a
    // scroll made from elsewhere.
    vScroller->SetInfo(minHigh, high, vScrollPos);
}

bool CWWindow::paint(TPtr<CCanvas> canvas) {
    if (hidden) {
        // The bar is a child of the form window and not of this widget, so hiding the root does
        // not take it away.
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
    // The positions are stored unchecked, since SetSize brings them into range and moves the
    // children. The repaint then shows the result.
    hScrollPos = x;
    vScrollPos = y;
    SetSize(wide, high);
    window->Invalidate(GetRect(), true);
}

void CWWindow::onVScroll(CDOMEvent* event) {
    const int32_t low = static_cast<CUIEvent*>(event)->Detail() & 0xFFFF;
    // The event carries just 16 bits of the position, at most 65535. The bar knows the full value
    // and is preferred when there is one.
    const int32_t position = vScroller ? vScroller->GetPosition() : low;
    scrollTo(hScrollPos, std::max(0, position));
}

void CWWindow::onHScroll(CDOMEvent* event) {
    const int32_t position = static_cast<CUIEvent*>(event)->Detail() & 0xFFFF;
    // An unchanged position would cost a layout and a repaint for nothing.
    if (position != hScrollPos) scrollTo(position, vScrollPos);
}

// ---- group box ----

CWGroupBox::CWGroupBox(CWindow* window, const char* tag) : CWBox(window, tag, btVertical) {
    SetTypeCode(kType);
}

CWidget* CWGroupBox::GetCaption() const {
    // The caption is remembered by reference and may since have been moved out of the group. It
    // counts just while this box is still its parent.
    return caption && caption->ParentPtr() == this ? caption.Ptr() : nullptr;
}

int32_t CWGroupBox::SetMinSize() {
    if (const EBoxType orient = getBoxTypeAttribute()) boxType = orient;
    captionWide = 0;
    captionHigh = 0;
    // The caption is measured before the other children because its height goes into the starting
    // minimum below.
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
    // With margins of 5 and a caption of 50 by 16 the group starts at 55 by 21. In a column, a
    // child of 100 by 20 then makes it 110 by 46; the right and bottom margins come in with the
    // children.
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
            // With margins of 5, children 100 and 60 wide make 110 and then 175. The height
            // follows the tallest child, with the caption and both margins added.
            minWide = clampLength(minWide + cw + mr);
            minHigh = clampLength(std::max<int64_t>(minHigh, ch + mt + captionHigh + mb));
        }
        // A spacer returns before this line, so the row starts over at the first child that has a
        // length.
        first = false;
        return true;
    });
    // The caption's width is compared again because a row has dropped it from the running sum.
    minWide = clampLength(std::max({minWide, captionWide, getMinWideAttribute()}));
    minHigh = clampLength(std::max(minHigh, getMinHighAttribute()));
    SysLog::Log('W', "WBox::SetMinSize: subflex=% 4d, wide=% 4d, high=% 4d, %s", subFlex, minWide,
                minHigh, GetTextPtr());
    return getFlexAttribute();
}

void CWGroupBox::SetSize(int32_t w, int32_t h) {
    // The box goes first: it stores wide and high, from which the caption's place is worked out.
    CWBox::SetSize(w, h);
    CWidget* shown = GetCaption();
    if (!shown) return;
    // Where paint draws the caption's label, at the caption's own size.
    int64_t x = int64_t(left) + 8;
    if (align & alignCenter) {
        // In a group 200 wide a caption of 50 is centred at 75 from the left. In one only 60 wide
        // the sum gives 5, and the inset of 8 wins.
        x = std::max<int64_t>(x, left + (int64_t(wide) - captionWide) / 2);
    } else if (align & alignRight) {
        x = std::max<int64_t>(x, int64_t(left) + wide - captionWide);
    }
    const int64_t y = align & alignBottom ? int64_t(top) + high : int64_t(top);
    shown->Place(clampLength(x), clampLength(y), captionWide, captionHigh);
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
        // The frame's upper edge runs through the middle of the caption: a caption 16 high moves
        // it down by 8 and shortens it by 8. layOut moves the children down by the same half.
        canvas->RoundRect(left, clampLength(int64_t(top) + half), wide,
                          clampLength(int64_t(high) - half), 8, 8, fillSolid);
        // The font must be set before the label is measured below, or the centred and
        // right-aligned positions would belong to another font.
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
    // The children come after the frame, whose solid fill would otherwise cover them.
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- radio group ----

CWRadioGroup::CWRadioGroup(CWindow* window, const char* tag) : CWGroupBox(window, tag) {
    SetTypeCode(kType);
}

void CWRadioGroup::selectRadio(CWidget* radio, bool select) {
    // The attribute is the radio's state, the same one that is searched when the group opens. A
    // radio without a paint rectangle is changed but not repainted.
    radio->SetAttribute("selected", select ? "true" : "false");
    if (TPtr<CRect> shown = radio->GetPaintRect()) window->Invalidate(shown, true);
}

namespace {

// The first radio at or below the widget whose "selected" is set; null when there is none.
CWidget* selectedBelow(CWidget* widget) {
    CWidget* found = nullptr;
    widget->eachChild([&](CWidget* child) {
        if (child->Isa(iWRadio) && static_cast<CWRadio*>(child)->getCheckedAttribute()) {
            found = child;
        } else {
            // Anything that is not a chosen radio is searched in its turn, depth first, so radios
            // inside nested boxes are found as well.
            found = selectedBelow(child);
        }
        // The walk stops at the first find, so when several are set in the form the first in
        // document order wins.
        return !found;
    });
    return found;
}

}  // namespace

bool CWRadioGroup::Open() {
    if (!CWGroupBox::Open()) return false;
    // Without this the group would leave a radio chosen in the form when another is clicked.
    if (!selectedRadio) selectedRadio = selectedBelow(this);
    return true;
}

void CWRadioGroup::onClick(CDOMEvent* event) {
    // The detail of a click is its count, so the second click of a double click is ignored.
    if (static_cast<CUIEvent*>(event)->Detail() != 1) return;
    TPtr<CNode> target = event->Target();
    // Clicks on other parts of the group arrive here too and change nothing, nor does a click on
    // the radio already chosen.
    if (!target || !target->Isa(iWRadio) || target.Ptr() == selectedRadio.Ptr()) return;
    // The old radio is cleared while selectedRadio still names it, before the new one takes its
    // place.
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
        // Positions count from 1, so 0, a negative number or one past the last child finds
        // nothing.
        if (++n == position) found = child;
        return !found;
    });
    return found;
}

int32_t CWDeck::selection() const {
    // The attribute counts from 0 and the deck from 1: "2" means the third child. An index of -1
    // gives 0, which is turned into the first child.
    const int32_t chosen = StrToShort(ownText("selectedIndex").c_str()) + 1;
    return chosen == 0 ? 1 : chosen;
}

bool CWDeck::SetAttribute(const char* name, const char* value) {
    // The old index has to be read before the base class overwrites the attribute, or the card
    // being left could not be found.
    const int32_t old = StrToShort(ownText("selectedIndex").c_str()) + 1;
    const bool set = CElement::SetAttribute(name, value);
    if (name && std::string_view(name) == "selectedIndex") {
        // The scroll bars of the card being left are put away at once. Showing and hiding the
        // cards themselves waits for the painting that the invalidation asks for.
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
    // shownIndex remembers the selection last applied, so the children are switched just when it
    // has changed. An index past the last child hides them all.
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
    // This follows the switch, so the box passes over the cards just hidden and paints the chosen
    // one.
    const bool painted = CWBox::paint(canvas);
    canvas->PopStyles();
    return painted;
}
