// Check boxes, radio buttons and group boxes, drawn by the library itself.
//
// A check box toggles on a left-button release that neither its scripts nor its owner took.
// Turning on, a box with a link name tells its owner (WDE_NSETTOON with the name as the first
// data word), and the owner turns off every other check box among its children with the same
// name: that is how radio buttons form a group. A group box gives its own link name to the
// radio buttons inside it when it opens, and is their owner.
//
// Captions are split into lines at every CR and every LF, each line drawn whole.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "window/system/typecodes.h"
#include "window/system/windows/simple.h"

// A check box or radio button that starts on.
constexpr uint32_t WDW_CHECKED = 0x08000000;

class CCheckBox : public CStaticWindow {
    TL_TYPE(CheckBox, CStaticWindow)
public:
    // A place width or height below 1 takes the caption's size with room for the box.
    CCheckBox(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
              const char* link);

    // Not open: the caption's size widened by one and a half text heights for the box.
    TPtr<CPoint> GetSize() override;
    TPtr<CPoint> GetMinSize() override;
    bool paint(TPtr<CCanvas> canvas) override;
    bool onCmdKey(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;

    virtual void SetButton(bool on);
    virtual bool GetButton() { return checked_; }
    // Only when both names are non-empty and equal.
    virtual void SetLinkedButton(const char* link, bool on);
    virtual bool GetLinkedButton(const char* link);

    // Null and empty both mean no link.
    void SetLink(const char* link) { link_ = link ? link : ""; }
    const std::string& GetLink() const { return link_; }

protected:
    // Draws the caption lines from x0, the first at the offset less the descender.
    void paintCaption(TPtr<CCanvas> canvas, int32_t x0, int32_t firstOffset);
    bool framed() const { return GetAttributes() & WDW_SUNKEN; }
    void paintFrame(TPtr<CCanvas> canvas);

private:
    bool sameLink(const char* link) const;
    // The text size widened for the box.
    TPtr<CPoint> withBox(TPtr<CPoint> size);
    void repaint();

    bool checked_;
    std::string link_;
};

class CRadioButton : public CCheckBox {
    TL_TYPE(RadioButton, CCheckBox)
public:
    CRadioButton(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
                 const char* link);

    bool paint(TPtr<CCanvas> canvas) override;
};

class CGroupBox : public CStaticWindow {
    TL_TYPE(GroupBox, CStaticWindow)
public:
    CGroupBox(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text,
              const char* link);

    // Gives the group's link name (when it has one) to every radio button child first.
    bool Open() override;
    // A rectangle of width or height 0 only moves the box.
    void MoveWindow(TPtr<CRect> place) override;
    // Frame and caption only with WDW_SUNKEN.
    bool paint(TPtr<CCanvas> canvas) override;

    // A group answers 0 for itself and for any link name.
    virtual int32_t GetButton() { return 0; }
    int32_t GetLinkedButton(const char*, bool) { return 0; }
    int32_t GetLinkedButton(const char* link) { return GetLinkedButton(link, true); }

    const std::string& GetLink() const { return link_; }

private:
    std::string link_;
};
