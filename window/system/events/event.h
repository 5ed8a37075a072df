// CEvent: the one record in which everything travels through the window system (messages,
// timer ticks, commands, notifications, script and named events), the table of named events
// and the application event queue.
//
// Post queues an event for the main loop; Send delivers it at once to its receiver's unEvent
// on the calling thread. A queued event never reaches a receiver that went while it waited: the
// queue links the receivers it names (link.h), and when its receiver goes the event is taken as
// consumed and delivers nothing; a sender that went reads as none. Its item is a plain pointer:
// the caller keeps that alive until the event is delivered. The queue is the only part that is
// safe between threads. Its posts wait while 32 events are queued, except on the GUI thread, which
// never waits for itself: its events then queue up behind the full queue in their order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/core/list.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "base/core/thread.h"
#include "platform/gui/types.h"
#include "window/system/events/codes.h"
#include "window/system/events/link.h"
#include "window/system/graphics/rect.h"
#include "window/system/typecodes.h"

class CEvent : public CItem {
    TL_TYPE(Event, CItem)
public:
    // Capacity of the application event queue.
    static constexpr int16_t queueSize = 32;

    // Every field 0, an empty rectangle.
    CEvent();
    // A copy of every field, with a rectangle of its own.
    explicit CEvent(TPtr<CEvent> other);
    // message = receiver; when, key, modifiers and clicks 0. A receiver must be a CReceiver.
    CEvent(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg);
    // The same with the code of the named event (see NamedCode).
    CEvent(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg);
    // Every field as given; where shares the rectangle.
    CEvent(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
           uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
           TPtr<CRect> where);

    // The receiver, sender and item are plain pointers: setting them keeps nothing alive.
    void SetReceiver(CAtom* receiver) { receiver_ = receiver; }
    CAtom* Receiver() const { return receiver_; }
    void SetSender(CAtom* sender) { sender_ = sender; }
    CAtom* Sender() const { return sender_; }
    uintptr_t Message() const { return message_; }
    // The window word, under the name scripts know.
    void SetWindow(uintptr_t window) { message_ = window; }
    uintptr_t Window() const { return Message(); }
    uint32_t What() const { return what_; }
    void SetWhat(uint32_t what) { what_ = what; }
    void SetItem(CAtom* item) { item_ = item; }
    CAtom* Item() const { return item_; }
    // The argument word holds a number, or an address the system hands on with the event (a
    // text, a payload, an object): scripts read numbers only, and ArgIsAddress tells the two
    // apart wherever the program is loaded.
    uintptr_t GetArg() const { return arg_; }
    void SetArg(uintptr_t arg) {
        arg_ = arg;
        argAddress_ = false;
    }
    void SetArgAddress(const void* address) {
        arg_ = reinterpret_cast<uintptr_t>(address);
        argAddress_ = true;
    }
    // An address marked by SetArgAddress, or that of the receiver, the sender or the item,
    // which many events carry in the word as well.
    bool ArgIsAddress() const;
    uint32_t When() const { return when_; }
    void SetTime(uint32_t when) { when_ = when; }
    uint32_t Time() const { return When(); }
    uint32_t Key() const { return key_; }
    void SetKey(uint32_t key) { key_ = key; }
    uint32_t GetMods() const { return modifiers_; }
    void SetMods(uint32_t modifiers) { modifiers_ = modifiers; }
    int16_t Clicks() const { return clicks_; }
    void SetClicks(int16_t clicks) { clicks_ = clicks; }
    bool IsShift() const { return modifiers_ & WDK_SHIFT; }
    bool IsAlt() const { return modifiers_ & WDK_ALT; }
    bool IsCtrl() const { return modifiers_ & WDK_CTRL; }
    bool IsMeta() const { return modifiers_ & WDK_META; }
    // A button's own down event counts even when the modifiers carry no button bit.
    bool IsLeftButton() const { return what_ == WDE_LMBDOWN || (modifiers_ & WDK_LBUTTON); }
    bool IsRightButton() const { return what_ == WDE_RMBDOWN || (modifiers_ & WDK_RBUTTON); }
    bool IsMiddleButton() const { return what_ == WDE_MMBDOWN || (modifiers_ & WDK_MBUTTON); }

    // The event's own rectangle handle (shared, not copied).
    TPtr<CRect> GetRect() const { return where_; }
    // Copies the rectangle's values into the given one; nothing for an empty handle.
    void GetRect(TPtr<CRect> rect) const;
    // The values cut to 16 bits; null pointers are skipped.
    void GetRect(int16_t* left, int16_t* top, int16_t* width, int16_t* height) const;
    // The event gets a rectangle of its own with the given one's values, so that later changes
    // of either leave the other alone; nothing for an empty handle.
    void SetRect(TPtr<CRect> rect);
    void SetRect(int16_t left, int16_t top, int16_t width, int16_t height) {
        where_->SetRect(left, top, width, height);
    }
    // A new point at the rectangle's left and top.
    TPtr<CPoint> GetPlace() const { return where_->GetPlace(); }
    // Writes the rectangle's left and top into the point; nothing for an empty handle.
    void GetWhere(TPtr<CPoint> point) const;
    // Left and top cut to 16 bits; null pointers are skipped.
    void GetWhere(int16_t* left, int16_t* top) const;
    // Moves the rectangle to the point, keeping its size.
    void SetWhere(TPtr<CPoint> point) { where_->SetPlace(point); }
    void SetWhere(int16_t left, int16_t top) { where_->SetPlace(left, top); }

    // Objects the event keeps alive, for as long as it or a copy of it lives: whoever puts
    // objects into an event that nothing else holds (a script) holds them here. Copies, queued
    // copies and the loop event that takes a queued one carry the hold along; the loop lets it
    // go when it takes the next event.
    void Hold(TPtr<CAtom> objects) { hold_ = std::move(objects); }
    TPtr<CAtom> Hold() const { return hold_; }

    // A handler's answer to the window system: a number in the argument word, or a text the
    // event keeps a copy of, the argument word pointing to it. Either replaces an earlier
    // reply; an empty text leaves the event unchanged.
    void SetReply(uintptr_t value);
    void SetReply(const char* text);
    // Whether the text is the event's own copy of a reply (SetReply), which goes with the event.
    bool IsOwnReply(const char* text) const { return !reply_.empty() && text == reply_.c_str(); }

    // The code of a named event: the same for every spelling of the name that differs only in
    // case, different for different names, at or above wdNamedBase. The table keeps the first
    // spelling and never shrinks. Safe from any thread.
    static uint32_t NamedCode(const char* name);
    // The name of a named event's code as first interned; empty for any other code.
    static std::string NameOf(uint32_t code);

    // Queues a member-by-member copy that shares this event's rectangle, stamped with the tick
    // and the mouse position. Needs a receiver unless the code is WDE_QUIT. Always true.
    bool Post();
    // Queues a copy of the event with a rectangle of its own, stamped.
    static bool Post(TPtr<CEvent> event);
    static bool Post(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg);
    // A named event is not queued: it is stamped and delivered at once; the receiver's answer.
    static bool Post(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg);
    // Queues the fully specified event, not stamped.
    static bool Post(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
                     uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                     TPtr<CRect> where);
    // Queues the event itself, not stamped. It needs a receiver, as the fully specified Post.
    static bool Queue(TPtr<CEvent> event);

    // Stamps the event and delivers it to its receiver: the receiver's answer. WDE_QUIT is
    // queued instead and answers false.
    static bool Send(TPtr<CEvent> event);
    static bool Send(CAtom* receiver, CAtom* sender, uint32_t what, CAtom* item, uintptr_t arg);
    static bool Send(CAtom* receiver, CAtom* sender, const char* name, CAtom* item, uintptr_t arg);
    // Delivers the fully specified event, not stamped.
    static bool Send(CAtom* receiver, CAtom* sender, uintptr_t message, uint32_t what, CAtom* item,
                     uintptr_t arg, uint32_t when, uint32_t key, uint32_t modifiers, int16_t clicks,
                     TPtr<CRect> where);

    // Queues WDE_QUIT without receiver: the main loop ends when it takes it.
    static bool Quit();
    static void Flush() {}

    // Creates the named-event table and the queue, once, and makes the calling thread the GUI
    // thread. Called at start-up before any event is posted or named.
    static void Initialize();
    // The oldest queued event, or an empty handle when none is queued; never waits. Only the
    // GUI thread takes events. An event whose receiver went while it waited comes as
    // WDE_CONSUMED without a receiver (a quit stays a quit).
    static TPtr<CEvent> TakeQueued();
    // Whether an event is queued (asked by the GUI thread).
    static bool Pending();
    // Whether a quit is queued and not taken yet (asked by any thread).
    static bool QuitQueued();

    // The main loop's two steps, on the loop's own event. GetEvent fills the event with the
    // next one to deliver: an event a due timer posted, else the oldest queued event (with the
    // key and button state of now), else, when a window-system message waits, WDE_QUIT for the
    // quit message or WDE_PENDING for any other. After a queued event the next call looks at
    // the window-system messages first, so that a timer that is always due cannot keep input
    // out. With nothing at all it sleeps until something is posted or queued from any thread,
    // input comes, or the next timer falls due. False exactly when the code is WDE_QUIT.
    // OnEvent delivers the event; the answer is the receiver's, true for the codes the loop
    // handles itself or an event without one.
    bool GetEvent();
    bool OnEvent();

    // The window procedure of the application's window class: the message becomes an event
    // for the receiver attached to the window, delivered at once. A message the receiver does
    // not take goes to the default window procedure.
    static gui::LRESULT WndProc(gui::HWND window, uint32_t message, gui::WPARAM wParam,
                                gui::LPARAM lParam);
    // Fills this event from the message; true when it is to be delivered (or is handled
    // already, WDE_CONSUMED), false when it goes to the default window procedure. Publishes the
    // event as the system object's current event.
    bool getWinEvent(gui::HWND window, uint32_t message, gui::WPARAM wParam, gui::LPARAM lParam);
    // Complete a mouse message: the receiver is the mouse focus, else the window's receiver
    // under the mouse. Down and up answer false without a receiver; a move also queues
    // leave and enter events when the mouse changed windows.
    virtual bool getMouseDown();
    virtual bool getMouseUp();
    virtual bool getMouseMove();
    // The modifiers become the key and button state of now.
    void setMouseMods();
    // arg = the thumb position (high half of the modifiers), modifiers = the scroll request.
    void getScrollInfo();
    // A notification of a native control goes to the control's receiver as WDE_CONTROL.
    void getCmmdEvent();
    // A menu entry's number becomes the entry's command on the receiving window's menu set.
    void getMenuCommand();
    // Offers a key event to the application's accelerator table; true when it matched (the
    // event then holds the accelerator's command, argument and receiver).
    bool getAccelEvent();

    // Registers a receiver as a server of the same-machine request channel (the registered
    // message "TLClientServerMsg"); false when the message cannot be registered.
    static bool InitServer(CAtom* server, uint32_t first, uint32_t second);

    static TPtr<CStrList> eventNames;
    static TPtr<CPort> eventQ;
    // Number of the registered same-machine request message; 0 until it is registered.
    static uint32_t clientServerMsg;

private:
    // The loop event takes a queued event's fields.
    void takeQueued(const CEvent& queued);
    // The loop event becomes WDE_QUIT or WDE_PENDING when a window-system message waits.
    bool takeMessage();
    // Takes the waiting window-system message and hands it to its window procedure.
    void dispatchPending();
    // getWinEvent's table: the event for the message.
    bool translate(uint32_t message, gui::WPARAM wParam, gui::LPARAM lParam);
    // when = the tick now, where moved to the mouse position.
    void stamp();
    // The receiver's unEvent with this event.
    bool deliver();
    static void queue(TPtr<CEvent> event);
    // The queue links the receivers the event names while it waits, and lets go of them when
    // it hands the event out: a receiver that went by then is none.
    void linkNamed();
    void unlinkNamed();
    // A copy's own text reply, when the other event's argument word holds one.
    void keepReply(const CEvent& other);

    CAtom* receiver_ = nullptr;
    CAtom* sender_ = nullptr;
    uintptr_t message_ = 0;
    uint32_t what_ = 0;
    CAtom* item_ = nullptr;
    uintptr_t arg_ = 0;
    uint32_t when_ = 0;
    uint32_t key_ = 0;
    uint32_t modifiers_ = 0;
    int16_t clicks_ = 0;
    bool argAddress_ = false;
    // A loop event's turn for the window-system messages (GetEvent).
    bool messageTurn_ = false;
    TPtr<CRect> where_;
    std::string reply_;
    TPtr<CAtom> hold_;
    // Only while the event is queued, so that an event delivered at once costs nothing more.
    struct aNamed {
        TLink<CReceiver> receiver;
        TLink<CReceiver> sender;
        bool receiverLinked = false;
        bool senderLinked = false;
    };
    std::optional<aNamed> named_;
};
