// CDragInfo: the payload of a drag, handed from window to window through CWindow::Dragging. A
// drag inside the program carries the sender's data; its image that follows the mouse is an
// aDragCursor, which the payload owns.
#pragma once
#include <cstdint>

#include "base/core/atom.h"
#include "base/core/point.h"
#include "base/core/ptr.h"
#include "window/system/events/link.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/system/typecodes.h"

class CReceiver;
class aDragCursor;

// The phase of a drag, passed to Dragging and kept in the payload.
enum DragState : int32_t {
    dsNone = 0,
    dsBegin = 1,
    dsOver = 2,
    dsLeave = 3,
    dsDrop = 4,
    dsCancel = 5,
};

class CDragInfo : public CAtom {
    TL_TYPE(DragInfo, CAtom)
public:
    // The sender must be given. A drag image is made when an image, a text or a font is given.
    CDragInfo(CReceiver* sender, TPtr<CAtom> data, int16_t kind, bool flag, DragState state,
              TPtr<CImage> image, const char* text, TPtr<CFont> font, uint32_t word);
    ~CDragInfo() override;

    // The sender, dragFromOutside for a drag from another program, or null once it has gone.
    CReceiver* GetSender() const;
    CReceiver* GetTarget() const { return target_; }
    void SetTarget(CReceiver* target) { target_ = target; }
    // Screen coordinates.
    TPtr<CPoint> GetPoint() const { return point_; }
    void SetPoint(TPtr<CPoint> point);
    TPtr<CPoint> GetPrevPoint() const { return prevPoint_; }
    void SetPrevPoint(TPtr<CPoint> point);
    aDragCursor* GetCursor() const { return cursor_; }
    bool GetFlag() const { return flag_; }
    TPtr<CAtom> GetData() const { return data_; }
    int16_t GetKind() const { return kind_; }
    DragState GetState() const { return state_; }
    void SetState(DragState state) { state_ = state; }
    uint32_t GetWord() const { return word_; }
    // The receiver that started a drag inside the program (the sender's parent, a node):
    // kept whole, as a 32-bit word cannot hold it.
    void SetReceiver(CReceiver* receiver) { receiver_ = receiver; }
    CReceiver* GetReceiver() const { return receiver_; }

private:
    // A window that closes during the drag is told nothing more (link.h).
    TOpenLink<CReceiver> sender_;
    bool outside_;
    TOpenLink<CReceiver> target_;
    TPtr<CPoint> point_;
    TPtr<CPoint> prevPoint_;
    aDragCursor* cursor_ = nullptr;
    bool flag_;
    TPtr<CAtom> data_;
    int16_t kind_;
    DragState state_;
    uint32_t word_;
    TLink<CReceiver> receiver_;
};

// Whether the user lets the mouse drag marked text and tree nodes: the preference "mousedrag"
// of "interface", read with the preferences locked (other threads of the process share them).
bool MouseDragAllowed();
