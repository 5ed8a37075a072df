/*
 * Creates events and brings them to their receivers, either at once or through a queue. Sending
 * calls the receiver's unEvent on the calling thread and returns its answer. Queued events go into
 * eventQ from any thread, or into overflow when the GUI thread finds it full, and TakeQueued hands
 * them out on the GUI thread. While an event waits, links watch its receiver and sender, so that
 * one that goes away meanwhile is not used afterwards. Initialize must run on the GUI thread
 * before anything is queued.
 */
#include "window/system/events/event.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "base/core/strings.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "window/system/events/helpers.h"
#include "window/system/events/receiver.h"
#include "window/system/events/ticks.h"

// Guarded by namesLock. A name's code is its position here, so entries may only be appended:
// removing or reordering them would change the meaning of codes already handed out.
TPtr<CStrList> CEvent::eventNames;
TPtr<CPort> CEvent::eventQ;
uint32_t CEvent::clientServerMsg = 0;

namespace {

// Session threads name events while the GUI thread does, so the table has a lock.
std::mutex namesLock;

// Events of the GUI thread that found the queue full, oldest first. Only the GUI thread
// touches it: it posts them and it moves them into the queue as the queue drains.
std::deque<TPtr<CItem>> overflow;

// Quit events queued and not taken yet; any thread asks.
std::atomic<int32_t> quitsQueued{0};

// Only a quit may go without a receiver. The type check is what the static_cast in deliver relies
// on.
void checkReceiver(CAtom* receiver, uint32_t what) {
    TL_ASSERT_AS(receiver || what == WDE_QUIT, "event: _receiver");
    TL_ASSERT_AS(!receiver || receiver->Isa(iReceiver), "event: _receiver->Isa(iReceiver)");
}

}  // namespace

CEvent::CEvent() : where_(new CRect) { SetTypeCode(kType); }

CEvent::CEvent(TPtr<CEvent> other) : CEvent() {
    TL_ASSERT_AS(other, "event: _event");
    receiver_ = other->receiver_;
    sender_ = other->sender_;
    message_ = other->message_;
    what_ = other->what_;
    item_ = other->item_;
    arg_ = other->arg_;
    argAddress_ = other->argAddress_;
    when_ = other->when_;
    key_ = other->key_;
    modifiers_ = other->modifiers_;
    clicks_ = other->clicks_;
    where_->SetRect(other->where_);
    // Needs arg_ and modifiers_ copied already, as it reads the one and may replace the other. The
    // links in named_ are not copied; queue makes new ones for the event it is given.
    keepReply(*other);
    hold_ = other->hold_;
}

bool CEvent::ArgIsAddress() const {
    if (argAddress_) return true;
    // An unmarked argument also counts as an address when it equals one of the event's own
    // objects. The test for 0 comes first, or a plain 0 would match an absent sender or item.
    return arg_ && (arg_ == uintptr_t(receiver_) || arg_ == uintptr_t(sender_) ||
                    arg_ == uintptr_t(item_));
}

void CEvent::keepReply(const CEvent& other) {
    // When the argument points into the other event's reply_, it must be moved to this event's own
    // copy, or it would dangle once the other is gone. A text that a handler allocated itself
    // fails the comparison, and its pointer stays as copied.
    if (!(modifiers_ & WDK_REPLYTEXT) || other.arg_ != uintptr_t(other.reply_.c_str())) return;
    reply_ = other.reply_;
    arg_ = uintptr_t(reply_.c_str());
}

void CEvent::GetRect(TPtr<CRect> rect) const {
    if (rect) rect->SetRect(where_);
}

void CEvent::GetRect(int16_t* left, int16_t* top, int16_t* width, int16_t* height) const {
    GetWhere(left, top);
    if (width) *width = int16_t(where_->Wide());
    if (height) *height = int16_t(where_->High());
}

void CEvent::SetRect(TPtr<CRect> rect) {
    if (!rect) return;
    // A new rectangle replaces the old one instead of being written through it, because the
    // constructor that takes a rectangle keeps the caller's object, which others may share.
    TPtr<CRect> own = new CRect;
    own->SetRect(rect);
    where_ = own;
}

void CEvent::GetWhere(TPtr<CPoint> point) const {
    if (point) where_->GetPlace(point);
}

void CEvent::GetWhere(int16_t* left, int16_t* top) const {
    if (left) *left = int16_t(where_->Left());
    if (top) *top = int16_t(where_->Top());
}

void CEvent::SetReply(uintptr_t value) {
    reply_.clear();
    SetArg(value);
    modifiers_ = (modifiers_ & ~WDK_REPLYTEXT) | WDK_REPLYVALUE;
}

void CEvent::SetReply(const char* text) {
    if (StrEmpty(text)) return;
    reply_ = text;
    SetArgAddress(reply_.c_str());
    // The two reply flags exclude each other and the other bits stay: 0x40000200, a value reply
    // with shift, becomes 0x80000200.
    modifiers_ = (modifiers_ & ~WDK_REPLYVALUE) | WDK_REPLYTEXT;
}

CEvent::CEvent(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg)
    : CEvent() {
    TL_ASSERT_AS(!receiver || receiver->Isa(iReceiver), "event: _receiver->Isa(iReceiver)");
    receiver_ = receiver;
    sender_ = sender;
    message_ = uintptr_t(receiver);
    what_ = what;
    item_ = item;
    arg_ = arg;
}

CEvent::CEvent(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg)
    : CEvent(receiver, sender, NamedCode(name), item, arg) {}

CEvent::CEvent(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
               uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
               TPtr<CRect> where)
    : receiver_(receiver),
      sender_(sender),
      message_(message),
      what_(what),
      item_(item),
      arg_(arg),
      when_(when),
      key_(key),
      modifiers_(modifiers),
      clicks_(clicks),
      where_(where ? where : TPtr<CRect>(new CRect)) {
    SetTypeCode(kType);
    TL_ASSERT_AS(!receiver || receiver->Isa(iReceiver), "event: _receiver->Isa(iReceiver)");
}

// The identity of a name is its place in the table: a small number that fits the 32-bit code
// on any platform, where the address of the stored name would not.
uint32_t CEvent::NamedCode(const char* name) {
    if (!name) name = "";
    std::lock_guard<std::mutex> hold(namesLock);
    if (!eventNames) eventNames = new CStrList;
    uint32_t index = 0;
    for (CItem* item = eventNames->HeadRaw(); item; item = item->NextRaw(), ++index) {
        if (EqualNoCase(static_cast<CStrItem*>(item)->GetStringPtr(), name)) {
            return wdNamedBase + index;
        }
    }
    // The search ran to the end, so index is the old length and thus the new entry's place: with
    // two names stored, the third gets 0x20002. Search and insertion share one lock, or two
    // threads could add the same name twice.
    eventNames->StrInsert(name, atTail);
    return wdNamedBase + index;
}

std::string CEvent::NameOf(uint32_t code) {
    if (code < wdNamedBase) return std::string();
    std::lock_guard<std::mutex> hold(namesLock);
    uint32_t index = wdNamedBase;
    for (CItem* item = eventNames ? eventNames->HeadRaw() : nullptr; item;
         item = item->NextRaw(), ++index) {
        if (index == code) return static_cast<CStrItem*>(item)->GetString();
    }
    return std::string();
}

void CEvent::stamp() {
    when_ = GetTicks();
    SetWhere(System::GetMousePos());
}

// The receiver stays while it handles the event: a handler may run a dialog's loop, in which
// the receiver can close and be let go of, and the handler goes on in it afterwards.
bool CEvent::deliver() {
    checkReceiver(receiver_, what_);
    const TPtr<CAtom> handling = tlKeep(receiver_);
    return static_cast<CReceiver*>(receiver_)->unEvent(this);
}

void CEvent::linkNamed() {
    // The Linked flags tell a link that has become empty from one that was never made, as for a
    // quit without a receiver or a sender that is not a CReceiver.
    named_.emplace(aNamed{});
    if (receiver_ && receiver_->Isa(iReceiver)) {
        named_->receiver = static_cast<CReceiver*>(receiver_);
        named_->receiverLinked = true;
    }
    if (sender_ && sender_->Isa(iReceiver)) {
        named_->sender = static_cast<CReceiver*>(sender_);
        named_->senderLinked = true;
    }
}

void CEvent::unlinkNamed() {
    if (!named_) return;
    if (named_->receiverLinked && !named_->receiver) {
        receiver_ = nullptr;
        // The event is still handed out, but as one already consumed. A quit keeps its code, since
        // it needs no receiver and TakeQueued must recognise it to lower quitsQueued.
        if (what_ != WDE_QUIT) what_ = WDE_CONSUMED;
    }
    if (named_->senderLinked && !named_->sender) sender_ = nullptr;
    named_.reset();
}

void CEvent::queue(TPtr<CEvent> event) {
    TL_ASSERT_AS(eventQ, "event: eventQ");
    event->linkNamed();
    // Counted before the event can be taken; otherwise the GUI thread could subtract it first and
    // QuitQueued would miss it.
    if (event->what_ == WDE_QUIT) quitsQueued.fetch_add(1);
    TPtr<CItem> item(std::move(event));
    if (!gui::IsGuiThread()) {
        eventQ->Post(std::move(item));
    } else if (!overflow.empty() || !eventQ->TryPost(item)) {
        // Waiting here would wait for the loop that this very thread runs. Once one event is
        // held back, the later ones queue behind it, so the thread's events keep their order.
        overflow.push_back(std::move(item));
    }
    // Comes after the event is stored, so that the woken loop finds it.
    gui::WakeGuiThread();
}

bool CEvent::Post() {
    TPtr<CEvent> copy(new CEvent(receiver_, sender_, message_, what_, item_, arg_, when_, key_,
                                 modifiers_, clicks_, where_));
    copy->argAddress_ = argAddress_;
    // The constructor copied the bare pointer; this gives the copy its own reply text, so the
    // original may be changed or released while the copy waits.
    copy->keepReply(*this);
    copy->hold_ = hold_;
    checkReceiver(receiver_, what_);
    copy->stamp();
    queue(std::move(copy));
    return true;
}

bool CEvent::Post(TPtr<CEvent> event) {
    TPtr<CEvent> copy(new CEvent(event));
    checkReceiver(copy->receiver_, copy->what_);
    copy->stamp();
    queue(std::move(copy));
    return true;
}

bool CEvent::Post(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg) {
    checkReceiver(receiver, what);
    TPtr<CEvent> event(new CEvent(receiver, sender, what, item, arg));
    event->stamp();
    queue(std::move(event));
    return true;
}

bool CEvent::Post(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg) {
    TL_ASSERT_AS(receiver, "event: _receiver");
    // A named event is not queued by this form: the handler has run by the time it returns, and
    // the result is the handler's answer.
    return Send(receiver, sender, name, item, arg);
}

bool CEvent::Post(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
                  uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                  TPtr<CRect> where) {
    return Queue(new CEvent(receiver, sender, message, what, item, arg, when, key, modifiers,
                            clicks, where));
}

bool CEvent::Queue(TPtr<CEvent> event) {
    TL_ASSERT_AS(event && event->receiver_, "event: _receiver");
    // The event itself is queued, without a copy or a new stamp: its time and position stay the
    // caller's, who must not change it from here on.
    queue(std::move(event));
    return true;
}

bool CEvent::Send(TPtr<CEvent> event) {
    TL_ASSERT_AS(event, "event: _event");
    // A quit is meant for the loop and may have no receiver to deliver to, so it is queued, and
    // the answer is false.
    if (event->what_ == WDE_QUIT) {
        Post(event);
        return false;
    }
    event->stamp();
    return event->deliver();
}

bool CEvent::Send(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg) {
    if (what == WDE_QUIT) {
        Post(receiver, sender, what, item, arg);
        return false;
    }
    TPtr<CEvent> event(new CEvent(receiver, sender, what, item, arg));
    event->stamp();
    return event->deliver();
}

bool CEvent::Send(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg) {
    // No test for a quit is needed: named codes start at 0x20000, far above WDE_QUIT.
    TPtr<CEvent> event(new CEvent(receiver, sender, name, item, arg));
    event->stamp();
    return event->deliver();
}

bool CEvent::Send(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
                  uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                  TPtr<CRect> where) {
    TPtr<CEvent> event(new CEvent(receiver, sender, message, what, item, arg, when, key, modifiers,
                                  clicks, where));
    // Not stamped, so the handler sees the time and position the caller passed.
    return event->deliver();
}

bool CEvent::Quit() { return Post(nullptr, nullptr, WDE_QUIT, nullptr, 0); }

void CEvent::Initialize() {
    {
        std::lock_guard<std::mutex> hold(namesLock);
        if (!eventNames) eventNames = new CStrList;
    }
    if (!eventQ) eventQ = new CPort(queueSize);
    gui::MarkGuiThread();
    MarkTimeBegan();
}

TPtr<CEvent> CEvent::TakeQueued() {
    TL_ASSERT_AS(eventQ && gui::IsGuiThread(), "event: gui thread");
    TPtr<CItem> item;
    // The queue goes first because what it holds from the GUI thread is older than anything in
    // overflow. With the queue full and A and B held back, taking one event lets A in, and B waits
    // for the next call. An entry leaves overflow only after TryPost has accepted it.
    if (!eventQ->Empty()) {
        item = eventQ->Receive();
    } else if (!overflow.empty()) {
        item = std::move(overflow.front());
        overflow.pop_front();
    }
    while (!overflow.empty() && eventQ->TryPost(overflow.front())) overflow.pop_front();
    TPtr<CEvent> event = tlCast<CEvent>(item);
    if (event) event->unlinkNamed();
    if (event && event->what_ == WDE_QUIT) quitsQueued.fetch_sub(1);
    return event;
}

// Reads overflow, which has no lock, so it belongs to the GUI thread; QuitQueued reads only the
// atomic count.
bool CEvent::Pending() { return (eventQ && !eventQ->Empty()) || !overflow.empty(); }

bool CEvent::QuitQueued() { return quitsQueued.load() > 0; }
