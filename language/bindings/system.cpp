// Module "CSYSTEM": the process-wide system object, CSystem, as the host registers it under the
// global "System". It has no constructor. The objects it holds as atoms of a type code (images,
// fonts, colours, topics, the book, the canvas, the heartbeat, the book menus, the menu, the
// preferences, the session, the widget) are handed out as the class the procedure names, and nil
// when the object held is of another class.
#include "base/book/book.h"
#include "base/comm/comm.h"
#include "base/config/prefs.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "window/editing/caret.h"
#include "window/session/bookmenus.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/graphics/color.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/hartbeat.h"
#include "window/system/graphics/image.h"
#include "window/system/graphics/keys.h"
#include "window/system/menus/menu.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"
#include "window/topics/topic.h"
#include "window/xul/widget.h"

using namespace binding;

namespace {

using SystemBind = Bind<CSystem>;

// A counted property held as an atom, set from an object of its class and read back as one.
template <typename T, void (CSystem::*Set)(TPtr<CAtom>)>
void systemSetHeld(CSystem& system, TPtr<T> object) {
    (system.*Set)(TPtr<CAtom>(object.Ptr()));
}
template <typename T, TPtr<CAtom> (CSystem::*Get)() const>
TPtr<T> systemHeld(CSystem& system) {
    const TPtr<CAtom> held = (system.*Get)();
    return TPtr<T>(asClass<T>(held.Ptr()));
}
// A text property, copied from the system object straight into the script's text: the one
// copy the getter's answer would take twice.
template <CSystem::TextSlot slot>
aNewText systemText(CSystem& system) {
    return system.ReadText(slot, [](std::string_view text) { return aNewText(text); });
}

// A plain-pointer property held as an atom, read back as its class.
template <typename T, CAtom* (CSystem::*Get)() const>
T* systemPointer(CSystem& system) {
    return asClass<T>((system.*Get)());
}

// The payload of the event being handled lives in its sender's call, often on its stack: the
// script gets a copy of its own, of the same kind, with the sender, point, value, object and
// nodes. The data words hold the sender's addresses, which scripts never get: they are 0.
TPtr<CNotify> systemNotify(CSystem& system) {
    const CNotify* notify = system.Notify();
    if (!notify) return TPtr<CNotify>();
    TPtr<CNotify> copy;
    if (const auto* tree = dynamic_cast<const CTreeNotify*>(notify)) {
        copy = new CTreeNotify(tree->Sender(), TPtr<CPoint>(), tree->Node(), tree->Node2(), 0);
    } else if (const auto* key = dynamic_cast<const CKeyDownNotify*>(notify)) {
        copy = new CKeyDownNotify(key->Sender(), TPtr<CPoint>(), key->Key(), key->Modifiers(),
                                  nullptr);
    } else {
        copy = new CNotify;
    }
    TPtr<CNotify> values =
        new CNotify(notify->Sender(), notify->Point(), nullptr, nullptr, notify->Value());
    values->Object(notify->Object());
    copy->Assign(values);
    return copy;
}

// A window needs the application, which its constructor reads.
TPtr<CWindow> systemNewWindow(CSystem& system, CReceiver* parent, uint32_t kind,
                              TPtr<CRect> place, uint32_t attributes, const char* title) {
    if (!CApplication::App()) return TPtr<CWindow>();
    return system.NewWindow(parent, kind, std::move(place), attributes, title);
}

// The current widget is not counted: the widget clears it when it goes, so a script never reads
// one that is gone.
void systemSetWidget(CSystem& system, CWidget* widget) { system.Widget(widget); }

const aSlot kSystemSlots[] = {
    SystemBind::Ima(),
    SystemBind::IAm(),
    SystemBind::Isa(),
    SystemBind::Via<&systemSetHeld<CImage, &CSystem::Background>>("Background"),
    SystemBind::Fn<Pick<void(bool)>(&CSystem::Debug)>("Debug"),
    SystemBind::Via<&systemSetHeld<CFont, &CSystem::DialogFont>>("DialogFont"),
    SystemBind::Fn<Pick<void(bool)>(&CSystem::DoEvents)>("DoEvents"),
    SystemBind::Fn<Pick<void(const char*)>(&CSystem::Domain)>("Domain"),
    SystemBind::Fn<Pick<void(const char*)>(&CSystem::KivsPath)>("KivsPath"),
    SystemBind::Via<&systemSetHeld<CFont, &CSystem::FormFont>>("FormFont"),
    SystemBind::Via<&systemSetHeld<CImgList, &CSystem::ImageList>>("ImageList"),
    SystemBind::Fn<Pick<void(const char*)>(&CSystem::ImagesPath)>("ImagesPath"),
    SystemBind::Fn<Pick<void(double)>(&CSystem::LeftMargin)>("LeftMargin"),
    SystemBind::Fn<Pick<void(TPtr<CStrList>)>(&CSystem::ManifestTemplate)>("ManifestTemplate"),
    SystemBind::Fn<Pick<void(double)>(&CSystem::RightMargin)>("RightMargin"),
    SystemBind::Fn<Pick<void(const char*)>(&CSystem::TemplatePath)>("TemplatePath"),
    SystemBind::Via<&systemSetHeld<CColorPair, &CSystem::TextColor>>("TextColor"),
    SystemBind::Via<&systemSetHeld<CFont, &CSystem::TextFont>>("TextFont"),
    SystemBind::Via<&systemSetHeld<CColorPair, &CSystem::TextSlctColor>>("TextSlctColor"),
    SystemBind::Via<&systemSetHeld<CColorPair, &CSystem::TreeColor>>("TreeColor"),
    SystemBind::Via<&systemSetHeld<CFont, &CSystem::TreeFont>>("TreeFont"),
    SystemBind::Via<&systemSetHeld<CColorPair, &CSystem::TreeSlctColor>>("TreeSlctColor"),
    SystemBind::Fn<Pick<void(int32_t)>(&CSystem::WheelScroll)>("WheelScroll"),
    SystemBind::Via<&systemSetWidget>("Widget"),
    SystemBind::Via<&systemSetHeld<CFont, &CSystem::WindowFont>>("WindowFont"),
    SystemBind::Fn<Pick<void(const char*)>(&CSystem::XULPath)>("XULPath"),
    SystemBind::Fn<Pick<CReceiver*() const>(&CSystem::App)>("App"),
    SystemBind::Fn<Pick<TPtr<CArgs>() const>(&CSystem::Args)>("Args"),
    SystemBind::Via<&systemHeld<CImage, &CSystem::Background>>("Background"),
    SystemBind::Via<&systemPointer<CBook, &CSystem::Book>>("Book"),
    SystemBind::Via<&systemHeld<CBookMenus, &CSystem::BookMenus>>("BookMenus"),
    SystemBind::Via<&systemText<CSystem::txtBookName>>("BookName"),
    SystemBind::Via<&systemText<CSystem::txtBookPath>>("BookPath"),
    SystemBind::Fn<Pick<CReceiver*() const>(&CSystem::BookSession)>("BookSession"),
    SystemBind::Via<&systemText<CSystem::txtCachePath>>("CachePath"),
    SystemBind::Via<&systemPointer<CCanvas, &CSystem::Canvas>>("Canvas"),
    SystemBind::Fn<Pick<CClipboard*()>(&CSystem::Clipboard)>("Clipboard"),
    SystemBind::Fn<Pick<CComm*() const>(&CSystem::Comm)>("Comm"),
    SystemBind::Fn<Pick<CAtom*() const>(&CSystem::CommBody)>("CommBody"),
    SystemBind::Fn<Pick<CStrList*() const>(&CSystem::CommHeaders)>("CommHeaders"),
    SystemBind::Fn<Pick<CConsole*() const>(&CSystem::Console)>("Console"),
    SystemBind::Via<&systemText<CSystem::txtCurrentPath>>("CurrentPath"),
    SystemBind::Fn<Pick<bool() const>(&CSystem::Debug)>("Debug"),
    SystemBind::Via<&systemHeld<CFont, &CSystem::DialogFont>>("DialogFont"),
    SystemBind::Fn<Pick<bool() const>(&CSystem::DoEvents)>("DoEvents"),
    SystemBind::Via<&systemText<CSystem::txtDomain>>("Domain"),
    SystemBind::Via<&systemPointer<CTopic, &CSystem::DropTopic>>("DropTopic"),
    SystemBind::Fn<Pick<TPtr<CEventInfo>() const>(&CSystem::Event)>("Event"),
    SystemBind::Via<&systemText<CSystem::txtExecPath>>("ExecPath"),
    SystemBind::Via<&systemText<CSystem::txtKivsPath>>("KivsPath"),
    SystemBind::Fn<Pick<CZintra*() const>(&CSystem::Zintra)>("Zintra"),
    SystemBind::Via<&systemHeld<CFont, &CSystem::FormFont>>("FormFont"),
    SystemBind::Via<&systemHeld<CHartbeat, &CSystem::Hartbeat>>("Hartbeat"),
    SystemBind::Via<&systemHeld<CImgList, &CSystem::ImageList>>("ImageList"),
    SystemBind::Fn<Pick<TPtr<CMap>() const>(&CSystem::ImageMap)>("ImageMap"),
    SystemBind::Via<&systemText<CSystem::txtImagesPath>>("ImagesPath"),
    SystemBind::Fn<Pick<double() const>(&CSystem::LeftMargin)>("LeftMargin"),
    SystemBind::Via<&systemText<CSystem::txtListenURL>>("ListenURL"),
    SystemBind::Via<&systemText<CSystem::txtListenPort>>("ListenPort"),
    SystemBind::Fn<Pick<TPtr<CStrList>() const>(&CSystem::ManifestTemplate)>("ManifestTemplate"),
    SystemBind::Via<&systemPointer<CMenu, &CSystem::Menu>>("Menu"),
    SystemBind::Fn<&CSystem::Metrics>("Metrics"),
    SystemBind::Fn<Pick<CNodeInfo*() const>(&CSystem::NodeInfo)>("NodeInfo"),
    SystemBind::Via<&systemNotify>("Notify"),
    SystemBind::Fn<Pick<std::string() const>(&CSystem::Parameter)>("Parameter"),
    SystemBind::Via<&systemPointer<CTopic, &CSystem::ParentTopic>>("ParentTopic"),
    SystemBind::Via<&systemPointer<CPreferences, &CSystem::Preferences>>("Preferences"),
    SystemBind::Fn<Pick<double() const>(&CSystem::RightMargin)>("RightMargin"),
    SystemBind::Via<&systemPointer<CTopic, &CSystem::RootTopic>>("RootTopic"),
    SystemBind::Via<&systemPointer<CTopic, &CSystem::SelectedTopic>>("SelectedTopic"),
    SystemBind::Via<&systemText<CSystem::txtServerIP>>("ServerIP"),
    SystemBind::Fn<Pick<int32_t() const>(&CSystem::ServerPort)>("ServerPort"),
    SystemBind::Via<&systemPointer<CSession, &CSystem::Session>>("Session"),
    SystemBind::Via<&systemText<CSystem::txtTemplatePath>>("TemplatePath"),
    SystemBind::Via<&systemHeld<CColorPair, &CSystem::TextColor>>("TextColor"),
    SystemBind::Via<&systemHeld<CFont, &CSystem::TextFont>>("TextFont"),
    SystemBind::Via<&systemHeld<CColorPair, &CSystem::TextSlctColor>>("TextSlctColor"),
    SystemBind::Fn<Pick<TPtr<CTimers>() const>(&CSystem::Timers)>("Timers"),
    SystemBind::Fn<Pick<CReceiver*() const>(&CSystem::Topic)>("Topic"),
    SystemBind::Fn<Pick<TPtr<CTranslate>() const>(&CSystem::Translator)>("Translator"),
    SystemBind::Via<&systemHeld<CColorPair, &CSystem::TreeColor>>("TreeColor"),
    SystemBind::Via<&systemHeld<CFont, &CSystem::TreeFont>>("TreeFont"),
    SystemBind::Via<&systemHeld<CColorPair, &CSystem::TreeSlctColor>>("TreeSlctColor"),
    SystemBind::Via<&systemText<CSystem::txtUserKeys>>("UserKeys"),
    SystemBind::Via<&systemText<CSystem::txtUserName>>("UserName"),
    SystemBind::Fn<Pick<TPtr<CVars>() const>(&CSystem::Variables)>("Variables"),
    SystemBind::Fn<Pick<int32_t() const>(&CSystem::WheelScroll)>("WheelScroll"),
    SystemBind::Via<&systemPointer<CWidget, &CSystem::Widget>>("Widget"),
    SystemBind::Fn<Pick<CReceiver*() const>(&CSystem::Window)>("Window"),
    SystemBind::Via<&systemHeld<CFont, &CSystem::WindowFont>>("WindowFont"),
    SystemBind::Via<&systemText<CSystem::txtXULPath>>("XULPath"),
    SystemBind::Fn<&CSystem::NewFile>("NewFile"),
    SystemBind::Fn<&CSystem::NewBook>("NewBook"),
    SystemBind::Via<&systemNewWindow>("NewWindow"),
    SystemBind::Fn<&CSystem::NewEvent>("NewEvent"),
    SystemBind::Fn<&CSystem::ScreenWide>("ScreenWide"),
    SystemBind::Fn<&CSystem::ScreenHigh>("ScreenHigh"),
    SystemBind::Fn<&CSystem::InitAppCursor>("InitAppCursor"),
    SystemBind::Fn<&CSystem::SetAppCursor>("SetAppCursor"),
    SystemBind::Fn<&CSystem::GetAppCursor>("GetAppCursor"),
    SystemBind::Fn<&CSystem::PullWindowToTop>("PullWindowToTop"),
    SystemBind::Proc<&CSystem::ClearClipboard>("ClearClipboard"),
    SystemBind::Fn<&CSystem::PutClipboard>("PutClipboard"),
    SystemBind::Fn<&CSystem::GetClipboard>("GetClipboard"),
    SystemBind::Fn<&CSystem::ClipboardEmpty>("ClipboardEmpty"),
    SystemBind::Fn<&CSystem::AcceptDropFiles>("AcceptDropFiles"),
    SystemBind::Fn<&CSystem::Beep>("Beep"),
};

}  // namespace

const aTable kSystemTable = SystemBind::Table(kSystemSlots);
