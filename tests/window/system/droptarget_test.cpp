// Text and links dropped on a window from outside the program, and a text the program drags.
#include <string>
#include <vector>

#include "platform/gui/clipboard.h"
#include "platform/gui/dc.h"
#include "platform/gui/dragdrop.h"
#include "platform/gui/dragimage.h"
#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"
#include "tests/window/system/canvastest.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"

namespace droptarget_test {

// What a drop window saw: each phase with its sender and, for a drop, the list's lines.
struct Seen {
    DragState state;
    std::vector<std::string> lines;
};

// The window takes whatever reaches it and only records, so a refusal in these tests comes from
// the drop target and not from here. The expectations inside Dragging run in every phase of every
// test.
class DropWindow : public CWindow {
public:
    DropWindow(CReceiver* parent, TPtr<CRect> place) : CWindow(parent, place, WDW_POPUP, "drop") {}

    bool Dragging(TPtr<CDragInfo> info, DragState state) override {
        EXPECT_EQ(info->GetSender(), dragFromOutside);
        EXPECT_EQ(info->GetKind(), aDropTarget::dropKind);
        EXPECT_EQ(info->GetState(), state);
        Seen seen{state, {}};
        if (state == dsDrop) {
            EXPECT_EQ(info->GetTarget(), this);
            // The payload of a drop is a string list whose first line is a tag, T or H, with the
            // text from the second line on. Items count from one.
            TPtr<CStrList> list(static_cast<CStrList*>(info->GetData().Ptr()));
            for (int32_t i = 1; i <= list->Number(); ++i) seen.lines.push_back(list->StrItem(i));
        }
        phases.push_back(seen);
        // True accepts the drag, which the sender sees as the copy effect.
        return true;
    }

    std::vector<Seen> phases;
};

class DropTargets : public wdtest::AppTest {
protected:
    // The window covers 200 to 500 across and 200 to 400 down. The points at 250 and 260 used
    // below fall inside it, and (900, 700) falls outside.
    void SetUp() override {
        AppTest::SetUp();
        window = new DropWindow(app, new CRect(200, 200, 300, 200));
        ASSERT_TRUE(window->Open());
        window->Show();
        target = aDropTarget::Register(window, 11);
    }
    // The target is revoked before the window closes, because closing revokes a target still
    // registered and the pointer kept here would then be out of date. The window's handle is let
    // go before the base takes down the application that is its parent.
    void TearDown() override {
        aDropTarget::Revoke(target);
        window->Close();
        window = nullptr;
        AppTest::TearDown();
    }

    std::vector<DragState> states() const {
        std::vector<DragState> out;
        for (const Seen& s : window->phases) out.push_back(s.state);
        return out;
    }

    TPtr<DropWindow> window;
    // A plain pointer, good only until the target is revoked or the window closes. A test that
    // closes the window has to set it again for TearDown.
    aDropTarget* target = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(DropTargets, RegisteringTwiceOrRevokingAGoneWindowIsThrown) {
    EXPECT_EQ(window->GetDropTarget(), target);
    EXPECT_EQ(target->GetValue(), 11);
    // A window has at most one target: a second registration throws a uint32_t and leaves the
    // first in place for TearDown to revoke.
    EXPECT_THROW(aDropTarget::Register(window, 11), uint32_t);
    EXPECT_NO_THROW(aDropTarget::Revoke(nullptr));
}

TEST_F(DropTargets, ClosingTheWindowRevokesATargetLeftRegistered) {
    window->Close();
    EXPECT_EQ(window->GetDropTarget(), nullptr);
    ASSERT_TRUE(window->Open());
    // Storing the new target matters beyond the check below, since TearDown revokes whatever this
    // member holds.
    target = aDropTarget::Register(window, 12);
    EXPECT_EQ(window->GetDropTarget(), target);
}

// Data dropped on the window from another program, as the layer delivers it.
TEST_F(DropTargets, DroppedDataBecomesATagAndLines) {
    // 300 + 1 + 250 + 1 + 48 characters make 600. The first space, after 300, is too early to end
    // a line. The second has 551 characters before it, so it ends the line and is itself dropped,
    // leaving 48 for the next.
    const std::string sixHundred =
        std::string(300, 'a') + " " + std::string(250, 'b') + " " + std::string(48, 'c');
    // Without a space there is nowhere to split, so even 5000 characters stay one line.
    const std::string longText(5000, 'x');
    struct Case {
        const char* name;
        uint32_t format;
        std::string text;
        Lines lines;  // empty: the drop fails
    };
    // The tag depends on the format as well as the text: the same kind of link is H as Unicode
    // text and T as plain text. A CR and LF next to each other, in either order, are one line end,
    // while two LFs are two and leave an empty line between them.
    const Case cases[] = {
        {"a URL", gui::CF_UNICODETEXT, "ftp://x.org/a b", {"H", "ftp://x.org/a b"}},
        {"a word beginning with h", gui::CF_UNICODETEXT, "hello", {"H", "hello"}},
        {"a word beginning with H", gui::CF_UNICODETEXT, "Hello", {"H", "Hello"}},
        {"two lines", gui::CF_UNICODETEXT, "a\r\nb", {"T", "a", "b"}},
        {"two lines as plain text", gui::CF_TEXT, "a\r\nb", {"T", "a", "b"}},
        {"a link as plain text", gui::CF_TEXT, "http://x.org", {"T", "http://x.org"}},
        {"LF CR and a lone CR", gui::CF_TEXT, "a\n\rb\rc", {"T", "a", "b", "c"}},
        {"two line ends make an empty line", gui::CF_TEXT, "a\n\nb", {"T", "a", "", "b"}},
        {"a 600-character line",
         gui::CF_TEXT,
         sixHundred,
         {"T", std::string(300, 'a') + " " + std::string(250, 'b'), std::string(48, 'c')}},
        {"the 0xFF split", gui::CF_TEXT, "one\xFFtwo", {"T", "one", "two"}},
        {"UTF-8 kept as it is",
         gui::CF_UNICODETEXT,
         "gr\xC3\xBC\xC3\x9F",
         {"T", "gr\xC3\xBC\xC3\x9F"}},
        {"a long text kept whole", gui::CF_UNICODETEXT, longText, {"T", longText}},
        {"files only", gui::CF_HDROP, std::string("/tmp/a") + '\0', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all the cases, so the phases of the case before must go first.
        window->phases.clear();
        gui::MemoryData data;
        data.Set(c.format, c.text);
        gui::DropSession session(data);
        EXPECT_EQ(session.Over({250, 250}, 0), gui::DROPEFFECT_COPY) << "accepted on entry";
        // The second point gives the dsOver phase and is the place the drop reports below.
        session.Over({260, 255}, 0);
        const uint32_t effect = session.Drop(0);
        // Files are accepted on entry like text, but the drop finds no text in them. The window
        // then sees the drag leave and gets no dsDrop.
        if (c.lines.empty()) {
            EXPECT_EQ(effect, gui::DROPEFFECT_NONE);
            EXPECT_EQ(states(), (std::vector<DragState>{dsBegin, dsOver, dsLeave}));
            continue;
        }
        EXPECT_EQ(effect, gui::DROPEFFECT_COPY);
        // The window is told that the drag has left before it gets the drop, so whatever it shows
        // during a drag is already ended when the data comes.
        ASSERT_EQ(states(), (std::vector<DragState>{dsBegin, dsOver, dsLeave, dsDrop}));
        EXPECT_EQ(window->phases.back().lines, c.lines);
        EXPECT_EQ(target->GetDragInfo()->GetPoint()->X(), 260);
        // The drop has a new payload and not the one that followed the pointer, so its previous
        // point is still 0 although the drag passed through 250.
        EXPECT_EQ(target->GetDragInfo()->GetPrevPoint()->X(), 0) << "a drop's own payload";
    }
}

TEST_F(DropTargets, DataWithoutTextIsRefusedAndOverWithoutEnterDoesNothing) {
    gui::MemoryData nothing;
    nothing.Set(gui::RegisterClipboardFormat("image/png"), "png");
    gui::DropSession session(nothing);
    EXPECT_EQ(session.Over({250, 250}, 0), gui::DROPEFFECT_NONE);
    // The entry was refused, so no drag is under way. Calling the target directly shows that it
    // checks this itself, even for a drop.
    EXPECT_EQ(target->DragOver(0, {250, 250}), gui::DROPEFFECT_NONE);
    EXPECT_EQ(target->Drop(nothing, 0, {250, 250}), gui::DROPEFFECT_NONE);
    EXPECT_TRUE(window->phases.empty());
}

TEST_F(DropTargets, LeavingEndsTheDragAndTheWindowSeesIt) {
    gui::MemoryData text;
    text.Set(gui::CF_TEXT, "x");
    {
        gui::DropSession session(text);
        session.Over({250, 250}, 0);
        ASSERT_TRUE(target->GetDragInfo());
        session.Over({255, 260}, 0);
        EXPECT_EQ(target->GetDragInfo()->GetPoint()->Y(), 260);
        // Each move hands the last point on as the previous one: after 250 and then 260, the
        // previous one is 250.
        EXPECT_EQ(target->GetDragInfo()->GetPrevPoint()->Y(), 250);
        EXPECT_EQ(target->GetDragInfo()->GetTarget(), window.Ptr());
        // This point is outside the window, which ends the drag for this target without a drop.
        session.Over({900, 700}, 0);
    }
    EXPECT_EQ(states(), (std::vector<DragState>{dsBegin, dsOver, dsLeave}));
    // The payload lives only as long as the drag, so code that holds the target must expect an
    // empty handle here.
    EXPECT_FALSE(target->GetDragInfo());
}

// A space ends a line only once at least 512 characters stand before it. With 511 before it the
// space stays and the line runs on to 513 characters.
TEST_F(DropTargets, TheSplitterEndsLongLinesAtASpaceAndDropsABlankFirstLine) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const std::string at512(512, 'a');
    const Case cases[] = {
        {"space at 511 kept", std::string(511, 'a') + " b", {std::string(511, 'a') + " b"}},
        {"space at 512 ends", at512 + " b", {at512, "b"}},
        {"blank first line removed", "  \r\nb", {"b"}},
        {"text ending in a line end", "a\r\n", {"a", ""}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStrList list;
        // The splitter adds only the lines. No tag appears in the list, so the T or H seen in a
        // drop is put there by its caller.
        aDropTarget::AppendLines(list, c.text);
        Lines lines;
        for (int32_t i = 1; i <= list.Number(); ++i) lines.push_back(list.StrItem(i));
        EXPECT_EQ(lines, c.lines);
    }
}

// The program drags a text of any length; a target of its own reads it whole.
TEST_F(DropTargets, AProgramDragDeliversItsTextWhole) {
    // The 3000 characters are well past the 512 where a space would split, but there is none, so
    // only the line end divides the text.
    const std::string text = std::string(3000, 'y') + "\r\nend";
    // The press happens outside the window and is pumped first. The move onto the window and the
    // release are put in before DoDragDrop starts, because it returns only when the drag is over
    // and nothing on this thread could supply them meanwhile.
    gui::test::MouseMove(100, 100);
    gui::InputButton(gui::Button::Left, true);
    pump();
    gui::test::MouseMove(250, 250);
    gui::InputButton(gui::Button::Left, false);
    aDropSource source;
    uint32_t effect = 0;
    EXPECT_EQ(source.DoDragDrop(text.c_str(), &effect), gui::DRAGDROP_S_DROP);
    EXPECT_EQ(effect, gui::DROPEFFECT_COPY);
    ASSERT_FALSE(window->phases.empty());
    EXPECT_EQ(window->phases.back().lines, (Lines{"T", std::string(3000, 'y'), "end"}));
}

TEST(DragSource, EscapeCancelsAndAReleasedButtonDrops) {
    struct Case {
        const char* name;
        bool escape;
        uint32_t keys;
        uint32_t answer;
    };
    // Escape cancels even while the button is held. Without it a released button drops, and a held
    // one answers S_OK, which lets the drag go on.
    const Case cases[] = {
        {"escape", true, gui::MK_LBUTTON, gui::DRAGDROP_S_CANCEL},
        {"released", false, 0, gui::DRAGDROP_S_DROP},
        {"held", false, gui::MK_LBUTTON, gui::S_OK},
    };
    aDropSource source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source.QueryContinueDrag(c.escape, c.keys), c.answer);
    }
    // The program's own data is offered as plain text only, which is why a text it drags arrives
    // with the tag T and not H.
    aDataObject data("t");
    std::string out;
    EXPECT_TRUE(data.Has(gui::CF_TEXT));
    EXPECT_FALSE(data.Has(gui::CF_UNICODETEXT));
    EXPECT_FALSE(data.Get(gui::CF_UNICODETEXT, out));
    EXPECT_TRUE(data.Get(gui::CF_TEXT, out));
    EXPECT_EQ(out, "t");
}

}  // namespace droptarget_test

namespace dragcursor_test {

// The scratch folder is a member, so the image file stays on disk for the whole test.
class DragPicture : public wdtest::AppTest {
protected:
    // A 20 x 40 image.
    TPtr<CImage> picture() {
        const std::string path = folder / "picture.bmp";
        canvastest::WriteImage(path, 20, 40, [](int32_t, int32_t) { return gui::RGB(0, 0, 255); });
        return new CImage(path.c_str(), false);
    }
    tltest::ScratchDir folder;
};

// The picture's width: a text alone is as wide as the text; an image is followed by a gap of
// 4 pixels and then the text, one pixel wider than drawn.
TEST_F(DragPicture, ImageAndTextAreFourPixelsApart) {
    // The expected widths are built from a measurement and not written as numbers, since they
    // depend on the font in use. A one-pixel memory context is enough to measure with.
    gui::HDC measure = gui::CreateMemoryDC(1, 1);
    gui::SIZE text{};
    gui::GetTextExtentPoint32(measure, "label", 5, &text);
    gui::DeleteDC(measure);
    struct Case {
        const char* name;
        TPtr<CImage> image;
        const char* text;
        int32_t wide;
        int32_t high;
    };
    // If the label measured 30 pixels, the picture with the image would be 20 + 4 + 30 + 1 = 55
    // wide. Its height is the image's 40, while text alone is one pixel higher than the text
    // measures.
    const Case cases[] = {
        {"text alone", TPtr<CImage>(), "label", text.cx, text.cy + 1},
        {"image and text", picture(), "label", 20 + 4 + text.cx + 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty font handle leaves the cursor with the default font, which has to be the one
        // measured above for the widths to agree.
        aDragCursor cursor(c.image, c.text, TPtr<CFont>());
        ASSERT_TRUE(cursor.BeginDrag(new CPoint(300, 200)));
        EXPECT_EQ(cursor.Wide(), c.wide);
        EXPECT_EQ(cursor.High(), c.high);
        gui::RECT shown{};
        ASSERT_TRUE(gui::GetWindowRect(gui::DragImageWindow(), &shown));
        EXPECT_EQ(shown.right - shown.left, c.wide);
        cursor.Move(new CPoint(310, 220));
        ASSERT_TRUE(gui::GetWindowRect(gui::DragImageWindow(), &shown));
        // The picture's left edge is exactly at the x given to Move, with no offset.
        EXPECT_EQ(shown.left, 310);
        cursor.EndDrag();
        EXPECT_EQ(gui::DragImageWindow(), 0u);
    }
    // With neither image nor text there is nothing to draw, so BeginDrag answers false and no
    // picture is shown.
    aDragCursor nothing(TPtr<CImage>(), nullptr, TPtr<CFont>());
    EXPECT_FALSE(nothing.BeginDrag(new CPoint(1, 1)));
    EXPECT_FALSE(nothing.IsShown());
}

}  // namespace dragcursor_test
