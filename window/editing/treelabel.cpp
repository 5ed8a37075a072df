// The tree window's label editing and long-label tips. The label timer runs only while the
// pointer is over the window; how long the pointer has rested on a row is measured in
// milliseconds of the event clock, so the tip shows and closes at the same times whatever the
// timer's pace.
#include "window/editing/treelabel.h"

#include <algorithm>
#include <string>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "window/editing/treewind.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/app.h"

namespace {

// The label timer's pace, and how long the pointer rests on a row before its tip shows and
// before the tip closes again.
constexpr uint32_t treeLabelInterval = 10;
constexpr int32_t treeTipShowAfter = 50;
constexpr int32_t treeTipHideAfter = 500;
// The editor: the longest label it takes, and the narrowest it is.
constexpr int16_t treeEditLimit = 255;
constexpr int32_t treeEditNarrowest = 200;
// A tip shows at most a line's worth of a label, never ending inside a UTF-8 character.
constexpr size_t treeTipLongest = 1023;

std::string treeTipText(const char* text) {
    std::string tip = text ? text : "";
    if (tip.size() <= treeTipLongest) return tip;
    size_t n = treeTipLongest;
    while (n > 0 && IsUtf8Continuation(tip[n])) --n;
    return tip.substr(0, n);
}

// The tip over the label's rectangle (client coordinates), sized to its text.
TPtr<CWindow> treeOpenTip(CTreeWindow* tree, TPtr<CRect> rect, const CRender& render,
                          const char* text) {
    rect->SetSize(0, 0);
    tree->ClientToScreen(rect);
    TPtr<CWindow> tip = new CLabel(tree, rect, render, treeTipText(text).c_str());
    tip->Open();
    return tip;
}

TPtr<CTimers> treeTimers() {
    CApplication* app = CApplication::App();
    return app ? app->Timers() : TPtr<CTimers>();
}

}  // namespace

// ---- CMyEdit

CMyEdit::CMyEdit(CTreeWindow* tree, TPtr<CRect> place, const char* text)
    : CEditWindow(tree, place, 0, text, treeEditLimit, true) {}

CMyEdit::~CMyEdit() = default;

bool CMyEdit::unEvent(CEvent* event) {
    TPtr<CMyEdit> self(this);
    ++handling_;
    const bool answer = CEditWindow::unEvent(event);
    if (--handling_ == 0 && leaving_) Leave();
    return answer;
}

bool CMyEdit::onCmdKey(CEvent* event) {
    if (event->Key() == WDE_RETURN) CEvent::Send(this, this, WDE_ENDLABELEDIT, nullptr, 0);
    return false;
}

void CMyEdit::Leave() {
    leaving_ = true;
    if (handling_ > 0) return;
    leaving_ = false;
    if (CReceiver* parent = Parent()) parent->RemoveChild(TPtr<CReceiver>(this));
}

// ---- CLabel

CLabel::CLabel(CReceiver* parent, TPtr<CRect> place, const CRender& render, const char* text)
    : CBasicWindow(parent, place, WDW_POPUP | WDW_BORDER | WDW_INWINDOW, text), render_(render) {
    // As the window's own colours and font, so that the default painting keeps them.
    SetColors(new CColor(uint16_t(0), uint16_t(0), uint16_t(0)),
              new CColor(uint16_t(255), uint16_t(255), uint16_t(224)), false);
    if (TPtr<CFont> font = render_.GetFont()) {
        SetFont(font, false);
        GetPlaceRect()->SetSize(place ? place->Wide() : 0, place ? place->High() : 0);
        CBasicWindow::SetText(GetTextPtr());
    }
}

CLabel::~CLabel() = default;

// The mouse passes through to the tree, and the tree stays the active window with the keys.
bool CLabel::Open() { return openAside(gui::WS_EX_TRANSPARENT); }

// A click passed on to the tree window closes the tip while the tip is handling it.
bool CLabel::unEvent(CEvent* event) {
    TPtr<CLabel> self(this);
    return CBasicWindow::unEvent(event);
}

// ---- label editing

void CTreeWindow::EditLabel(TPtr<CTree> node) { BeginLabelEdit(node); }

void CTreeWindow::BeginLabelEdit(TPtr<CTree> node) {
    if (lineEdit || !node) return;
    CTreeNotify notice(this, System::GetMousePos(), node.Ptr(), node.Ptr(), 0);
    if (sendNode(node.Ptr(), WDE_NBEGINLABELEDIT, &notice)) return;
    TPtr<CRect> rect;
    if (!GetItemRect(node, true, rect)) return;
    int32_t wide = rect->Wide() + 4;
    wide += wide / 2;
    rect->SetWide(std::max(wide, treeEditNarrowest));
    editNode = node;
    TPtr<CMyEdit> editor = new CMyEdit(this, rect, node->GetTextPtr());
    lineEdit = TPtr<CWindow>(editor.Ptr());
    TPtr<CFont> font = renditions[node->GetRender()].GetFont();
    editor->SetFont(font ? font : GetFont(), true);
    editor->Open();
    editor->SelectAll();
    if (CApplication* app = CApplication::App()) SetOldKeyFocus(app->SetKeyFocus(editor.Ptr()));
}

// The editor leaves the tree only once its own handling has returned: Return in the editor
// ends the edit from inside that handling.
void CTreeWindow::EndLabelEdit() {
    TPtr<CMyEdit> editor(static_cast<CMyEdit*>(lineEdit.Ptr()));
    TPtr<CTree> node = editNode;
    lineEdit = nullptr;
    editNode = nullptr;
    if (!editor) return;
    if (node && editor->IsModified()) {
        const std::string text = editor->GetText();
        TL_ASSERT_AS(text.size() < 1024,
                     "strlen((const Pchar)lineEdit->GetText(0))<size_t(sizeString)");
        node->SetText(text.c_str());
        Invalidate(TPtr<CRect>(), false);
    }
    editor->Close();
    if (CApplication* app = CApplication::App()) app->SetKeyFocus(GetOldKeyFocus());
    CTreeNotify notice(this, System::GetMousePos(), node.Ptr(), node.Ptr(), 0);
    CEvent::Send(editor.Ptr(), this, WDE_NBEGINLABELEDIT, &notice, uintptr_t(&notice));
    sendOwner(WDE_NENDLABELEDIT, &notice);
    editor->Leave();
}

// ---- long-label tips

void CTreeWindow::showLongLabel() {
    if (lineEdit) return;
    hideLongLabel();
    CApplication* app = CApplication::App();
    if (!app || app->GetKeyFocus() != this || !labelNode) return;
    TPtr<CRect> rect;
    if (!GetItemRect(labelNode, true, rect)) return;
    rect->Outset(1, 1);
    rect->SetTop(rect->Top() - 2);
    CTreeNotify notice(this, TPtr<CPoint>(), labelNode.Ptr(), labelNode.Ptr(), 0);
    sendNode(labelNode.Ptr(), WDE_NLABELTIP, &notice);
    if (!notice.Data1()) sendOwner(WDE_NLABELTIP, &notice);
    const CRender& render = renditions[labelNode->GetRender()];
    if (auto* text = static_cast<char*>(notice.Data1())) {
        labelWindow = treeOpenTip(this, rect, render, text);
        delete[] text;
    } else if (rect->Left() + rect->Wide() - 4 > clientWide) {
        labelWindow = treeOpenTip(this, rect, render, labelNode->GetTextPtr());
    }
}

void CTreeWindow::hideLongLabel() {
    TPtr<CWindow> tip = labelWindow;
    labelWindow = nullptr;
    if (!tip) return;
    tip->Close();
    RemoveChild(TPtr<CReceiver>(tip.Ptr()));
}

// An inactive window shows no tip, but still closes one; the rest then counts from when the
// window is active again.
bool CTreeWindow::onLabelTimer(CEvent* event) {
    TPtr<CPoint> point = event->GetPlace();
    ScreenToClient(point);
    const bool over = GetClientRect()->InBounds(point);
    if (!over) stopLabelTimer();
    TPtr<CTree> node = over && theTree && delY ? PointToNode(point) : TPtr<CTree>();
    if (!IsActive() && !labelWindow) node = nullptr;
    if (!node || node != labelNode) {
        hideLongLabel();
        labelNode = node;
        labelTicks = 0;
        labelSince = event->When();
        return true;
    }
    const int32_t rested = int32_t(event->When() - labelSince);
    const bool due = labelTicks < treeTipShowAfter && rested >= treeTipShowAfter;
    labelTicks = rested;
    if (due) showLongLabel();
    if (rested >= treeTipHideAfter) hideLongLabel();
    return true;
}

void CTreeWindow::trackLabel() {
    if (labelTimer || !GetWindowPtr()) return;
    TPtr<CTimers> timers = treeTimers();
    if (!timers) return;
    labelTimer = new CTimer(this, WDE_LABELTIMER, 0, treeLabelInterval, timerEndless, 0, efEnabled);
    timers->InsertTimer(labelTimer);
}

void CTreeWindow::stopLabelTimer() {
    if (!labelTimer) return;
    if (TPtr<CTimers> timers = treeTimers()) timers->RemoveTimer(labelTimer, true);
    labelTimer = nullptr;
}
