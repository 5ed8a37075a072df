#include "window/system/events/receiver.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/core/args.h"
#include "window/system/events/notify.h"
#include "window/system/events/system.h"
#include "window/system/graphics/log.h"
#include "window/system/windows/window.h"

const TPtr<CRect> NullRect;

namespace {

CReceiver* asReceiver(CAtom* atom) {
    TL_ASSERT_AS(atom && atom->Isa(iReceiver), "evhndler: Isa(iReceiver)");
    return static_cast<CReceiver*>(atom);
}

// Input that a disabled receiver drops: mouse enter to right button up, and control
// notifications. The middle button's release and the double clicks still pass.
bool droppedWhenDisabled(uint32_t code) {
    return (code >= WDE_MOUSEENTER && code <= WDE_RMBUP) || code == WDE_CONTROL;
}

CReceiver* currentApplication() {
    CSystem* system = CSystem::GetInstance();
    return system ? system->App() : nullptr;
}

}  // namespace

CEventProc::CEventProc(uint32_t code, const char* procedure)
    : code_(code), procedure_(procedure ? procedure : "") {
    SetTypeCode(kType);
}

CReceiver::CReceiver() : CReceiver(nullptr, true) {}

CReceiver::CReceiver(CReceiver* parent, bool enabled)
    : application_(currentApplication()), enabled_(enabled) {
    SetTypeCode(kType);
    if (parent) {
        parent->InsertChild(this, atTail);
        linked_ = true;
    }
}

void CReceiver::SetRect(TPtr<CRect> rect) {
    if (!rect) return;
    if (rect_) {
        rect_->SetRect(rect);
    } else {
        rect_ = new CRect(rect);
    }
}

CReceiver* CReceiver::Parent() const {
    CTree* parent = ParentRaw();
    return tlAs<CReceiver>(parent);
}

CReceiver::~CReceiver() {
    if (linked_) {
        if (CTree* parent = ParentRaw()) {
            // The parent's release of its hold must not bring the count to 0 a second time.
            RegRef();
            asReceiver(parent)->RemoveChild(this);
        }
    }
    unloadModule();
    // The children must not try to leave a parent that is going.
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        asReceiver(child)->linked_ = false;
    }
    procs_ = nullptr;
    rect_ = nullptr;
    ClearLinks();
}

namespace {

// Windows of session threads (their message boxes) link to the application as the GUI thread's
// do: the lists of links change under one lock. Links are set far less often than read.
std::mutex& linksLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void CReceiver::ClearLinks() {
    std::lock_guard<std::mutex> hold(linksLock());
    while (aLink* link = links_.head) {
        links_.head = link->next_;
        link->target_ = nullptr;
        link->prev_ = link->next_ = nullptr;
    }
}

void CReceiver::ClearOpenLinks() {
    std::lock_guard<std::mutex> hold(linksLock());
    aLink* link = links_.head;
    while (link) {
        aLink* next = link->next_;
        if (link->untilClose_) {
            (link->prev_ ? link->prev_->next_ : links_.head) = next;
            if (next) next->prev_ = link->prev_;
            link->target_ = nullptr;
            link->prev_ = link->next_ = nullptr;
        }
        link = next;
    }
}

void aLink::attach(CReceiver* target) {
    std::lock_guard<std::mutex> hold(linksLock());
    if (target == target_) return;
    if (target_) {
        (prev_ ? prev_->next_ : target_->links_.head) = next_;
        if (next_) next_->prev_ = prev_;
        prev_ = next_ = nullptr;
    }
    target_ = target;
    if (target) {
        next_ = target->links_.head;
        if (next_) next_->prev_ = this;
        target->links_.head = this;
    }
}

template <class Visit>
bool CReceiver::eachChild(Visit visit) {
    std::vector<TPtr<CReceiver>> children;
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        children.emplace_back(asReceiver(child));
    }
    bool all = true;
    for (const TPtr<CReceiver>& child : children) {
        if (!visit(child.Ptr())) all = false;
    }
    return all;
}

bool CReceiver::RemoveChild(TPtr<CReceiver> child) {
    TL_ASSERT_AS(child, "evhndler: _child");
    if (!FindChild(child)) return false;
    Remove(atAfter, true);
    child->linked_ = false;
    return true;
}

bool CReceiver::IsChild(CReceiver* r) {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        CReceiver* receiver = asReceiver(child);
        if (receiver == r || receiver->IsChild(r)) return true;
    }
    return false;
}

bool CReceiver::Open() {
    return eachChild([](CReceiver* child) { return child->Open(); });
}

bool CReceiver::CanClose() {
    return eachChild([](CReceiver* child) { return child->CanClose(); });
}

bool CReceiver::Close() {
    if (procs_) {
        TPtr<CNotify> notify(new CNotify(this, TPtr<CPoint>(), nullptr, nullptr, 0));
        CEvent::Send(this, this, WDS_CLOSE, notify.Ptr(), uintptr_t(notify.Ptr()));
    }
    unloadModule();
    runtime_ = nullptr;
    module_.clear();
    const bool all = eachChild([](CReceiver* child) { return child->Close(); });
    while (TPtr<CReceiver> closed = closedWindow()) RemoveChild(closed);
    return all;
}

// A window child that is no longer open: the tree lets go of it.
CReceiver* CReceiver::closedWindow() const {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        if (child->Isa(iWindow) && !static_cast<CWindow*>(child)->IsOpen()) {
            return static_cast<CReceiver*>(child);
        }
    }
    return nullptr;
}

bool CReceiver::unEvent(CEvent* event) {
    if (CLog* log = CLog::TheLog(); log && CArgs::FArg('E')) log->Log(*event);
    if (!enabled_ && droppedWhenDisabled(event->What())) return false;
    return OnEvent(event);
}

// The parent stays while it handles the event, as the receiver does (CEvent::deliver).
bool CReceiver::OnEvent(CEvent* event) {
    CTree* tree = ParentRaw();
    if (!tree) return false;
    CReceiver* parent = asReceiver(tree);
    const TPtr<CReceiver> handling = tlKeep(parent);
    return parent->OnEvent(event);
}

CReceiver* CReceiver::InBounds(TPtr<CPoint> point) {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        if (CReceiver* found = asReceiver(child)->InBounds(point)) return found;
    }
    return nullptr;
}

void CReceiver::EnableReceiver(CReceiver* modal, bool enable) {
    const bool was = enabled_;
    enabled_ = this == modal || enable;
    if (enabled_ != was) enabledChanged();
    const bool forChildren = enabled_;
    eachChild([modal, forChildren](CReceiver* child) {
        child->EnableReceiver(modal, forChildren);
        return true;
    });
}

void CReceiver::unloadModule() {
    if (moduleLoaded_ && runtime_) runtime_->Unload(module_.c_str());
    moduleLoaded_ = false;
}

bool CReceiver::SetEventModule(const char* name) {
    unloadModule();
    CSystem* system = CSystem::GetInstance();
    runtime_ = system ? system->Zintra() : nullptr;
    // Without a runtime on this thread there is nothing to load into: scripts can get here.
    if (!name || !*name || !runtime_) {
        module_.clear();
        return false;
    }
    module_ = name;
    moduleLoaded_ = runtime_->LoadEx(module_.c_str(), false, false, nullptr);
    return moduleLoaded_;
}

CEventProc* CReceiver::findProc(uint32_t code) const {
    if (!procs_) return nullptr;
    for (CItem* item = procs_->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iEventProc), "evhndler: Isa(iEventProc)");
        CEventProc* proc = static_cast<CEventProc*>(item);
        if (proc->Code() == code) return proc;
    }
    return nullptr;
}

void CReceiver::SetEventProc(CReceiver* r, uint32_t code, const char* procedure) {
    asReceiver(r);
    if (!r->procs_) r->procs_ = new CList;
    if (CEventProc* proc = r->findProc(code)) return proc->Procedure(procedure);
    r->procs_->Insert(new CEventProc(code, procedure), atTail);
}

bool CReceiver::SetEventProc(CReceiver* r, uint32_t code, const char* module,
                             const char* procedure) {
    const bool loaded = SetEventModule(module);
    SetEventProc(r, code, procedure);
    return loaded;
}

bool CReceiver::getProcName(CReceiver* r, uint32_t code, char* buffer, int16_t size) {
    CEventProc* proc = asReceiver(r)->findProc(code);
    if (!proc) return false;
    TL_ASSERT_AS(buffer && proc->Procedure().size() < size_t(size), "evhndler: name fits");
    std::memcpy(buffer, proc->Procedure().c_str(), proc->Procedure().size() + 1);
    return true;
}

std::string CReceiver::getProcName(CReceiver* r, uint32_t code) {
    CEventProc* proc = asReceiver(r)->findProc(code);
    return proc ? proc->Procedure() : std::string();
}

bool CReceiver::doZintraEvent(CEvent* event) {
    const uint32_t code = event->What();
    if (!IsScriptCode(code) || module_.empty()) return false;
    CAtom* sender = event->Sender();
    CReceiver* first =
        sender && sender->Isa(iReceiver) && static_cast<CReceiver*>(sender)->HasProcedures()
            ? static_cast<CReceiver*>(sender)
            : asReceiver(event->Receiver());
    // A script may bind a name of any length, so the name is not cut to a buffer here.
    std::string procedure = getProcName(first, code);
    if (procedure.empty()) procedure = getProcName(this, code);
    if (procedure.empty() || !runtime_) return false;
    CSystem* system = CSystem::GetInstance();
    if (!system)
        return runtime_->Run(module_.c_str(), procedure.c_str(), "", false, false, nullptr);
    system->Event(event);
    // The script context takes a notification payload or nothing. The payload lives only as
    // long as its sender's call, so the one of the handler around this one comes back after.
    CNotify* outer = system->Notify();
    CAtom* item = event->Item();
    system->Notify(tlAs<CNotify>(item));
    const bool ran = runtime_->Run(module_.c_str(), procedure.c_str(), "", false, false, nullptr);
    system->Notify(outer);
    return ran;
}

CSubscriber::CSubscriber(TPtr<CReceiver> receiver) : receiver_(receiver) { SetTypeCode(kType); }

CEventGroup::CEventGroup(CReceiver* parent) : CReceiver(parent, true), subscribers_(new CList) {
    SetTypeCode(kType);
}

bool CEventGroup::OnEvent(CEvent* event) {
    if (event == passing_) return false;
    const CEvent* outer = passing_;
    passing_ = event;
    std::vector<TPtr<CReceiver>> receivers;
    for (CItem* item = subscribers_->HeadRaw(); item; item = item->NextRaw()) {
        receivers.emplace_back(static_cast<CSubscriber*>(item)->Receiver());
    }
    bool any = false;
    for (const TPtr<CReceiver>& receiver : receivers) {
        if (receiver->OnEvent(event)) any = true;
    }
    passing_ = outer;
    return any;
}

// Membership is tested over the whole list, not from the cursor on, so that every earlier
// subscriber is found.
bool CEventGroup::Subscribe(TPtr<CReceiver> r) {
    if (!r || subscribers_->FindFirst(r.Ptr())) return false;
    subscribers_->Insert(new CSubscriber(r), atTail);
    return true;
}

bool CEventGroup::UnSubscribe(TPtr<CReceiver> r) {
    if (!r || !subscribers_->FindFirst(r.Ptr())) return false;
    subscribers_->Remove(atAfter, true);
    return true;
}
