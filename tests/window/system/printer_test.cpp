// The printer canvas: the print dialog, the page in hundredths of an inch, lines and page
// breaks as the PDF shows them, the cancel dialog, and one job at a time.
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "platform/gui/print.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/window/system/canvastest.h"

namespace printer_test {

using canvastest::Logged;

// Only the tests that read printed text need the tool and skip without it; the others just look
// whether the PDF exists.
bool havePdfToText() { return access("/usr/bin/pdftotext", X_OK) == 0; }

class Printer : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(canvastest::debugOutputOn);
        // Starts from an empty queue, so the answer a test queues is the one its printer receives.
        gui::ClearPrintAnswers();
        setenv("TOLVANE_PRINT_FOLDER", dir.Path().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TOLVANE_PRINT_FOLDER");
        GuiTest::TearDown();
    }

    // A printer of the document, the dialog confirmed.
    TPtr<CPrinter> printer(const char* name) {
        // Must be queued before the constructor runs, because the dialog is answered there:
        // Cancelled() already holds its result before Open.
        gui::QueuePrintAnswer(gui::PrintAnswer{});
        return new CPrinter(0, name);
    }

    std::string pdf(const char* name) const { return dir / (std::string(name) + ".pdf"); }

    // The pages of the document as pdftotext lays them out.
    std::vector<std::string> pages(const char* name) const {
        // The quotes keep names with spaces, such as "context font", in one argument, and the
        // final "-" sends the text to standard output.
        const std::string text = tltest::CommandOutput("pdftotext -layout '" + pdf(name) + "' -");
        std::vector<std::string> out;
        std::stringstream in(text);
        // pdftotext ends each page with a form feed, so "A\fB\f" gives two entries: getline finds
        // nothing after the last one and adds no empty page.
        for (std::string page; std::getline(in, page, '\f');) out.push_back(page);
        return out;
    }

    static std::vector<std::string> linesOf(const std::string& page) {
        std::vector<std::string> out;
        std::stringstream in(page);
        for (std::string line; std::getline(in, line);) {
            // The layout mode turns the left margin into spaces. They are cut off here, and lines
            // of nothing but spaces are dropped, so the result counts printed lines only.
            const size_t start = line.find_first_not_of(' ');
            if (start != std::string::npos) out.push_back(line.substr(start));
        }
        return out;
    }

    tltest::ScratchDir dir;
};

// A refused dialog still yields an object that can be called; each step reports failure and no
// file appears.
TEST_F(Printer, ACancelledDialogLeavesNothingToPrintWith) {
    gui::PrintAnswer no;
    no.confirm = false;
    gui::QueuePrintAnswer(no);
    TPtr<CPrinter> p = new CPrinter(0, "cancelled");
    EXPECT_TRUE(p->Cancelled());
    EXPECT_FALSE(p->InDraw());
    EXPECT_FALSE(p->Open(new CStrList, new CStrList, TPtr<CFont>()));
    EXPECT_FALSE(p->Opened());
    EXPECT_EQ(p->Wide(), 0);
    EXPECT_FALSE(p->BeginDraw(TPtr<CPalette>()));
    EXPECT_FALSE(p->Post());
    EXPECT_FALSE(p->EndDraw());
    EXPECT_FALSE(std::filesystem::exists(pdf("cancelled")));
}

// A4 is 210 by 297 mm, which is 826.77 by 1169.29 hundredths of an inch; the fractions are
// dropped.
TEST_F(Printer, AnA4PageIs826By1169Hundredths) {
    TPtr<CPrinter> p = printer("a4");
    EXPECT_TRUE(p->Isa(iPrinter));
    EXPECT_FALSE(p->Cancelled());
    ASSERT_TRUE(p->Open(new CStrList, new CStrList, TPtr<CFont>()));
    EXPECT_EQ(p->Wide(), 826);
    EXPECT_EQ(p->High(), 1169);
    EXPECT_EQ(p->GetPageNr(), 1);
    EXPECT_GT(p->GetTextHigh(), 0);
    EXPECT_EQ(p->LinesPerPage(), 1169 / p->GetTextHigh());
    EXPECT_EQ(p->GetForeColor()->GetColor(), gui::RGB(0, 0, 0));
    EXPECT_EQ(p->GetBackColor()->GetColor(), gui::RGB(255, 255, 255));
    EXPECT_TRUE(p->Close());
    EXPECT_TRUE(std::filesystem::exists(pdf("a4")));
}

// A size of DejaVu Sans whose text is 39 or 40 high (no size is 40 exactly): a page 1169
// high holds 29 lines of either.
uint16_t sizeFor29Lines() {
    drawtest::Context dc = drawtest::Memory(10, 10);
    for (int32_t size = 30; size <= 40; ++size) {
        // A negative height asks for the character height without internal leading, while the
        // extent measured below includes it. The text therefore comes out higher than the size,
        // and the search starts well under 39.
        const gui::LOGFONT face = drawtest::Face("DejaVu Sans", -size);
        drawtest::Object font(gui::CreateFontIndirect(&face));
        gui::SelectObject(dc.get(), font.get());
        gui::SIZE extent{};
        gui::GetTextExtentPoint32(dc.get(), "Mj", 2, &extent);
        // Takes the font out of the context before its owner goes out of scope at the end of the
        // pass, since a selected font must not be deleted.
        gui::SelectObject(dc.get(), gui::GetStockObject(gui::SYSTEM_FONT));
        if (extent.cy == 39 || extent.cy == 40) return uint16_t(size);
    }
    // Zero means that no size fits; the caller asserts against it.
    return 0;
}

// The line after a full page opens the next one.
TEST_F(Printer, AFullPageBreaksBeforeTheNextLine) {
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    const uint16_t size29 = sizeFor29Lines();
    ASSERT_NE(size29, 0);
    struct Case {
        const char* name;
        uint16_t size;  // 0: the context's font
        int32_t perPage;
    };
    // A perPage of 0 means the expected count is worked out from the text height. The second case
    // states 29 outright: 1169 / 39 and 1169 / 40 both round down to it.
    const Case cases[] = {{"context font", 0, 0}, {"font 40 high", size29, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CFont> font;
        if (c.size) {
            font = new CFont;
            ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, c.size, false));
        }
        TPtr<CPrinter> p = printer(c.name);
        ASSERT_TRUE(p->Open(new CStrList, new CStrList, font));
        if (c.size) {
            EXPECT_GE(p->GetTextHigh(), 39);
            EXPECT_LE(p->GetTextHigh(), 40);
        }
        const int32_t perPage = p->LinesPerPage();
        EXPECT_EQ(perPage, c.perPage ? c.perPage : 1169 / p->GetTextHigh());
        ASSERT_GT(perPage, 1);
        for (int32_t i = 1; i <= perPage + 1; ++i) {
            ASSERT_TRUE(p->WriteString(("line " + std::to_string(i)).c_str())) << i;
        }
        EXPECT_EQ(p->GetPageNr(), 2);
        ASSERT_TRUE(p->Close());
        const std::vector<std::string> got = pages(c.name);
        ASSERT_GE(got.size(), 2u);
        const std::vector<std::string> first = linesOf(got[0]);
        const std::vector<std::string> second = linesOf(got[1]);
        ASSERT_EQ(int32_t(first.size()), perPage);
        EXPECT_EQ(first.front(), "line 1");
        EXPECT_EQ(first.back(), "line " + std::to_string(perPage));
        ASSERT_FALSE(second.empty());
        EXPECT_EQ(second.front(), "line " + std::to_string(perPage + 1));
    }
}

TEST_F(Printer, WritersPrintWholeLinesOfAnyLength) {
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    TPtr<CPrinter> p = printer("writers");
    ASSERT_TRUE(p->Open(new CStrList, new CStrList, TPtr<CFont>()));
    // Printf and WriteString end their line, while WriteChar and WriteSubStr leave it open. So "5"
    // stands alone and the next three calls together give "abcd".
    ASSERT_TRUE(p->Printf("%d", 5));
    ASSERT_TRUE(p->WriteChar('a'));
    ASSERT_TRUE(p->WriteSubStr("bc"));
    ASSERT_TRUE(p->WriteString("d"));
    // Words enough for several lines, each to be found once.
    std::string words;
    // Each word takes six characters with its space, 2400 in all. The trailing space also keeps
    // the last word apart from whatever is written after it.
    for (int32_t i = 0; i < 400; ++i) words += "w" + std::to_string(1000 + i) + " ";
    ASSERT_TRUE(p->WriteSubStr(words.c_str()));
    // Continues the line that WriteSubStr left open, so every word is printed twice and "end"
    // once.
    ASSERT_TRUE(p->Printf("%s%s", words.c_str(), "end"));
    ASSERT_GT(words.size(), 2048u);
    ASSERT_TRUE(p->Close());
    std::string all;
    for (const std::string& page : pages("writers")) all += page;
    const std::vector<std::string> lines = linesOf(all);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "5");
    EXPECT_EQ(lines[1], "abcd");
    std::multiset<std::string> seen;
    std::stringstream in(all);
    for (std::string word; in >> word;) seen.insert(word);
    for (int32_t i = 0; i < 400; ++i) {
        // Fails for a lost word and also for one split by a line wrap, as neither half would
        // match.
        EXPECT_EQ(seen.count("w" + std::to_string(1000 + i)), 2u) << i;
    }
    EXPECT_EQ(seen.count("end"), 1u);
    for (const std::string& line : lines) EXPECT_LT(line.size(), 200u) << line;
}

TEST_F(Printer, TheCancelButtonFailsTheNextPageBreak) {
    TPtr<CPrinter> p = printer("stopped");
    ASSERT_TRUE(p->Open(new CStrList, new CStrList, TPtr<CFont>()));
    const gui::HWND dialog = gui::FindWindow("PrintDlgBox", nullptr);
    ASSERT_TRUE(dialog);
    char title[64] = {};
    gui::GetWindowText(dialog, title, sizeof title);
    EXPECT_STREQ(title, "stopped");
    gui::RECT place{};
    ASSERT_TRUE(gui::GetWindowRect(dialog, &place));
    const int32_t w = place.right - place.left;
    const int32_t h = place.bottom - place.top;
    // Centred on a 1024 by 768 screen, with the left edge rounded to the nearest multiple of 8. A
    // width of 300 gives 362, then 366 / 8 = 45, so 360.
    EXPECT_EQ(place.left, ((1024 - w) / 2 + 4) / 8 * 8);
    EXPECT_EQ(place.top, (768 - h) / 2);

    ASSERT_TRUE(p->WriteString("first"));
    ASSERT_TRUE(gui::test::PressCancel(dialog));
    // The press shows its effect at the page break: NextPage fails, the printer counts as
    // cancelled and the dialog is gone.
    EXPECT_FALSE(p->NextPage());
    EXPECT_TRUE(p->Cancelled());
    EXPECT_FALSE(gui::IsWindow(dialog));
    EXPECT_FALSE(p->NextPage());
    // The writers of the line to come refuse as well.
    EXPECT_FALSE(p->WriteChar('x'));
    EXPECT_FALSE(p->WriteSubStr("x"));
    // Close still succeeds after a cancel, but no document is left behind.
    EXPECT_TRUE(p->Close());
    EXPECT_FALSE(std::filesystem::exists(pdf("stopped")));
}

TEST_F(Printer, OneJobRunsAtATime) {
    // Both printers exist before either opens, so it is Open and not construction that claims the
    // single job.
    TPtr<CPrinter> first = printer("first");
    TPtr<CPrinter> second = printer("second");
    ASSERT_TRUE(first->Open(new CStrList, new CStrList, TPtr<CFont>()));
    // Starts as true so that the false expected below can only come from Open.
    bool opened = true;
    const std::string logged =
        Logged([&] { opened = second->Open(new CStrList, new CStrList, TPtr<CFont>()); });
    EXPECT_FALSE(opened);
    EXPECT_NE(logged.find("another print job is running"), std::string::npos) << logged;
    // The refused printer leaves the running job alone.
    EXPECT_TRUE(second->Close());
    EXPECT_TRUE(gui::FindWindow("PrintDlgBox", nullptr));
    ASSERT_TRUE(first->WriteString("still printing"));
    ASSERT_TRUE(first->Close());
    // The refusal isn't lasting: the same printer opens once the first has closed.
    ASSERT_TRUE(second->Open(new CStrList, new CStrList, TPtr<CFont>()));
    ASSERT_TRUE(second->Close());
    EXPECT_TRUE(std::filesystem::exists(pdf("first")));
    EXPECT_TRUE(std::filesystem::exists(pdf("second")));
}

TEST_F(Printer, DestroyingAnOpenPrinterAbortsItsJob) {
    TPtr<CPrinter> p = printer("dropped");
    ASSERT_TRUE(p->Open(new CStrList, new CStrList, TPtr<CFont>()));
    ASSERT_TRUE(p->WriteString("half a document"));
    // The file is there while the job runs, so its absence later proves that destruction removed
    // it.
    ASSERT_TRUE(std::filesystem::exists(pdf("dropped")));
    // Drops the only reference, which destroys the printer without a Close.
    const std::string logged = Logged([&] { p = nullptr; });
    EXPECT_NE(logged.find("destroyed while printing"), std::string::npos) << logged;
    EXPECT_FALSE(std::filesystem::exists(pdf("dropped")));
    EXPECT_FALSE(gui::FindWindow("PrintDlgBox", nullptr));
    // A further job can open only if the destroyed printer gave up its claim.
    TPtr<CPrinter> next = printer("next");
    ASSERT_TRUE(next->Open(new CStrList, new CStrList, TPtr<CFont>()));
    EXPECT_TRUE(next->Close());
}

}  // namespace printer_test
