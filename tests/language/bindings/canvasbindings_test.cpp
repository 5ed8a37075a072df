// The canvas, window-canvas and printer modules through scripts, run as a mode runs them,
// headless: a picture drawn on a window and read back, the canvas's drawing state, and pages
// printed to PDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/gui/print.h"
#include "tests/language/apploop.h"
#include "tests/language/bindings/drawscript.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using zintratest::aWindowScript;

// Runs script text through the fixture and compares what the script gathered in its out variable
// with a literal, so one comparison covers a whole run of calls in order. The window test goes
// further: it fetches the window the script left in a global and compares its pixels with a stored
// picture. The printer test reads the PDF back through an external tool, because the script's own
// answers cannot show what reached the page. Earlier calls in a script change the state that later
// ones report, so a script and its expected text must be changed together.
class CanvasBindings : public zintratest::AppLoopTest {};

TEST_F(CanvasBindings, ADrawnPictureReadsBackAsExpected) {
    const std::string folder = std::string(TL_TEST_DATA) + "/gui/";
    // The global W is declared in the second argument so that the window can still be reached from
    // C++ once the script has ended.
    ASSERT_TRUE(RunWith(zintratest::DrawingScript(folder), "glb W : CWindow\n")) << errorText;
    EXPECT_EQ(Out(), "TrueTrueTrue");
    CWindow* window = Held<CWindow>("W");
    ASSERT_NE(window, nullptr);
    // The pixels are taken from the native window while it is still open; Close comes only after
    // the comparison.
    const gui::test::Pixels drawn = gui::test::ReadWindow(window->GetWindowPtr());
    // Only when the variable is set is the drawing saved as a PNG, for looking at by eye; the
    // comparison below does not use that copy.
    if (const char* shots = std::getenv("TOLVANE_TEST_SHOTS")) {
        gui::test::SavePng(drawn, (std::string(shots) + "/script-drawing.png").c_str());
    }
    const gui::test::Pixels expected =
        zintratest::PictureOf(std::string(TL_TEST_DATA) + "/language/drawing.png");
    // A negative count has to fail by itself: -1 would pass the upper bound below, which is why
    // both limits are checked.
    const int64_t apart = zintratest::PixelsApart(drawn, expected);
    EXPECT_GE(apart, 0) << drawn.width << "x" << drawn.height;
    // A few pixels may differ: 39 pass, 40 fail, whatever the size of the picture.
    EXPECT_LT(apart, 40) << "of " << drawn.argb.size();
    window->Close();
    runtime->ReleaseGlb("W");
}

TEST_F(CanvasBindings, TheCanvasKeepsItsDrawingState) {
    // Put in front of each body below, so every case starts with its own freshly opened window and
    // canvas, and each body ends by closing that window. The rectangle gives a place and then a
    // size, hence the 120x80 in the first case. The four variables beginning with "no" are never
    // assigned and serve as absent arguments.
    const char* opened =
        "var w : CWindow := CWindow(System.App, CRect(10, 10, 120, 80), 128, 'state')\n"
        "var shown? := w.Open\nvar c : CWindowCanvas := CWindowCanvas(w, nil)\n"
        "var noColor : CColor\nvar noRegion : CRegion\nvar noRect : CRect\nvar noImage : CImage\n";
    // Margins, traced: 7,9 is pushed and 1,2 set, which reads "12"; the pop brings back "79".
    // After two more pushes ResetStyles empties the stack, so the last pop restores nothing and
    // 3,3 stays, "33". Setters answer the value they replace: SetDrawMode(6) gives 13, then
    // SetDrawMode(13) gives 6. In the colour case string() reads False for black and True for the
    // other colours, so the first False is the foreground the canvas began with. A second
    // BeginDraw or EndDraw in a row answers False.
    const aWindowScript scripts[] = {
        {"a context only while drawing, as a token",
         "out := '' + c.GetHDC + ' ' + string(c.InDraw) + ' ' + c.Wide + 'x' + c.High + ' ' + "
         "string(c.BeginDraw(nil)) + string(c.GetHDC <> 0) + string(c.BeginDraw(nil)) + ' ' + "
         "string(c.EndDraw) + string(c.EndDraw) + ' ' + c.GetHDC + ' ' + c.Ima + ' ' + "
         "string(c.Cancelled) + ' ' + c.Error\nw.Close",
         "0 False 120x80 TrueTrueFalse TrueFalse 0 203 False 0"},
        {"colours answer the ones they replace",
         "var a : CColor := c.SetForeColor('#FF0000')\nvar b : CColor := c.SetForeColor(0, 0, "
         "255)\nvar d : CColor := c.SetBackColor(16777215)\nvar e : CColor := "
         "c.SetBackColor(CColor('#000000'))\n"
         "out := string(a.GetColor) + string(b.GetColor) + string(d.GetColor) + "
         "string(e.GetColor) + string(c.GetForeColor.GetColor) + string(c.GetBackColor.GetColor) "
         "+ ' ' + string(c.SetForeColor(noColor).GetColor)\nw.Close",
         "FalseTrueTrueTrueTrueFalse True"},
        {"margins and styles pushed, popped and emptied",
         "var drawing? := c.BeginDraw(nil)\nc.SetMargin(7, 9)\nc.PushStyles\nc.SetMargin(1, 2)\n"
         "out := '' + c.GetLeftMargin + c.GetTopMargin + ' '\nc.PopStyles\n"
         "out := out + c.GetLeftMargin + c.GetTopMargin + ' '\nc.PushStyles\nc.PushStyles\n"
         "c.ResetStyles\nc.SetMargin(3, 3)\nc.PopStyles\n"
         "out := out + c.GetLeftMargin + c.GetTopMargin + ' ' + c.SetDrawMode(6) + ' ' + "
         "c.SetDrawMode(13)\nc.SetPageNr(3)\nout := out + ' ' + c.GetPageNr\n"
         "c.SetLineStyle(2, 5)\nvar style# := 1\nvar width# := 1\nc.GetLineStyle(style, width)\n"
         "c.SetWorld(5, 5)\nc.GetWorld(style, width)\nc.SetMessage('nothing here')\n"
         "out := out + ' ' + string(c.GetTextWide('abc') > 0) + string(c.GetTextHigh > 0) + "
         "string(c.GetAscenderHigh > 0) + ' ' + string(valid(c.GetClipRect))\nc.EndDraw\nw.Close",
         "12 79 33 13 6 3 TrueTrueTrue True"},
        {"the viewport's clip region goes and comes back as a region",
         "var drawing? := c.BeginDraw(nil)\n"
         "var r : CRegion := c.SetViewport(CRect(10, 10, 50, 30), noRegion)\n"
         "out := string(valid(r)) + ' ' + r.BoundingBox.Wide + ' ' + c.GetViewport.Left + ' ' + "
         "string(valid(c.SetViewport(CRect(10, 10, 50, 30), r))) + ' ' + r.BoundingBox.Wide + ' ' "
         "+ string(valid(c.SetViewport(noRect, r)))\nc.EndDraw\n"
         "out := out + ' ' + string(valid(c.SetViewport(CRect(0, 0, 5, 5), noRegion))) + ' ' "
         "+ c.GetViewport.Wide\nw.Close",
         "True 50 10 False 50 False False 0"},
        {"shapes given by rectangles draw as by their values, none by no rectangle",
         "var drawing? := c.BeginDraw(nil)\n"
         "out := string(c.Rectangle(CRect(1, 1, 5, 5), 10)) + string(c.Rectangle(noRect, 10)) "
         "+ string(c.Arc(CRect(1, 1, 9, 9), 0, 0, 9, 9)) + string(c.PieSlice(CRect(1, 1, 9, 9), "
         "0, 0, 9, 9)) + string(c.RoundRect(noRect, 2, 2, 10)) + string(c.Image(noRect, "
         "0, 0, noImage, noRect, false)) + string(c.Circle(CPoint(20, 20), 5, 10)) + "
         "string(c.Region(CRegion(0, 0, 5, 5, 0), 11)) + string(c.DrawEdge(CRect(0, 0, 9, 9), 10, "
         "15)) + ' '\nc.MoveTo(5, 5)\nc.MoveToX(8)\nc.MoveToY(9)\n"
         "out := out + c.GetX + ',' + c.GetY + ' ' + string(c.Text('more', -1, true)) + "
         "string(c.ClippedText('cut', -1, CRect(0, 0, 5, 5), true)) + string(c.GrayText(1, 1, "
         "'grey', -1)) + string(c.Text('box', CRect(0, 0, 60, 20), 5, true)) + ' ' + "
         "c.NextLine\nc.EndDraw\nw.Close",
         "TrueFalseTrueTrueFalseFalseTrueTrueTrue 8,9 TrueTrueTrueTrue 18"},
        {"a plain canvas does not draw, and a window canvas needs an open window",
         "var p : CCanvas := CCanvas(0)\n"
         "out := string(p.BeginDraw(nil)) + string(p.Line(0, 0, 5, 5)) + string(p.Post) + "
         "string(p.Clear) + p.Wide + ' ' + p.Ima + ' ' + string(valid(CWindowCanvas(nil, nil))) + "
         "string(valid(CWindowCanvas(CWindow(System.App, CRect(0, 0, 5, 5), 128, 'shut'), nil)))"
         "\nw.Close",
         "FalseFalseFalseFalse0 113 FalseFalse"},
    };
    for (const aWindowScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // A script that fails to run ends the whole test here, while a wrong answer below is only
        // recorded and the next case still runs.
        ASSERT_TRUE(RunWith(std::string(opened) + s.body)) << errorText;
        EXPECT_EQ(Out(), s.out);
    }
}

// Looks at this one path only; a copy of the tool installed elsewhere counts as missing and the
// printer test is skipped.
bool havePdfText() { return access("/usr/bin/pdftotext", X_OK) == 0; }

// A script's text is printed as it stands; the lines reach the PDF.
TEST_F(CanvasBindings, APrinterPrintsTheScriptsLinesToPdf) {
    // Skipping returns at once, so it stands before the environment and the print answers are
    // touched.
    if (!havePdfText()) GTEST_SKIP() << "pdftotext is not installed";
    tltest::ScratchDir folder;
    // The last argument replaces a value already set, so the PDF lands in this test's folder
    // whatever the caller's environment says.
    setenv("TOLVANE_PRINT_FOLDER", folder.Path().c_str(), 1);
    // Answers left in the queue are dropped first, so that the one queued next is what the first
    // printer gets.
    gui::ClearPrintAnswers();
    gui::QueuePrintAnswer(gui::PrintAnswer{});
    // Characters 60 and 62 are '<' and '>'. The '<' is written before Open and must be refused;
    // the '>' comes after it and joins ' first' and ' line' into the "> first line" looked for in
    // the PDF. Printf gets no arguments, so its percent signs must come out unchanged.
    ASSERT_TRUE(
        RunWith("var p : CPrinter := CPrinter(0, 'Script')\n"
                "out := string(p.WriteChar(60)) + string(p.WriteSubStr('unopened')) + ' '\n"
                "var f : CFont := CFont()\nf.Open(nil, 'DejaVu Sans Mono', 0, 0, 12, false)\n"
                "out := out + string(p.Open(CStrList(), CStrList(), f)) + string(p.Wide > 0) + "
                "string(p.High > 0) + ' '\n"
                "out := out + string(p.WriteChar(62)) + string(p.WriteSubStr(' first')) + ' '\n"
                "out := out + string(p.WriteString(' line')) + string(p.Printf('%s%n at 100%'))\n"
                "p.SetMessage('Renamed')\np.GetHDC\n"
                "out := out + string(p.NextPage) + string(p.WriteString('second page')) + "
                "string(p.Close) + ' ' + p.Ima + string(p.Cancelled) + ' ' + "
                "string(p.WriteChar(62)) + string(p.WriteSubStr('closed'))"))
        << errorText;
    // The groups follow the script: two refusals before Open, then Open with a width and a height,
    // the two small writes, the five calls from WriteString to Close, the type code with
    // Cancelled, and two refusals after Close.
    EXPECT_EQ(Out(), "FalseFalse TrueTrueTrue TrueTrue TrueTrueTrueTrueTrue 154False FalseFalse");
    gui::PrintAnswer dismissed;
    // An unconfirmed answer stands for a dismissed dialog: the printer is still made, but it
    // reports Cancelled and will not begin drawing.
    dismissed.confirm = false;
    gui::QueuePrintAnswer(dismissed);
    ASSERT_TRUE(
        RunWith("var p : CPrinter := CPrinter(0, 'Refused')\n"
                "out := string(p.Cancelled) + string(p.BeginDraw(nil))"))
        << errorText;
    EXPECT_EQ(Out(), "TrueFalse");
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // later tests.
    unsetenv("TOLVANE_PRINT_FOLDER");
    std::string pdf;
    // The name of the PDF is not assumed. The loop keeps the last entry it meets, in no promised
    // order, which relies on the folder holding a single file.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        pdf = entry.path().string();
    }
    // Without a file the command below would be run on an empty name.
    ASSERT_FALSE(pdf.empty());
    // The closing dash sends the text to standard output, where it is captured; the quotes keep a
    // path with spaces in one piece.
    const std::string text = tltest::CommandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("> first line"), std::string::npos) << text;
    EXPECT_NE(text.find("%s%n at 100%"), std::string::npos) << text;
    EXPECT_NE(text.find("\f"), std::string::npos) << "two pages";
    EXPECT_NE(text.find("second page"), std::string::npos) << text;
    // What the writers refused never reaches the page.
    EXPECT_EQ(text.find("unopened"), std::string::npos) << text;
    // Nothing else the script prints contains '<', so one in the text could only be the character
    // refused before Open.
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
}

}  // namespace
