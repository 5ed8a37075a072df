/*
 * Carries a drag from its source to whatever window lies under the mouse. DoDragDrop asks the
 * source each turn whether to go on and feeds moves to an OwnDrag, which passes them to a
 * DropSession over the program's own windows or to the driver over foreign ones. The session looks
 * targets up in a process-wide table as it goes, so one revoked between moves is not called again.
 * Files dropped on a window without a target go into a second table, under a handle that lasts
 * until DragFinish.
 */
#include "platform/gui/dragdrop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/gui/clipboard.h"
#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui {
namespace {

std::unordered_map<HWND, DropTarget*>& dropTargets() {
    static std::unordered_map<HWND, DropTarget*> targets;
    return targets;
}

DropTarget* registeredTarget(HWND window) {
    const auto& targets = dropTargets();
    const auto it = targets.find(window);
    return it == targets.end() ? nullptr : it->second;
}

// Files dropped on a window, kept until the window's code frees them.
struct DroppedFiles {
    std::vector<std::string> paths;
    POINT point{};
    bool inClient = false;
};

struct DropTable {
    std::map<HDROP, DroppedFiles> drops;
    // Counts up and does not go back after DragFinish, so a stale handle does not find a later
    // drop.
    HDROP next = 1;
};

DropTable& dropTable() {
    static DropTable table;
    return table;
}

const DroppedFiles* findDrop(HDROP drop) {
    const auto& drops = dropTable().drops;
    const auto it = drops.find(drop);
    return it == drops.end() ? nullptr : &it->second;
}

// Skips empty entries and accepts a last path without its zero byte: for a, zero, b the second
// find answers npos, which min turns into the end of the list, giving a and b.
std::vector<std::string> splitPaths(const std::string& list) {
    std::vector<std::string> paths;
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find('\0', at), list.size());
        if (end > at) paths.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

POINT cursorNow() {
    POINT p{};
    GetCursorPos(p.x, p.y);
    return p;
}

// The mouse and keyboard messages, frame ones included: they belong to the drag while it runs.
bool isMouseOrKey(uint32_t message) {
    return (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
           (message >= WM_KEYDOWN && message <= 0x0109) || (message >= 0x00A0 && message <= 0x00A9);
}

// The drag as it moves: over the program's own windows through a session, over another
// program's windows through the display driver.
class OwnDrag {
public:
    OwnDrag(DataObject& data, uint32_t allowed)
        : session_(data), allowed_(allowed), hasText_(data.Get(CF_TEXT, text_)) {}
    ~OwnDrag() { Leave(); }
    OwnDrag(const OwnDrag&) = delete;
    OwnDrag& operator=(const OwnDrag&) = delete;

    void MoveTo(POINT point, uint32_t keys) {
        at_ = point;
        keys_ = keys;
        Driver& driver = CurrentDriver();
        const Driver::DragPlace place = driver.DragPlaceAt(point);
        // The foreign window gets its leave before a target of our own gets its enter. Going from
        // one foreign window to another sends no leave from here.
        if (place != Driver::DragPlace::Foreign && foreign_) {
            driver.ForeignDragLeave();
            foreign_ = false;
        }
        if (place == Driver::DragPlace::Own) {
            effect_ = session_.Over(point, keys) & allowed_;
        } else {
            session_.Leave();
            effect_ = DROPEFFECT_NONE;
            if (place == Driver::DragPlace::Foreign && hasText_) {
                foreign_ = true;
                effect_ = driver.ForeignDragOver(text_, point) & allowed_;
            }
        }
    }
    uint32_t Drop() {
        // The driver is asked even when effect_ is none. Clearing the flag keeps the destructor's
        // Leave from sending a leave after the drop.
        if (foreign_) {
            foreign_ = false;
            return CurrentDriver().ForeignDrop() & allowed_;
        }
        // effect_ is masked, the session's own is not: a target answering MOVE (2) when only COPY
        // (1) is allowed gives 2 & 1 = 0, so it gets a leave here instead of a drop.
        if (effect_ == DROPEFFECT_NONE) {
            session_.Leave();
            return DROPEFFECT_NONE;
        }
        return session_.Drop(keys_) & allowed_;
    }
    void Leave() {
        if (foreign_) CurrentDriver().ForeignDragLeave();
        foreign_ = false;
        session_.Leave();
    }
    POINT At() const { return at_; }
    uint32_t Keys() const { return keys_; }

private:
    DropSession session_;
    uint32_t allowed_;
    // Must stay declared before hasText_, whose initializer has Get fill this string; in the other
    // order the string would not be constructed yet.
    std::string text_;
    bool hasText_;
    bool foreign_ = false;
    uint32_t effect_ = DROPEFFECT_NONE;
    POINT at_{};
    uint32_t keys_ = 0;
};

}  // namespace

namespace detail {

void ForgetDropTarget(HWND window) { dropTargets().erase(window); }

}  // namespace detail

bool PostDroppedFiles(HWND window, DataObject& data, POINT screen) {
    std::string list;
    if (!data.Get(CF_HDROP, list)) return false;
    DroppedFiles files{splitPaths(list), screen, false};
    if (files.paths.empty()) return false;
    ScreenToClient(window, &files.point);
    RECT client{};
    GetClientRect(window, &client);
    files.inClient = files.point.x >= client.left && files.point.x < client.right &&
                     files.point.y >= client.top && files.point.y < client.bottom;
    DropTable& table = dropTable();
    const HDROP drop = table.next++;
    // Stored before posting, so that the handle is valid when the message is handled. If posting
    // fails the window never learns the handle and could not free it, so the entry is removed
    // again.
    table.drops.emplace(drop, std::move(files));
    if (PostMessage(window, WM_DROPFILES, drop, 0)) return true;
    table.drops.erase(drop);
    return false;
}

// Overwrites the entry of a format already held, so each format occurs at most once.
void MemoryData::Set(uint32_t format, std::string data) {
    for (auto& [held, bytes] : formats_) {
        if (held == format) {
            bytes = std::move(data);
            return;
        }
    }
    formats_.emplace_back(format, std::move(data));
}

bool MemoryData::Has(uint32_t format) const {
    return std::any_of(formats_.begin(), formats_.end(),
                       [&](const auto& held) { return held.first == format; });
}

bool MemoryData::Get(uint32_t format, std::string& data) {
    for (const auto& [held, bytes] : formats_) {
        if (held == format) {
            data = bytes;
            return true;
        }
    }
    return false;
}

uint32_t RegisterDragDrop(HWND window, DropTarget* target) {
    if (!IsWindow(window) || !target) return DRAGDROP_E_INVALIDHWND;
    // emplace does not overwrite: on a second registration the first target stays.
    if (!dropTargets().emplace(window, target).second) return DRAGDROP_E_ALREADYREGISTERED;
    return S_OK;
}

uint32_t RevokeDragDrop(HWND window) {
    if (!IsWindow(window)) return DRAGDROP_E_INVALIDHWND;
    return dropTargets().erase(window) ? S_OK : DRAGDROP_E_NOTREGISTERED;
}

uint32_t DropSession::Over(POINT point, uint32_t keys) {
    point_ = point;
    HWND window = WindowFromPoint(point);
    DropTarget* target = nullptr;
    bool files = false;
    // Climbs from the innermost window to the first one that has a target or takes files; a target
    // wins over WS_EX_ACCEPTFILES on the same window. Passing the top without either leaves window
    // at 0.
    for (; window; window = GetParent(window)) {
        target = registeredTarget(window);
        if (target) break;
        files = (GetWindowLong(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) && data_.Has(CF_HDROP);
        if (files) break;
    }
    // A change ends the old visit before the new one starts. A target revoked since the last call
    // also lands here, because the lookup no longer finds it.
    if (window != window_ || target != target_ || files != files_) {
        Leave();
        window_ = window;
        target_ = target;
        files_ = files;
        if (target_) {
            effect_ = target_->DragEnter(data_, keys, point);
            return effect_;
        }
    } else if (target_ && registeredTarget(window_) == target_) {
        effect_ = target_->DragOver(keys, point);
        return effect_;
    }
    effect_ = files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return effect_;
}

void DropSession::Leave() {
    // A target revoked, or whose window went, meanwhile is not called again.
    if (target_ && registeredTarget(window_) == target_) target_->DragLeave();
    window_ = 0;
    target_ = nullptr;
    files_ = false;
    effect_ = DROPEFFECT_NONE;
}

uint32_t DropSession::Drop(uint32_t keys) {
    // A target that was entered but refuses the drop still gets its DragLeave.
    if (effect_ == DROPEFFECT_NONE) {
        Leave();
        return DROPEFFECT_NONE;
    }
    uint32_t effect = DROPEFFECT_NONE;
    if (target_ && registeredTarget(window_) == target_) {
        effect = target_->Drop(data_, keys, point_);
    } else if (files_ && PostDroppedFiles(window_, data_, point_)) {
        effect = DROPEFFECT_COPY;
    }
    // The target has had its drop, which ends the drag without a leave.
    window_ = 0;
    target_ = nullptr;
    files_ = false;
    effect_ = DROPEFFECT_NONE;
    return effect;
}

uint32_t DoDragDrop(DataObject& data, DropSource& source, uint32_t allowed, uint32_t* effect) {
    if (effect) *effect = DROPEFFECT_NONE;
    OwnDrag drag(data, allowed);
    // Enters the window under the mouse before the source is first asked, so that an immediate
    // drop has somewhere to land.
    drag.MoveTo(cursorNow(), detail::MouseKeys());
    bool escape = false;
    for (;;) {
        const uint32_t answer = source.QueryContinueDrag(escape, detail::MouseKeys());
        escape = false;
        if (answer == DRAGDROP_S_DROP) {
            const uint32_t done = drag.Drop();
            if (effect) *effect = done;
            return DRAGDROP_S_DROP;
        }
        // Returning runs OwnDrag's destructor, which sends any pending leave; effect keeps the
        // DROPEFFECT_NONE set on entry.
        if (answer == DRAGDROP_S_CANCEL) return DRAGDROP_S_CANCEL;
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The program is ending: the loop that called us takes the quit again.
                PostQuitMessage(int32_t(msg.wParam));
                return DRAGDROP_S_CANCEL;
            }
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) escape = true;
            // Mouse and key messages are taken off the queue and go no further; the drag reads the
            // cursor and keys directly below.
            if (!isMouseOrKey(msg.message)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } else if (CurrentDriver().BringsInput()) {
            WaitMessage(INFINITE);
        } else {
            return DRAGDROP_S_CANCEL;
        }
        const POINT now = cursorNow();
        const uint32_t keys = detail::MouseKeys();
        // Compared so that a still mouse causes no repeated DragOver. The move comes before the
        // next question to the source, so a drop lands at the position just read.
        if (now.x != drag.At().x || now.y != drag.At().y || keys != drag.Keys()) {
            drag.MoveTo(now, keys);
        }
    }
}

uint32_t DragQueryFile(HDROP drop, uint32_t index, char* buffer, uint32_t size) {
    const DroppedFiles* files = findDrop(drop);
    if (!files) return 0;
    if (index == 0xFFFFFFFF) return uint32_t(files->paths.size());
    if (index >= files->paths.size()) return 0;
    const std::string& path = files->paths[index];
    if (!buffer) return uint32_t(path.size());
    if (size == 0) return 0;
    // One byte is kept for the zero, and the answer is the count copied: a 6-byte path with size 4
    // copies 3 bytes and answers 3. Size 0 has to return earlier because size - 1 would wrap.
    const size_t copied = std::min(path.size(), size_t(size) - 1);
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
    return uint32_t(copied);
}

bool DragQueryPoint(HDROP drop, POINT* point) {
    const DroppedFiles* files = findDrop(drop);
    // False has two meanings: here point is left untouched, while a drop outside the client area
    // still fills it in.
    if (!files || !point) return false;
    *point = files->point;
    return files->inClient;
}

void DragFinish(HDROP drop) { dropTable().drops.erase(drop); }

}  // namespace gui
