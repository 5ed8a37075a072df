// Image buttons: their size from the picture, the looks of a list through enter, press,
// release and leave, the event on release, and buttons without a picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/canvastest.h"
#include "tests/window/system/simpletest.h"
#include "window/system/controls/imgbutton.h"

namespace imgbutton_test {

constexpr uint32_t pressedEvent = 0x10030;
// One plain colour per picture, so a single pixel tells which look is shown. None is white, which
// is what a button without a picture shows.
constexpr gui::COLORREF looks[] = {gui::RGB(200, 0, 0), gui::RGB(0, 160, 0), gui::RGB(0, 0, 220)};

// An owner that counts the button's events and their arguments.
class EventOwner : public CWindow {
public:
    explicit EventOwner(CReceiver* parent)
        : CWindow(parent, new CRect(100, 100, 300, 200), WDW_POPUP, "owner") {}

    // Keeps the argument of the button's event and reports the event as handled; whatever else
    // arrives goes on to the base window.
    bool OnEvent(CEvent* event) override {
        if (event->What() != pressedEvent) return CWindow::OnEvent(event);
        arguments.push_back(event->GetArg());
        return true;
    }

    std::vector<uintptr_t> arguments;
};

class ImageButtons : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        for (size_t i = 0; i < 3; ++i) {
            // Copied for each picture, so that the lambda captures a value of its own. Files are
            // numbered from 1, the array from 0: looks[0] is written to look1.bmp.
            const gui::COLORREF colour = looks[i];
            canvastest::WriteImage(dir / ("look" + std::to_string(i + 1) + ".bmp"), 32, 24,
                                   [colour](int32_t, int32_t) { return colour; });
        }
        // The owner needs the application object as its parent, so the base class is set up first.
        // TearDown goes the other way round.
        owner = new EventOwner(app);
        ASSERT_TRUE(owner->Open());
    }

    void TearDown() override {
        owner->Close();
        owner = nullptr;
        PaintingTest::TearDown();
    }

    std::string look(int32_t n) const { return dir / ("look" + std::to_string(n) + ".bmp"); }

    // A count of 0 gives a list without images, which MissingPicturesDrawNothing uses.
    TPtr<CImgList> listOf(int32_t count) {
        TPtr<CImgList> list = new CImgList;
        for (int32_t n = 1; n <= count; ++n) list->ImgInsert(look(n).c_str(), atTail);
        return list;
    }

    // The colour in the middle of the button's picture.
    gui::COLORREF middle(CImgButton* button) {
        const gui::test::Pixels p = shown(button);
        return p.ColorAt(p.width / 2, p.height / 2);
    }

    // Builds an event to be handed straight to OnEvent, so a test can choose code and modifiers
    // without moving the real pointer.
    TPtr<CEvent> mouse(CImgButton* button, uint32_t code, uint32_t modifiers = 0) {
        TPtr<CEvent> event = new CEvent(button, nullptr, code, nullptr, 0);
        event->SetMods(modifiers);
        return event;
    }

    tltest::ScratchDir dir;
    TPtr<EventOwner> owner;
};

TEST_F(ImageButtons, SizeIsThePictureAndFourMore) {
    // The rectangle has no size of its own, so the button takes the picture's: 32 + 4 = 36 wide
    // and 24 + 4 = 28 high.
    TPtr<CImgButton> single =
        new CImgButton(owner, new CRect(5, 5, 0, 0), 0,
                       TPtr<CImage>(new CImage(look(1).c_str(), false)), pressedEvent, 1);
    TPtr<CImgButton> listed =
        new CImgButton(owner, new CRect(5, 5, 0, 0), 0, listOf(3), pressedEvent, 1);
    for (CImgButton* button : {single.Ptr(), listed.Ptr()}) {
        EXPECT_EQ(button->GetPlaceRect()->Wide(), 36);
        EXPECT_EQ(button->GetPlaceRect()->High(), 28);
        EXPECT_EQ(button->GetMinSize()->X(), 36);
        EXPECT_TRUE(button->Isa(iImgButton));
        EXPECT_TRUE((button->GetAttributes() & (WDW_CHILD | WDW_RIGHT)) == (WDW_CHILD | WDW_RIGHT));
    }
}

// With three images, state 0 shows the first, 1 (pressed) the second and 4 (over) the third. With
// two there is no look for being over, so entering leaves state 0; with one the state never
// changes, yet the release still sends its event.
TEST_F(ImageButtons, ListLooksFollowTheMouse) {
    struct Step {
        const char* name;
        uint32_t code;
        uint32_t modifiers;
        uint32_t state;
        int32_t look;  // 1-based
        // The number of events since the case began, not those of this step alone: "enter again"
        // expects 1 from the earlier release.
        size_t events;
    };
    struct Case {
        const char* name;
        int32_t images;
        std::vector<Step> steps;
    };
    // A release goes back to the first look and state 0 even though no leave has come, and only
    // another enter brings the third look back.
    const Case cases[] = {
        {"two images",
         2,
         {{"enter", WDE_MOUSEENTER, 0, 0, 1, 0},
          {"press", WDE_LMBDOWN, 0, 1, 2, 0},
          {"release", WDE_LMBUP, 0, 0, 1, 1},
          {"leave", WDE_MOUSELEAVE, 0, 0, 1, 1}}},
        {"three images",
         3,
         {{"enter", WDE_MOUSEENTER, 0, 4, 3, 0},
          {"press", WDE_LMBDOWN, 0, 1, 2, 0},
          {"release", WDE_LMBUP, 0, 0, 1, 1},
          {"enter again", WDE_MOUSEENTER, 0, 4, 3, 1},
          {"leave", WDE_MOUSELEAVE, 0, 0, 1, 1}}},
        {"entering with the button held",
         3,
         {{"enter held", WDE_MOUSEENTER, WDK_LBUTTON, 1, 2, 0},
          {"release", WDE_LMBUP, 0, 0, 1, 1}}},
        {"one image in a list",
         1,
         {{"enter", WDE_MOUSEENTER, 0, 0, 1, 0},
          {"press", WDE_LMBDOWN, 0, 0, 1, 0},
          {"release", WDE_LMBUP, 0, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one owner, so events of the case before must not be counted.
        owner->arguments.clear();
        TPtr<CImgButton> button =
            new CImgButton(owner, new CRect(10, 10, 0, 0), 0, listOf(c.images), pressedEvent, 9);
        ASSERT_TRUE(button->Open());
        EXPECT_EQ(middle(button.Ptr()), looks[0]);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.name);
            EXPECT_TRUE(button->OnEvent(mouse(button.Ptr(), step.code, step.modifiers).Ptr()));
            EXPECT_EQ(button->GetState(), step.state);
            EXPECT_EQ(middle(button.Ptr()), looks[step.look - 1]);
            EXPECT_EQ(owner->arguments.size(), step.events);
        }
        keep(shown(button.Ptr()), "imgbutton");
        // Calling back() on an empty vector is undefined, hence the check.
        if (!owner->arguments.empty()) {
            EXPECT_EQ(owner->arguments.back(), 9u);
        }
        // The next case puts its button in the same place of the same owner, so this one is closed
        // first.
        button->Close();
    }
}

// The mouse moved onto the button with the left button held, pressed elsewhere.
TEST_F(ImageButtons, EnteringWithTheButtonHeldShowsItPressed) {
    TPtr<CImgButton> button =
        new CImgButton(owner, new CRect(10, 10, 0, 0), 0, listOf(3), pressedEvent, 9);
    ASSERT_TRUE(button->Open());
    pump();
    struct Case {
        const char* name;
        bool held;
        uint32_t state;
        gui::COLORREF look;
    };
    const Case cases[] = {
        {"button up", false, CImgButton::stateOver, looks[2]},
        {"button held", true, CImgButton::statePressed, looks[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner stands at (100, 100) and the button at (10, 10) within it, 36 by 28 in size.
        // So this point is off the button and (125, 120) is on it, and the second move enters the
        // button.
        gui::InputMouseMove(300, 250);
        if (c.held) gui::InputButton(gui::Button::Left, true);
        pump();
        gui::InputMouseMove(125, 120);
        pump();
        EXPECT_EQ(button->GetState(), c.state);
        EXPECT_EQ(middle(button.Ptr()), c.look);
        // Released before the pointer leaves, so that no held button is carried on.
        if (c.held) gui::InputButton(gui::Button::Left, false);
        gui::InputMouseMove(300, 250);
        pump();
    }
}

// A single image never changes its look; the event goes out on every release, wherever the
// mouse is.
TEST_F(ImageButtons, SingleImageSendsOnEveryRelease) {
    TPtr<CImgButton> button =
        new CImgButton(owner, new CRect(10, 10, 0, 0), 0,
                       TPtr<CImage>(new CImage(look(2).c_str(), false)), pressedEvent, 4);
    ASSERT_TRUE(button->Open());
    // The release appears twice, the second time after the leave. Two of the five events must
    // therefore reach the owner.
    for (uint32_t code : {WDE_MOUSEENTER, WDE_LMBDOWN, WDE_LMBUP, WDE_MOUSELEAVE, WDE_LMBUP}) {
        SCOPED_TRACE(code);
        TPtr<CEvent> event = mouse(button.Ptr(), code);
        // A position far outside the button, which must not keep the release from sending.
        event->SetWhere(900, 700);
        EXPECT_TRUE(button->OnEvent(event.Ptr()));
        EXPECT_EQ(button->GetState(), 0u);
        EXPECT_EQ(middle(button.Ptr()), looks[1]);
    }
    EXPECT_EQ(owner->arguments, (std::vector<uintptr_t>{4, 4}));
}

// No picture, or a list without images: nothing drawn but the window, and no look changes.
TEST_F(ImageButtons, MissingPicturesDrawNothing) {
    struct Case {
        const char* name;
        int32_t images;  // -1: no picture at all
        int32_t wide;
        int32_t high;
    };
    // Without a picture the button keeps the size it was given. A list without an image counts as
    // a picture of 0 by 0, and the usual four are added.
    const Case cases[] = {
        {"no picture", -1, 40, 30},
        {"empty list", 0, 4, 4},
        {"list file that does not exist", -2, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->arguments.clear();
        TPtr<CImgButton> button;
        if (c.images == -1)
            button = new CImgButton(owner, new CRect(10, 10, 40, 30), 0, "text");
        else if (c.images == -2)
            button = new CImgButton(owner, new CRect(10, 10, 0, 0), 0, (dir / "none.lst").c_str(),
                                    pressedEvent, 0);
        else
            button = new CImgButton(owner, new CRect(10, 10, 0, 0), 0, listOf(0), pressedEvent, 0);
        EXPECT_EQ(button->GetSize()->X(), c.wide);
        EXPECT_EQ(button->GetSize()->Y(), c.high);
        ASSERT_TRUE(button->Open());
        // The mouse events must still be accepted when there is no look to change.
        for (uint32_t code : {WDE_MOUSEENTER, WDE_LMBDOWN, WDE_LMBUP, WDE_MOUSELEAVE}) {
            EXPECT_TRUE(button->OnEvent(mouse(button.Ptr(), code).Ptr()));
        }
        const gui::test::Pixels p = shown(button.Ptr());
        // The mask drops the alpha byte, so only the colour is compared. The ASSERT stops at the
        // first pixel that is not white.
        for (uint32_t pixel : p.argb) ASSERT_EQ(pixel & 0xFFFFFF, 0xFFFFFFu);
        button->Close();
    }
}

}  // namespace imgbutton_test
