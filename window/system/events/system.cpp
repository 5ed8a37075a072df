/*
 * Keeps one CSystem for the process, through which other code reaches shared objects, the state of
 * the running event and factories for files, books, windows and DOM events. State is split in two:
 * texts, objects and pointers belong to the instance and are guarded by its lock, while session,
 * runtime, event, payload and topic sit in a context of the calling thread and need no lock. A
 * value set in the context on one thread is therefore not seen on another. CreateInstance must
 * come first; until then GetInstance returns null.
 */
#include "window/system/events/system.h"

#include "base/core/strings.h"
#include "window/system/events/receiver.h"
#include "window/system/windows/window.h"

namespace {

TPtr<CSystem> instance;
std::mutex instanceLock;
// Counting starts at 0 and is raised before use, so the first instance gets 1 and an owner of 0 in
// a fresh context matches no instance.
std::atomic<uint64_t> serials{0};

}  // namespace

// Apart from the parameter text and the event, these are plain pointers that hold nothing: whoever
// sets one must reset it before the object goes.
struct CSystem::Context {
    uint64_t owner = 0;
    std::string parameter;
    CAtom* session = nullptr;
    CStrList* headers = nullptr;
    CAtom* body = nullptr;
    CZintra* zintra = nullptr;
    TPtr<CEventInfo> event;
    CNotify* notify = nullptr;
    CReceiver* topic = nullptr;
};

namespace {

thread_local CSystem::Context threadContext;

// A null object or a class code of 0 passes unchecked.
void checkClass(CAtom* object, int16_t code) {
    TL_ASSERT_AS(!object || !code || object->Isa(code), "system: _object->Isa(code)");
}

}  // namespace

// A receiver or sender of the event that is not a CReceiver is recorded as null by the
// dynamic_cast.
CEventInfo::CEventInfo(const CEvent& event)
    : receiver_(dynamic_cast<CReceiver*>(event.Receiver())),
      sender_(dynamic_cast<CReceiver*>(event.Sender())),
      message_(event.Message()),
      what_(event.What()),
      arg_(event.GetArg()),
      argAddress_(event.ArgIsAddress()),
      when_(event.When()),
      key_(event.Key()),
      modifiers_(event.GetMods()),
      clicks_(event.Clicks()),
      where_(new CRect(event.GetRect())) {
    SetTypeCode(kType);
}

// The constructor runs while instanceLock is held, so nothing it calls may use GetInstance, which
// would lock the same mutex again.
bool CSystem::CreateInstance() {
    std::lock_guard<std::mutex> hold(instanceLock);
    if (instance) return false;
    instance = new CSystem;
    return true;
}

// The lock covers only the read: the plain pointer does not keep the instance alive past
// DeleteInstance.
CSystem* CSystem::GetInstance() {
    std::lock_guard<std::mutex> hold(instanceLock);
    return instance.Ptr();
}

void CSystem::DeleteInstance() {
    // Takes over the instance inside the inner block and releases it after that block has
    // unlocked, so a destructor that calls GetInstance does not deadlock.
    TPtr<CSystem> gone;
    {
        std::lock_guard<std::mutex> hold(instanceLock);
        gone = std::move(instance);
    }
}

CSystem::CSystem() : serial_(++serials), metrics_(new CMetrics) { SetTypeCode(kType); }

void CSystem::setText(TextSlot slot, const char* text) {
    std::lock_guard<std::mutex> hold(lock_);
    texts_[slot] = text ? text : "";
}

std::string CSystem::text(TextSlot slot) const {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_[slot];
}

void CSystem::setObject(ObjectSlot slot, TPtr<CAtom> object, int16_t code) {
    checkClass(object, code);
    // Declared before the guard because locals are destroyed in reverse order: the guard unlocks
    // first, then this handle lets go.
    TPtr<CAtom> old;
    std::lock_guard<std::mutex> hold(lock_);
    // The old object is released after the lock: its destructor may come back here.
    old = std::move(objects_[slot]);
    objects_[slot] = std::move(object);
}

TPtr<CAtom> CSystem::object(ObjectSlot slot) const {
    std::lock_guard<std::mutex> hold(lock_);
    return objects_[slot];
}

void CSystem::setPointer(PointerSlot slot, CAtom* object, int16_t code) {
    checkClass(object, code);
    std::lock_guard<std::mutex> hold(lock_);
    pointers_[slot] = object;
}

CAtom* CSystem::pointer(PointerSlot slot) const {
    std::lock_guard<std::mutex> hold(lock_);
    return pointers_[slot];
}

// A clipboard set from outside is used as it is; otherwise the first call makes one, which
// ownClipboard_ keeps alive while the slot only points at it.
CClipboard* CSystem::Clipboard() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!pointers_[ptrClipboard]) {
        ownClipboard_ = new CClipboard();
        pointers_[ptrClipboard] = ownClipboard_.Ptr();
    }
    return static_cast<CClipboard*>(pointers_[ptrClipboard]);
}

// Drops what the thread kept from an earlier instance. After instance 1 is replaced by instance 2,
// a thread whose context still says owner 1 gets an empty context with owner 2 on its next call.
CSystem::Context& CSystem::context() const {
    if (threadContext.owner != serial_) {
        threadContext = Context();
        threadContext.owner = serial_;
    }
    return threadContext;
}

void CSystem::Parameter(const char* text) { context().parameter = text ? text : ""; }

std::string CSystem::Parameter() const { return context().parameter; }

void CSystem::Session(CAtom* session) {
    checkClass(session, iSession);
    context().session = session;
}

CAtom* CSystem::Session() const { return context().session; }

void CSystem::CommHeaders(CStrList* headers) { context().headers = headers; }

CStrList* CSystem::CommHeaders() const { return context().headers; }

void CSystem::CommBody(CAtom* body) { context().body = body; }

CAtom* CSystem::CommBody() const { return context().body; }

void CSystem::Zintra(CZintra* runtime) { context().zintra = runtime; }

CZintra* CSystem::Zintra() const { return context().zintra; }

// Stores a copy of the event's values, so a reader holding the handle keeps them after the next
// event replaces it here.
void CSystem::Event(const CEvent* event) {
    TL_ASSERT_AS(event, "system: _event");
    context().event = new CEventInfo(*event);
}

TPtr<CEventInfo> CSystem::Event() const { return context().event; }

void CSystem::Notify(CNotify* notify) { context().notify = notify; }

CNotify* CSystem::Notify() const { return context().notify; }

void CSystem::Topic(CReceiver* topic) {
    checkClass(topic, iTopic);
    context().topic = topic;
}

CReceiver* CSystem::Topic() const { return context().topic; }

TPtr<CFile> CSystem::NewFile(const char* name) { return new CFile(name); }

TPtr<CBook> CSystem::NewBook(const char* name) {
    return CBook::NewBook(TPtr<CComm>(Comm()), UserName().c_str(), name);
}

TPtr<CWindow> CSystem::NewWindow(CReceiver* parent, uint32_t kind, TPtr<CRect> place,
                                 uint32_t attributes, const char* title) {
    return CWindow::NewWindow(parent, kind, place, attributes, title);
}

// Names match in any case, so "mouseevent" makes a CMouseEvent; a null or unknown name gives an
// empty handle.
TPtr<CDOMEvent> CSystem::NewEvent(const char* typeName) {
    if (!typeName) return TPtr<CDOMEvent>();
    if (EqualNoCase(typeName, "UIEvent")) return new CUIEvent;
    if (EqualNoCase(typeName, "MouseEvent")) return new CMouseEvent;
    if (EqualNoCase(typeName, "KeyboardEvent")) return new CKeyboardEvent;
    if (EqualNoCase(typeName, "TextEvent")) return new CTextEvent;
    if (EqualNoCase(typeName, "MutationEvent")) return new CMutationEvent;
    if (EqualNoCase(typeName, "MutationNameEvent")) return new CMutationNameEvent;
    return TPtr<CDOMEvent>();
}

bool CSystem::PullWindowToTop(TPtr<CWindow> window) {
    return window && System::PullWindowToTop(window->GetWindowPtr());
}

void CSystem::AcceptDropFiles(TPtr<CWindow> window, bool accept) {
    if (window) System::AcceptDropFiles(window->GetWindowPtr(), accept);
}
