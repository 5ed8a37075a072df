// Modules "CTABBOX", "CSTATICWINDOW", "CSTATUSWINDOW", "CVALIDATE", "CGROUPBOX", "CCHECKBOX",
// "CRADIOBUTTON", "CIMGBUTTON", "CCONTROL", "CBUTTON" and "CCARET": a tab box, labels, a status
// bar, keystroke validators, group and check boxes, radio buttons, image buttons, native
// controls, push buttons and the one caret.
//
// The windows are made and opened as every window is (windowguards.h); a status bar needs a
// parent window, and a caret a window to hold it. A validator's value is written in place into
// a buffer of the size the script gives (anOutBuffer), and goes with it. The buttons' event
// code and argument word are read and written by their own members' names (GetEvent for an
// image button, GetCommand for a push button).
#include <algorithm>
#include <cstdint>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/editing/caret.h"
#include "window/editing/tabs.h"
#include "window/system/controls/checkbox.h"
#include "window/system/controls/control.h"
#include "window/system/controls/imgbutton.h"
#include "window/system/controls/validate.h"
#include "window/system/graphics/image.h"
#include "window/system/windows/simple.h"

using namespace binding;

namespace {

using TabBoxBind = Bind<CTabBox>;
using StaticBind = Bind<CStaticWindow>;
using StatusBind = Bind<CStatusWindow>;
using ValidateBind = Bind<CValidate>;
using GroupBoxBind = Bind<CGroupBox>;
using CheckBoxBind = Bind<CCheckBox>;
using RadioBind = Bind<CRadioButton>;
using ImgButtonBind = Bind<CImgButton>;
using ControlBind = Bind<CControl>;
using ButtonBind = Bind<CButton>;
using CaretBind = Bind<CCaret>;

template <typename W>
bool controlsOnEvent(W& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

// The most lines a status bar is high: its height in pixels is counted in 32 bits.
constexpr int32_t kStatusLines = 0xFFFF;

// A bar sits along the bottom of a parent window.
CStatusWindow* newStatusWindow(CReceiver* parent, int32_t lines, uint32_t attributes,
                               const char* weights) {
    if (!CApplication::App() || !dynamic_cast<CWindow*>(parent)) return nullptr;
    if (lines < 0 || lines > kStatusLines) return nullptr;
    return MakeNew<CStatusWindow>(parent, lines, attributes, weights);
}

// The value goes into a buffer of the size the script gives, held to what the member is told.
int32_t ValidateValue(aVar*& sp) {
    Arg<int16_t> size;
    anOutBuffer value;
    size.Pop(sp);
    value.Pop(sp);
    anObject self;
    CValidate* validate = nullptr;
    if (const int32_t answer = popReceiver<CValidate>(sp, self, validate)) return answer;
    const int16_t room = int16_t(std::min<uint32_t>(anOutBuffer::Room(size.Get()), INT16_MAX));
    validate->Value(value.Get(uint32_t(room)), room);
    return 0;
}

// The caret belongs to a window.
bool caretCreate(CCaret& caret, CReceiver* user, uint16_t width, uint16_t height) {
    return dynamic_cast<CWindow*>(user) && caret.CreateCaret(user, width, height);
}

const aSlot kTabBoxSlots[] = {
    TabBoxBind::Make<&NewPlacedWindow<CTabBox, 0, CWindow*>>(),
    TabBoxBind::Ima(),
    TabBoxBind::IAm(),
    TabBoxBind::Isa(),
    TabBoxBind::Fn<&CTabBox::NewTab>("NewTab"),
    TabBoxBind::Fn<&CTabBox::SelectTab>("SelectTab"),
    TabBoxBind::Via<&OpenWindow>("Open"),
    TabBoxBind::Fn<&CTabBox::Close>("Close"),
    TabBoxBind::Via<&controlsOnEvent<CTabBox>>("OnEvent"),
};

const aSlot kStaticSlots[] = {
    StaticBind::Make<&NewPlacedWindow<CStaticWindow, WDW_CHILD, CReceiver*, const char*>>(),
    StaticBind::Ima(),
    StaticBind::IAm(),
    StaticBind::Isa(),
};

const aSlot kStatusSlots[] = {
    StatusBind::Make<&newStatusWindow>(),
    StatusBind::Ima(),
    StatusBind::IAm(),
    StatusBind::Isa(),
    StatusBind::Via<&controlsOnEvent<CStatusWindow>>("OnEvent"),
};

const aSlot kValidateSlots[] = {
    ValidateBind::New<const char*>(),
    ValidateBind::Ima(),
    ValidateBind::IAm(),
    ValidateBind::Isa(),
    ValidateBind::Fn<&CValidate::SetEditWindow>("SetEditWindow"),
    ValidateBind::Fn<&CValidate::BeginValidate>("BeginValidate"),
    ValidateBind::Fn<&CValidate::IsValid>("IsValid"),
    ValidateBind::Own<Ret<void>, anOutBuffer, Arg<int16_t>>(ValidateValue, "Value"),
};

const aSlot kGroupBoxSlots[] = {
    GroupBoxBind::Make<
        &NewPlacedWindow<CGroupBox, WDW_CHILD, CReceiver*, const char*, const char*>>(),
    GroupBoxBind::Ima(),
    GroupBoxBind::IAm(),
    GroupBoxBind::Isa(),
    GroupBoxBind::Via<&OpenWindow>("Open"),
    GroupBoxBind::Fn<&CGroupBox::MoveWindow>("MoveWindow"),
    GroupBoxBind::Fn<&CGroupBox::GetButton>("GetButton"),
    GroupBoxBind::Fn<Pick<int32_t(const char*)>(&CGroupBox::GetLinkedButton)>("GetLinkedButton"),
};

const aSlot kCheckBoxSlots[] = {
    CheckBoxBind::Make<
        &NewPlacedWindow<CCheckBox, WDW_CHILD, CReceiver*, const char*, const char*>>(),
    CheckBoxBind::Ima(),
    CheckBoxBind::IAm(),
    CheckBoxBind::Isa(),
    CheckBoxBind::Fn<&CCheckBox::SetText>("SetText"),
    CheckBoxBind::Fn<&CCheckBox::GetSize>("GetSize"),
    CheckBoxBind::Fn<&CCheckBox::GetMinSize>("GetMinSize"),
    CheckBoxBind::Fn<&CCheckBox::SetLink>("SetLink"),
    CheckBoxBind::Fn<&CCheckBox::SetButton>("SetButton"),
    CheckBoxBind::Fn<&CCheckBox::GetButton>("GetButton"),
    CheckBoxBind::Fn<&CCheckBox::SetLinkedButton>("SetLinkedButton"),
    CheckBoxBind::Fn<&CCheckBox::GetLinkedButton>("GetLinkedButton"),
};

const aSlot kRadioSlots[] = {
    RadioBind::Make<
        &NewPlacedWindow<CRadioButton, WDW_CHILD, CReceiver*, const char*, const char*>>(),
    RadioBind::Ima(),
    RadioBind::IAm(),
    RadioBind::Isa(),
};

const aSlot kImgButtonSlots[] = {
    ImgButtonBind::Make<&NewPlacedWindow<CImgButton, WDW_CHILD, CReceiver*, const char*>>(),
    ImgButtonBind::Make<
        &NewPlacedWindow<CImgButton, WDW_CHILD, CReceiver*, TPtr<CImgList>, uint32_t, uint32_t>>(),
    ImgButtonBind::Make<
        &NewPlacedWindow<CImgButton, WDW_CHILD, CReceiver*, TPtr<CImage>, uint32_t, uint32_t>>(),
    ImgButtonBind::Make<
        &NewPlacedWindow<CImgButton, WDW_CHILD, CReceiver*, const char*, uint32_t, uint32_t>>(),
    ImgButtonBind::Ima(),
    ImgButtonBind::IAm(),
    ImgButtonBind::Isa(),
    ImgButtonBind::Fn<&CImgButton::GetSize>("GetSize"),
    ImgButtonBind::Fn<&CImgButton::GetMinSize>("GetMinSize"),
    ImgButtonBind::Fn<Pick<void(TPtr<CImage>)>(&CImgButton::SetImage)>("SetImage"),
    ImgButtonBind::Fn<Pick<void(TPtr<CImgList>)>(&CImgButton::SetImage)>("SetImage"),
    ImgButtonBind::Fn<&CImgButton::SetEvent>("SetEvent"),
    ImgButtonBind::Fn<&CImgButton::GetEvent>("GetEvent"),
    ImgButtonBind::Fn<&CImgButton::SetArgument>("SetArgument"),
    ImgButtonBind::Fn<&CImgButton::GetArgument>("GetArgument"),
};

const aSlot kControlSlots[] = {
    ControlBind::Make<&NewPlacedWindow<CControl, WDW_CHILD, CReceiver*, const char*>>(),
    ControlBind::Ima(),
    ControlBind::IAm(),
    ControlBind::Isa(),
    ControlBind::Via<&OpenWindow>("Open"),
    ControlBind::Fn<&CControl::Close>("Close"),
    ControlBind::Fn<&CControl::SetText>("SetText"),
    ControlBind::Fn<&CControl::Invalidate>("Invalidate"),
    ControlBind::Via<&controlsOnEvent<CControl>>("OnEvent"),
};

const aSlot kButtonSlots[] = {
    ButtonBind::Static<&CButton::DefaultButtonSize>("DefaultButtonSize"),
    ButtonBind::Make<&NewPlacedWindow<CButton, WDW_CHILD, CReceiver*, const char*>>(),
    ButtonBind::Make<
        &NewPlacedWindow<CButton, WDW_CHILD, CReceiver*, const char*, uint32_t, uint32_t>>(),
    ButtonBind::Ima(),
    ButtonBind::IAm(),
    ButtonBind::Isa(),
    ButtonBind::Fn<&CButton::SetCommand>("SetCommand"),
    ButtonBind::Fn<&CButton::GetCommand>("GetCommand"),
    ButtonBind::Fn<&CButton::SetArgument>("SetArgument"),
    ButtonBind::Fn<&CButton::GetArgument>("GetArgument"),
    ButtonBind::Via<&OpenWindow>("Open"),
    ButtonBind::Fn<&CButton::GetSize>("GetSize"),
    ButtonBind::Fn<&CButton::GetMinSize>("GetMinSize"),
};

const aSlot kCaretSlots[] = {
    CaretBind::Ima(),
    CaretBind::IAm(),
    CaretBind::Isa(),
    CaretBind::Fn<&CCaret::GetUser>("GetUser"),
    CaretBind::Via<&caretCreate>("CreateCaret"),
    CaretBind::Fn<&CCaret::DestroyCaret>("DestroyCaret"),
    CaretBind::Fn<&CCaret::SetPos>("SetPos"),
    CaretBind::Fn<&CCaret::ShowCaret>("ShowCaret"),
    CaretBind::Fn<&CCaret::HideCaret>("HideCaret"),
};

}  // namespace

const aTable kTabBoxTable = TabBoxBind::Table(kTabBoxSlots);
const aTable kStaticWindowTable = StaticBind::Table(kStaticSlots);
const aTable kStatusWindowTable = StatusBind::Table(kStatusSlots);
const aTable kValidateTable = ValidateBind::Table(kValidateSlots);
const aTable kGroupBoxTable = GroupBoxBind::Table(kGroupBoxSlots);
const aTable kCheckBoxTable = CheckBoxBind::Table(kCheckBoxSlots);
const aTable kRadioButtonTable = RadioBind::Table(kRadioSlots);
const aTable kImgButtonTable = ImgButtonBind::Table(kImgButtonSlots);
const aTable kControlTable = ControlBind::Table(kControlSlots);
const aTable kButtonTable = ButtonBind::Table(kButtonSlots);
const aTable kCaretTable = CaretBind::Table(kCaretSlots);
