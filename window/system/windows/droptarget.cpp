/*
 * Takes drops from other programs and runs drags of text out to them. For an incoming drag,
 * DragEnter decides on acceptance and makes a payload, DragOver updates that payload, and
 * DragLeave ends it; each step is passed on through the window's Dragging. Drop reads the data,
 * ends the hovering payload with a leave, then sends a second payload that carries the lines. The
 * steps share accept_ and info_, and both must be set before DragOver or Drop does anything.
 * Outgoing drags wrap one text in an aDataObject that lives as long as the drag call.
 */
#include "window/system/windows/droptarget.h"

#include "base/core/assert.h"
#include "base/core/regx.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/dragdrop.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"
#include "window/system/windows/window.h"

namespace {

// A line this long ends at its next space.
constexpr size_t longLine = 512;

// Control characters count as blank, as does an empty line. The cast keeps bytes above 127, such
// as those of UTF-8 letters, from turning negative and passing as blank.
bool isBlank(const std::string& line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) > 32) return false;
    }
    return true;
}

bool looksLikeLink(const std::string& text) {
    if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) return true;
    TPtr<CRegX> link(new CRegX(".*://.*", 0));
    return link->Match(text.c_str(), 0);
}

// The number of files a "FileGroupDescriptor" block names: its first 32-bit word.
uint32_t describedFiles(const std::string& block) {
    if (block.size() < 4) return 0;
    uint32_t count = 0;
    // The word is stored low byte first, so the loop starts at the highest byte: 02 00 00 00 gives
    // 2.
    for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<unsigned char>(block[i]);
    return count;
}

}  // namespace

uint32_t aDropTarget::fileGroupFormat() {
    static const uint32_t format = gui::RegisterClipboardFormat("FileGroupDescriptor");
    return format;
}

aDropTarget* aDropTarget::Register(CReceiver* window, int16_t value) {
    TL_ASSERT_AS(window && window->Isa(iWindow), "droptarget: target && target->Isa(iWindow)");
    CWindow* owner = static_cast<CWindow*>(window);
    auto* target = new aDropTarget(owner, value);
    const uint32_t result = gui::RegisterDragDrop(owner->GetWindowPtr(), target);
    // The window learns of the target only after the registration succeeded, so a failure can
    // delete it without leaving a pointer behind.
    if (result != gui::S_OK) {
        delete target;
        throw result;
    }
    owner->SetDropTarget(target);
    return target;
}

void aDropTarget::Revoke(aDropTarget* target) {
    if (!target) return;
    TL_ASSERT_AS(target->window_, "droptarget: window");
    const gui::HWND hwnd = target->window_->GetWindowPtr();
    TL_ASSERT_AS(hwnd, "droptarget: window->GetWindowPtr()");
    // A native window that went with its parent's took its registration along.
    if (gui::IsWindow(hwnd)) {
        const uint32_t result = gui::RevokeDragDrop(hwnd);
        // Thrown before the window's pointer is cleared and the target deleted, so both stay as
        // they were.
        if (result != gui::S_OK) throw result;
    }
    // The window may hold another target by now, and that one must be kept.
    if (target->window_->GetDropTarget() == target) target->window_->SetDropTarget(nullptr);
    delete target;
}

aDropTarget::aDropTarget(CWindow* window, int16_t value) : window_(window), value_(value) {
    TL_ASSERT_AS(window && window->Isa(iWindow), "droptarget: target && target->Isa(iWindow)");
    fileGroupFormat();
}

TPtr<CDragInfo> aDropTarget::newInfo(TPtr<CAtom> data, DragState state, gui::POINT point) {
    TPtr<CDragInfo> info(new CDragInfo(dragFromOutside, data, dropKind, false, state,
                                       TPtr<CImage>(), nullptr, TPtr<CFont>(), 0));
    info->SetPoint(new CPoint(point.x, point.y));
    return info;
}

uint32_t aDropTarget::DragEnter(gui::DataObject& data, uint32_t, gui::POINT point) {
    // Cleared first, so that a refused drag cannot go on with the acceptance of an earlier one;
    // info_ may still hold the last drop's payload.
    accept_ = false;
    const uint32_t formats[] = {fileGroupFormat(), gui::CF_UNICODETEXT, gui::CF_TEXT,
                                gui::CF_HDROP};
    bool usable = false;
    // One known format is enough to accept here; whether the data really yields text is found out
    // in Drop.
    for (uint32_t format : formats) usable = usable || data.Has(format);
    if (!usable) return gui::DROPEFFECT_NONE;
    accept_ = true;
    os::DebugOutput("Will accept drop\n");
    info_ = newInfo(new CStrList, dsBegin, point);
    info_->SetTarget(nullptr);
    window_->Dragging(info_, dsBegin);
    return gui::DROPEFFECT_COPY;
}

uint32_t aDropTarget::DragOver(uint32_t, gui::POINT point) {
    if (!info_ || !accept_) return gui::DROPEFFECT_NONE;
    // The old point must be handed over before SetPoint replaces it, and the new position gets its
    // own CPoint so that the previous one keeps its values.
    info_->SetPrevPoint(info_->GetPoint());
    info_->SetPoint(new CPoint(point.x, point.y));
    info_->SetTarget(window_);
    info_->SetState(dsOver);
    window_->Dragging(info_, dsOver);
    return gui::DROPEFFECT_COPY;
}

void aDropTarget::DragLeave() {
    accept_ = false;
    if (!info_) return;
    TPtr<CDragInfo> info = info_;
    info->SetState(dsLeave);
    window_->Dragging(info, dsLeave);
    // Cleared after the window was told, so GetDragInfo still answers the payload while Dragging
    // runs.
    info_ = nullptr;
}

void aDropTarget::AppendLines(CStrList& list, const std::string& text) {
    std::string line;
    auto endLine = [&] {
        list.StrInsert(line.c_str(), atTail);
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\r' || c == '\n') {
            endLine();
            // Skips the second half of a pair: "\r\n" ends one line, while "\n\n" ends two.
            if (next == (c == '\r' ? '\n' : '\r')) ++i;
        } else if (static_cast<unsigned char>(c) == 0xFF) {
            endLine();
        } else if (c == ' ' && line.size() >= longLine) {
            endLine();
        } else {
            line += c;
        }
    }
    // What is left is added even when empty, so "a\n" gives "a" and "", and an empty text gives
    // one blank entry.
    endLine();
    if (list.GotoHead() && isBlank(list.StrItem())) list.Remove(atAfter, true);
}

// Unicode text is held as UTF-8 and passes through whole.
TPtr<CStrList> aDropTarget::DroppedText(gui::DataObject& data) {
    TPtr<CStrList> list(new CStrList);
    std::string text;
    // The order sets the preference: Unicode text first, then plain text. The tag goes in ahead of
    // the lines, so the receiver finds it at the head.
    if (data.Get(gui::CF_UNICODETEXT, text)) {
        list->StrInsert(looksLikeLink(text) ? "H" : "T", atTail);
        AppendLines(*list, text);
        os::DebugOutput("UT - Accepted drop\n");
    } else if (data.Get(gui::CF_TEXT, text)) {
        list->StrInsert("T", atTail);
        AppendLines(*list, text);
        os::DebugOutput("T - Accepted drop\n");
    } else if (std::string group; data.Get(fileGroupFormat(), group) && describedFiles(group) > 0 &&
                                  data.Get(gui::CF_TEXT, text)) {
        list->StrInsert("H", atTail);
        AppendLines(*list, text);
        os::DebugOutput("H - Accepted drop\n");
    }
    return list;
}

uint32_t aDropTarget::Drop(gui::DataObject& data, uint32_t, gui::POINT point) {
    if (!info_ || !accept_) return gui::DROPEFFECT_NONE;
    TPtr<CStrList> list = DroppedText(data);
    // The window gets dsLeave for the hovering payload before the drop arrives. This also clears
    // accept_, so another Drop or DragOver needs a new DragEnter.
    DragLeave();
    if (list->IsEmpty()) {
        // Files without text go to a window that takes dropped files, as the desktop's would.
        const gui::HWND hwnd = window_->GetWindowPtr();
        const bool takesFiles =
            gui::GetWindowLongPtr(hwnd, gui::GWL_EXSTYLE) & gui::WS_EX_ACCEPTFILES;
        return takesFiles && gui::PostDroppedFiles(hwnd, data, point) ? gui::DROPEFFECT_COPY
                                                                     : gui::DROPEFFECT_NONE;
    }
    // This payload stays in info_ after the drop, where GetDragInfo can still reach it.
    info_ = newInfo(list, dsDrop, point);
    info_->SetTarget(window_);
    os::DebugOutput("Sending drop data to receiver\n");
    window_->Dragging(info_, dsDrop);
    os::DebugOutput("Sent drop data to receiver\n");
    return gui::DROPEFFECT_COPY;
}

bool aDataObject::Has(uint32_t format) const { return format == gui::CF_TEXT; }

// For any other format the caller's string is left untouched.
bool aDataObject::Get(uint32_t format, std::string& data) {
    if (format != gui::CF_TEXT) return false;
    data = text_;
    return true;
}

uint32_t aDropSource::DoDragDrop(const char* text, uint32_t* effect) {
    aDataObject data(text);
    // The data object can live on the stack because the call below returns only when the drag is
    // over.
    uint32_t done = gui::DROPEFFECT_NONE;
    const uint32_t result = gui::DoDragDrop(data, *this, gui::DROPEFFECT_COPY, &done);
    if (effect) *effect = done;
    return result;
}

uint32_t aDropSource::QueryContinueDrag(bool escape, uint32_t keys) {
    // Tested before the button, so Escape wins when both happen at once.
    if (escape) return gui::DRAGDROP_S_CANCEL;
    if (!(keys & gui::MK_LBUTTON)) return gui::DRAGDROP_S_DROP;
    return gui::S_OK;
}
