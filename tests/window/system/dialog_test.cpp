// Dialogs and message boxes: the button sets with Return, Escape and clicks, the layout of the
// buttons, Tab order, the quit that arrives while a dialog runs, message box layout and
// painting, and the answers given at once where no user can answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/system/simpletest.h"
#include "window/wendra.h"

namespace dialog_test {

// A dialog whose CanClose refuses as often as asked, and which can act once it is open.
class ProbeDialog : public CDialog {
public:
    using CDialog::CDialog;

    bool CanClose() override {
        ++asked;
        if (refusals > 0) {
            --refusals;
            return false;
        }
        return CDialog::CanClose();
    }
    bool Open() override {
        const bool opened = CDialog::Open();
        if (whenOpen) whenOpen(*this);
        return opened;
    }

    int32_t refusals = 0;
    int32_t asked = 0;
    std::function<void(ProbeDialog&)> whenOpen;
};

// The standard buttons of an open dialog, left to right, then top to bottom.
std::vector<CButton*> buttonsOf(CWindow& dialog) {
    std::vector<CButton*> buttons;
    for (CItem* child = dialog.HeadRaw(); child; child = child->NextRaw()) {
        if (child->Isa(iButton)) buttons.push_back(static_cast<CButton*>(child));
    }
    std::sort(buttons.begin(), buttons.end(), [](CButton* a, CButton* b) {
        const TPtr<CRect> ra = a->GetWindowRect();
        const TPtr<CRect> rb = b->GetWindowRect();
        return ra->Top() != rb->Top() ? ra->Top() < rb->Top() : ra->Left() < rb->Left();
    });
    return buttons;
}

std::string captionsOf(CWindow& dialog) {
    std::string captions;
    for (CButton* button : buttonsOf(dialog)) {
        captions += (captions.empty() ? "" : " ") + std::string(button->GetTextPtr());
    }
    return captions;
}

// The screen point in the middle of a window.
gui::POINT middleOf(CWindow& window) {
    gui::RECT outer{};
    gui::GetWindowRect(window.GetWindowPtr(), &outer);
    return {(outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2};
}

class Dialogs : public simpletest::PaintingTest {
protected:
    void TearDown() override {
        gui::test::RunDialogsForReal(false);
        PaintingTest::TearDown();
    }

    // Whether the application's quit event waits in the queue; the queue is emptied.
    static bool quitQueued() {
        bool quit = false;
        while (TPtr<CEvent> event = CEvent::TakeQueued()) quit = quit || event->What() == WDE_QUIT;
        return quit;
    }
};

struct SetCase {
    const char* name;
    uint32_t attributes;
    const char* row;
    const char* column;
    uint32_t onReturn;
    uint32_t onEscape;
};

const SetCase setCases[] = {
    {"none", 0, "", "", WDE_OK, WDE_CANCEL},
    {"Ok", WDW_OKBUTTON, "Ok", "Ok", WDE_OK, WDE_CANCEL},
    {"Ok, Cancel", WDW_OKCANCEL, "Ok Cancel", "Ok Cancel", WDE_OK, WDE_CANCEL},
    {"Yes, No", WDW_YESNO, "Yes No", "Yes No", WDE_YES, WDE_CANCEL},
    {"Yes, No, Cancel", WDW_YESNOCANCEL, "Yes No Cancel", "Yes No Cancel", WDE_YES, WDE_CANCEL},
    {"Abort, Retry, Ignore", WDW_ABORTRETRYIGNORE, "Ignore Retry Abort", "Ignore Retry Abort",
     WDE_ABORT, WDE_IGNORE},
    // Only the first set bit counts.
    {"Yes, No and Abort, Retry, Ignore", WDW_YESNO | WDW_ABORTRETRYIGNORE, "Yes No", "Yes No",
     WDE_YES, WDE_CANCEL},
    {"Ok and Ok, Cancel", WDW_OKBUTTON | WDW_OKCANCEL, "Ok", "Ok", WDE_OK, WDE_CANCEL},
};

TEST_F(Dialogs, ButtonSetsLineUpInARowOrAColumn) {
    for (const SetCase& c : setCases) {
        SCOPED_TRACE(c.name);
        for (const bool column : {false, true}) {
            TPtr<CDialog> dialog = new CDialog(app, new CRect(0, 0, 400, 200),
                                               c.attributes | (column ? WDW_SAMELEFT : 0), "");
            ASSERT_TRUE(dialog->Open());
            EXPECT_EQ(captionsOf(*dialog), column ? c.column : c.row);
            const std::vector<CButton*> buttons = buttonsOf(*dialog);
            const TPtr<CRect> client = dialog->GetRect();
            for (CButton* button : buttons) {
                const TPtr<CRect> r = button->GetWindowRect();
                EXPECT_GE(r->Wide(), 70);
                EXPECT_GE(r->High(), 20);
                // The row on the bottom edge, the column on the right one.
                if (column) {
                    EXPECT_EQ(r->Left() + r->Wide(), client->Wide() - 8);
                } else {
                    EXPECT_EQ(r->Top() + r->High(), client->High() - 8);
                }
            }
            // 8 pixels between neighbours.
            for (size_t i = 1; i < buttons.size(); ++i) {
                const TPtr<CRect> a = buttons[i - 1]->GetWindowRect();
                const TPtr<CRect> b = buttons[i]->GetWindowRect();
                if (column) {
                    EXPECT_EQ(a->Top() + a->High() + 8, b->Top());
                } else {
                    EXPECT_EQ(a->Left() + a->Wide() + 8, b->Left());
                }
            }
            dialog->Close();
        }
    }
}

TEST_F(Dialogs, ReturnAndEscapeEndEachSetWithItsCode) {
    gui::test::RunDialogsForReal(true);
    for (const SetCase& c : setCases) {
        SCOPED_TRACE(c.name);
        for (const uint32_t vk : {gui::VK_RETURN, gui::VK_ESCAPE}) {
            SCOPED_TRACE(vk);
            TPtr<ProbeDialog> dialog = new ProbeDialog(app, TPtr<CRect>(), c.attributes, "");
            gui::test::Key(vk);
            EXPECT_EQ(uint32_t(dialog->Run()), vk == gui::VK_RETURN ? c.onReturn : c.onEscape);
            EXPECT_EQ(dialog->GetResult(), vk == gui::VK_RETURN ? c.onReturn : c.onEscape);
            EXPECT_FALSE(dialog->IsOpen());
            EXPECT_FALSE(quitQueued());
        }
    }
}

TEST_F(Dialogs, AClickedButtonEndsTheDialogWithItsCode) {
    gui::test::RunDialogsForReal(true);
    const uint32_t codes[] = {WDE_YES, WDE_NO, WDE_CANCEL};
    for (size_t which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        TPtr<ProbeDialog> dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_YESNOCANCEL, "");
        dialog->whenOpen = [which](ProbeDialog& open) {
            const gui::POINT at = middleOf(*buttonsOf(open)[which]);
            gui::test::Click(at.x, at.y);
        };
        EXPECT_EQ(uint32_t(dialog->Run()), codes[which]);
    }
}

TEST_F(Dialogs, WithoutInputTheDialogEndsAsEscapeWould) {
    gui::test::RunDialogsForReal(true);
    TPtr<ProbeDialog> dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_ABORTRETRYIGNORE, "");
    EXPECT_EQ(uint32_t(dialog->Run()), WDE_IGNORE);
    // Also when busy, or when CanClose keeps refusing: it never waits.
    dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_OKCANCEL, "");
    dialog->SetBusy(true);
    dialog->refusals = 1000;
    gui::test::Key(gui::VK_RETURN);
    EXPECT_EQ(uint32_t(dialog->Run()), WDE_CANCEL);
}

TEST_F(Dialogs, QuitWhileADialogRunsEndsItAndReachesTheOuterLoop) {
    gui::test::RunDialogsForReal(true);
    // The quit ends the dialog, which answers as its Cancel (Escape) does, and is queued again.
    const struct {
        uint32_t set;
        uint32_t answer;
    } sets[] = {
        {WDW_OKCANCEL, WDE_CANCEL},
        {WDW_YESNOCANCEL, WDE_CANCEL},
        {WDW_YESNO, WDE_CANCEL},
        {WDW_ABORTRETRYIGNORE, WDE_IGNORE},
    };
    TPtr<ProbeDialog> dialog;
    for (const auto& c : sets) {
        SCOPED_TRACE(c.set);
        dialog = new ProbeDialog(app, TPtr<CRect>(), c.set, "");
        CEvent::Quit();
        EXPECT_EQ(uint32_t(dialog->Run()), c.answer);
        EXPECT_EQ(dialog->asked, 1);
        EXPECT_TRUE(quitQueued());
    }

    // CanClose refuses: the dialog goes on to the Return that follows, and the quit still
    // reaches the outer loop afterwards.
    dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_OKCANCEL, "");
    dialog->refusals = 1;
    CEvent::Quit();
    CEvent::Post(dialog.Ptr(), dialog.Ptr(), WDE_RETURN, nullptr, 0);
    EXPECT_EQ(uint32_t(dialog->Run()), WDE_OK);
    EXPECT_EQ(dialog->asked, 2);
    EXPECT_TRUE(quitQueued());

    // A window-system quit is a quit too.
    dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_OKCANCEL, "");
    gui::PostQuitMessage(3);
    EXPECT_EQ(uint32_t(dialog->Run()), WDE_CANCEL);
    EXPECT_TRUE(quitQueued());

    // A button that CanClose refuses keeps the dialog running.
    dialog = new ProbeDialog(app, TPtr<CRect>(), WDW_YESNO, "");
    dialog->refusals = 1;
    CEvent::Post(dialog.Ptr(), dialog.Ptr(), WDE_NO, nullptr, 0);
    CEvent::Post(dialog.Ptr(), dialog.Ptr(), WDE_YES, nullptr, 0);
    EXPECT_EQ(uint32_t(dialog->Run()), WDE_YES);
    EXPECT_EQ(dialog->asked, 2);
    EXPECT_FALSE(quitQueued());
}

// A dialog whose window closes while it runs (its owner closed under it) ends at once, as Escape
// would: what comes after the close is the outer loop's.
TEST_F(Dialogs, ADialogClosedWhileItRunsEndsAsEscapeWould) {
    gui::test::RunDialogsForReal(true);
    const struct {
        uint32_t set;
        uint32_t answer;
    } sets[] = {{WDW_YESNOCANCEL, WDE_CANCEL}, {WDW_ABORTRETRYIGNORE, WDE_IGNORE}};
    for (const auto& c : sets) {
        SCOPED_TRACE(c.set);
        TPtr<CWindow> owner = new CWindow(app, new CRect(10, 10, 60, 40), WDW_POPUP, "owner");
        ASSERT_TRUE(owner->Open());
        TPtr<ProbeDialog> dialog = new ProbeDialog(owner, TPtr<CRect>(), c.set, "");
        TPtr<wdtest::Recorder> after = new wdtest::Recorder;
        dialog->whenOpen = [&](ProbeDialog&) {
            CEvent::Post(owner.Ptr(), nullptr, WDE_CLOSE, nullptr, 0);
            CEvent::Post(after.Ptr(), nullptr, WDE_OPEN, nullptr, 0);
        };
        EXPECT_EQ(uint32_t(dialog->Run()), c.answer);
        EXPECT_FALSE(owner->IsOpen());
        EXPECT_TRUE(after->seen.empty()) << "the dialog's loop went on";
        pump();
        EXPECT_EQ(after->seen.size(), 1u);
        app->RemoveChild(owner);
    }
}

// A window whose closing asks its dialog, as a changed text does.
class AskingWindow : public CWindow {
public:
    AskingWindow(CReceiver* parent) : CWindow(parent, new CRect(10, 10, 60, 40), WDW_POPUP, "") {}
    bool Close() override {
        if (question) answer = uint32_t(question->Run());
        question = nullptr;
        return CWindow::Close();
    }
    TPtr<ProbeDialog> question;
    uint32_t answer = 0;
};

// While the program ends, a quit ends none of the questions its windows ask: the end waits for
// the answer, and the quit is not queued again.
TEST_F(Dialogs, AQuitWhileTheProgramEndsLeavesItsQuestionToTheUser) {
    gui::test::RunDialogsForReal(true);
    TPtr<AskingWindow> window = new AskingWindow(app);
    ASSERT_TRUE(window->Open());
    window->question = new ProbeDialog(app, TPtr<CRect>(), WDW_OKCANCEL, "");
    window->question->whenOpen = [](ProbeDialog& open) {
        CEvent::Quit();
        CEvent::Post(&open, &open, WDE_RETURN, nullptr, 0);
    };
    EXPECT_TRUE(app->CloseAll());
    EXPECT_EQ(window->answer, WDE_OK);
    EXPECT_FALSE(window->IsOpen());
    EXPECT_FALSE(quitQueued());
}

// Once the application's window class is gone (its end unregistered it), a message box can no
// longer be made: it answers as where no user can, instead of ending the process.
TEST_F(Dialogs, ABoxAskedForAfterTheWindowsAreGoneAnswersWithoutAWindow) {
    gui::test::RunDialogsForReal(true);
    app->TermInstance();
    app = nullptr;
    // An application of its own name, whose class is not registered (any more).
    app = new wdtest::BareApplication;
    app->SetAppName("Ended");
    ASSERT_FALSE(app->HasWindowClass());
    gui::QueueMessageBoxAnswer(gui::IDNO);
    TPtr<CMessageBox> box = new CMessageBox("Late", "after the end", WDW_YESNOCANCEL);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(uint32_t(box->Run()), WDE_NO);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Late: after the end"),
              std::string::npos);
    EXPECT_EQ(box->GetWindowPtr(), 0u);
}

TEST_F(Dialogs, ABusyDialogTakesItsCodesAndChangesNothing) {
    TPtr<CDialog> dialog = new CDialog(app, TPtr<CRect>(), WDW_OKCANCEL, "");
    dialog->SetBusy(true);
    for (const uint32_t code : {WDE_OK, WDE_IGNORE, WDE_RETURN, WDE_ESCAPE}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(CEvent::Send(dialog.Ptr(), dialog.Ptr(), code, nullptr, 0));
        EXPECT_EQ(dialog->GetResult(), 0u);
    }
    dialog->SetBusy(false);
    EXPECT_TRUE(CEvent::Send(dialog.Ptr(), dialog.Ptr(), WDE_RETRY, nullptr, 0));
    EXPECT_EQ(dialog->GetResult(), WDE_RETRY);
}

TEST_F(Dialogs, TabMovesTheActivationAndWrapsAround) {
    TPtr<CDialog> dialog = new CDialog(app, new CRect(0, 0, 400, 200), 0, "");
    TPtr<CWindow> label = new CStaticWindow(dialog.Ptr(), new CRect(8, 8, 0, 0), 0, "label");
    std::vector<TPtr<CButton>> tabs;
    for (int32_t i = 0; i < 3; ++i) {
        tabs.push_back(new CButton(dialog.Ptr(), new CRect(8, 40 + 30 * i, 0, 0), WDW_TABSTOP,
                                   ("b" + std::to_string(i)).c_str(), WDE_OK, 0));
    }
    // Not a stop of Tab.
    TPtr<CButton> plain = new CButton(dialog.Ptr(), new CRect(100, 40, 0, 0), 0, "plain");
    ASSERT_TRUE(dialog->Open());
    const auto active = [&] {
        std::string names;
        for (CItem* child = dialog->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CWindow*>(child);
            if (window->IsActive()) names += window->GetTextPtr();
        }
        return names;
    };
    EXPECT_EQ(active(), "b0");
    for (const char* expected : {"b1", "b2", "b0", "b1"}) {
        CEvent::Send(dialog.Ptr(), dialog.Ptr(), WDE_TAB, nullptr, 0);
        EXPECT_EQ(active(), expected);
    }
    // Nothing active: Tab activates the first stop.
    CEvent::Send(tabs[1].Ptr(), dialog.Ptr(), WDE_DEACTIVATE, nullptr, 0);
    EXPECT_EQ(active(), "");
    CEvent::Send(dialog.Ptr(), dialog.Ptr(), WDE_TAB, nullptr, 0);
    EXPECT_EQ(active(), "b0");
    dialog->Close();

    // One stop, active: Tab changes nothing.
    TPtr<CDialog> single = new CDialog(app, new CRect(0, 0, 400, 200), 0, "");
    TPtr<CButton> only =
        new CButton(single.Ptr(), new CRect(8, 8, 0, 0), WDW_TABSTOP, "only", WDE_OK, 0);
    ASSERT_TRUE(single->Open());
    EXPECT_TRUE(only->IsActive());
    CEvent::Send(single.Ptr(), single.Ptr(), WDE_TAB, nullptr, 0);
    EXPECT_TRUE(only->IsActive());
    EXPECT_EQ(single->FindFirstTabWindow(), TPtr<CWindow>(only.Ptr()));
    single->Close();
}

TEST_F(Dialogs, ConstructionDefaults) {
    struct PlaceCase {
        const char* name;
        TPtr<CRect> place;
        int32_t wide;
        int32_t high;
    };
    const PlaceCase cases[] = {
        {"no place", TPtr<CRect>(), 400, 100},
        {"zero width", new CRect(10, 10, 0, 300), 400, 100},
        {"zero height", new CRect(10, 10, 300, 0), 400, 100},
        {"a size of its own", new CRect(10, 10, 300, 250), 300, 250},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CDialog> dialog = new CDialog(app, c.place, 0, "title");
        EXPECT_EQ(dialog->GetRect()->Wide(), c.wide);
        EXPECT_EQ(dialog->GetRect()->High(), c.high);
        EXPECT_STREQ(dialog->GetTextPtr(), "CDialog");
        EXPECT_EQ(dialog->GetAttributes() & (WDW_DIALOG | WDW_MODAL | WDW_SAMETOP),
                  WDW_DIALOG | WDW_MODAL | WDW_SAMETOP);
        EXPECT_TRUE(*dialog->GetBackground() == CColor(uint32_t(0x8000000F)));
        EXPECT_TRUE(dialog->Isa(iDialog) && dialog->Isa(iWindow));
    }
    TPtr<CDialog> column = new CDialog(app, TPtr<CRect>(), WDW_SAMELEFT, "");
    EXPECT_FALSE(column->GetAttributes() & WDW_SAMETOP);
    TPtr<CMessageBox> box = new CMessageBox("Title", "Text");
    EXPECT_STREQ(box->GetTextPtr(), "Title");
    EXPECT_EQ(box->GetAttributes() & 0x7FFFFFFFu,
              WDW_ATCENTER | WDW_OKBUTTON | WDW_INFORMATION | WDW_DIALOG | WDW_MODAL | WDW_SAMETOP);
    EXPECT_TRUE(box->Isa(iMessageBox) && box->Isa(iDialog));
    EXPECT_TRUE(*box->GetBackground() == CColor(uint32_t(0x80000018)));
    EXPECT_TRUE(*box->GetForeground() == CColor(uint32_t(0x80000017)));
}

TEST_F(Dialogs, MessageBoxGrowsWithItsText) {
    struct BoxCase {
        const char* name;
        std::string text;
    };
    const BoxCase cases[] = {
        {"short", "A short text."},
        {"wide", std::string(40, 'W')},
        {"wider than the screen", std::string(200, 'W')},
        {"tall", "one\ntwo\nthree\nfour\nfive\nsix\nseven\neight"},
        {"empty", ""},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CMessageBox> box = new CMessageBox("Layout", c.text.c_str(), WDW_OKBUTTON);
        ASSERT_TRUE(box->Open());
        // The label is the first child.
        auto* label = static_cast<CWindow*>(box->HeadRaw());
        ASSERT_TRUE(label && label->Isa(iStaticWindow));
        const TPtr<CRect> text = label->GetWindowRect();
        EXPECT_EQ(text->Left(), 64);
        EXPECT_EQ(text->Top(), 16);
        // Never larger than the screen.
        const int32_t wide = std::min(1024, std::max(400, text->Wide() + 64));
        const int32_t high = std::min(768, 100 + (text->High() > 64 ? text->High() : 0));
        EXPECT_EQ(box->GetRect()->Wide(), wide);
        EXPECT_EQ(box->GetRect()->High(), high);
        box->Close();
    }
}

// A box speaks of the window the user works in: it stands in that window's middle, held within
// the screen. Without an active window it stands where its attributes put it.
TEST_F(Dialogs, AMessageBoxStandsOverTheActiveWindow) {
    const auto outer = [](gui::HWND window) {
        gui::RECT rect{};
        gui::GetWindowRect(window, &rect);
        return rect;
    };
    enum Where { overWindow, atScreenCorner, screenCentre, screenTopLeft };
    struct PlaceCase {
        const char* name;
        int32_t left, top;  // the active window's place; -1: none is active
        uint32_t attributes;
        Where where;
    };
    const PlaceCase cases[] = {
        {"over a window", 500, 300, WDW_OKBUTTON | WDW_WARNING, overWindow},
        {"over a window, centred attributes", 100, 80, 0x10400001, overWindow},
        {"held within the screen", 900, 700, WDW_OKBUTTON, atScreenCorner},
        {"no active window, no place asked", -1, -1, WDW_OKBUTTON, screenTopLeft},
        {"no active window, centred", -1, -1, 0x10400001, screenCentre},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWindow> window;
        if (c.left >= 0) {
            window = new CWindow(app, new CRect(c.left, c.top, 300, 200), WDW_POPUP, "worked in");
            ASSERT_TRUE(window->Open());
            gui::SetActiveWindow(window->GetWindowPtr());
        } else {
            gui::SetActiveWindow(0);
        }
        TPtr<CMessageBox> box = new CMessageBox("Placed", "Where am I?", c.attributes);
        ASSERT_TRUE(box->Open());
        const gui::RECT shown = outer(box->GetWindowPtr());
        const int32_t wide = shown.right - shown.left;
        const int32_t high = shown.bottom - shown.top;
        switch (c.where) {
            case overWindow: {
                const gui::RECT under = outer(window->GetWindowPtr());
                EXPECT_NEAR((shown.left + shown.right) / 2, (under.left + under.right) / 2, 1);
                EXPECT_NEAR((shown.top + shown.bottom) / 2, (under.top + under.bottom) / 2, 1);
                break;
            }
            case atScreenCorner:
                EXPECT_EQ(shown.left, 1024 - wide);
                EXPECT_EQ(shown.top, 768 - high);
                break;
            case screenCentre:
                EXPECT_EQ(shown.left, (1024 - box->GetRect()->Wide()) / 2);
                EXPECT_EQ(shown.top, (768 - box->GetRect()->High()) / 2);
                break;
            case screenTopLeft:
                EXPECT_EQ(shown.left, 0);
                EXPECT_EQ(shown.top, 0);
                break;
        }
        box->Close();
        if (window) window->Close();
    }
}

TEST_F(Dialogs, MessageBoxesAnswerAtOnceWhereNobodyCanAnswer) {
    struct AnswerCase {
        const char* name;
        uint32_t attributes;
        int32_t queued;
        uint32_t code;
    };
    const AnswerCase cases[] = {
        {"Ok by default", 0x10400001, 0, WDE_OK},
        {"Yes by default", 0x21000001, 0, WDE_YES},
        {"Yes of three by default", 0x22000001, 0, WDE_YES},
        {"Abort by default", WDW_ABORTRETRYIGNORE, 0, WDE_ABORT},
        {"no buttons", 0x20000001, 0, WDE_OK},
        {"No queued", 0x21000001, gui::IDNO, WDE_NO},
        {"Cancel queued", 0x22000001, gui::IDCANCEL, WDE_CANCEL},
        {"Retry queued", WDW_ABORTRETRYIGNORE, gui::IDRETRY, WDE_RETRY},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.queued) gui::QueueMessageBoxAnswer(c.queued);
        TPtr<CMessageBox> box = new CMessageBox("Answered", "Nobody is there.", c.attributes);
        EXPECT_EQ(uint32_t(box->Run()), c.code);
        EXPECT_FALSE(box->IsOpen());
        EXPECT_EQ(box->GetWindowPtr(), 0u);
    }
    // Off the GUI thread it never waits, even where dialogs run for real.
    gui::test::RunDialogsForReal(true);
    TPtr<CMessageBox> box = new CMessageBox("Session", "From a session thread.", 0x21000001);
    int32_t answer = 0;
    std::thread session([&] { answer = box->Run(); });
    session.join();
    EXPECT_EQ(uint32_t(answer), WDE_YES);
    EXPECT_FALSE(box->IsOpen());
}

// A message box built on a session thread, while the GUI thread adds children to the
// application and takes them out again: the box stays out of the application's child list
// (ThreadSanitizer saw the two threads change the list at once). On the GUI thread a box is the
// application's child as before.
TEST_F(Dialogs, AMessageBoxOfASessionThreadStaysOutOfTheApplicationsChildren) {
    const int32_t children = app->Number();
    std::atomic<bool> done{false};
    std::atomic<int32_t> parented{0};
    std::atomic<int32_t> answered{0};
    std::thread session([&] {
        for (int32_t i = 0; i < 100; ++i) {
            TPtr<CMessageBox> box = new CMessageBox("Session", "From a session thread.");
            parented.fetch_add(box->Parent() != nullptr);
            answered.fetch_add(uint32_t(box->Run()) == WDE_OK);
        }
        done.store(true);
    });
    while (!done.load()) {
        TPtr<CWindow> child = new CWindow(app, new CRect(0, 0, 10, 10), WDW_POPUP, "child");
        app->RemoveChild(TPtr<CReceiver>(child.Ptr()));
    }
    session.join();
    EXPECT_EQ(parented.load(), 0);
    EXPECT_EQ(answered.load(), 100);
    EXPECT_EQ(app->Number(), children);
    TPtr<CMessageBox> box = new CMessageBox("GUI", "From the GUI thread.");
    EXPECT_EQ(box->Parent(), static_cast<CReceiver*>(app.Ptr()));
    EXPECT_EQ(app->Number(), children + 1);
}

// A message box that keeps what it showed before it closes.
class ShotBox : public CMessageBox {
public:
    using CMessageBox::CMessageBox;
    bool Close() override {
        if (IsOpen()) shot = gui::test::ReadWindow(GetWindowPtr());
        return CMessageBox::Close();
    }
    gui::test::Pixels shot;
};

TEST_F(Dialogs, MessageBoxShowsItsIconTextAndButtons) {
    gui::test::RunDialogsForReal(true);
    struct IconCase {
        const char* name;
        uint32_t attributes;
    };
    const IconCase cases[] = {
        {"warning", 0x8400001},        {"information", 0x10400001}, {"question", 0x22000001},
        {"error", 0x40000000 | 0x800001}, {"application", 0x4000001},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<ShotBox> box = new ShotBox("Message box", "The text of the box.", c.attributes);
        box->Run();
        ASSERT_GT(box->shot.width, 0);
        keep(box->shot, (std::string("msgbox-") + c.name).c_str());
        // The background is the information-tip colour; the icon is drawn over it.
        const gui::COLORREF back = CColor(uint32_t(0x80000018)).GetColor();
        EXPECT_EQ(box->shot.ColorAt(box->shot.width / 2, 4), back);
        int32_t iconPixels = 0;
        for (int32_t y = 13; y < 45; ++y) {
            for (int32_t x = 13; x < 45; ++x) iconPixels += box->shot.ColorAt(x, y) != back;
        }
        EXPECT_GT(iconPixels, 100);
        // The text is drawn from 64,16.
        EXPECT_FALSE(simpletest::inkBands(box->shot, 0).empty());
    }
}

TEST_F(Dialogs, BadTextsAreShownWhole) {
    gui::test::RunDialogsForReal(true);
    const std::string cases[] = {
        std::string(10000, 'c'),
        "\xff\xfe not UTF-8 \xc3",
        "quotes \" ' \"\" and a tab\tin it",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& text = cases[i];
        SCOPED_TRACE(text.substr(0, 40));
        TPtr<ShotBox> box = new ShotBox(text.c_str(), text.c_str(), WDW_YESNO);
        EXPECT_EQ(box->GetMessageText(), text);
        EXPECT_EQ(uint32_t(box->Run()), WDE_CANCEL);
        // The box stays on the screen, its buttons with it.
        EXPECT_GT(box->shot.width, 0);
        EXPECT_LE(box->GetRect()->Wide(), 1024);
        keep(box->shot, ("msgbox-bad-text-" + std::to_string(i)).c_str());
    }
}

}  // namespace dialog_test
