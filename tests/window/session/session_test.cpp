// The book session over a small book: opening on the root topic, the first session and later
// ones, failures that leave a session unopened, the window table, closing the main tree.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/window/session/sessiontest.h"

namespace {

// The message boxes' texts are read from the debugger output: it must be on before anything
// writes to it.
const bool kSessionDebugOutputOn = setenv("TOLVANE_DEBUG_OUTPUT", "1", 1) == 0;

using sessiontest::BoxesOf;
using sessiontest::ChildNamed;
using sessiontest::ChildTexts;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

std::vector<std::string> acceleratorKeys(CAccels& accels) {
    std::vector<std::string> keys;
    for (CItem* item = accels.HeadRaw(); item; item = item->NextRaw())
        keys.push_back(static_cast<CAccelerator*>(item)->GetText());
    return keys;
}

TEST_F(SessionTest, OpensOnTheRootTopicAndShowsItsChildrenInSortOrder) {
    ASSERT_TRUE(kSessionDebugOutputOn);
    session = OpenSession();
    ASSERT_TRUE(session->IsOpened());
    EXPECT_EQ(system->BookSession(), session.Ptr());
    CTopic* top = Tree(*session);
    ASSERT_TRUE(top);
    EXPECT_EQ(system->RootTopic(), top);
    EXPECT_EQ(system->SelectedTopic(), top);
    EXPECT_EQ(runtime->loads, Texts{"CTopic"});
    // Closed, with a placeholder that draws the expand box.
    EXPECT_FALSE(top->IsOpen());
    EXPECT_EQ(ChildTexts(top), Texts{"*"});

    // The first session's own window is never shown; its native window is the visible tree's.
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsOpen());
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_FALSE(session->IsWindowVisible());
    EXPECT_EQ(session->GetWindowPtr(), tree->GetWindowPtr());
    EXPECT_TRUE(tree->GetQuitOnClose());
    EXPECT_FALSE(CBookSession::FirstSession());
    EXPECT_EQ(acceleratorKeys(*app->Accels()), (Texts{"&Q", "&W", "&U"}));
    Shot(tree, "session_tree_closed");

    Toggle(*session, top);
    EXPECT_TRUE(top->IsOpen());
    EXPECT_EQ(ChildTexts(top), (Texts{"Alpha", "Beta", "Gamma", "Library", "Notes"}));
    CTopic* gamma = ChildNamed(top, "Gamma");
    EXPECT_EQ(ChildTexts(gamma), Texts{"*"});
    EXPECT_TRUE(ChildTexts(ChildNamed(top, "Beta")).empty());
    Shot(tree, "session_tree_root");

    Toggle(*session, gamma);
    EXPECT_EQ(ChildTexts(gamma), Texts{"Delta"});
    EXPECT_EQ(gamma->GetExpand(), kExpandChildren);
    Shot(tree, "session_tree_gamma");
    Toggle(*session, gamma);
    EXPECT_FALSE(gamma->IsOpen());
    EXPECT_EQ(ChildTexts(gamma), Texts{"*"});
    Toggle(*session, top);
    EXPECT_EQ(ChildTexts(top), Texts{"*"});
}

TEST_F(SessionTest, RunFieldsRunForTheRootAtOpeningAndForChildrenOnExpansion) {
    TPtr<CManifest> manifest = root->GetManifest();
    manifest->PutManifestField("Run", "rootmod|start|now");
    ASSERT_TRUE(root->WriteManifest(book));
    Child(root, "Epsilon", {{"Run", "childmod|init|"}});
    session = OpenSession();
    EXPECT_EQ(runtime->runs, Texts{"rootmod.start"});
    Toggle(*session, Tree(*session));
    EXPECT_EQ(runtime->runs, (Texts{"rootmod.start", "childmod.init"}));
    EXPECT_EQ(system->ParentTopic(), nullptr);
}

// A later session makes no window of its own, does not end the application when its tree
// closes, and adds no keys again; a session that goes withdraws its registration.
TEST_F(SessionTest, ALaterSessionBorrowsNothingAndLeavesNothingBehind) {
    session = OpenSession();
    TPtr<CBookSession> later = OpenSession();
    ASSERT_TRUE(later->IsOpened());
    EXPECT_EQ(system->BookSession(), later.Ptr());
    EXPECT_FALSE(later->GetTreeWindow()->GetQuitOnClose());
    EXPECT_EQ(later->GetWindowPtr(), later->GetTreeWindow()->GetWindowPtr());
    EXPECT_NE(later->GetWindowPtr(), session->GetWindowPtr());
    EXPECT_EQ(acceleratorKeys(*app->Accels()), (Texts{"&Q", "&W", "&U"}));

    // A topic of its tree is the current one when it goes.
    Toggle(*later, Tree(*later));
    system->Topic(ChildNamed(Tree(*later), "Gamma"));
    TPtr<CBookSessionTreeWindow> tree = later->GetTreeWindow();
    EXPECT_TRUE(later->Close());
    EXPECT_FALSE(later->IsOpened());
    // The load of the topic module its opening took goes back.
    EXPECT_EQ(runtime->unloads, Texts{"CTopic"});
    EXPECT_FALSE(tree->IsOpen());
    // The application lets go of its closed windows as it closes.
    app->RemoveChild(later);
    const CBookSession* gone = later.Ptr();
    later = nullptr;
    // The first session's tree, painted or focused again, registers that session.
    EXPECT_NE(system->BookSession(), gone);
    EXPECT_TRUE(system->BookSession() == nullptr || system->BookSession() == session.Ptr());
    EXPECT_EQ(system->Topic(), nullptr);
    // The first session is untouched.
    EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
}

TEST_F(SessionTest, AnOpenThatCannotFinishAnswersFalseAndReports) {
    const struct {
        const char* name;
        const char* topic;
        bool loads;
        const char* reported;
    } cases[] = {
        {"a root topic the book lacks", "Nowhere", true,
         "The topic \"Nowhere\" is not in the book (2600)"},
        {"no topic module", "", false, "The script module \"CTopic\" could not be loaded (2620)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime->loadAnswer = c.loads;
        runtime->runs.clear();
        TPtr<CBookSession> failed = new CBookSession(app, new CRect, WDW_FRAME, "Test book");
        failed->SetBook(book);
        failed->SetTopicName(c.topic);
        bool opened = true;
        const auto boxes = BoxesOf([&] { opened = failed->Open(); });
        EXPECT_FALSE(opened);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Tolvane");
        EXPECT_EQ(boxes[0].text, c.reported);
        EXPECT_FALSE(failed->IsOpened());
        EXPECT_TRUE(CBookSession::FirstSession());
        EXPECT_TRUE(runtime->runs.empty());
        // No tree window was made: nothing answers for one, and closing reaches none.
        EXPECT_EQ(failed->GetTreeWindow(), nullptr);
        EXPECT_EQ(failed->GetWindowPtr(), gui::HWND(0));
        EXPECT_TRUE(failed->Close());
        app->RemoveChild(failed);
        failed = nullptr;
        EXPECT_EQ(system->RootTopic(), nullptr);
    }
}

// Every window entered into the table is held until it closes, then let go, by the table and
// by the session whose child it was.
TEST_F(SessionTest, TheWindowTableHoldsAWindowUntilItCloses) {
    session = OpenSession();
    Toggle(*session, Tree(*session));
    CTopic* gamma = ChildNamed(Tree(*session), "Gamma");
    TPtr<CBookSessionTreeWindow> window = session->openWindow(gamma, 100, 110, 200, 300);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(window->GetWindowRect()->Left(), 120);
    EXPECT_EQ(window->GetWindowRect()->Top(), 130);
    EXPECT_EQ(ChildTexts(window->GetRootTopic().Ptr()), Texts{"Delta"});
    TPtr<CHshList> table = session->GetWindowTable();
    TPtr<CItem> entry = table->GetFirstItem(window.Ptr());
    ASSERT_TRUE(entry);
    EXPECT_EQ(static_cast<CTopicRef*>(entry.Ptr())->Name(), "Gamma");
    EXPECT_FALSE(static_cast<CTopicRef*>(entry.Ptr())->Full());
    entry = nullptr;
    // Entries of windows over a book are listed by their book.
    TPtr<CBookSessionTextWindow> text =
        new CBookSessionTextWindow(session.Ptr(), new CRect, WDW_FRAME, TPtr<CTopic>(gamma), "t");
    session->AddWindow(new CTopicRef(TPtr<CWindow>(text), TPtr<CList>(), TPtr<CTopic>(gamma),
                                     TPtr<CBook>(book), gamma->GetRef()));
    TPtr<CList> open = CBookSession::getOpenWindows(table, book);
    ASSERT_EQ(open->Number(), 1);
    EXPECT_EQ(open->PtrItem(1), text.Ptr());
    EXPECT_EQ(CBookSession::getOpenWindows(table, library)->Number(), 0);
    EXPECT_TRUE(session->ForgetWindow(text.Ptr()));
    EXPECT_FALSE(session->ForgetWindow(text.Ptr()));

    EXPECT_TRUE(window->Close());
    EXPECT_FALSE(table->GetFirstItem(window.Ptr()));
    EXPECT_FALSE(session->IsChild(window.Ptr()));
    // The test's handle is all that holds it now.
    EXPECT_TRUE(window->HeldOnly(1));
}

// Closing the first session's main tree ends the loop; the place it had is written to the
// preferences and the book's header, and the book's next session opens there, its client area
// as large as before (the saved size is the client's: one with the bars and menu added would
// grow the window at every session).
TEST_F(SessionTest, ClosingTheMainTreeEndsTheLoopAndKeepsItsPlace) {
    session = OpenSession();
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    tree->MoveWindow(new CRect(70, 80, 260, 350));
    pump();
    EXPECT_TRUE(tree->Close());
    EXPECT_TRUE(tree->IsOpen());
    EXPECT_FALSE(loop->GetEvent());

    // The program's end closes the session.
    ASSERT_TRUE(session->Close());
    EXPECT_FALSE(tree->IsOpen());
    CPreferences* prefs = CPreferences::GetInstance();
    EXPECT_EQ(prefs->GetStringPref("windows/treewindow", "place"), "70,80");
    EXPECT_EQ(prefs->GetStringPref("windows/treewindow", "size"), "260,350");
    EXPECT_EQ(book->GetInfoField("tocPlace"), "70,80");
    EXPECT_EQ(book->GetInfoField("tocSize"), "260,350");
    session = nullptr;
    ASSERT_TRUE(book->Close());

    // The header, not the preferences, places the tree of the book's next session.
    prefs->SetPreference("windows/treewindow", "place", "5,5");
    book = booktest::OpenBook(dir / "book.tov");
    ASSERT_TRUE(book);
    session = OpenSession();
    const TPtr<CRect> outer = session->GetTreeWindow()->GetWindowRect();
    EXPECT_EQ(outer->Left(), 70);
    EXPECT_EQ(outer->Top(), 80);
    const TPtr<CRect> client = session->GetTreeWindow()->GetRect();
    EXPECT_EQ(client->Wide(), 260);
    EXPECT_EQ(client->High(), 350);
}

TEST_F(SessionTest, TheWindowFactoryMakesASessionForKind36) {
    TPtr<CWindow> made = CWindow::NewWindow(app, wkBookSession, new CRect, WDW_FRAME, "Made");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->Isa(iBookSession));
    EXPECT_EQ(static_cast<CBookSession*>(made.Ptr())->GetBookName(), "Made");
    EXPECT_EQ(system->BookSession(), made.Ptr());
    EXPECT_FALSE(CWindow::NewWindow(app, 37, new CRect, 0, "none"));
}

// The list-edit dialog answers for the small classes' shared code and for every class it
// derives from, and for no other class.
TEST_F(SessionTest, TheListEditDialogIsADialogOfTheSharedCode1000) {
    TPtr<CListEditDialog> dialog = new CListEditDialog(app, new CRect, 0, "Edit list");
    EXPECT_EQ(dialog->Ima(), 1000);
    EXPECT_EQ(dialog->TypeCode(), 1000);
    EXPECT_EQ(dialog->IAm(), "#type");
    for (int16_t code : {int16_t(1000), int16_t(iDialog), int16_t(iWindow), int16_t(iReceiver)})
        EXPECT_TRUE(dialog->Isa(code)) << code;
    for (int16_t code : {int16_t(1001), int16_t(iBookSession), int16_t(iAcceptDialog)})
        EXPECT_FALSE(dialog->Isa(code)) << code;
}

}  // namespace
