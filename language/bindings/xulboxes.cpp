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

using WSpacerBind = Bind<CWSpacer>;
using WHRuleBind = Bind<CWHRule>;
using WScrollBarBind = Bind<CWScrollBar>;
using WScriptBind = Bind<CWScript>;
using WBoxBind = Bind<CWBox>;
using WWindowBind = Bind<CWWindow>;
using WGroupBoxBind = Bind<CWGroupBox>;
using WRadioGroupBind = Bind<CWRadioGroup>;
using WDeckBind = Bind<CWDeck>;
using WBuilderBind = Bind<CWBuilder>;
using WTextBind = Bind<CWText>;
using WCaptionBind = Bind<CWCaption>;
using WTextBoxBind = Bind<CWTextBox>;

// The bar is a child window: nil without the application or a parent.
CWScrollBar* newWidgetScrollBar(CReceiver* parent, TPtr<CRect> place, uint32_t style,
                                CWidget* widget) {
    CWScrollBar* bar = NewPlacedWindow<CWScrollBar, WDW_CHILD>(parent, std::move(place), style,
                                                               widget);
    if (bar) bar->HoldWidget();
    return bar;
}

// A caption the group box holds and that holds the group box in turn would keep both for ever.
void widgetGroupSetCaption(CWGroupBox& box, CWCaption* caption) {
    if (!caption || caption->ParentPtr() == &box) box.SetCaption(caption);
}

void widgetBuilderBuild(CWBuilder& builder, CWindow* window, CWBox* box) {
    if (window) builder.Build(window, box);
}

const aSlot kWSpacerSlots[] = {
    WSpacerBind::Make<&NewWidgetOf<CWSpacer>>(),
    WSpacerBind::Ima(),
    WSpacerBind::IAm(),
    WSpacerBind::Isa(),
};

const aSlot kWHRuleSlots[] = {
    WHRuleBind::Make<&NewWidgetOf<CWHRule>>(),
    WHRuleBind::Ima(),
    WHRuleBind::IAm(),
    WHRuleBind::Isa(),
    WHRuleBind::Via<&PaintWidget<CWHRule>>("paint"),
};

const aSlot kWScrollBarSlots[] = {
    WScrollBarBind::Make<&newWidgetScrollBar>(),
    WScrollBarBind::Ima(),
    WScrollBarBind::IAm(),
    WScrollBarBind::Isa(),
    WScrollBarBind::Fn<&CWScrollBar::SetInfo>("SetInfo"),
    WScrollBarBind::Fn<&CWScrollBar::Move>("Move"),
    WScrollBarBind::Via<&OpenWindow>("Open"),
};

// A script element takes no room and draws nothing: it needs no canvas.
const aSlot kWScriptSlots[] = {
    WScriptBind::Make<&NewWidgetOf<CWScript>>(),
    WScriptBind::Ima(),
    WScriptBind::IAm(),
    WScriptBind::Isa(),
    WScriptBind::Fn<&CWScript::Open>("Open"),
    WScriptBind::Fn<&CWScript::GetMinWide>("GetMinWide"),
    WScriptBind::Fn<&CWScript::GetMinHigh>("GetMinHigh"),
    WScriptBind::Fn<&CWScript::paint>("paint"),
};

const aSlot kWBoxSlots[] = {
    WBoxBind::Make<&NewWidgetOf<CWBox, EBoxType>>(),
    WBoxBind::Ima(),
    WBoxBind::IAm(),
    WBoxBind::Isa(),
    WBoxBind::Fn<&CWBox::SetMinSize>("SetMinSize"),
    WBoxBind::Via<&SizeWidget<CWBox>>("SetSize"),
    WBoxBind::Fn<&CWBox::GetMinWide>("GetMinWide"),
    WBoxBind::Fn<&CWBox::GetMinHigh>("GetMinHigh"),
    WBoxBind::Fn<&CWBox::Open>("Open"),
    WBoxBind::Fn<&CWBox::HideScrollers>("HideScrollers"),
    WBoxBind::Fn<&CWBox::InitTemplates>("InitTemplates"),
    WBoxBind::Fn<&CWBox::ValidateForm>("ValidateForm"),
    WBoxBind::Via<&PaintWidget<CWBox>>("paint"),
};

const aSlot kWWindowSlots[] = {
    WWindowBind::Make<&NewWidgetOf<CWWindow>>(),
    WWindowBind::Ima(),
    WWindowBind::IAm(),
    WWindowBind::Isa(),
    WWindowBind::Via<&PaintWidget<CWWindow>>("paint"),
};

const aSlot kWGroupBoxSlots[] = {
    WGroupBoxBind::Make<&NewWidgetOf<CWGroupBox>>(),
    WGroupBoxBind::Ima(),
    WGroupBoxBind::IAm(),
    WGroupBoxBind::Isa(),
    WGroupBoxBind::Via<&widgetGroupSetCaption>("SetCaption"),
    WGroupBoxBind::Fn<&CWGroupBox::SetMinSize>("SetMinSize"),
    WGroupBoxBind::Via<&PaintWidget<CWGroupBox>>("paint"),
};

const aSlot kWRadioGroupSlots[] = {
    WRadioGroupBind::Make<&NewWidgetOf<CWRadioGroup>>(),
    WRadioGroupBind::Ima(),
    WRadioGroupBind::IAm(),
    WRadioGroupBind::Isa(),
    WRadioGroupBind::Fn<&CWRadioGroup::Open>("Open"),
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

const aSlot kWBuilderSlots[] = {
    WBuilderBind::New<>(),
    WBuilderBind::Ima(),
    WBuilderBind::IAm(),
    WBuilderBind::Isa(),
    WBuilderBind::Via<&widgetBuilderBuild>("Build"),
};

const aSlot kWTextSlots[] = {
    WTextBind::Make<&NewWidgetOf<CWText>>(),
    WTextBind::Ima(),
    WTextBind::IAm(),
    WTextBind::Isa(),
    WTextBind::Via<&PaintWidget<CWText>>("paint"),
};

const aSlot kWCaptionSlots[] = {
    WCaptionBind::Make<&NewWidgetOf<CWCaption>>(),
    WCaptionBind::Ima(),
    WCaptionBind::IAm(),
    WCaptionBind::Isa(),
    WCaptionBind::Fn<&CWCaption::ValidateForm>("ValidateForm"),
    WCaptionBind::Via<&PaintWidget<CWCaption>>("paint"),
};

const aSlot kWTextBoxSlots[] = {
    WTextBoxBind::Make<&NewWidgetOf<CWTextBox>>(),
    WTextBoxBind::Ima(),
    WTextBoxBind::IAm(),
    WTextBoxBind::Isa(),
    WTextBoxBind::Fn<&CWTextBox::Open>("Open"),
    WTextBoxBind::Fn<&CWTextBox::Close>("Close"),
    WTextBoxBind::Fn<&CWTextBox::ValidateForm>("ValidateForm"),
    WTextBoxBind::Fn<&CWTextBox::HandleEvent>("HandleEvent"),
    WTextBoxBind::Via<&PaintWidget<CWTextBox>>("paint"),
};

}  // namespace

const aTable kWSpacerTable = WSpacerBind::Table(kWSpacerSlots);
const aTable kWHRuleTable = WHRuleBind::Table(kWHRuleSlots);
const aTable kWScrollBarTable = WScrollBarBind::Table(kWScrollBarSlots);
const aTable kWScriptTable = WScriptBind::Table(kWScriptSlots);
const aTable kWBoxTable = WBoxBind::Table(kWBoxSlots);
const aTable kWWindowTable = WWindowBind::Table(kWWindowSlots);
const aTable kWGroupBoxTable = WGroupBoxBind::Table(kWGroupBoxSlots);
const aTable kWRadioGroupTable = WRadioGroupBind::Table(kWRadioGroupSlots);
const aTable kWDeckTable = WDeckBind::Table(kWDeckSlots);
const aTable kWBuilderTable = WBuilderBind::Table(kWBuilderSlots);
const aTable kWTextTable = WTextBind::Table(kWTextSlots);
const aTable kWCaptionTable = WCaptionBind::Table(kWCaptionSlots);
const aTable kWTextBoxTable = WTextBoxBind::Table(kWTextBoxSlots);
