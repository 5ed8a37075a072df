// Check boxes, radio buttons and group boxes: how they start, toggle and link, what they paint,
// and texts and names that are long, quoted or not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/simpletest.h"
#include "window/system/controls/checkbox.h"

namespace checkbox_test {

using simpletest::inkBands;

// A window that records the codes reaching it.
class RecordingOwner : public CWindow {
public:
    // The rectangle is left, top, width and height: the owner lies at (100, 100) on the screen and
    // is 400 by 300, so a child placed at (10, 10) starts at screen point (110, 110).
    explicit RecordingOwner(CReceiver* parent)
        : CWindow(parent, new CRect(100, 100, 400, 300), WDW_POPUP, "owner") {}

    // The code is noted before the base class handles the event, so it counts even if a handler
    // takes it. The base result is passed back unchanged, so recording does not alter who takes an
    // event, and a box that depends on the answer behaves as under a plain window.
    bool OnEvent(CEvent* event) override {
        codes.push_back(event->What());
        return CWindow::OnEvent(event);
    }

    int32_t count(uint32_t code) const {
        return int32_t(std::count(codes.begin(), codes.end(), code));
    }

    // Codes stand in order of arrival and are not cleared by these tests, so a count covers the
    // owner's whole life. A test that wants a count from zero makes a new owner.
    std::vector<uint32_t> codes;
};

class CheckBoxes : public simpletest::PaintingTest {
protected:
    // Colours are set before opening, so the first paint is already black on white. The queue is
    // emptied before returning, which keeps opening events apart from those a test causes later.
    TPtr<RecordingOwner> openOwner() {
        TPtr<RecordingOwner> owner = new RecordingOwner(app);
        owner->SetColors(simpletest::colorOf(simpletest::black),
                         simpletest::colorOf(simpletest::white), false);
        EXPECT_TRUE(owner->Open());
        pump();
        return owner;
    }

    // A click in the middle of the window's left 10 pixels (the box).
    void clickBox(CWindow* window) {
        // The point starts in the window's own coordinates, 8 pixels in and halfway down, and
        // ClientToScreen changes it in place, because simulated clicks are given in screen
        // coordinates. The final pump delivers the press and release, so callers can check the
        // state at once. The window must be open.
        TPtr<CRect> rect = window->GetWindowRect();
        TPtr<CPoint> point = new CPoint(8, rect->High() / 2);
        window->ClientToScreen(point);
        gui::test::Click(point->X(), point->Y());
        pump();
    }
};

TEST_F(CheckBoxes, StartOnWithTheCheckedAttribute) {
    struct Case {
        const char* name;
        bool radio;
        uint32_t attributes;
        bool on;
    };
    // The attribute alone decides the starting state: no SetButton call or click comes before the
    // check, and the result is the same for both classes.
    const Case cases[] = {
        {"check box", false, 0, false},
        {"check box, checked", false, WDW_CHECKED, true},
        {"radio button", true, 0, false},
        {"radio button, checked", true, WDW_CHECKED, true},
    };
    TPtr<CWindow> parent = top(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both arms can share a CCheckBox pointer because a radio button is derived from the check
        // box. That is also why the type check below expects iCheckBox for both, and iRadioButton
        // only for the radio button.
        TPtr<CCheckBox> box = c.radio
                                  ? new CRadioButton(parent, TPtr<CRect>(), c.attributes, "x", "")
                                  : new CCheckBox(parent, TPtr<CRect>(), c.attributes, "x", "");
        EXPECT_EQ(box->GetButton(), c.on);
        EXPECT_TRUE(box->Isa(iCheckBox));
        EXPECT_EQ(box->Isa(iRadioButton), c.radio);
        // None of the cases passes WDW_CHILD, so the control must add it itself.
        EXPECT_TRUE(box->GetAttributes() & WDW_CHILD);
    }
}

TEST_F(CheckBoxes, SizeLeavesRoomForTheBox) {
    TPtr<CWindow> parent = top(300, 200);
    // The 10,000 characters check that a very long caption is measured in full, as the static
    // label measures it.
    const std::string huge(10000, 'x');
    for (const std::string& caption : {std::string("Option"), huge}) {
        SCOPED_TRACE(caption.size());
        TPtr<CCheckBox> box = new CCheckBox(parent, TPtr<CRect>(), 0, caption.c_str(), "");
        TPtr<CStaticWindow> label = new CStaticWindow(parent, TPtr<CRect>(), 0, caption.c_str());
        const int32_t high = font->GetTextHigh();
        // The same caption in a static label gives the bare text size, so the test needs no fixed
        // pixel numbers. The box adds one and a half text heights with integer division: a text
        // height of 15 would add 15 + 7 = 22. Only the width grows; the height equals the label's.
        EXPECT_EQ(box->GetPlaceRect()->Wide(), label->GetPlaceRect()->Wide() + high + high / 2);
        EXPECT_EQ(box->GetPlaceRect()->High(), label->GetPlaceRect()->High());
        EXPECT_EQ(box->GetMinSize()->X(), label->GetMinSize()->X() + high + high / 2);
    }
    // A place that already has a size is kept as given, even where the caption would ask for
    // another.
    TPtr<CCheckBox> placed = new CCheckBox(parent, new CRect(0, 0, 50, 30), 0, "Option", "");
    EXPECT_EQ(placed->GetPlaceRect()->Wide(), 50);
    EXPECT_EQ(placed->GetPlaceRect()->High(), 30);
}

// Clicks that nobody else takes toggle, radio buttons too; turning on tells the owner only
// with a link name.
TEST_F(CheckBoxes, ClicksToggleAndTellTheOwnerOfALink) {
    // The expected count holds after both clicks: the first turns the button on and may notify,
    // the second turns it off and must add nothing. A linked button therefore ends with 1, not 2.
    struct Case {
        const char* name;
        bool radio;
        const char* link;
        int32_t setToOn;
    };
    const Case cases[] = {
        {"check box without link", false, "", 0},    {"check box with link", false, "a", 1},
        {"radio button with link", true, "a", 1},    {"radio button without link", true, "", 0},
        {"link with quotes", true, "it's \"a\"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case starts the recorded codes from nothing, so a count cannot
        // include a notification from the case before.
        TPtr<RecordingOwner> owner = openOwner();
        // Width and height 0 leave the size to the control, which gives the click an area to hit.
        TPtr<CCheckBox> box =
            c.radio ? new CRadioButton(owner, new CRect(10, 10, 0, 0), 0, "Choice", c.link)
                    : new CCheckBox(owner, new CRect(10, 10, 0, 0), 0, "Choice", c.link);
        ASSERT_TRUE(box->Open());
        pump();
        clickBox(box.Ptr());
        EXPECT_TRUE(box->GetButton());
        EXPECT_EQ(owner->count(WDE_NSETTOON), c.setToOn);
        // A second click turns even a radio button off again; it does not stay on until another is
        // chosen.
        clickBox(box.Ptr());
        EXPECT_FALSE(box->GetButton());
        EXPECT_EQ(owner->count(WDE_NSETTOON), c.setToOn);
        // The owners of all cases open at the same screen position, so each is closed before the
        // next one has to receive clicks there.
        owner->Close();
    }
}

// The owner's release notification, taken, keeps the box as it is.
TEST_F(CheckBoxes, ReleaseTakenByTheOwnerChangesNothing) {
    // Only the handler for the release notification is replaced. OnEvent still comes from
    // RecordingOwner, so codes are recorded as before, and the inherited constructor keeps the
    // same place and attributes.
    class TakingOwner : public RecordingOwner {
    public:
        using RecordingOwner::RecordingOwner;
        // Returning true marks the release as taken. The box toggles only if its owner leaves the
        // notification alone, so this one answer stops both the change and the message about it.
        bool onNLMBUp(CEvent*) override { return true; }
    };
    TPtr<TakingOwner> owner = new TakingOwner(app);
    ASSERT_TRUE(owner->Open());
    TPtr<CCheckBox> box = new CCheckBox(owner, new CRect(10, 10, 0, 0), 0, "Choice", "a");
    ASSERT_TRUE(box->Open());
    pump();
    clickBox(box.Ptr());
    EXPECT_FALSE(box->GetButton());
    // The link name "a" would cause this notification if the box had turned on, so the zero shows
    // that the whole toggle was skipped.
    EXPECT_EQ(owner->count(WDE_NSETTOON), 0);
}

TEST_F(CheckBoxes, TurningOnTurnsOffTheOthersOfTheSameLink) {
    TPtr<RecordingOwner> owner = openOwner();
    const char* quoted = "q\"'<>";
    struct Child {
        const char* link;
        bool radio;
    };
    // The first, second and fourth share link "a", and the fourth is a check box, which shows that
    // the name forms the group and not the class. The others have another name, an empty name and
    // a name full of quotes and brackets.
    const Child children[] = {{"a", true},  {"a", true}, {"b", true},
                              {"a", false}, {"", true},  {quoted, true}};
    std::vector<TPtr<CCheckBox>> boxes;
    int32_t top = 5;
    for (const Child& child : children) {
        // Every button is made with WDW_CHECKED, so any that ends off was turned off by the steps
        // below. The tops lie 30 pixels apart to keep the click on the first box away from the
        // others.
        boxes.push_back(
            child.radio
                ? new CRadioButton(owner, new CRect(5, top, 0, 0), WDW_CHECKED, "r", child.link)
                : new CCheckBox(owner, new CRect(5, top, 0, 0), WDW_CHECKED, "c", child.link));
        ASSERT_TRUE(boxes.back()->Open());
        top += 30;
    }
    // The first box is turned off so that the click turns it on; clicking it while on would turn
    // it off and never exercise the link.
    boxes[0]->SetButton(false);
    pump();
    clickBox(boxes[0].Ptr());
    // Box 0 is on from the click, and boxes 1 and 3 went off because they share "a". Boxes 2, 4
    // and 5 keep their starting state; the empty name of box 4 belongs to no group.
    const bool expected[] = {true, false, true, false, true, true};
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i]->GetButton(), expected[i]);
    }
}

TEST_F(CheckBoxes, LinkedButtonsAnswerOnlyForTheSameNonEmptyName) {
    struct Case {
        const char* name;
        const char* own;
        const char* asked;
        bool changes;
    };
    // One flag gives the result of all three checks below. A name must be non-empty and equal on
    // both sides: two empty names do not match, and null on either side counts as no match. The
    // last row holds bytes that are not valid UTF-8 and must still match.
    const Case cases[] = {
        {"same name", "a", "a", true},
        {"other name", "a", "b", false},
        {"own name empty", "", "", false},
        {"asked name empty", "a", "", false},
        {"asked name null", "a", nullptr, false},
        {"own name null", nullptr, "a", false},
        {"quotes", "x\"y'z", "x\"y'z", true},
        {"not UTF-8", "\xff\xfe", "\xff\xfe", true},
    };
    TPtr<CWindow> parent = top(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CCheckBox> box = new CCheckBox(parent, TPtr<CRect>(), 0, "x", c.own);
        // The box starts off, so it turns on here only if the names match. With "a" asked as "b"
        // it stays off.
        box->SetLinkedButton(c.asked, true);
        EXPECT_EQ(box->GetButton(), c.changes);
        EXPECT_EQ(box->GetLinkedButton(c.asked), c.changes);
        // Now the box is on whatever its name, yet asking by a wrong name must still give false.
        // This separates "not linked" from "linked but off", which look alike while the box is
        // off.
        box->SetButton(true);
        EXPECT_EQ(box->GetLinkedButton(c.asked), c.changes);
    }
}

TEST_F(CheckBoxes, GroupBoxLendsItsLinkToItsRadioButtons) {
    TPtr<CWindow> parent = top(300, 200);
    ASSERT_TRUE(parent->Open());
    // The group's own link is "g". The children differ on purpose: a radio button with no link,
    // one with link "x" and a check box with link "c".
    TPtr<CGroupBox> group =
        new CGroupBox(parent, new CRect(5, 5, 200, 150), WDW_SUNKEN, "Group", "g");
    TPtr<CRadioButton> first =
        new CRadioButton(group, new CRect(10, 20, 0, 0), WDW_CHECKED, "one", "");
    TPtr<CRadioButton> second = new CRadioButton(group, new CRect(10, 50, 0, 0), 0, "two", "x");
    TPtr<CCheckBox> check = new CCheckBox(group, new CRect(10, 80, 0, 0), 0, "three", "c");
    ASSERT_TRUE(group->Open());
    EXPECT_EQ(first->GetLink(), "g");
    // The group's link replaces one the radio button was given, not just an empty one. The check
    // box keeps its own.
    EXPECT_EQ(second->GetLink(), "g");
    EXPECT_EQ(check->GetLink(), "c");
    pump();
    // The two radio buttons were made with different links, so the first goes off here only
    // because both now answer to "g".
    clickBox(second.Ptr());
    EXPECT_TRUE(second->GetButton());
    EXPECT_FALSE(first->GetButton());
    // The group box reports no state of its own: both answers stay 0 although a button inside it
    // is on and the name asked for is the group's.
    EXPECT_EQ(group->GetButton(), 0);
    EXPECT_EQ(group->GetLinkedButton("g"), 0);

    TPtr<CWindow> made = CWindow::NewWindow(parent, wkGroupBox, TPtr<CRect>(), 0, "");
    ASSERT_TRUE(made && made->Isa(iGroupBox));
    // A group box made through NewWindow with an empty name gets "link" as its link name.
    EXPECT_EQ(static_cast<CGroupBox*>(made.Ptr())->GetLink(), "link");
    parent->RemoveChild(TPtr<CReceiver>(made.Ptr()));
}

TEST_F(CheckBoxes, GroupBoxMovedToAZeroSizeOnlyMoves) {
    TPtr<CWindow> parent = top(300, 200);
    TPtr<CGroupBox> group = new CGroupBox(parent, new CRect(5, 5, 120, 90), WDW_SUNKEN, "G", "");
    // The wanted size is the old 120 by 90 whenever either side is 0. A move to 0 by 50 therefore
    // keeps the old height as well and does not become 120 by 50, while the new position is always
    // applied.
    struct Case {
        const char* name;
        int32_t wide;
        int32_t high;
        int32_t wantWide;
        int32_t wantHigh;
    };
    const Case cases[] = {
        {"width 0", 0, 50, 120, 90},
        {"height 0", 50, 0, 120, 90},
        {"both 0", 0, 0, 120, 90},
        {"a size", 60, 40, 60, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->MoveWindow(new CRect(30, 40, c.wide, c.high));
        TPtr<CRect> place = group->GetWindowRect();
        EXPECT_EQ(place->Left(), 30);
        EXPECT_EQ(place->Top(), 40);
        EXPECT_EQ(place->Wide(), c.wantWide);
        EXPECT_EQ(place->High(), c.wantHigh);
        // Back to the starting place. Otherwise the next case would already stand at (30, 40) with
        // whatever size was left, and its checks could pass without any move.
        group->MoveWindow(new CRect(5, 5, 120, 90));
    }
}

// Every CR and every LF ends a caption line, so CR LF leaves an empty line between.
TEST_F(CheckBoxes, CaptionLinesBreakAtEveryReturnAndFeed) {
    struct Case {
        const char* name;
        bool radio;
        const char* caption;
        int32_t bands;
        int32_t lastLine;
    };
    // The first case gives the step from one line to the next.
    const Case cases[] = {
        {"check box, LF", false, "a\nb", 2, 1},
        {"check box, CR", false, "a\rb", 2, 1},
        {"check box, CR LF", false, "a\r\nb", 2, 2},
        {"radio button, CR LF", true, "a\r\nb", 2, 2},
    };
    int32_t step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> parent = top(300, 200);
        ASSERT_TRUE(parent->Open());
        TPtr<CCheckBox> box =
            c.radio ? new CRadioButton(parent, new CRect(10, 10, 150, 100), 0, c.caption, "")
                    : new CCheckBox(parent, new CRect(10, 10, 150, 100), 0, c.caption, "");
        ASSERT_TRUE(box->Open());
        // The picture is taken once the box is open on its parent, and the checks work on a copy,
        // so the original stays as it was painted.
        const gui::test::Pixels p = shown(box.Ptr());
        keep(p, c.radio ? "radio_lines" : "checkbox_lines");
        gui::test::Pixels caption = p;
        for (int32_t y = 0; y < p.height; ++y) {
            // The left 22 columns are painted white to remove the box or circle; its rows would
            // otherwise join the caption's bands. Pixels are stored row by row, hence y * width +
            // x.
            for (int32_t x = 0; x < 22; ++x) caption.argb[size_t(y * p.width + x)] = 0xFFFFFFFF;
        }
        const std::vector<simpletest::Band> bands = inkBands(caption, 0);
        // This must stop the test on a wrong count, because bands[1] is read next.
        ASSERT_EQ(int32_t(bands.size()), c.bands);
        // Bottoms are compared rather than tops: "a" and "b" both rest on the baseline, but "b"
        // rises higher. The first case sets the step and the others are measured against it; a
        // step of 16 would make the CR LF distance 32.
        if (!step) step = bands[1].bottom - bands[0].bottom;
        EXPECT_GE(step, font->GetTextHigh() - 2);
        EXPECT_EQ(bands[1].bottom - bands[0].bottom, c.lastLine * step);
        parent->Close();
    }
}

// A line longer than any buffer is drawn whole: its last letter follows characters that take
// no room.
TEST_F(CheckBoxes, LongCaptionLinesAreDrawnWhole) {
    std::string line;
    // Three bytes added 700 times put 2,100 bytes in front of the final letter, so a line cut at a
    // smaller length would lose it.
    for (int32_t i = 0; i < 700; ++i) line += "\xE2\x80\x8B";
    // If these characters had any width in this font, the letter could be pushed outside the 150
    // pixels of the control and the check below would fail for another reason.
    ASSERT_EQ(font->GetTextWide(line.c_str(), -1), 0);
    line += "W";
    TPtr<CWindow> parent = top(300, 200);
    ASSERT_TRUE(parent->Open());
    TPtr<CCheckBox> box = new CCheckBox(parent, new CRect(10, 10, 150, 40), 0, line.c_str(), "");
    ASSERT_TRUE(box->Open());
    gui::test::Pixels p = shown(box.Ptr());
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < 22; ++x) p.argb[size_t(y * p.width + x)] = 0xFFFFFFFF;
    }
    // With the box whitened, the "W" is the only ink left. One band means the end of the line was
    // reached; a shortened line would leave none.
    EXPECT_EQ(inkBands(p, 0).size(), 1u);
}

TEST_F(CheckBoxes, PaintsBoxTickDotFrameAndGroupCaption) {
    struct Case {
        const char* name;
        int16_t kind;
        uint32_t attributes;
        const char* caption;
        bool inked;
    };
    // The row without a frame is the only one expected to stay white: a group box without
    // WDW_SUNKEN paints neither its frame nor its caption, although it has the text "Group".
    const Case cases[] = {
        {"check box on", iCheckBox, WDW_CHECKED, "Checked", true},
        {"check box off, framed", iCheckBox, WDW_SUNKEN, "Framed", true},
        {"radio button on", iRadioButton, WDW_CHECKED, "Radio", true},
        {"radio button, centred", iRadioButton, WDW_ATCENTER, "Centred", true},
        {"group box framed", iGroupBox, WDW_SUNKEN, "Group", true},
        {"group box, right caption", iGroupBox, WDW_SUNKEN | WDW_RIGHT, "Right", true},
        {"group box without frame", iGroupBox, 0, "Group", false},
        {"not UTF-8", iCheckBox, WDW_CHECKED, "caf\xe9 \xff\xfe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> parent = top(300, 200);
        ASSERT_TRUE(parent->Open());
        TPtr<CRect> place = new CRect(10, 10, 160, 60);
        TPtr<CWindow> window;
        if (c.kind == iGroupBox)
            window = new CGroupBox(parent, place, c.attributes, c.caption, "");
        else if (c.kind == iRadioButton)
            window = new CRadioButton(parent, place, c.attributes, c.caption, "");
        else
            window = new CCheckBox(parent, place, c.attributes, c.caption, "");
        ASSERT_TRUE(window->Open());
        const gui::test::Pixels p = shown(window.Ptr());
        std::string name = std::string("controls_") + c.name;
        // Anything but a letter or digit becomes an underscore, so "check box on" gives
        // "controls_check_box_on". The cast to uint8_t matters because isalnum is undefined for
        // negative char values.
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
        keep(p, name.c_str());
        bool anyNonWhite = false;
        // The mask drops the top byte, so only the colour is compared with white. One differing
        // pixel is enough, which makes this a check that something was painted, not of its shape.
        for (uint32_t pixel : p.argb) anyNonWhite = anyNonWhite || (pixel & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(anyNonWhite, c.inked);
        parent->Close();
    }
}

}  // namespace checkbox_test
