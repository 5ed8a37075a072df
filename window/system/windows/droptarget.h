// Drag and drop with other programs. aDropTarget turns text and links dropped on a window into
// a CDragInfo whose data is a string list: a one-letter tag ("H" a link, "T" plain text) and
// the lines of the text. aDropSource runs a drag of one text from the program. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "platform/gui/dragdrop.h"
#include "window/system/windows/draginfo.h"

class CReceiver;
class CWindow;

// The sender of a drag that comes from outside the program: no receiver of ours.
inline CReceiver* const dragFromOutside = reinterpret_cast<CReceiver*>(uintptr_t(1));

class aDropTarget : public gui::DropTarget {
public:
    // The kind of the payloads this target makes.
    static constexpr int16_t dropKind = 49;

    // Makes a target for the window and registers it; a failure is thrown as the layer's
    // result (uint32_t). The window keeps the target until Revoke.
    static aDropTarget* Register(CReceiver* window, int16_t value);
    // Nothing for null; a failure of the layer is thrown as its result, and the target stays.
    static void Revoke(aDropTarget* target);

    aDropTarget(CWindow* window, int16_t value);

    uint32_t DragEnter(gui::DataObject& data, uint32_t keys, gui::POINT point) override;
    uint32_t DragOver(uint32_t keys, gui::POINT point) override;
    void DragLeave() override;
    // DROPEFFECT_NONE when the drop failed: no drag entered, nothing accepted, or no text.
    uint32_t Drop(gui::DataObject& data, uint32_t keys, gui::POINT point) override;

    // The drag in progress, or the last drop's.
    TPtr<CDragInfo> GetDragInfo() const { return info_; }
    int16_t GetValue() const { return value_; }

    // Appends the text's lines to the list: a line ends at CR or LF (the other of the pair
    // right after it goes too), at the byte 0xFF, and at the first space once it holds 512
    // bytes or more (the space goes). A blank first entry is removed afterwards.
    static void AppendLines(CStrList& list, const std::string& text);
    // The tag and lines of the dropped data; an empty list when it holds no text.
    static TPtr<CStrList> DroppedText(gui::DataObject& data);

private:
    // The number of the "FileGroupDescriptor" format, registered once.
    static uint32_t fileGroupFormat();
    TPtr<CDragInfo> newInfo(TPtr<CAtom> data, DragState state, gui::POINT point);

    CWindow* window_;
    int16_t value_;
    bool accept_ = false;
    TPtr<CDragInfo> info_;
};

// One text as dragged data: CF_TEXT only, given whole.
class aDataObject : public gui::DataObject {
public:
    explicit aDataObject(const char* text) : text_(text ? text : "") {}
    bool Has(uint32_t format) const override;
    bool Get(uint32_t format, std::string& data) override;

private:
    std::string text_;
};

class aDropSource : public gui::DropSource {
public:
    // Drags the text until it is dropped or cancelled; answers DRAGDROP_S_DROP or
    // DRAGDROP_S_CANCEL, and the effect of the drop in effect when given.
    uint32_t DoDragDrop(const char* text, uint32_t* effect = nullptr);
    // Escape cancels; a released left button drops.
    uint32_t QueryContinueDrag(bool escape, uint32_t keys) override;
};
