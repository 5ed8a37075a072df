/*
 * Carries messages to window procedures on one GUI thread. A single mutex-guarded queue holds
 * posted messages, cross-thread sends and the quit request, while paint is not stored but made
 * from each window's invalid flag when PeekMessage finds nothing else. A program's loop goes
 * PeekMessage, TranslateMessage, DispatchMessage, and what a procedure leaves to DefWindowProc may
 * send further messages back through it. A send from another thread blocks on a condition variable
 * until runSent answers it or its time-out passes. InvalidateRect, BeginPaint and EndPaint move a
 * window between invalid and painted, and two name tables hand out numbers from 0xC000.
 */
#include "platform/gui/message.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/caret.h"
#include "platform/gui/dcobject.h"
#include "platform/gui/driver.h"
#include "platform/gui/frame.h"
#include "platform/gui/input.h"
#include "platform/gui/menutable.h"
#include "platform/gui/scroll.h"
#include "platform/gui/scrollbar.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/wintable.h"
#include "platform/os/clock.h"
#include "platform/os/debugout.h"

namespace gui {

using namespace detail;

namespace {

// A message sent from another thread, waiting for the GUI thread. The sender and the GUI thread
// share it: a sender that gives up marks it abandoned and the GUI thread then skips it.
struct Sent {
    HWND window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    // Written under the queue's lock, because the waiting sender's predicate reads it there.
    bool done = false;
    // Whether the procedure was called: false when the window was gone before it was taken.
    bool delivered = false;
    bool abandoned = false;
};

// One lock guards every field. Senders share the one condition variable, so each waits for its own
// record's done flag.
struct Queue {
    std::mutex lock;
    std::condition_variable answered;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<Sent>> sent;
    // A flag rather than a queued entry, so the quit request keeps its place behind posted
    // messages and repeated requests merge into one.
    bool quit = false;
    int32_t quitCode = 0;
};

Queue& queue() {
    static Queue q;
    return q;
}

std::atomic<uint32_t> sendTimeout{5000};
// A depth, not a flag: a procedure that calls PeekMessage while answering a send can run another
// send inside it.
thread_local int32_t inSend = 0;
// Set, like lastPos, by each successful PeekMessage, whether or not the message is removed.
uint32_t lastTime = 0;
POINT lastPos{0, 0};

// Stamps the tick and cursor at the moment of the call. For quit and paint that is when the queue
// is looked at, not when the quit or the invalidation was requested.
MSG made(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    MSG msg{window, message, wParam, lParam, os::TickCount(), {0, 0}};
    GetCursorPos(msg.pt.x, msg.pt.y);
    return msg;
}

// A window filter also excludes thread messages, whose hwnd is 0. Only min and max both 0 switch
// the range off: 0 and 0x000F is a real range that lets WM_PAINT through but not WM_CLOSE.
bool matches(const MSG& msg, HWND window, uint32_t min, uint32_t max) {
    if (window && msg.hwnd != window) return false;
    if (min == 0 && max == 0) return true;
    return msg.message >= min && msg.message <= max;
}

// Runs the messages other threads sent; the GUI thread answers them before anything else.
void runSent() {
    Queue& q = queue();
    for (;;) {
        std::shared_ptr<Sent> s;
        {
            // The lock ends with this block, before the procedure runs. The mutex is not
            // recursive, so a procedure that posts a message would otherwise deadlock.
            std::lock_guard<std::mutex> hold(q.lock);
            while (!q.sent.empty() && q.sent.front()->abandoned) q.sent.pop_front();
            if (q.sent.empty()) return;
            s = q.sent.front();
            // Removed before the call, so a nested PeekMessage in the procedure cannot run the
            // same send twice.
            q.sent.pop_front();
        }
        // Windows are destroyed on this thread only, so the window cannot go between the look
        // and the call.
        const bool live = FindQuiet(s->window) != nullptr;
        LRESULT result = 0;
        if (live) {
            ++inSend;
            result = Call(s->window, s->message, s->wParam, s->lParam);
            --inSend;
        }
        {
            // A sender may have timed out after its call began. The call still finishes, and the
            // shared pointer keeps the record alive for these writes.
            std::lock_guard<std::mutex> hold(q.lock);
            s->result = result;
            s->delivered = live;
            s->done = true;
        }
        // Every waiting sender must wake to check its own record; waking just one could pick a
        // sender whose answer is not ready.
        q.answered.notify_all();
    }
}

// The first posted message that matches; messages of windows that are gone are dropped.
bool takePosted(MSG* msg, HWND window, uint32_t min, uint32_t max, bool remove) {
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    for (auto at = q.posted.begin(); at != q.posted.end();) {
        // Dead windows' messages go even when the filter would not match them or the caller only
        // peeks, but just those ahead of the first match are examined. Thread messages have no
        // window and stay.
        if (at->hwnd && !FindQuiet(at->hwnd)) {
            at = q.posted.erase(at);
            continue;
        }
        if (matches(*at, window, min, max)) {
            *msg = *at;
            // Erased only after the copy above, since erasing invalidates the iterator.
            if (remove) q.posted.erase(at);
            return true;
        }
        ++at;
    }
    return false;
}

bool takeQuit(MSG* msg, HWND window, uint32_t min, uint32_t max, bool remove) {
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    if (!q.quit) return false;
    MSG quit = made(0, WM_QUIT, WPARAM(q.quitCode), 0);
    // Quit belongs to the thread, so a window filter hides it. A range without 0x0012 hides it
    // too, and it stays pending for a later look.
    if (window || !matches(quit, 0, min, max)) return false;
    *msg = quit;
    if (remove) q.quit = false;
    return true;
}

// Frames are drawn on the way, each just before its window's client area, so that a parent's
// paint never covers a child's frame drawn earlier.
bool takePaint(MSG* msg, HWND window, uint32_t min, uint32_t max) {
    // Frames are redrawn whatever the filter says; the filter decides only which WM_PAINT is
    // answered. Nothing is taken here, so a window that does not validate is found again at the
    // next look.
    for (HWND h : PaintOrder()) {
        Wnd* w = FindQuiet(h);
        if (w && w->frameInvalid) {
            // Cleared before the call, so a frame invalidation made by the procedure itself is
            // kept for the next look.
            w->frameInvalid = false;
            Call(h, WM_NCPAINT, 1, 0);
            // Looked up again because the procedure may have destroyed the window.
            w = FindQuiet(h);
        }
        if (!w || !w->invalid) continue;
        MSG paint = made(h, WM_PAINT, 0, 0);
        if (!matches(paint, window, min, max)) continue;
        *msg = paint;
        return true;
    }
    return false;
}

RECT clientOf(const Wnd& w) { return {0, 0, ClientWidth(w), ClientHeight(w)}; }

// Disjoint inputs give an inverted rectangle, so test the result with empty(). For example
// {0,0,10,10} and {20,0,30,10} give {20,0,10,10}, where left 20 is past right 10.
RECT clip(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

bool covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Commands go out through SendMessage rather than straight to systemCommand, so the window's own
// procedure sees them first and can refuse them.
LRESULT frameDown(HWND window, WPARAM hit, LPARAM lParam) {
    const int32_t part = int32_t(hit);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (part == HTCAPTION) {
        return SendMessage(window, WM_SYSCOMMAND, SC_MOVE | uint32_t(HTCAPTION), lParam);
    }
    if (part == HTMENU) {
        return SendMessage(window, WM_SYSCOMMAND, SC_MOUSEMENU | uint32_t(HTMENU), lParam);
    }
    if (part >= HTLEFT && part <= HTBOTTOMRIGHT) {
        // The edge goes into the low four bits, counted from 1: HTLEFT (10) gives 0xF001 and
        // HTBOTTOMRIGHT (17) gives 0xF008.
        return SendMessage(window, WM_SYSCOMMAND, SC_SIZE + uint32_t(part - HTLEFT + 1), lParam);
    }
    if (part == HTVSCROLL || part == HTHSCROLL) {
        PressBar(window, part == HTVSCROLL ? SB_VERT : SB_HORZ, at);
        return 0;
    }
    PressFrameBox(window, part);
    return 0;
}

LRESULT systemCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    // Drops the frame part from the low four bits: a caption drag arrives as 0xF012 and compares
    // as SC_MOVE, 0xF010.
    const uint32_t command = uint32_t(wParam) & 0xFFF0;
    switch (command) {
        // Sent as a message, so a procedure that handles WM_CLOSE itself can keep the window open.
        case SC_CLOSE: return SendMessage(window, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        case SC_KEYMENU: TrackMenuBar(window, false, {}); return 0;
        case SC_MOUSEMENU:
            TrackMenuBar(window, true, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case SC_MOVE:
        case SC_SIZE:
            // Passes the unmasked wParam, since its low bits still say which edge or corner is
            // dragged.
            BeginTracking(window, uint32_t(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        default: return 0;
    }
}

// Null text counts as empty. The driver hears of the title only for a window without a parent.
LRESULT setText(HWND window, const char* text) {
    Wnd* w = FindQuiet(window);
    if (!w) return 0;
    w->title = text ? text : "";
    InvalidateFrame(window);
    if (!w->parent) CurrentDriver().WindowTitled(window, w->title.c_str());
    return 1;
}

LRESULT getText(HWND window, WPARAM size, LPARAM buffer) {
    return GetWindowText(window, reinterpret_cast<char*>(buffer), int32_t(size));
}

// The two vectors run in parallel, and an entry's index is its number minus 0xC000. Entries are
// never erased, as that would shift the numbers of later ones; a count of 0 marks a free place.
struct NameTable {
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<uint32_t> counts;
};

// The caller holds the table's lock. Freed entries are skipped though their old name is still
// stored. Case is ignored, so the spelling added first is the one kept.
int32_t findName(const NameTable& t, const char* name) {
    for (size_t i = 0; i < t.names.size(); ++i) {
        if (t.counts[i] && strcasecmp(t.names[i].c_str(), name) == 0) return int32_t(i);
    }
    return -1;
}

// Both tables give the numbers 0xC000 to 0xFFFF.
constexpr size_t tableSize = 0x4000;

NameTable& registered() {
    static NameTable t;
    return t;
}

// Separate from the registered messages, so the same number can stand for a message in one table
// and an atom in the other.
NameTable& atoms() {
    static NameTable t;
    return t;
}

}  // namespace

void detail::Enqueue(const MSG& msg) {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.posted.push_back(msg);
    }
    // Woken after the message is in the queue, so the GUI thread finds it when it looks.
    WakeGuiThread();
}

// The window is checked only now; if it is destroyed before the message is taken, takePosted drops
// the message.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Enqueue(made(window, message, wParam, lParam));
    return true;
}

// A second call before WM_QUIT is taken replaces the exit code.
void PostQuitMessage(int32_t exitCode) {
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.quit = true;
        q.quitCode = exitCode;
    }
    WakeGuiThread();
}

// A failed send and a procedure that answers 0 look alike here; SendMessageTimeout tells them
// apart.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendMessageTimeout(window, message, wParam, lParam, sendTimeout.load(), &result);
    return result;
}

bool SendMessageTimeout(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                        uint32_t timeoutMs, LRESULT* result) {
    // Cleared first, so every failing path leaves 0 in it.
    if (result) *result = 0;
    // Before any thread is the GUI thread nobody would pump: the call is made here.
    if (IsGuiThread() || !HasGuiThread()) {
        if (!Find(window)) return false;
        // A direct call: it has no time-out, skips the queue, and does not count for
        // InSendMessage.
        const LRESULT r = Call(window, message, wParam, lParam);
        if (result) *result = r;
        return true;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Queue& q = queue();
    // Shared because either side may finish last: after a time-out the sender returns while the
    // GUI thread may still hold the record.
    auto s = std::make_shared<Sent>(Sent{window, message, wParam, lParam});
    // Held from the push to the end of the wait, except while wait_for sleeps, so an answer cannot
    // slip in unnoticed between the two.
    std::unique_lock<std::mutex> hold(q.lock);
    q.sent.push_back(s);
    WakeGuiThread();
    const bool done =
        q.answered.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return s->done; });
    if (!done) {
        // Set under the same lock that runSent takes to pick a record, so an untaken message is
        // certain to be skipped.
        s->abandoned = true;
        // Released before the report is written, so slow debugger output does not hold up the
        // queue.
        hold.unlock();
        char line[128];
        std::snprintf(line, sizeof line,
                      "SendMessage: no answer from the GUI thread in %u ms (message %04X)\n",
                      timeoutMs, message);
        os::DebugOutput(line);
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    // The window went after the check above but before its turn; the sender learns this at once
    // instead of waiting out its time.
    if (!s->delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (result) *result = s->result;
    return true;
}

void SetSendTimeout(uint32_t milliseconds) { sendTimeout.store(milliseconds); }

// Counts sends not yet taken. Abandoned ones can linger in the queue until runSent reaches them,
// so they are left out; one being run is already gone from it.
uint32_t test::SendsWaiting() {
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    return uint32_t(std::count_if(q.sent.begin(), q.sent.end(),
                                  [](const std::shared_ptr<Sent>& s) { return !s->abandoned; }));
}

bool InSendMessage() { return inSend > 0; }

bool PeekMessage(MSG* msg, HWND window, uint32_t min, uint32_t max, uint32_t remove) {
    if (!msg) return false;
    CurrentDriver().Poll();
    // Runs on every look, whatever the filter, so a narrow PeekMessage still answers other
    // threads.
    runSent();
    RunLayerTimers();
    const bool take = remove & PM_REMOVE;
    // The posted queue is searched again after each routed input, and routing stops at the first
    // match, leaving later input unrouted until another look.
    bool found = takePosted(msg, window, min, max, take);
    while (!found && RouteInput()) found = takePosted(msg, window, min, max, take);
    if (!found) found = takeQuit(msg, window, min, max, take);
    // Last, so that invalidations made by earlier messages gather into one paint. It takes no
    // remove flag because only validating ends a paint.
    if (!found) found = takePaint(msg, window, min, max);
    if (!found) return false;
    // Only for a message really removed; a peek would report the same key again.
    if (take) MenuKeyTaken(*msg);
    lastTime = msg->time;
    lastPos = msg->pt;
    return true;
}

bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    const uint32_t ch = KeyChar(uint32_t(msg->wParam));
    if (!ch) return false;
    // The copy keeps the key's window, lParam, time and cursor position.
    MSG typed = *msg;
    typed.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    typed.wParam = ch;
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        // Put at the front so the character precedes keys already waiting: with a key-up queued,
        // the order becomes character, then key-up.
        q.posted.push_front(typed);
    }
    WakeGuiThread();
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

uint32_t GetMessageTime() { return lastTime; }

uint32_t GetMessagePos() { return uint32_t(MAKELPARAM(lastPos.x, lastPos.y)); }

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // This pointer may dangle once a call below has run a procedure that destroys the window, so
    // each case reads it before calling out.
    const Wnd* w = FindQuiet(window);
    if (!w) return 0;
    switch (message) {
        case WM_NCHITTEST: return HitTest(*w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_NCLBUTTONDOWN: return frameDown(window, wParam, lParam);
        case WM_NCPAINT: PaintFrame(window); return 0;
        case WM_SYSCOMMAND: return systemCommand(window, wParam, lParam);
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: MenuSysKey(window, message, wParam, lParam); return 0;
        case WM_CLOSE: DestroyWindow(window); return 0;
        // The pair draws nothing but clears the invalid part; without it PeekMessage would answer
        // WM_PAINT for this window again and again.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        // 0 means not erased, which makes BeginPaint set fErase for the painter.
        case WM_ERASEBKGND: return 0;
        case WM_SETTEXT: return setText(window, reinterpret_cast<const char*>(lParam));
        case WM_GETTEXT: return getText(window, wParam, lParam);
        case WM_GETTEXTLENGTH: return LRESULT(w->title.size());
        case WM_ACTIVATE:
            // A minimized window becomes active without taking the focus.
            if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(window);
            return 0;
        case WM_MOUSEWHEEL:
            // A child that does not scroll hands the wheel to its parent.
            return w->parent ? SendMessage(w->parent, message, wParam, lParam) : 0;
        default: return 0;
    }
}

bool InvalidateRect(HWND window, const RECT* rect, bool erase) {
    Wnd* w = Find(window);
    if (!w) return false;
    const RECT part = rect ? clip(*rect, clientOf(*w)) : clientOf(*w);
    // A part wholly outside the client area succeeds but marks nothing, and its erase request is
    // dropped as well.
    if (empty(part)) return true;
    if (!w->invalid) {
        w->update = part;
    } else {
        RECT& u = w->update;
        // The union can include area nobody invalidated: {0,0,10,10} with {50,50,60,60} becomes
        // {0,0,60,60}.
        u = {std::min(u.left, part.left), std::min(u.top, part.top), std::max(u.right, part.right),
             std::max(u.bottom, part.bottom)};
    }
    w->invalid = true;
    // Once asked for, erasing stays due until a paint begins or the whole part is validated, even
    // if later calls pass false.
    w->erase = w->erase || erase;
    WakeGuiThread();
    return true;
}

bool ValidateRect(HWND window, const RECT* rect) {
    Wnd* w = Find(window);
    if (!w) return false;
    // One bounding rectangle: it goes only when the validated part covers it all.
    if (!rect || covers(*rect, w->update)) {
        // A partial validation changes nothing: with {0,0,60,60} invalid, validating {0,0,60,30}
        // leaves all of it to be painted.
        w->invalid = false;
        w->erase = false;
        w->update = {};
    }
    return true;
}

bool GetUpdateRect(HWND window, RECT* rect, bool) {
    const Wnd* w = Find(window);
    if (!w) return false;
    if (rect) *rect = w->invalid ? w->update : RECT{};
    return w->invalid;
}

bool UpdateWindow(HWND window) {
    const Wnd* w = Find(window);
    if (!w) return false;
    // Calls the procedure directly, past the queue and any posted messages. A window that is not
    // shown keeps its invalid part for later, and the answer is still true.
    if (w->invalid && Shown(*w)) Call(window, WM_PAINT, 0, 0);
    return true;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Wnd* w = Find(window);
    if (!w || !paint) return 0;
    // Saved because the flag is cleared before WM_ERASEBKGND is sent.
    const bool erase = w->erase;
    paint->rcPaint = w->invalid ? w->update : RECT{};
    // Validated before the erase call, so an invalidation made by the procedure while erasing or
    // painting leads to another WM_PAINT instead of being lost.
    w->invalid = false;
    w->erase = false;
    w->update = {};
    // Paired with CaretPaintEnd in EndPaint, so every BeginPaint that succeeds needs its EndPaint.
    CaretPaintBegin(window);
    paint->hdc = OpenPaintDC(window, paint->rcPaint);
    // WM_ERASEBKGND goes out only when erasing was asked for; fErase is then true if the procedure
    // answered 0. The window is not touched afterwards, as that call may destroy it.
    paint->fErase =
        erase && Call(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

bool EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint) ClosePaintDC(paint->hdc);
    CaretPaintEnd();
    // Looked up only after the context and caret are finished, so both are ended even if the
    // window was destroyed while painting.
    const Wnd* w = FindQuiet(window);
    const HWND top = GetAncestorTop(window);
    const Wnd* t = FindQuiet(top);
    if (w && t && paint) {
        // The painted part in the top-level window's surface.
        const POINT origin = ClientOrigin(*w);
        // With the client origin at (110,140) and the top-level window at (100,100), the offset is
        // (10,40), and a painted {0,0,50,20} is reported as {10,40,60,60}.
        const int32_t dx = origin.x - t->rect.left;
        const int32_t dy = origin.y - t->rect.top;
        const RECT& p = paint->rcPaint;
        if (p.right > p.left && p.bottom > p.top) {
            CurrentDriver().WindowPainted(top,
                                          {p.left + dx, p.top + dy, p.right + dx, p.bottom + dy});
        }
    }
    return w != nullptr;
}

// Registered names are never released, so a number stays valid for the life of the process.
uint32_t RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    NameTable& t = registered();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t at = findName(t, name);
    if (at < 0) {
        // Index 0x3FFF gives 0xFFFF, the last number available. A name already in a full table is
        // still found above.
        if (t.names.size() >= tableSize) return 0;
        t.names.emplace_back(name);
        t.counts.push_back(1);
        at = int32_t(t.names.size() - 1);
    }
    return WM_REGISTERED_FIRST + uint32_t(at);
}

uint16_t GlobalAddAtom(const char* name) {
    if (!name || !*name) return 0;
    NameTable& t = atoms();
    std::lock_guard<std::mutex> hold(t.lock);
    int32_t at = findName(t, name);
    if (at >= 0) {
        // Each add needs its own GlobalDeleteAtom before the entry becomes free.
        t.counts[size_t(at)]++;
    } else {
        // A freed entry is used again before the table grows.
        auto freeAt = std::find(t.counts.begin(), t.counts.end(), 0u);
        if (freeAt != t.counts.end()) {
            at = int32_t(freeAt - t.counts.begin());
            // The number passes to the new name, so an atom kept after its last delete may later
            // stand for something else.
            t.names[size_t(at)] = name;
            t.counts[size_t(at)] = 1;
        } else {
            if (t.names.size() >= tableSize) return 0;
            t.names.emplace_back(name);
            t.counts.push_back(1);
            at = int32_t(t.names.size() - 1);
        }
    }
    return uint16_t(WM_REGISTERED_FIRST + uint32_t(at));
}

uint16_t GlobalFindAtom(const char* name) {
    if (!name || !*name) return 0;
    NameTable& t = atoms();
    std::lock_guard<std::mutex> hold(t.lock);
    const int32_t at = findName(t, name);
    return at < 0 ? 0 : uint16_t(WM_REGISTERED_FIRST + uint32_t(at));
}

uint32_t GlobalGetAtomName(uint16_t atom, char* buffer, int32_t size) {
    if (!buffer || size <= 0 || atom < WM_REGISTERED_FIRST) return 0;
    NameTable& t = atoms();
    std::lock_guard<std::mutex> hold(t.lock);
    const size_t at = atom - WM_REGISTERED_FIRST;
    if (at >= t.names.size() || !t.counts[at]) return 0;
    // One byte is kept for the zero: a size of 5 copies 4 bytes of a 9-byte name. A size of 1
    // writes just the zero and answers 0, as for an unknown atom.
    const size_t n = std::min(t.names[at].size(), size_t(size - 1));
    t.names[at].copy(buffer, n);
    // std::string::copy writes no terminator, so it is added here.
    buffer[n] = 0;
    return uint32_t(n);
}

uint16_t GlobalDeleteAtom(uint16_t atom) {
    if (atom < WM_REGISTERED_FIRST) return atom;
    NameTable& t = atoms();
    std::lock_guard<std::mutex> hold(t.lock);
    const size_t at = atom - WM_REGISTERED_FIRST;
    if (at >= t.names.size() || !t.counts[at]) return atom;
    // At 0 the name stays stored, but lookups skip the entry and GlobalAddAtom may reuse it. The
    // check above keeps the count from wrapping below 0.
    t.counts[at]--;
    return 0;
}

}  // namespace gui
