// CSystem: the process-wide object through which the libraries and the scripts share state:
// paths and texts from the preferences, the services the main program creates, and the
// objects of the event being handled. CEventInfo and CNodeInfo are the snapshots it publishes
// to scripts.
//
// Threads: the book server's session threads and the GUI thread use it at once. The shared
// properties are read and written under the object's lock; the context of the request and the
// event a thread is handling (parameter, session, request headers and body, language runtime,
// event snapshot, notification payload and current topic) belongs to each thread, so one
// thread's script run never sees another's. Plain-pointer properties are not counted: their owner
// clears them before the object goes.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "base/book/book.h"
#include "base/comm/comm.h"
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/file.h"
#include "base/core/map.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "base/core/var.h"
#include "base/core/zintra.h"
#include "base/dom/events.h"
#include "window/editing/caret.h"
#include "window/system/events/command.h"
#include "window/system/events/event.h"
#include "window/system/events/helpers.h"
#include "window/system/events/notify.h"
#include "window/system/events/receiver.h"
#include "window/system/graphics/keys.h"
#include "window/system/graphics/metrics.h"
#include "window/system/graphics/rect.h"

class CWindow;

// A snapshot of an event (without its item), with a rectangle of its own. Scripts keep it past
// the event: its receiver and sender are links that read null once they go, and a sender that
// is no receiver is none.
class CEventInfo : public CAtom {
    TL_TYPE(EventInfo, CAtom)
public:
    explicit CEventInfo(const CEvent& event);

    CReceiver* Receiver() const { return receiver_; }
    CReceiver* Sender() const { return sender_; }
    uintptr_t Message() const { return message_; }
    uint32_t What() const { return what_; }
    uintptr_t Arg() const { return arg_; }
    // Whether the argument word held an address (CEvent::ArgIsAddress) when it was taken.
    bool ArgIsAddress() const { return argAddress_; }
    uint32_t When() const { return when_; }
    uint32_t Key() const { return key_; }
    uint32_t Modifiers() const { return modifiers_; }
    int16_t ClickCount() const { return clicks_; }
    TPtr<CRect> Where() const { return where_; }

private:
    TLink<CReceiver> receiver_;
    TLink<CReceiver> sender_;
    uintptr_t message_;
    uint32_t what_;
    uintptr_t arg_;
    bool argAddress_;
    uint32_t when_;
    uint32_t key_;
    uint32_t modifiers_;
    int16_t clicks_;
    TPtr<CRect> where_;
};

// A tree node being painted by a script: the tree window fills it, the script may change it,
// the window paints with what the script left.
class CNodeInfo : public CAtom {
    TL_TYPE(NodeInfo, CAtom)
public:
    CNodeInfo() { SetTypeCode(kType); }

    // A null text is the empty text.
    void Text(const char* text) { text_ = text ? text : ""; }
    std::string Text() const { return text_; }
    void Render(uint32_t render) { render_ = render; }
    uint32_t Render() const { return render_; }
    void StatusImage(int16_t image) { status_ = image; }
    int16_t StatusImage() const { return status_; }
    void NormalImage(int16_t image) { normal_ = image; }
    int16_t NormalImage() const { return normal_; }
    void SelectImage(int16_t image) { select_ = image; }
    int16_t SelectImage() const { return select_; }
    // Held, so that a script that sets a node and lets it go never reads a freed one.
    void Node(CTree* node) { node_ = node; }
    CTree* Node() const { return node_.Ptr(); }

private:
    std::string text_;
    uint32_t render_ = 0;
    int16_t status_ = 0;
    int16_t normal_ = 0;
    int16_t select_ = 0;
    TPtr<CTree> node_;
};

class CSystem : public CAtom {
    TL_TYPE(System, CAtom)
public:
    // False when the object exists already.
    static bool CreateInstance();
    // Null before CreateInstance.
    static CSystem* GetInstance();
    // Lets go of the process's handle; the object goes with its last handle.
    static void DeleteInstance();

    // Text properties: a null or empty text stores the empty text; getters answer copies.
#define TL_TEXT_PROPERTY(Name)                                \
    void Name(const char* text) { setText(txt##Name, text); } \
    std::string Name() const { return text(txt##Name); }
    TL_TEXT_PROPERTY(BookName)
    TL_TEXT_PROPERTY(BookPath)
    TL_TEXT_PROPERTY(CachePath)
    TL_TEXT_PROPERTY(CurrentPath)
    TL_TEXT_PROPERTY(Domain)
    TL_TEXT_PROPERTY(ExecPath)
    TL_TEXT_PROPERTY(KivsPath)
    TL_TEXT_PROPERTY(ImagesPath)
    TL_TEXT_PROPERTY(ListenURL)
    TL_TEXT_PROPERTY(ListenPort)
    TL_TEXT_PROPERTY(ServerIP)
    TL_TEXT_PROPERTY(TemplatePath)
    TL_TEXT_PROPERTY(UserKeys)
    TL_TEXT_PROPERTY(UserName)
    TL_TEXT_PROPERTY(XULPath)
#undef TL_TEXT_PROPERTY
    // The text properties' slots, in the order above.
    enum TextSlot {
        txtBookName,
        txtBookPath,
        txtCachePath,
        txtCurrentPath,
        txtDomain,
        txtExecPath,
        txtKivsPath,
        txtImagesPath,
        txtListenURL,
        txtListenPort,
        txtServerIP,
        txtTemplatePath,
        txtUserKeys,
        txtUserName,
        txtXULPath,
        txtCount
    };
    // Calls read with the text of the slot, under the object's lock, and answers what it
    // answers: a reader that copies the text where it goes (a script's text cell) makes the
    // one copy, where a getter's copy would be copied again.
    template <typename Read>
    auto ReadText(TextSlot slot, Read&& read) const {
        std::lock_guard<std::mutex> hold(lock_);
        return read(std::string_view(texts_[slot]));
    }
    // The parameter text of the script run on this thread.
    void Parameter(const char* text);
    std::string Parameter() const;

    // Counted objects: the property holds a reference; a non-null object must be of the class
    // named. Classes of the graphics and session parts are held as atoms of their type code.
#define TL_OBJECT_PROPERTY(Name, Type, code)                                          \
    void Name(TPtr<Type> object) { setObject(obj##Name, TPtr<CAtom>(object), code); } \
    TPtr<Type> Name() const { return TPtr<Type>(static_cast<Type*>(object(obj##Name).Ptr())); }
    TL_OBJECT_PROPERTY(Args, CArgs, iArgs)
    TL_OBJECT_PROPERTY(Background, CAtom, iImage)
    TL_OBJECT_PROPERTY(BookMenus, CAtom, iInternal)
    TL_OBJECT_PROPERTY(DialogFont, CAtom, iFont)
    TL_OBJECT_PROPERTY(FormFont, CAtom, iFont)
    TL_OBJECT_PROPERTY(Hartbeat, CAtom, iHartbeat)
    TL_OBJECT_PROPERTY(ImageList, CAtom, iImgList)
    TL_OBJECT_PROPERTY(ImageMap, CMap, iMap)
    TL_OBJECT_PROPERTY(ManifestTemplate, CStrList, iStrList)
    TL_OBJECT_PROPERTY(TextColor, CAtom, iColorPair)
    TL_OBJECT_PROPERTY(TextFont, CAtom, iFont)
    TL_OBJECT_PROPERTY(TextSlctColor, CAtom, iColorPair)
    TL_OBJECT_PROPERTY(Timers, CTimers, iTimers)
    TL_OBJECT_PROPERTY(Translator, CTranslate, iTranslate)
    TL_OBJECT_PROPERTY(TreeColor, CAtom, iColorPair)
    TL_OBJECT_PROPERTY(TreeFont, CAtom, iFont)
    TL_OBJECT_PROPERTY(TreeSlctColor, CAtom, iColorPair)
    TL_OBJECT_PROPERTY(Variables, CVars, 0)
    TL_OBJECT_PROPERTY(WindowFont, CAtom, iFont)
#undef TL_OBJECT_PROPERTY

    // Plain pointers, not counted; a non-null object must be of the class named.
#define TL_POINTER_PROPERTY(Name, Type, code)                        \
    void Name(Type* object) { setPointer(ptr##Name, object, code); } \
    Type* Name() const { return static_cast<Type*>(pointer(ptr##Name)); }
    TL_POINTER_PROPERTY(App, CReceiver, iReceiver)
    TL_POINTER_PROPERTY(Book, CAtom, iBook)
    TL_POINTER_PROPERTY(BookSession, CReceiver, iReceiver)
    TL_POINTER_PROPERTY(Canvas, CAtom, iCanvas)
    TL_POINTER_PROPERTY(Comm, CComm, iComm)
    TL_POINTER_PROPERTY(Console, CConsole, iConsole)
    TL_POINTER_PROPERTY(DropTopic, CAtom, iTopic)
    TL_POINTER_PROPERTY(Menu, CAtom, 0)
    TL_POINTER_PROPERTY(NodeInfo, CNodeInfo, iNodeInfo)
    TL_POINTER_PROPERTY(ParentTopic, CAtom, iTopic)
    TL_POINTER_PROPERTY(Preferences, CAtom, iPreferences)
    TL_POINTER_PROPERTY(RootTopic, CAtom, iTopic)
    TL_POINTER_PROPERTY(SelectedTopic, CAtom, iTopic)
    TL_POINTER_PROPERTY(Widget, CAtom, iWidget)
    TL_POINTER_PROPERTY(Window, CReceiver, iReceiver)
#undef TL_POINTER_PROPERTY

    // The clipboard object that copy and paste use in every mode: one handed in is kept as a
    // plain pointer; without one, the system makes its own on first use and owns it.
    void Clipboard(CClipboard* clipboard) { setPointer(ptrClipboard, clipboard, iClipboard); }
    CClipboard* Clipboard();

    // The request and the runtime of this thread (plain pointers, not counted).
    void Session(CAtom* session);
    CAtom* Session() const;
    void CommHeaders(CStrList* headers);
    CStrList* CommHeaders() const;
    void CommBody(CAtom* body);
    CAtom* CommBody() const;
    void Zintra(CZintra* runtime);
    CZintra* Zintra() const;

    // The event this thread handles: a new snapshot of it replaces the previous one (an event
    // must be given); scripts that kept the old snapshot still hold a valid object.
    void Event(const CEvent* event);
    TPtr<CEventInfo> Event() const;
    // Its payload: null or a CNotify.
    void Notify(CNotify* notify);
    CNotify* Notify() const;
    // The topic whose script runs on this thread (not counted).
    void Topic(CReceiver* topic);
    CReceiver* Topic() const;

    // Scalars.
    void Debug(bool on) { debug_ = on; }
    bool Debug() const { return debug_; }
    void DoEvents(bool on) { doEvents_ = on; }
    bool DoEvents() const { return doEvents_; }
    void LeftMargin(double margin) { leftMargin_ = margin; }
    double LeftMargin() const { return leftMargin_; }
    void RightMargin(double margin) { rightMargin_ = margin; }
    double RightMargin() const { return rightMargin_; }
    void ServerPort(int32_t port) { serverPort_ = port; }
    int32_t ServerPort() const { return serverPort_; }
    void WheelScroll(int32_t lines) { wheelScroll_ = lines; }
    int32_t WheelScroll() const { return wheelScroll_; }

    // Made with the object; its queries always answer the current values.
    TPtr<CMetrics> Metrics() const { return metrics_; }

    // Factories for the language bindings.
    TPtr<CFile> NewFile(const char* name);
    // A local or a remote book for the name, through the network object and the user name.
    TPtr<CBook> NewBook(const char* name);
    // A window of the kind, not opened; an empty handle for a kind that names no window class.
    TPtr<CWindow> NewWindow(CReceiver* parent, uint32_t kind, TPtr<CRect> place,
                            uint32_t attributes, const char* title);
    // A DOM event for "UIEvent", "MouseEvent", "KeyboardEvent", "TextEvent", "MutationEvent"
    // or "MutationNameEvent" (ignoring case); an empty handle for any other name.
    TPtr<CDOMEvent> NewEvent(const char* typeName);

    // The window-system helpers (System) under the names scripts call them by. The clipboard
    // is opened without an owner window; a window given as an empty handle does nothing
    // (false).
    static int32_t ScreenWide() { return System::GetScreenWide(); }
    static int32_t ScreenHigh() { return System::GetScreenHigh(); }
    static void InitAppCursor() { System::InitAppCursor(); }
    static int16_t SetAppCursor(int16_t kind) { return System::SetAppCursor(kind); }
    static int16_t GetAppCursor() { return System::GetAppCursor(); }
    static bool PullWindowToTop(TPtr<CWindow> window);
    static void AcceptDropFiles(TPtr<CWindow> window, bool accept);
    static bool ClearClipboard() { return System::ClearClipboard(0); }
    static bool PutClipboard(TPtr<CStrList> lines) { return System::PutClipboard(0, lines); }
    static void GetClipboard(TPtr<CStrList> lines) { System::GetClipboard(0, lines); }
    static bool ClipboardEmpty() { return System::ClipboardEmpty(0); }
    static void Beep(uint32_t type) { System::Beep(type); }

    // The per-thread context; kept per object so that a new system object starts clean.
    struct Context;

private:
    CSystem();

    enum ObjectSlot {
        objArgs,
        objBackground,
        objBookMenus,
        objDialogFont,
        objFormFont,
        objHartbeat,
        objImageList,
        objImageMap,
        objManifestTemplate,
        objTextColor,
        objTextFont,
        objTextSlctColor,
        objTimers,
        objTranslator,
        objTreeColor,
        objTreeFont,
        objTreeSlctColor,
        objVariables,
        objWindowFont,
        objCount
    };
    enum PointerSlot {
        ptrApp,
        ptrBook,
        ptrBookSession,
        ptrCanvas,
        ptrClipboard,
        ptrComm,
        ptrConsole,
        ptrDropTopic,
        ptrMenu,
        ptrNodeInfo,
        ptrParentTopic,
        ptrPreferences,
        ptrRootTopic,
        ptrSelectedTopic,
        ptrWidget,
        ptrWindow,
        ptrCount
    };

    void setText(TextSlot slot, const char* text);
    std::string text(TextSlot slot) const;
    // A code of 0 takes an object of any class.
    void setObject(ObjectSlot slot, TPtr<CAtom> object, int16_t code);
    TPtr<CAtom> object(ObjectSlot slot) const;
    void setPointer(PointerSlot slot, CAtom* object, int16_t code);
    CAtom* pointer(PointerSlot slot) const;
    Context& context() const;

    mutable std::mutex lock_;
    std::string texts_[txtCount];
    TPtr<CAtom> objects_[objCount];
    CAtom* pointers_[ptrCount] = {};
    TPtr<CClipboard> ownClipboard_;
    // Tells the contexts of this object from those an earlier object left on a thread.
    const uint64_t serial_;
    const TPtr<CMetrics> metrics_;

    std::atomic<bool> debug_{false};
    std::atomic<bool> doEvents_{true};
    std::atomic<double> leftMargin_{0};
    std::atomic<double> rightMargin_{0};
    std::atomic<int32_t> serverPort_{0};
    std::atomic<int32_t> wheelScroll_{6};
};
