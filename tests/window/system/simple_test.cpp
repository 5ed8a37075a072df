// Basic, static, status, image and animation windows, and the windows scripts build by kind:
// how they store and measure their texts and images, where they place their panes, and what
// they paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "tests/window/system/simpletest.h"
#include "window/system/graphics/memcanvas.h"
#include "window/system/windows/picture.h"
#include "window/system/windows/simple.h"

namespace simple_test {

using simpletest::black;
using simpletest::white;

class SimpleWindows : public simpletest::PaintingTest {
protected:
    // The widest line of a text with line feeds, as the window font measures it.
    int32_t widest(const std::string& text) {
        // The width starts at 1, so a text with no measurable ink, the empty one included, gives 1
        // and not 0. Callers that expect 0 for an empty text must treat it apart.
        int32_t wide = 1;
        size_t from = 0;
        // The bound includes text.size(), so an empty text, or one that ends in a line feed, still
        // has its last, empty line measured. For "wide line\nx", 11 characters long, the line feed
        // is at 9: the first pass takes 0 to 9, the second 10 to 11, and then from is 12 and the
        // loop ends.
        while (from <= text.size()) {
            // For the last line find() gives npos, which min() turns into the text's end.
            const size_t end = std::min(text.find('\n', from), text.size());
            const std::string line = text.substr(from, end - from);
            // The length goes through int16_t, so a single line may hold at most 32767 characters;
            // the longest used here has 3000.
            wide = std::max<int32_t>(wide, font->GetTextWide(line.c_str(), int16_t(line.size())));
            from = end + 1;
        }
        return wide;
    }
};

TEST_F(SimpleWindows, BasicTextsTurnEscapesIntoLinesAndAreMeasuredWhole) {
    const std::string longLine(3000, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string stored;
        int32_t lines;
    };
    // In the inputs "\\n" is two characters, a backslash and a letter; in the stored text "\n" is
    // one line feed. Only the n and r escapes, in either case, are turned into line feeds, so
    // "a\\tb" keeps its backslash. An empty text counts as 0 lines.
    const Case cases[] = {
        {"one line", "one", "one", 1},
        {"backslash n", "one\\ntwo", "one\ntwo", 2},
        {"backslash N", "one\\Ntwo", "one\ntwo", 2},
        {"backslash r and R", "a\\rb\\Rc", "a\nb\nc", 3},
        {"other escapes stay", "a\\tb", "a\\tb", 1},
        {"line feed", "wide line\nx", "wide line\nx", 2},
        {"empty", "", "", 0},
        {"longer than any buffer", longLine + "\\n" + longLine, longLine + "\n" + longLine, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No rectangle is given, so the window has to take its size from its text, which is what
        // the checks below compare.
        TPtr<CBasicWindow> window = new CBasicWindow(app, TPtr<CRect>(), WDW_POPUP, c.text.c_str());
        EXPECT_EQ(window->GetText(), c.stored);
        EXPECT_EQ(window->GetLineCount(), c.lines);
        // An empty text has no lines but still gets the height of one.
        const int32_t lines = std::max<int32_t>(c.lines, 1);
        TPtr<CPoint> size = window->GetSize();
        // An empty text adds nothing to the 8 pixels around it. It has its own branch because
        // widest("") gives 1, which would make the expected width 9.
        EXPECT_EQ(size->X(), c.stored.empty() ? 8 : widest(c.stored) + 8);
        EXPECT_EQ(size->Y(), lines * font->GetTextHigh() + 8);
        EXPECT_EQ(window->GetRect()->Wide(), size->X());
        // The application holds each window as a child, so every case takes its own away again
        // before the next one starts.
        app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

TEST_F(SimpleWindows, EdgeBitsChooseTheEdgeAndWidenTheWindow) {
    struct Case {
        const char* name;
        uint32_t attributes;
        uint32_t edge;
    };
    // WDW_SUNKEN decides alone, whatever parts are set beside it. Otherwise one outer and one
    // inner part together name a combined edge, and a single part gives its own bit: 1, 2, 4 or 8.
    // Both outer parts at once do not combine: the raised one is kept, giving 1.
    const Case cases[] = {
        {"none", 0, 0},
        {"sunken", WDW_SUNKEN, gui::EDGE_SUNKEN},
        {"sunken wins over the parts", WDW_SUNKEN | WDW_RAISEDOUTER, gui::EDGE_SUNKEN},
        {"bump", WDW_RAISEDOUTER | WDW_SUNKENINNER, gui::EDGE_BUMP},
        {"etched", WDW_SUNKENOUTER | WDW_RAISEDINNER, gui::EDGE_ETCHED},
        {"raised", WDW_RAISEDOUTER | WDW_RAISEDINNER, gui::EDGE_RAISED},
        {"sunken parts", WDW_SUNKENOUTER | WDW_SUNKENINNER, gui::EDGE_SUNKEN},
        {"two outer parts: the raised one", WDW_RAISEDOUTER | WDW_SUNKENOUTER, 1},
        {"raised outer", WDW_RAISEDOUTER, 1},
        {"sunken outer", WDW_SUNKENOUTER, 2},
        {"raised inner", WDW_RAISEDINNER, 4},
        {"sunken inner", WDW_SUNKENINNER, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CBasicWindow> window =
            new CBasicWindow(app, TPtr<CRect>(), WDW_POPUP | c.attributes, "Mj");
        EXPECT_EQ(window->EdgeStyle(), c.edge);
        // Any edge, even a single part of one, adds 8 pixels to the 8 that a plain window keeps
        // around its text, in both directions.
        const int32_t margin = c.edge ? 16 : 8;
        EXPECT_EQ(window->GetMinSize()->X(), widest("Mj") + margin);
        EXPECT_EQ(window->GetMinSize()->Y(), font->GetTextHigh() + margin);
        // Without a rectangle the window opens at its minimum, so both sizes have the same width.
        EXPECT_EQ(window->GetSize()->X(), widest("Mj") + margin);
        app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

TEST_F(SimpleWindows, LinesArePaintedByTheirAlignment) {
    constexpr int32_t wide = 120;
    constexpr int32_t high = 60;
    const int32_t textWide = font->GetTextWide("MM", -1);
    struct Case {
        const char* name;
        uint32_t attributes;
        int32_t x;
    };
    // The expected column where the text begins. If "MM" were 20 pixels wide in the 120-pixel
    // label, right alignment would give 100, or 96 with an edge, and centring would give 50, or 48
    // with an edge. The edge takes 4 pixels from the side the text leans on; when centring it
    // takes 4 from the width before halving.
    const Case cases[] = {
        {"left with an edge", WDW_SUNKEN, 4},
        {"left", 0, 0},
        {"right with an edge", WDW_RIGHT | WDW_SUNKEN, wide - textWide - 4},
        {"right", WDW_RIGHT, wide - textWide},
        {"centred with an edge", WDW_CENTER | WDW_SUNKEN, (wide - 4 - textWide) / 2},
        {"centre wins over right", WDW_CENTER | WDW_RIGHT, (wide - textWide) / 2},
    };
    TPtr<CWindow> parent = top(200, 100);
    // The parent is opened before the labels are made, so that each label is on the screen as soon
    // as it opens itself and its pixels can be read.
    ASSERT_TRUE(parent->Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is left, top, width, height, so the label is 120 by 60 pixels at (10, 10)
        // in its parent. The escape in the text makes two equal lines.
        TPtr<CStaticWindow> label =
            new CStaticWindow(parent, new CRect(10, 10, wide, high), c.attributes, "MM\\nMM");
        ASSERT_TRUE(label->Open());
        const gui::test::Pixels pixels = shown(label);
        ASSERT_EQ(pixels.width, wide);
        keep(pixels, "basic-window");
        // Two pixels on every side are left unread, so that a dark edge is not taken for text. Ink
        // in those columns is not seen either, which the lower bound below allows for.
        const std::vector<simpletest::Band> bands = simpletest::inkBands(pixels, 2);
        // Two bands mean that at least one row without ink separates the lines; lines painted over
        // or against each other would make a single band.
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_LT(bands[0].bottom, bands[1].top);
        for (const simpletest::Band& band : bands) {
            // A letter may leave a pixel or so blank before its first stroke, hence the two pixels
            // of play above the expected column. For plain left alignment, with c.x at 0, reading
            // starts at column 2, so both bounds together demand exactly 2.
            EXPECT_GE(band.left, std::max(c.x, 2));
            EXPECT_LE(band.left, c.x + 2);
        }
        // Both lines hold the same text, so whatever the alignment their ink has to start in the
        // same column.
        EXPECT_EQ(bands[0].left, bands[1].left);
        // The edge, where there is one, is darker than the background.
        EXPECT_EQ(pixels.ColorAt(0, high / 2) != white, (c.attributes & WDW_SUNKEN) != 0);
        label->Close();
        // The next label goes to the same place in the same parent, so this one must be gone or it
        // could lie over or under it.
        parent->RemoveChild(TPtr<CReceiver>(label.Ptr()));
    }
}

class StatusBars : public simpletest::PaintingTest {
protected:
    // The panes' left edges and widths.
    static std::vector<std::pair<int32_t, int32_t>> panes(CStatusWindow* bar) {
        std::vector<std::pair<int32_t, int32_t>> out;
        // The panes are the bar's children in list order, which is also their order from left to
        // right. The cast to CWindow holds only while the bar has no children of other kinds.
        for (TPtr<CItem> item = bar->GetHeadItem(); item; item = item->NextSibItem()) {
            TPtr<CRect> rect = static_cast<CWindow*>(item.Ptr())->GetWindowRect();
            out.emplace_back(rect->Left(), rect->Wide());
        }
        return out;
    }
};

TEST_F(StatusBars, PanesShareTheWidthByTheirWeights) {
    using Panes = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        const char* weights;
        Panes panes;
    };
    // The first character of the weights names the delimiter and is no weight itself. For ";1;1;2"
    // the sum is 4, so of 300 pixels the panes get 75, 75 and 150, and each starts where the one
    // before it ends. With a sum of 0 there is nothing to divide by, and the width is split
    // evenly.
    const Case cases[] = {
        {"equal weights", ",1,1", {{0, 150}, {150, 150}}},
        {"one to two", ",1,2", {{0, 100}, {100, 200}}},
        {"other delimiter", ";1;1;2", {{0, 75}, {75, 75}, {150, 150}}},
        {"weights summing to 0 give equal panes", ",0,0", {{0, 150}, {150, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> parent = top(300, 100);
        // The bar is a plain pointer because its parent holds it as a child; it must not be used
        // once the parent has been removed.
        auto* bar = new CStatusWindow(parent, 1, WDW_SUNKEN, c.weights);
        EXPECT_EQ(parent->GetStatusWindow(), bar);
        ASSERT_TRUE(parent->Open());
        // The places are read only after the waiting messages have been handled.
        pump();
        EXPECT_EQ(panes(bar), c.panes);
        const int32_t high = font->GetLineHigh() + 4;
        TPtr<CRect> rect = bar->GetWindowRect();
        EXPECT_EQ(rect->Left(), 0);
        EXPECT_EQ(rect->Wide(), 300);
        EXPECT_EQ(rect->High(), high);
        // The bar leaves one row free beneath it. With a bar 19 pixels high in the 100-pixel
        // parent, its top would be at 80 and it would fill the rows 80 to 98.
        EXPECT_EQ(rect->Top(), 100 - 1 - high);
        parent->Close();
        app->RemoveChild(TPtr<CReceiver>(parent.Ptr()));
    }
}

TEST_F(StatusBars, TwoEqualPanesMeetInTheMiddle) {
    TPtr<CWindow> parent = top(300, 100);
    auto* bar = new CStatusWindow(parent, 1, WDW_SUNKEN, ",1,1");
    ASSERT_TRUE(parent->Open());
    const gui::test::Pixels pixels = shown(bar);
    keep(pixels, "status-bar");
    ASSERT_EQ(pixels.width, 300);
    // The middle row stays clear of the top and bottom edges, so any colour but white on it comes
    // from a pane's left or right edge.
    const int32_t y = pixels.height / 2;
    // Where each pane's sunken edge runs, up to x: the first pane's right edge ends by 149,
    // the second's left edge starts at 150.
    auto edgeIn = [&](int32_t from, int32_t to) {
        for (int32_t x = from; x <= to; ++x) {
            if (pixels.ColorAt(x, y) != white) return x;
        }
        return -1;
    };
    EXPECT_EQ(edgeIn(0, 1), 0);
    // Any column from 146 to 149 will do here; the check fails only on the -1 that means no edge
    // was found.
    EXPECT_GE(edgeIn(146, 149), 146);
    // The second pane's edge must begin exactly at half the width, with no gap between the panes
    // and no overlap.
    EXPECT_EQ(edgeIn(150, 151), 150);
    // The insides of both panes must be blank along this row, so that the hits above can only be
    // the panes' edges.
    EXPECT_EQ(edgeIn(20, 130), -1);
    EXPECT_EQ(edgeIn(170, 280), -1);
}

TEST_F(StatusBars, FollowTheParentsWidth) {
    TPtr<CWindow> parent = top(300, 100);
    auto* bar = new CStatusWindow(parent, 1, 0, ",1,1");
    ASSERT_TRUE(parent->Open());
    pump();
    // The parent is resized while open, so the bar has to follow by itself: 400 pixels at equal
    // weights make two panes of 200, and the bar moves down to keep its one free row in the new
    // height of 120.
    parent->SetSize(new CRect(0, 0, 400, 120));
    pump();
    EXPECT_EQ(panes(bar), (std::vector<std::pair<int32_t, int32_t>>{{0, 200}, {200, 200}}));
    EXPECT_EQ(bar->GetWindowRect()->Top(), 120 - 1 - bar->GetWindowRect()->High());
}

TEST_F(StatusBars, ShowTextGoesToItsPaneOrElseTheFirst) {
    struct Case {
        const char* name;
        intptr_t pane;
        int32_t shownIn;
    };
    // Panes are counted from 1. Numbers below 1 or past the last pane, here 0, -1 and 7, fall back
    // to pane 1 and the text is not lost.
    const Case cases[] = {
        {"pane 2", 2, 2},      {"pane 3", 3, 3},   {"pane 0", 0, 1},
        {"pane 7 of 3", 7, 1}, {"pane -1", -1, 1},
    };
    TPtr<CWindow> parent = top(300, 100);
    auto* bar = new CStatusWindow(parent, 1, 0, ",1,1,1");
    ASSERT_TRUE(parent->Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pane's number travels in a pointer-sized word of the notification, not as an
        // address, so -1 arrives unchanged. The case's name doubles as the text to show, and its
        // const is cast away only to fit the constructor.
        TPtr<CNotify> notify = new CNotify(parent, TPtr<CPoint>(), reinterpret_cast<void*>(c.pane),
                                           const_cast<char*>(c.name), 0);
        // The parent hands the event to its status bar.
        EXPECT_TRUE(
            CEvent::Send(parent, parent, WDE_NSHOWTEXT, notify.Ptr(), uintptr_t(notify.Ptr())));
        int32_t pane = 1;
        for (TPtr<CItem> item = bar->GetHeadItem(); item; item = item->NextSibItem(), ++pane) {
            auto* label = static_cast<CStaticWindow*>(item.Ptr());
            // The comparison works both ways: the expected pane must have the text, and every
            // other pane must not.
            EXPECT_EQ(label->GetText() == c.name, pane == c.shownIn) << "pane " << pane;
            // Panes are emptied after being checked, so the next case finds no text from this one.
            label->SetText("");
        }
    }
    // The argument word is the payload only when it is the event's item: a number, or a payload
    // whose words are numbers, shows nothing and is never read through.
    TPtr<CNotify> numbers = new CNotify(parent, TPtr<CPoint>(), reinterpret_cast<void*>(1),
                                        reinterpret_cast<void*>(0x1234), 0);
    numbers->SetNumberWords();
    // Three ways to have no usable payload: no item at all, an item that the argument word does
    // not point to, and a matching item whose words are marked as numbers. The value 0x1234 is no
    // address of anything, so reading through it would most likely crash the test.
    EXPECT_FALSE(CEvent::Send(parent, parent, WDE_NSHOWTEXT, nullptr, 0x1234));
    EXPECT_FALSE(CEvent::Send(parent, parent, WDE_NSHOWTEXT, numbers.Ptr(), 0x1234));
    EXPECT_FALSE(
        CEvent::Send(parent, parent, WDE_NSHOWTEXT, numbers.Ptr(), uintptr_t(numbers.Ptr())));
}

class ImageWindows : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as it sets up the application the windows are made in. The
        // image is one solid blue, so any pixel of it can be told from the edge and the background
        // by its colour alone.
        PaintingTest::SetUp();
        path = dir / "blue.bmp";
        canvastest::WriteImage(path, 20, 10, [](int32_t, int32_t) { return gui::RGB(0, 0, 255); });
    }

    tltest::ScratchDir dir;
    std::string path;
};

TEST_F(ImageWindows, TakeTheImagesSizeAndASunkenEdgeAddsEight) {
    struct Case {
        const char* name;
        uint32_t attributes;
        int32_t placeWide;
        int32_t wide;
        int32_t high;
    };
    // A 0 in the rectangle means the image decides. The 20 by 10 image with a sunken edge then
    // needs 28 by 18. A given width of 50 stands as it is, edge or not, while the height, still 0,
    // goes on following the image and the edge.
    const Case cases[] = {
        {"the image's size", 0, 0, 20, 10},
        {"sunken", WDW_SUNKEN, 0, 28, 18},
        {"a width given", 0, 50, 50, 10},
        {"a width given, sunken", WDW_SUNKEN, 50, 50, 18},
    };
    // The parent is never opened: the sizes have to be right as soon as the window is constructed.
    TPtr<CWindow> parent = top(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CImageWindow> window =
            new CImageWindow(parent, new CRect(0, 0, c.placeWide, 0), c.attributes, path.c_str());
        ASSERT_TRUE(window->GetImage());
        EXPECT_EQ(window->GetSize()->X(), c.wide);
        EXPECT_EQ(window->GetSize()->Y(), c.high);
        EXPECT_EQ(window->GetRect()->Wide(), c.wide);
        EXPECT_EQ(window->GetRect()->High(), c.high);
        const int32_t margin = (c.attributes & WDW_SUNKEN) ? 8 : 0;
        // The minimum comes from the image and the edge only. A window given a width of 50 still
        // reports 20, or 28 when sunken.
        EXPECT_EQ(window->GetMinSize()->X(), 20 + margin);
        EXPECT_EQ(window->GetMinSize()->Y(), 10 + margin);
        parent->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

TEST_F(ImageWindows, ASunkenImageIsDrawnInsideItsEdge) {
    TPtr<CWindow> parent = top(200, 100);
    TPtr<CImageWindow> window =
        new CImageWindow(parent, new CRect(10, 10, 0, 0), WDW_SUNKEN, path.c_str());
    ASSERT_TRUE(parent->Open());
    const gui::test::Pixels pixels = shown(window);
    keep(pixels, "image-window");
    ASSERT_EQ(pixels.width, 28);
    const gui::COLORREF blue = gui::RGB(0, 0, 255);
    // With 4 pixels of edge on each side, the image covers columns 4 to 23 and rows 4 to 13 of the
    // 28 by 18 window. The two blue checks are its opposite corners, and the two after them are
    // the pixels diagonally just outside.
    EXPECT_EQ(pixels.ColorAt(4, 4), blue);
    EXPECT_EQ(pixels.ColorAt(23, 13), blue);
    EXPECT_NE(pixels.ColorAt(3, 3), blue);
    EXPECT_NE(pixels.ColorAt(24, 14), blue);
    EXPECT_NE(pixels.ColorAt(0, 0), white);
}

// A memory canvas that counts what a frame does with it.
class FrameCanvas : public CMemoryCanvas {
public:
    explicit FrameCanvas(gui::HWND window) : CMemoryCanvas(window, TPtr<CPalette>(), 32) {}
    // Each override counts the call and then passes it on with the base class's own answer, so the
    // canvas behaves as usual and calls that fail are counted too.
    bool BeginDraw(TPtr<CPalette> palette) override {
        ++begins;
        return CMemoryCanvas::BeginDraw(palette);
    }
    bool EndDraw() override {
        ++ends;
        return CMemoryCanvas::EndDraw();
    }
    bool Post() override {
        ++posts;
        return CMemoryCanvas::Post();
    }
    int32_t begins = 0;
    int32_t ends = 0;
    int32_t posts = 0;
};

class AnimationWindows : public simpletest::PaintingTest {
protected:
    bool timerListed(TPtr<CTimer> timer) {
        for (TPtr<CItem> item = app->Timers()->GetHeadItem(); item; item = item->NextSibItem()) {
            // Timers are compared by identity, so another timer with the same command and interval
            // does not count.
            if (item.Ptr() == timer.Ptr()) return true;
        }
        return false;
    }
};

TEST_F(AnimationWindows, RunAFrameTimerWhileOpen) {
    TPtr<CAnimationWindow> window =
        new CAnimationWindow(app, new CRect(100, 100, 60, 40), WDW_POPUP, "frames");
    EXPECT_TRUE(window->GetAttributes() & WDW_BACKDROP);
    // Closing a window that was never opened reports false, unlike the close of the open window at
    // the end.
    EXPECT_FALSE(window->Close());
    ASSERT_TRUE(window->Open());
    EXPECT_TRUE(window->GetCanvas());
    // The test keeps its own reference, so the timer can still be looked for in the list after the
    // window has let it go.
    TPtr<CTimer> timer = window->GetFrameTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->GetCommand(), WDE_ANIMATION);
    EXPECT_EQ(timer->GetInterval(), 50u);
    EXPECT_EQ(timer->GetRepeat(), -1);
    EXPECT_TRUE(timerListed(timer));
    // Events left over from opening are thrown away first; a frame event found below can then only
    // have come from the tick.
    drain();
    // The clock moves on by exactly one interval, which must be enough for the timer to be due.
    // PostTicks() then queues its event, and drain() hands it over for checking.
    tickTo(GetTicks() + 50);
    app->Timers()->PostTicks();
    bool framed = false;
    for (TPtr<CEvent> event : drain()) {
        // Both the code and the receiver have to match, since other events may be waiting as well.
        framed = framed || (event->What() == WDE_ANIMATION && event->Receiver() == window.Ptr());
    }
    EXPECT_TRUE(framed);
    EXPECT_TRUE(window->Close());
    EXPECT_FALSE(window->GetFrameTimer());
    EXPECT_FALSE(timerListed(timer));
}

TEST_F(AnimationWindows, AWindowGoneWhileOpenLeavesNoTimer) {
    const int32_t before = app->Timers()->Number();
    TPtr<CAnimationWindow> window =
        new CAnimationWindow(app, new CRect(100, 100, 60, 40), WDW_POPUP, "frames");
    ASSERT_TRUE(window->Open());
    EXPECT_GT(app->Timers()->Number(), before);
    app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    // Removal from the application drops one reference and this drops the test's own. Close() is
    // never called, so the timer has to go along with the window itself.
    window = TPtr<CAnimationWindow>();
    EXPECT_EQ(app->Timers()->Number(), before);
}

TEST_F(AnimationWindows, AFrameAlwaysEndsItsDrawingAndPostsWhatTheScriptPainted) {
    struct Case {
        const char* name;
        bool bound;
        bool answer;
        int32_t posts;
    };
    // Only a script that is bound and also answers true leads to a post. Beginning and ending the
    // drawing do not depend on either, as the counts of 1 below show for every row.
    const Case cases[] = {
        {"no script", false, false, 0},
        {"a script that does not answer", true, false, 0},
        {"a script that painted", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CAnimationWindow> window =
            new CAnimationWindow(app, new CRect(100, 100, 60, 40), WDW_POPUP, "frames");
        ASSERT_TRUE(window->Open());
        // The canvas is exchanged after Open(), because opening gives the window a canvas of its
        // own.
        TPtr<FrameCanvas> canvas = new FrameCanvas(window->GetWindowPtr());
        window->SetCanvas(TPtr<CCanvas>(canvas.Ptr()));
        if (c.bound) {
            ASSERT_TRUE(window->SetEventProc(window, WDS_PAINT, "Frames", "Paint"));
        }
        runtime->answer = c.answer;
        // Runs recorded while the window was opened and bound are dropped, so that only those of
        // the one frame below are counted.
        runtime->runs.clear();
        // The frame event is sent directly, without the timer, so exactly one frame runs. It
        // counts as handled even when no script is bound.
        EXPECT_TRUE(CEvent::Send(window, window, WDE_ANIMATION, nullptr, 0));
        EXPECT_EQ(canvas->begins, 1);
        EXPECT_EQ(canvas->ends, 1);
        EXPECT_EQ(canvas->posts, c.posts);
        EXPECT_FALSE(canvas->InDraw());
        EXPECT_EQ(runtime->runs.size(), c.bound ? 1u : 0u);
        window->Close();
        app->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

TEST_F(SimpleWindows, ScriptsBuildTheWindowsOfThisBuildByKindAndNothingElse) {
    // Each class adds its own attribute bits to those given (none here).
    struct Case {
        const char* name;
        uint32_t kind;
        int16_t type;
        // A row's own value replaces this default and is not joined to it: the tree window is
        // expected to report exactly WDW_VSCROLL.
        uint32_t added = WDW_CHILD;
    };
    // A type of 0 marks the kinds for which nothing may be built.
    const Case cases[] = {
        {"image window", wkImageWindow, iImageWindow},
        {"static window", wkStaticWindow, iStaticWindow},
        {"button", wkButton, iButton},
        {"check box", wkCheckBox, iCheckBox},
        {"group box", wkGroupBox, iGroupBox},
        {"radio button", wkRadioButton, iRadioButton},
        {"edit window", wkEditWindow, iEditWindow},
        {"tree window", wkTreeWindow, iTreeWindow, WDW_VSCROLL},
        {"book session, not in this build", wkBookSession, 0},
        {"kind 0", 0, 0},
        {"unknown kind", 99, 0},
        {"largest number", 0xFFFFFFFF, 0},
    };
    TPtr<CWindow> parent = top(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t children = parent->CList::Number();
        TPtr<CWindow> window = CWindow::NewWindow(parent, c.kind, new CRect(0, 0, 40, 20), 0, "");
        if (!c.type) {
            EXPECT_FALSE(window);
            // A refused kind must not leave a half-made child behind in the parent's list.
            EXPECT_EQ(parent->CList::Number(), children);
            continue;
        }
        ASSERT_TRUE(window);
        EXPECT_EQ(window->Ima(), c.type);
        EXPECT_EQ(window->Parent(), parent.Ptr());
        // Building a window by kind only makes it and hangs it into its parent; opening it is left
        // to the caller.
        EXPECT_FALSE(window->IsOpen());
        EXPECT_EQ(window->GetAttributes(), c.added);
        parent->RemoveChild(TPtr<CReceiver>(window.Ptr()));
    }
}

}  // namespace simple_test
