// Dialogs: the controls made from a description in tab order, Tab and Shift+Tab between the
// stops, Return for the default button, Escape for Cancel, the owner disabled while the nested
// loop runs, and a loop that never waits without a display.
#include <functional>

#include "platform/gui/syscolor.h"
#include "tests/platform/gui/controltest.h"

namespace {

using namespace controltest;

// Every dialog test here builds a dialog over the fixture's parent window, feeds it synthetic
// keys, clicks or a quit where needed, and compares the call's result with what recordingDialog
// left in the global record. Input for a modal run is queued before the call, because the call
// returns only once the dialog has ended. Modeless dialogs are driven by pumpDialog instead. The
// procedure asks whether record.owner is enabled when OK or Cancel arrives, so that field has to
// be set before the dialog runs.
constexpr int32_t kName = 10;
constexpr int32_t kList = 11;
constexpr int32_t kOff = 12;
constexpr int32_t kCheck = 13;

// The order of the items is the tab order the tests walk: kName, kList, IDOK, IDCANCEL. kOff is
// passed over because it is disabled, kCheck because it lacks WS_TABSTOP.
const DialogItem kItems[] = {
    {EDIT_CLASS, "", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 200, 24, kName},
    {LISTBOX_CLASS, "", LBS_NOTIFY | WS_TABSTOP, 10, 40, 200, 80, kList},
    {BUTTON_CLASS, "Off", WS_TABSTOP | WS_DISABLED, 220, 10, 80, 24, kOff},
    {BUTTON_CLASS, "Check", BS_AUTOCHECKBOX, 10, 130, 100, 20, kCheck},
    {BUTTON_CLASS, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 40, 80, 24, IDOK},
    {BUTTON_CLASS, "Cancel", WS_TABSTOP, 220, 70, 80, 24, IDCANCEL},
};
// The drawing test samples fixed pixels of this layout and the modal test looks the dialog up by
// its title, so a change to either has to be carried over there.
const DialogTemplate kDialog{"Choose", 310, 160, kItems, int32_t(std::size(kItems))};

// What the dialog procedure saw.
struct Record {
    HWND owner = 0;
    std::vector<uint32_t> messages;
    std::string name;
    // Starts as true so that a run in which the procedure never saw OK or Cancel fails the check
    // for a disabled owner.
    bool ownerEnabledInside = true;
    LPARAM param = 0;
};
Record record;

bool recordingDialog(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    record.messages.push_back(message);
    // "two" lands at index 1, the entry the drawing test selects later.
    if (message == WM_INITDIALOG) {
        record.param = lParam;
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, LPARAM("one"));
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, LPARAM("two"));
        return true;
    }
    if (message != WM_COMMAND) return false;
    const auto id = int32_t(LOWORD(wParam));
    // The edit and the list send WM_COMMAND too, with their own ids; the filter keeps their
    // notifications from ending the dialog.
    if (id != IDOK && id != IDCANCEL) return false;
    char name[64];
    GetDlgItemText(dialog, kName, name, sizeof name);
    record.name = name;
    // Read before EndDialog, while the modal loop still holds the owner disabled; once the dialog
    // call has returned the owner is enabled again.
    record.ownerEnabledInside = IsWindowEnabled(record.owner);
    EndDialog(dialog, id);
    return true;
}

class Dialog : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Runs after the base SetUp because parent does not exist before it. The reset keeps one
        // test's findings out of the next.
        record = Record{};
        record.owner = parent;
    }

    // Takes messages as a modeless dialog's caller does, with the dialog's keys first.
    bool pumpDialog(HWND dialog) {
        MSG msg;
        // The bound turns a dialog that keeps producing messages into a false result instead of a
        // hanging test.
        for (int32_t i = 0; i < 10000; ++i) {
            if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return true;
            // A message the dialog took as a key of its own must not be dispatched as well, or the
            // focused control would also act on it.
            if (IsDialogMessage(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return false;
    }

    static int32_t focusedId() { return int32_t(GetWindowLongPtr(GetFocus(), GWL_ID)); }
};

TEST_F(Dialog, TabAndShiftTabVisitTheEnabledStopsInOrder) {
    const HWND dialog = CreateDialogIndirectParam(parent, kDialog, &recordingDialog, 42);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    EXPECT_EQ(record.param, 42);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(pumpDialog(dialog));
    EXPECT_EQ(focusedId(), kName);
    struct Step {
        bool back;
        int32_t focus;
    };
    // Four steps forward wrap from Cancel to the edit; three steps back then wrap from the edit to
    // Cancel and stop at the list.
    const std::vector<Step> steps = {
        {false, kList}, {false, IDOK}, {false, IDCANCEL}, {false, kName},
        {true, IDCANCEL}, {true, IDOK}, {true, kList},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.focus);
        test::KeyWith(VK_TAB, s.back, false, false);
        ASSERT_TRUE(pumpDialog(dialog));
        EXPECT_EQ(focusedId(), s.focus);
    }
    // Coming back to the edit by Tab selects its text, so typing replaces it.
    SetDlgItemText(dialog, kName, "old");
    // The walk ended on the list, so one Shift+Tab reaches the edit. Without the selection, "old"
    // would survive beside the typed text.
    test::KeyWith(VK_TAB, true, false, false);
    test::Type("new");
    ASSERT_TRUE(pumpDialog(dialog));
    char text[16];
    GetDlgItemText(dialog, kName, text, sizeof text);
    EXPECT_STREQ(text, "new");
    // The low word names the default button and the high word says that there is one.
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELPARAM(IDOK, int32_t(DC_HASDEFID)));
}

TEST_F(Dialog, RunsModallyUntilTheProcedureEndsIt) {
    struct Case {
        const char* name;
        std::function<void()> input;
        intptr_t result;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"typed, then Return takes the default button",
         [] {
             test::Type("report.txt");
             test::Key(VK_RETURN);
         },
         IDOK, "report.txt"},
        {"Escape cancels", [] { test::Type("x"); test::Key(VK_ESCAPE); }, IDCANCEL, "x"},
        {"Return on the focused Cancel button",
         [] {
             // Focus starts on the edit, the first stop, so one step back wraps to Cancel. Return
             // then presses the focused button, not the default OK.
             test::KeyWith(VK_TAB, true, false, false);
             test::Key(VK_RETURN);
         },
         IDCANCEL, ""},
        {"Space on the focused OK button",
         [] {
             // Two steps forward: from the edit to the list, then to OK.
             test::Key(VK_TAB);
             test::Key(VK_TAB);
             test::Key(VK_SPACE);
         },
         IDOK, ""},
        {"no input ends as Escape", [] {}, IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case needs its own reset; otherwise a name
        // from an earlier case could pass for this one's.
        record = Record{};
        record.owner = parent;
        c.input();
        EXPECT_EQ(DialogBoxIndirectParam(parent, kDialog, &recordingDialog, 0), c.result);
        EXPECT_EQ(record.name, c.text);
        EXPECT_FALSE(record.ownerEnabledInside);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EXPECT_FALSE(FindWindow(DIALOG_CLASS, "Choose"));
    }
}

TEST_F(Dialog, AClickOnTheOkButtonEndsIt) {
    const HWND dialog = CreateDialogIndirectParam(parent, kDialog, &recordingDialog, 0);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    const HWND ok = GetDlgItem(dialog, IDOK);
    ShowWindow(dialog, SW_SHOW);
    pump();
    clickAt(ok, 10, 10);
    EXPECT_EQ(RunModalDialog(dialog), IDOK);
    // RunModalDialog only hides a dialog that its caller created, while DialogBoxIndirectParam
    // leaves no window behind, as the modal test checks.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
}

TEST_F(Dialog, AQuitTakenInsideEndsItAndIsPostedAgain) {
    // The quit is already queued when the modal loop starts. The loop must end on it and hand it
    // on with its exit code 3, or the program's outer loop would never learn of it.
    PostQuitMessage(3);
    EXPECT_EQ(DialogBoxIndirectParam(parent, kDialog, &recordingDialog, 0), IDCANCEL);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// Once a test chose how dialogs run, none waits for a user: a dialog run for real ends once
// its input runs dry, whatever the driver.
TEST_F(Dialog, NoDialogWaitsForAUserOnceATestChose) {
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real);
        test::RunDialogsForReal(real);
        EXPECT_EQ(DialogsRunForReal(), real);
        EXPECT_FALSE(DialogsWaitForUser());
    }
    test::RunDialogsForReal(true);
}

TEST_F(Dialog, BadDescriptionsAreRefused) {
    const DialogItem unknown[] = {{"NoSuchClass", "", 0, 0, 0, 10, 10, 1}};
    const DialogTemplate bad{"Bad", 100, 100, unknown, 1};
    // A failed creation answers -1, which keeps it apart from the button ids, and leaves no
    // half-built window to be found.
    EXPECT_EQ(DialogBoxIndirectParam(parent, bad, &recordingDialog, 0), -1);
    EXPECT_FALSE(FindWindow(DIALOG_CLASS, "Bad"));
    // A count of 3 with no array behind it must be refused rather than read.
    const DialogTemplate missing{"Missing", 100, 100, nullptr, 3};
    EXPECT_EQ(DialogBoxIndirectParam(parent, missing, &recordingDialog, 0), -1);
    const std::string title(10000, 'T');
    const DialogTemplate longTitle{title.c_str(), 100, 100, kItems, 1};
    // A very long title is no error, nor is a missing procedure: the dialog runs and, with no
    // input queued, ends as Escape does.
    EXPECT_EQ(DialogBoxIndirectParam(parent, longTitle, nullptr, 0), IDCANCEL);
    // A class name of the caller's own, and one taken by a window class that is not a dialog's.
    const DialogTemplate named{"Named", 100, 100, kItems, 1, "NamedDialog"};
    const HWND dialog = CreateDialogIndirectParam(parent, named, nullptr, 0);
    made.push_back(dialog);
    EXPECT_EQ(FindWindow("NamedDialog", "Named"), dialog);
    EXPECT_TRUE(EndDialog(dialog, 1));
    const DialogTemplate taken{"Taken", 100, 100, kItems, 1, guitest::kClass};
    EXPECT_EQ(CreateDialogIndirectParam(parent, taken, nullptr, 0), HWND(0));
    EXPECT_FALSE(FindWindow(guitest::kClass, "Taken"));
    EXPECT_FALSE(EndDialog(parent, 1));
    EXPECT_FALSE(IsDialogMessage(parent, nullptr));
}

TEST_F(Dialog, DrawsItsFaceAndControls) {
    const HWND dialog = CreateDialogIndirectParam(parent, kDialog, &recordingDialog, 0);
    ASSERT_TRUE(dialog);
    made.push_back(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetDlgItemText(dialog, kName, "a name");
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 1, 0);
    const test::Pixels shown = painted(dialog);
    keep(shown, "dialog");
    ASSERT_EQ(shown.width, 310);
    // The controls end at x 300 and y 150, so this point shows bare dialog face.
    EXPECT_EQ(shown.ColorAt(305, 155), GetSysColor(COLOR_BTNFACE));
    // The default button's dark frame.
    EXPECT_EQ(shown.ColorAt(220, 50), GetSysColor(COLOR_WINDOWFRAME));
    // Inside the edit, which spans x 10 to 210, and to the right of its short text.
    EXPECT_EQ(shown.ColorAt(150, 20), GetSysColor(COLOR_WINDOW));
}

}  // namespace
