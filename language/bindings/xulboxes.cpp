// Modules "CWSPACER", "CWHRULE", "CWSCROLLBAR", "CWSCRIPT", "CWBOX", "CWWINDOW", "CWGROUPBOX",
// "CWRADIOGROUP", "CWDECK", "CWBUILDER", "CWTEXT", "CWCAPTION" and "CWTEXTBOX": the layout,
// structure and text widgets of forms, the scroll bar that serves a widget, and the builder that
// fills a box from its template.
//
// Widgets are made in a window and paint on a canvas (xulguards.h). A scroll bar is a child
// window, made and opened as every window is (windowguards.h), and holds the widget it serves.
// A group box takes as its caption only a caption among its own children, and a builder builds
// only into a window.
#include "window/xul/wbuilder.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "language/bindings/xulguards.h"
#include "window/xul/wbox.h"
#include "window/xul/wimage.h"
#include "window/xul/wlabel.h"
#include "window/xul/wscript.h"
#include "window/xul/wscroll.h"
#include "window/xul/wtextbox.h"

using namespace binding;

namespace {

using SpacerBind = Bind<CWSpacer>;
using HRuleBind = Bind<CWHRule>;
using ScrollBarBind = Bind<CWScrollBar>;
using ScriptBind = Bind<CWScript>;
using BoxBind = Bind<CWBox>;
using WWindowBind = Bind<CWWindow>;
using GroupBoxBind = Bind<CWGroupBox>;
using RadioGroupBind = Bind<CWRadioGroup>;
using WDeckBind = Bind<CWDeck>;
using BuilderBind = Bind<CWBuilder>;
using WTextBind = Bind<CWText>;
using CaptionBind = Bind<CWCaption>;
using TextBoxBind = Bind<CWTextBox>;

// The bar is a child window: nil without the application or a parent.
CWScrollBar* newWidgetScrollBar(CReceiver* parent, TPtr<CRect> place, uint32_t style,
                                CWidget* widget) {
    CWScrollBar* bar = NewPlacedWindow<CWScrollBar, WDW_CHILD>(parent, std::move(place), style,
                                                               widget);
    if (bar) bar->HoldWidget();
    return bar;
}

// A caption the group box holds and that holds the group box in turn would keep both for ever.
void groupBoxSetCaption(CWGroupBox& box, CWCaption* caption) {
    if (!caption || caption->ParentPtr() == &box) box.SetCaption(caption);
}

void builderBuild(CWBuilder& builder, CWindow* window, CWBox* box) {
    if (window) builder.Build(window, box);
}

const aSlot kSpacerSlots[] = {
    SpacerBind::Make<&NewWidgetOf<CWSpacer>>(),
    SpacerBind::Ima(),
    SpacerBind::IAm(),
    SpacerBind::Isa(),
};

const aSlot kHRuleSlots[] = {
    HRuleBind::Make<&NewWidgetOf<CWHRule>>(),
    HRuleBind::Ima(),
    HRuleBind::IAm(),
    HRuleBind::Isa(),
    HRuleBind::Via<&PaintWidget<CWHRule>>("paint"),
};

const aSlot kScrollBarSlots[] = {
    ScrollBarBind::Make<&newWidgetScrollBar>(),
    ScrollBarBind::Ima(),
    ScrollBarBind::IAm(),
    ScrollBarBind::Isa(),
    ScrollBarBind::Fn<&CWScrollBar::SetInfo>("SetInfo"),
    ScrollBarBind::Fn<&CWScrollBar::Move>("Move"),
    ScrollBarBind::Via<&OpenWindow>("Open"),
};

// A script element takes no room and draws nothing: it needs no canvas.
const aSlot kScriptSlots[] = {
    ScriptBind::Make<&NewWidgetOf<CWScript>>(),
    ScriptBind::Ima(),
    ScriptBind::IAm(),
    ScriptBind::Isa(),
    ScriptBind::Fn<&CWScript::Open>("Open"),
    ScriptBind::Fn<&CWScript::GetMinWide>("GetMinWide"),
    ScriptBind::Fn<&CWScript::GetMinHigh>("GetMinHigh"),
    ScriptBind::Fn<&CWScript::paint>("paint"),
};

const aSlot kBoxSlots[] = {
    BoxBind::Make<&NewWidgetOf<CWBox, EBoxType>>(),
    BoxBind::Ima(),
    BoxBind::IAm(),
    BoxBind::Isa(),
    BoxBind::Fn<&CWBox::SetMinSize>("SetMinSize"),
    BoxBind::Via<&SizeWidget<CWBox>>("SetSize"),
    BoxBind::Fn<&CWBox::GetMinWide>("GetMinWide"),
    BoxBind::Fn<&CWBox::GetMinHigh>("GetMinHigh"),
    BoxBind::Fn<&CWBox::Open>("Open"),
    BoxBind::Fn<&CWBox::HideScrollers>("HideScrollers"),
    BoxBind::Fn<&CWBox::InitTemplates>("InitTemplates"),
    BoxBind::Fn<&CWBox::ValidateForm>("ValidateForm"),
    BoxBind::Via<&PaintWidget<CWBox>>("paint"),
};

const aSlot kWWindowSlots[] = {
    WWindowBind::Make<&NewWidgetOf<CWWindow>>(),
    WWindowBind::Ima(),
    WWindowBind::IAm(),
    WWindowBind::Isa(),
    WWindowBind::Via<&PaintWidget<CWWindow>>("paint"),
};

const aSlot kGroupBoxSlots[] = {
    GroupBoxBind::Make<&NewWidgetOf<CWGroupBox>>(),
    GroupBoxBind::Ima(),
    GroupBoxBind::IAm(),
    GroupBoxBind::Isa(),
    GroupBoxBind::Via<&groupBoxSetCaption>("SetCaption"),
    GroupBoxBind::Fn<&CWGroupBox::SetMinSize>("SetMinSize"),
    GroupBoxBind::Via<&PaintWidget<CWGroupBox>>("paint"),
};

const aSlot kRadioGroupSlots[] = {
    RadioGroupBind::Make<&NewWidgetOf<CWRadioGroup>>(),
    RadioGroupBind::Ima(),
    RadioGroupBind::IAm(),
    RadioGroupBind::Isa(),
    RadioGroupBind::Fn<&CWRadioGroup::Open>("Open"),
};

// The deck's SetAttribute answers whether the attribute was set, which the procedure drops.
const aSlot kWDeckSlots[] = {
    WDeckBind::Make<&NewWidgetOf<CWDeck>>(),
    WDeckBind::Ima(),
    WDeckBind::IAm(),
    WDeckBind::Isa(),
    WDeckBind::Fn<&CWDeck::ValidateForm>("ValidateForm"),
    WDeckBind::Proc<&CWDeck::SetAttribute>("SetAttribute"),
    WDeckBind::Via<&PaintWidget<CWDeck>>("paint"),
};

const aSlot kBuilderSlots[] = {
    BuilderBind::New<>(),
    BuilderBind::Ima(),
    BuilderBind::IAm(),
    BuilderBind::Isa(),
    BuilderBind::Via<&builderBuild>("Build"),
};

const aSlot kWTextSlots[] = {
    WTextBind::Make<&NewWidgetOf<CWText>>(),
    WTextBind::Ima(),
    WTextBind::IAm(),
    WTextBind::Isa(),
    WTextBind::Via<&PaintWidget<CWText>>("paint"),
};

const aSlot kCaptionSlots[] = {
    CaptionBind::Make<&NewWidgetOf<CWCaption>>(),
    CaptionBind::Ima(),
    CaptionBind::IAm(),
    CaptionBind::Isa(),
    CaptionBind::Fn<&CWCaption::ValidateForm>("ValidateForm"),
    CaptionBind::Via<&PaintWidget<CWCaption>>("paint"),
};

const aSlot kTextBoxSlots[] = {
    TextBoxBind::Make<&NewWidgetOf<CWTextBox>>(),
    TextBoxBind::Ima(),
    TextBoxBind::IAm(),
    TextBoxBind::Isa(),
    TextBoxBind::Fn<&CWTextBox::Open>("Open"),
    TextBoxBind::Fn<&CWTextBox::Close>("Close"),
    TextBoxBind::Fn<&CWTextBox::ValidateForm>("ValidateForm"),
    TextBoxBind::Fn<&CWTextBox::HandleEvent>("HandleEvent"),
    TextBoxBind::Via<&PaintWidget<CWTextBox>>("paint"),
};

}  // namespace

const aTable kWSpacerTable = SpacerBind::Table(kSpacerSlots);
const aTable kWHRuleTable = HRuleBind::Table(kHRuleSlots);
const aTable kWScrollBarTable = ScrollBarBind::Table(kScrollBarSlots);
const aTable kWScriptTable = ScriptBind::Table(kScriptSlots);
const aTable kWBoxTable = BoxBind::Table(kBoxSlots);
const aTable kWWindowTable = WWindowBind::Table(kWWindowSlots);
const aTable kWGroupBoxTable = GroupBoxBind::Table(kGroupBoxSlots);
const aTable kWRadioGroupTable = RadioGroupBind::Table(kRadioGroupSlots);
const aTable kWDeckTable = WDeckBind::Table(kWDeckSlots);
const aTable kWBuilderTable = BuilderBind::Table(kBuilderSlots);
const aTable kWTextTable = WTextBind::Table(kWTextSlots);
const aTable kWCaptionTable = CaptionBind::Table(kCaptionSlots);
const aTable kWTextBoxTable = TextBoxBind::Table(kTextBoxSlots);
