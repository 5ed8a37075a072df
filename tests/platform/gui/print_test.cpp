// Printing: pages of a PDF in order and of the size chosen, a CUPS queue reached through lp
// with the file name as one argument, the abort procedure and a cancelled dialog.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/gui/msgbox.h"
#include "platform/gui/print.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

using namespace drawtest;

// A printer context from a queued answer.
HDC printer(const PrintAnswer& answer) {
    // PrintDlg takes the queued answer in place of a user's, and PD_RETURNDC makes it hand back a
    // context. The caller owns that context and ends it with DeleteDC.
    QueuePrintAnswer(answer);
    PRINTDLG dialog{0, nullptr, PD_RETURNDC};
    EXPECT_TRUE(PrintDlg(&dialog));
    return dialog.hDC;
}

// Pages in hundredths of an inch, as the library's printer sets them up, with a line of text
// on each.
bool printPages(HDC dc, const char* name, const std::vector<std::string>& pages) {
    // Stops with false at the first step that reports zero or less, so one result tells whether
    // the whole job went through.
    const DOCINFO info{name, nullptr};
    if (StartDoc(dc, &info) <= 0) return false;
    const LOGFONT request = Face("DejaVu Sans", -40);
    Object font(CreateFontIndirect(&request));
    SelectObject(dc, font.get());
    for (const std::string& text : pages) {
        if (StartPage(dc) <= 0) return false;
        SetMapMode(dc, MM_ISOTROPIC);
        // Millimetres become hundredths of an inch: an inch is 25.4 mm, so 210 mm gives 210 * 1000
        // / 254 = 826, and 297 mm gives 1169. Multiplying first matters, as the division drops its
        // remainder. In MM_ISOTROPIC the window extent has to be set before the viewport extent.
        SetWindowExtEx(dc, GetDeviceCaps(dc, HORZSIZE) * 1000 / 254,
                       GetDeviceCaps(dc, VERTSIZE) * 1000 / 254, nullptr);
        // The viewport is the whole page in device pixels, so a unit stays a hundredth of an inch
        // at any resolution.
        SetViewportExtEx(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), nullptr);
        TextOut(dc, 100, 100, text.c_str(), int32_t(text.size()));
        // A frame half an inch inside an A4 page: 826 - 50 = 776 and 1169 - 50 = 1119.
        Rectangle(dc, 50, 50, 776, 1119);
        if (EndPage(dc) <= 0) return false;
    }
    // The stock font goes back in so that the context no longer holds font when that goes out of
    // scope.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    return EndDoc(dc) > 0;
}

// Single quotes keep spaces and semicolons from the shell. The path must not hold a single quote
// itself.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

TEST(Printing, TwoPagesInOrderOnA4) {
    tltest::ScratchDir dir;
    PrintAnswer answer;
    // The space and the semicolon would break the commands below if the name were not quoted.
    answer.file = dir / "two pages; report.pdf";
    HDC dc = printer(answer);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 297);
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE) * 1000 / 254, 826);
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE) * 1000 / 254, 1169);
    ASSERT_TRUE(printPages(dc, "Report", {"First page here", "Second page there"}));
    DeleteDC(dc);
    const std::string text = tltest::CommandOutput("pdftotext " + shellQuoted(answer.file) + " -");
    // pdftotext ends each page with a form feed, so the first one parts page one from page two.
    const size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos) << text;
    EXPECT_NE(text.substr(0, pageBreak).find("First page here"), std::string::npos) << text;
    EXPECT_NE(text.substr(pageBreak).find("Second page there"), std::string::npos) << text;
    const std::string info = tltest::CommandOutput("pdfinfo " + shellQuoted(answer.file));
    // The spaces are pdfinfo's column padding, and the line break keeps a count such as 20 from
    // matching.
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Report\n"), std::string::npos) << info;
}

// The PATH with a folder in front for the test's time.
class PathFront {
public:
    // An unset PATH is taken as an empty string, because a std::string cannot be built from a null
    // pointer.
    explicit PathFront(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        // The search goes from left to right, so a program in this folder hides one of the same
        // name further on.
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~PathFront() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// A fake lp that writes its arguments, one a line, and ends with the status given.
void fakeLp(const tltest::ScratchDir& dir, int32_t status) {
    const std::string script = dir / "lp";
    // The quoted "$@" keeps each argument whole, so a file name with spaces stays on one line,
    // while one split on the way would show as several.
    tltest::WriteText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                  (dir / "lp-arguments") + "'\nexit " + std::to_string(status) +
                                  "\n");
    // Without the execute bits the script could not be run as a command.
    chmod(script.c_str(), 0755);
}

TEST(Printing, QueueGetsTheFileNameAsOneArgument) {
    tltest::ScratchDir dir;
    fakeLp(dir, 0);
    PathFront path(dir.Path());
    PrintAnswer answer;
    answer.queue = "office";
    // Spaces, a semicolon and a command substitution: passed through a shell unquoted, this name
    // would be split up and partly run.
    answer.file = dir / "my doc; rm -rf x $(true).pdf";
    HDC dc = printer(answer);
    ASSERT_TRUE(printPages(dc, "Queued", {"Only page"}));
    DeleteDC(dc);
    // Exactly three arguments: the option, the queue and the untouched path.
    EXPECT_EQ(tltest::ReadText(dir / "lp-arguments"), "-d\noffice\n" + answer.file + "\n");
    EXPECT_TRUE(std::filesystem::exists(answer.file));
}

TEST(Printing, RefusingQueueFailsTheDocument) {
    tltest::ScratchDir dir;
    // The script ends with status 1, which has to come back as a failed step of the job.
    fakeLp(dir, 1);
    PathFront path(dir.Path());
    PrintAnswer answer;
    answer.queue = "broken";
    answer.file = dir / "refused.pdf";
    HDC dc = printer(answer);
    EXPECT_FALSE(printPages(dc, "Refused", {"Only page"}));
    DeleteDC(dc);
}

TEST(Printing, DefaultAnswerWritesIntoThePrintFolder) {
    tltest::ScratchDir dir;
    setenv("TOLVANE_PRINT_FOLDER", dir.Path().c_str(), 1);
    // With no answer queued, PrintDlg falls back on its default, which prints into the folder
    // named by the variable.
    ClearPrintAnswers();
    PRINTDLG dialog{0, nullptr, PD_RETURNDC};
    ASSERT_TRUE(PrintDlg(&dialog));
    ASSERT_TRUE(printPages(dialog.hDC, "notes/today", {"One"}));
    DeleteDC(dialog.hDC);
    unsetenv("TOLVANE_PRINT_FOLDER");
    // The file is named after the document, with the slash turned into an underscore; left as it
    // was, it would point into a subfolder.
    EXPECT_TRUE(std::filesystem::exists(dir / "notes_today.pdf"));
}

TEST(Printing, AbortProcedureAndCancelledDialog) {
    tltest::ScratchDir dir;
    PrintAnswer answer;
    answer.file = dir / "aborted.pdf";
    HDC dc = printer(answer);
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. The line below resets it in case the test runs again in the same process.
    static int32_t calls = 0;
    calls = 0;
    // Returns true on the first call and false on the second.
    SetAbortProc(dc, [](HDC, int32_t) { return ++calls < 2; });
    const DOCINFO info{"Aborted", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    // The three results rest on the procedure being asked once for each EndPage and not by
    // StartDoc: the first page passes, the second is aborted, and after that the job is over and
    // further calls are errors.
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_FALSE(std::filesystem::exists(answer.file));
    DeleteDC(dc);

    PrintAnswer cancel;
    // Stands for a user who closes the print dialog with Cancel: PrintDlg returns false and gives
    // no context.
    cancel.confirm = false;
    QueuePrintAnswer(cancel);
    PRINTDLG dialog{0, nullptr, PD_RETURNDC};
    EXPECT_FALSE(PrintDlg(&dialog));
    EXPECT_EQ(dialog.hDC, nullptr);
    // A document into a folder that cannot be written fails at its start.
    answer.file = dir / "no such folder/x.pdf";
    dc = printer(answer);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
    DeleteDC(dc);
}

class PrintCancel : public guitest::GuiTest {};

// What the library's printer does with its cancel dialog: the dialog's procedure notes the
// Cancel and closes the dialog, and the abort procedure pumps messages until then.
bool cancelPressed = false;
// Keeps every message the procedure gets, so the test can check that WM_INITDIALOG came exactly
// once.
std::vector<uint32_t> dialogMessages;

// Any command closes the dialog, but only Cancel sets the flag that the abort procedure watches.
bool onCancelDialog(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
    dialogMessages.push_back(message);
    if (message != WM_COMMAND) return message == WM_INITDIALOG;
    if (wParam == WPARAM(IDCANCEL)) cancelPressed = true;
    DestroyWindow(dialog);
    return true;
}

// Empties the message queue and then tells the job whether to go on. The flag is tested before
// each peek, so once Cancel has been handled no further message is taken, and the false returned
// ends the job.
bool pumpWhilePrinting(HDC, int32_t) {
    MSG msg;
    while (!cancelPressed && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return !cancelPressed;
}

TEST_F(PrintCancel, CancelPressedInTheDialogEndsTheJobAtTheNextPage) {
    cancelPressed = false;
    dialogMessages.clear();
    const HWND owner = make(WS_VISIBLE, {10, 10, 300, 200});
    const HWND dialog = CreatePrintCancelDialog(owner, "Report", &onCancelDialog);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    EXPECT_EQ(GetParent(dialog), owner);
    char title[32] = {};
    GetWindowText(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Report");
    ASSERT_FALSE(dialogMessages.empty());
    EXPECT_EQ(std::count(dialogMessages.begin(), dialogMessages.end(), WM_INITDIALOG), 1);

    tltest::ScratchDir dir;
    PrintAnswer answer;
    answer.file = dir / "cancelled.pdf";
    HDC dc = printer(answer);
    SetAbortProc(dc, &pumpWhilePrinting);
    const DOCINFO info{"Report", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    // Nothing has been pressed yet, so the abort procedure lets this page through.
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_TRUE(test::PressCancel(dialog));
    // This EndPage asks the abort procedure again; with Cancel pressed it returns false, and the
    // job is given up without leaving a file.
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_TRUE(cancelPressed);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(std::filesystem::exists(answer.file));
    DeleteDC(dc);
    // A dialog without a procedure is refused.
    EXPECT_EQ(CreatePrintCancelDialog(owner, "x", nullptr), HWND(0));
}

}  // namespace
