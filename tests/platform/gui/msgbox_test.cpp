// The drawn message box: its buttons chosen by Tab, arrows, Return, Space and Escape, its
// default button, its icon and wrapped text, the owner disabled meanwhile; and the answers at
// once when dialogs do not run for real. Also the print job's cancel dialog.
#include <functional>

#include "platform/gui/print.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/controltest.h"

namespace {

using namespace controltest;

// The hook answers this number alone and returns false for the rest, so the parent's other
// messages do not set off a look.
constexpr uint32_t kLook = WM_USER + 5;

// The trailing underscore matters: inside a test body the bare name would find the fixture's own
// class name before the MessageBox function.
class MessageBox_ : public ControlTest {
protected:
    // Runs fn on the box while it is up, painted: the box's loop takes a message posted to the
    // parent before any input.
    void whileUp(const char* caption, std::function<void(HWND)> fn) {
        // The hook runs later, from inside MessageBox, when whileUp has long returned. So fn is
        // copied, but caption is kept as a pointer, and what fn captures by reference is not kept
        // at all: both must live until MessageBox returns.
        guitest::hook = [caption, fn](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
            if (message != kLook) return false;
            const HWND box = FindWindow(DIALOG_CLASS, caption);
            EXPECT_TRUE(box);
            // ASSERT_TRUE only works in a function returning void, so this lambda checks and then
            // leaves by hand.
            if (!box) return true;
            UpdateWindow(box);
            // The standard button numbers run from IDOK to IDNO, so one loop reaches whichever
            // buttons this box has.
            for (int32_t id = IDOK; id <= IDNO; ++id) UpdateWindow(GetDlgItem(box, id));
            fn(box);
            return true;
        };
        // Posted, not sent: a send would run the hook at once, before there is a box to find. For
        // the same reason whileUp has to come before the MessageBox call it looks into.
        PostMessage(parent, kLook, 0, 0);
    }
};

TEST_F(MessageBox_, ButtonsAreChosenByKeys) {
    struct Case {
        const char* name;
        uint32_t type;
        std::function<void()> keys;
        int32_t answer;
    };
    // True stands for Shift held down, which makes Tab go backwards along the row.
    const auto tab = [](bool back) { test::KeyWith(VK_TAB, back, false, false); };
    // Each row gives the keys and the button they must end on. When the keys run out, the box is
    // expected to end as if by Escape where there is a cancel answer, as with Retry/Cancel, and by
    // its default button where there is none, as with Yes/No.
    const std::vector<Case> cases = {
        {"return takes the first", MB_YESNOCANCEL, [] { test::Key(VK_RETURN); }, IDYES},
        {"tab, return", MB_YESNOCANCEL, [&] { tab(false); test::Key(VK_RETURN); }, IDNO},
        {"tab twice, return", MB_YESNOCANCEL,
         [&] {
             tab(false);
             tab(false);
             test::Key(VK_RETURN);
         },
         IDCANCEL},
        {"tab wraps around", MB_YESNOCANCEL,
         [&] {
             // Three steps from Yes go to No, to Cancel and back to Yes.
             for (int32_t i = 0; i < 3; ++i) tab(false);
             test::Key(VK_RETURN);
         },
         IDYES},
        {"second default", MB_YESNOCANCEL | MB_DEFBUTTON2, [] { test::Key(VK_RETURN); }, IDNO},
        {"third default, shift+tab", MB_YESNOCANCEL | MB_DEFBUTTON3,
         [&] {
             // The focus starts on the third button, Cancel, so one step back lands on No.
             tab(true);
             test::Key(VK_RETURN);
         },
         IDNO},
        {"escape cancels", MB_YESNOCANCEL, [] { test::Key(VK_ESCAPE); }, IDCANCEL},
        {"escape on OK alone", MB_OK, [] { test::Key(VK_ESCAPE); }, IDOK},
        {"escape ignored by yes/no, then the default", MB_YESNO | MB_DEFBUTTON2,
         [] { test::Key(VK_ESCAPE); }, IDNO},
        {"space on the focused button", MB_OKCANCEL, [] { test::Key(VK_SPACE); }, IDOK},
        {"right arrow moves along the row", MB_ABORTRETRYIGNORE,
         [] {
             // The focus starts on Abort, the first button, and one step right is Retry.
             test::Key(VK_RIGHT);
             test::Key(VK_RETURN);
         },
         IDRETRY},
        {"no input ends as escape", MB_RETRYCANCEL, [] {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that a look that never ran fails the check below.
        bool ownerEnabled = true;
        whileUp("Question", [&](HWND) { ownerEnabled = IsWindowEnabled(parent); });
        // The keys are queued before the call, because MessageBox does not return until it has an
        // answer.
        c.keys();
        EXPECT_EQ(MessageBox(parent, "Save the changes?", "Question", c.type), c.answer);
        EXPECT_FALSE(ownerEnabled);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EXPECT_EQ(GetActiveWindow(), parent);
        // Every row uses the same caption, so a box left behind could be found by the next row's
        // look in place of its own.
        EXPECT_FALSE(FindWindow(DIALOG_CLASS, "Question"));
    }
}

TEST_F(MessageBox_, AClickOnAButtonAnswers) {
    whileUp("Click", [](HWND box) {
        const HWND no = GetDlgItem(box, IDNO);
        ASSERT_TRUE(no);
        // The click has to come from inside the look, since the button exists only while
        // MessageBox is running.
        clickAt(no, 10, 10);
    });
    EXPECT_EQ(MessageBox(parent, "Which?", "Click", MB_YESNO), IDNO);
}

TEST_F(MessageBox_, LongTextWrapsAndTheIconIsDrawn) {
    std::string text = "This sentence is long enough to need several lines in a message box, ";
    // The right side is built first, from the single sentence, so the text ends up with three
    // copies of it, 207 characters, before the line break.
    text += text + text + "\nand a line of its own.";
    // Filled in by the look and checked after the call, when the box itself is gone.
    RECT client{};
    whileUp("Wrapped", [&](HWND box) {
        GetClientRect(box, &client);
        const test::Pixels shown = test::ReadWindow(box);
        keep(shown, "msgbox-wrapped");
        // The hand icon's red disc at its centre's left.
        EXPECT_EQ(shown.ColorAt(16, 28), RGB(204, 0, 0));
        test::Key(VK_RETURN);
    });
    EXPECT_EQ(MessageBox(parent, text.c_str(), "Wrapped", MB_OK | MB_ICONHAND), IDOK);
    // Narrower than 480 and taller than 65 pixels together show that the text was broken into
    // lines instead of widening the box.
    EXPECT_LT(client.right, 480);
    EXPECT_GT(client.bottom, 5 * 13);

    // A word longer than any line, and one 10,000 bytes long, are cut; the box stays on screen.
    const std::string word(10000, 'W');
    whileUp(word.c_str(), [&](HWND box) {
        RECT outer{};
        GetWindowRect(box, &outer);
        EXPECT_LE(outer.right - outer.left, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(outer.bottom - outer.top, GetSystemMetrics(SM_CYSCREEN));
        keep(test::ReadWindow(box), "msgbox-huge");
    });
    // No key is queued, so the box ends as Escape would, with IDCANCEL.
    EXPECT_EQ(MessageBox(parent, word.c_str(), word.c_str(), MB_OKCANCEL | MB_ICONQUESTION),
              IDCANCEL);
}

TEST_F(MessageBox_, EachIconKindIsDrawn) {
    struct Case {
        uint32_t icon;
        // Serves both as the trace of a failing row and as the name of the kept picture.
        const char* name;
    };
    const std::vector<Case> cases = {
        {MB_ICONQUESTION, "msgbox-question"},
        {MB_ICONEXCLAMATION, "msgbox-exclamation"},
        {MB_ICONASTERISK, "msgbox-asterisk"},
        {0, "msgbox-plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COLORREF iconPixel = 0;
        whileUp("Icon", [&](HWND box) {
            const test::Pixels shown = test::ReadWindow(box);
            keep(shown, c.name);
            // The same pixel is read in every row: it lies on the icon where there is one, and
            // shows the bare dialog face in the plain box.
            iconPixel = shown.ColorAt(16, 36);
        });
        // With no key queued the box closes by itself, and the answer is of no interest here.
        MessageBox(parent, "Text", "Icon", MB_OK | c.icon);
        if (c.icon) {
            EXPECT_NE(iconPixel, GetSysColor(COLOR_BTNFACE));
        } else {
            EXPECT_EQ(iconPixel, GetSysColor(COLOR_BTNFACE));
        }
    }
}

TEST_F(MessageBox_, WithoutRealDialogsQueuedAnswersAndDefaultsStay) {
    test::RunDialogsForReal(false);
    QueueMessageBoxAnswer(IDNO);
    // The first call uses up the queued answer. The second gets No from its default button, and
    // the third gets Yes, the first button, which it could not if IDNO were still queued.
    EXPECT_EQ(MessageBox(parent, "q", "c", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(parent, "q", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(parent, "q", "c", MB_YESNO), IDYES);
    EXPECT_FALSE(FindWindow(DIALOG_CLASS, "c"));
}

// At file level because the dialog procedure is a plain function and cannot capture; the test
// resets it before use.
bool printCancelPressed = false;

bool printCancelProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return true;
    if (message != WM_COMMAND || LOWORD(wParam) != IDCANCEL) return false;
    printCancelPressed = true;
    // The procedure closes the dialog itself, which is why the handle is no longer a window at the
    // end of the test.
    DestroyWindow(dialog);
    return true;
}

TEST_F(MessageBox_, ThePrintCancelDialogShowsOneCancelButton) {
    printCancelPressed = false;
    const HWND dialog = CreatePrintCancelDialog(parent, "Annual report.kiv", &printCancelProc);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(cancel);
    pump();
    keep(test::ReadWindow(dialog), "print-cancel");
    EXPECT_EQ(textOf(dialog), "Annual report.kiv");
    EXPECT_EQ(textOf(cancel), "Cancel");
    clickAt(cancel, 20, 10);
    // The press is checked only after pumping, when the messages it left in the queue have reached
    // the procedure.
    pump();
    EXPECT_TRUE(printCancelPressed);
    EXPECT_FALSE(IsWindow(dialog));
}

}  // namespace
