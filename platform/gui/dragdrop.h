// Drag and drop: targets registered for windows, drags that the program starts, and files
// dropped on windows that take them (WS_EX_ACCEPTFILES, WM_DROPFILES).
//
// A drag between the program's own windows stays in the process: the targets are called
// directly. A drag from or to another program goes through the display driver (XDND under X11),
// which meets the same targets through a DropSession. GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/types.h"

namespace gui {

// Formats of dragged data beside CF_TEXT (clipboard.h): Unicode text, held here as UTF-8, and
// a list of files, held as the paths each ending in a zero byte.
constexpr uint32_t CF_UNICODETEXT = 13;
constexpr uint32_t CF_HDROP = 15;

// What a drop does with the data.
constexpr uint32_t DROPEFFECT_NONE = 0;
constexpr uint32_t DROPEFFECT_COPY = 1;
constexpr uint32_t DROPEFFECT_MOVE = 2;
constexpr uint32_t DROPEFFECT_LINK = 4;

// Results of the calls below, numbered as the original platform numbers them.
constexpr uint32_t S_OK = 0;
constexpr uint32_t E_FAIL = 0x80004005;
constexpr uint32_t DRAGDROP_S_DROP = 0x00040100;
constexpr uint32_t DRAGDROP_S_CANCEL = 0x00040101;
constexpr uint32_t DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr uint32_t DRAGDROP_E_NOTREGISTERED = 0x80040100;
constexpr uint32_t DRAGDROP_E_ALREADYREGISTERED = 0x80040101;
constexpr uint32_t DRAGDROP_E_INVALIDHWND = 0x80040102;

// What a drag carries, by format.
class DataObject {
public:
    virtual ~DataObject() = default;
    virtual bool Has(uint32_t format) const = 0;
    // The data of the format; false when there is none or it could not be had (data of another
    // program is fetched now, and may fail).
    virtual bool Get(uint32_t format, std::string& data) = 0;
};

// Data held in memory: a drag of the program's own.
class MemoryData : public DataObject {
public:
    void Set(uint32_t format, std::string data);
    bool Has(uint32_t format) const override;
    bool Get(uint32_t format, std::string& data) override;

private:
    std::vector<std::pair<uint32_t, std::string>> formats_;
};

// A window's part in drags over it. Each call answers the effect a drop would have there
// (DROPEFFECT_NONE: refused); keys are the MK_ bits, points on the screen.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual uint32_t DragEnter(DataObject& data, uint32_t keys, POINT point) = 0;
    virtual uint32_t DragOver(uint32_t keys, POINT point) = 0;
    virtual void DragLeave() = 0;
    virtual uint32_t Drop(DataObject& data, uint32_t keys, POINT point) = 0;
};

// The target takes the drags over the window and over its children that have no target of their
// own; the caller keeps it alive until it is revoked or the window is destroyed.
uint32_t RegisterDragDrop(HWND window, DropTarget* target);
uint32_t RevokeDragDrop(HWND window);

// A drag as the windows under it see it: it finds the target under the point (a registered
// target, or a window that takes files when the data holds some), and calls enter, over and
// leave as the drag moves from one to the next.
class DropSession {
public:
    explicit DropSession(DataObject& data) : data_(data) {}
    ~DropSession() { Leave(); }
    DropSession(const DropSession&) = delete;
    DropSession& operator=(const DropSession&) = delete;

    // The drag is at the point: answers the effect the target there allows.
    uint32_t Over(POINT point, uint32_t keys);
    void Leave();
    // Drops at the point of the last Over; answers the effect, DROPEFFECT_NONE when refused.
    uint32_t Drop(uint32_t keys);

private:
    HWND window_ = 0;
    DropTarget* target_ = nullptr;
    bool files_ = false;
    uint32_t effect_ = DROPEFFECT_NONE;
    POINT point_{};
    DataObject& data_;
};

// The source's part: whether the drag goes on (S_OK), ends in a drop (DRAGDROP_S_DROP) or is
// cancelled (DRAGDROP_S_CANCEL), given that Escape was pressed and the MK_ bits of now.
class DropSource {
public:
    virtual ~DropSource() = default;
    virtual uint32_t QueryContinueDrag(bool escape, uint32_t keys) = 0;
};

// Runs a drag of the data from where the mouse is until the source ends it, in a loop of its
// own that passes other messages on. The mouse and keys go to the drag meanwhile. effect
// receives what the drop did. Answers DRAGDROP_S_DROP or DRAGDROP_S_CANCEL; without a display
// the drag ends as cancelled once the input a test queued runs out.
uint32_t DoDragDrop(DataObject& data, DropSource& source, uint32_t allowed, uint32_t* effect);

// Files dropped on a window that takes them: WM_DROPFILES carries a handle to them.
using HDROP = uintptr_t;
// Hands the data's files to the window as WM_DROPFILES, the screen point made the window's;
// false when the data holds none or the message cannot be posted.
bool PostDroppedFiles(HWND window, DataObject& data, POINT screen);
// With index 0xFFFFFFFF the number of files; else copies the file's path (at most size - 1
// bytes and a zero) and answers its length; 0 for an unknown handle or index. With a null buffer
// the length is answered without copying.
uint32_t DragQueryFile(HDROP drop, uint32_t index, char* buffer, uint32_t size);
// The drop point in the client coordinates of the window it was dropped on; answers whether it
// lies in the client area.
bool DragQueryPoint(HDROP drop, POINT* point);
// Frees the handle.
void DragFinish(HDROP drop);

}  // namespace gui
