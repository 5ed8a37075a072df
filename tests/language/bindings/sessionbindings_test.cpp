// The book session modules through scripts, run as a mode runs them, headless: a session over a
// test book opened by a script with a tree window and a text window of its own, the book views'
// menus, the event and node information a tree's painting procedure reads while the user drags
// a topic over it, and a tree window that ends the loop when it closes.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/input.h"
#include "tests/language/apploop.h"
#include "tests/window/topics/topictest.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"

namespace {

class SessionBindings : public zintratest::AppLoopTest {
protected:
    void SetUp() override {
        AppLoopTest::SetUp();
        // A session runs the topics' module in the runtime the system names.
        system->Zintra(runtime.get());
        runtime->RegRef();
        CBookSession::FirstSession(true);
        book = booktest::MakeBook(dir.Path() + "/session.tov", 200);
        book->SetManifestTemplate(topictest::Template());
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(TPtr<CBook>(book));
        ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", ""));
        TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        ASSERT_TRUE(root);
        for (const char* name : {"Alpha", "Beta"}) {
            ASSERT_TRUE(root->MakeTopic(TPtr<CBook>(), name, name, "", ""));
        }
        TPtr<CTopic> notes = root->MakeTopic(TPtr<CBook>(), "Notes", "Notes", "", "");
        ASSERT_TRUE(notes);
        ASSERT_TRUE(
            notes->WriteBody(TPtr<CBook>(book), "", TPtr<CAtom>(topictest::Lines({"one", "two"}))));
        ASSERT_TRUE(runtime->SetGlobal("B", "CBook", reinterpret_cast<uintptr_t>(book.Ptr())));
    }
    void TearDown() override {
        // The session holds the runtime, which the fixture owns: it goes before the runtime.
        if (auto* session = Held<CBookSession>("S")) {
            session->Close();
            app->RemoveChild(session);
        }
        for (const char* name : {"X", "T", "S", "B"}) runtime->ReleaseGlb(name);
        Pump();
        runtime->DrgRef();
        EXPECT_TRUE(book->Close());
        book = nullptr;
        CBookSession::FirstSession(true);
        system->Zintra(nullptr);
        AppLoopTest::TearDown();
    }

    static constexpr const char* kGlobals =
        "glb B : CBook\nglb S : CBookSession\nglb T : CBookSessionTreeWindow\n"
        "glb X : CBookSessionTextWindow\n";
    TPtr<CLocalBook> book;
};

TEST_F(SessionBindings, ASessionWithItsWindowsMenusAndADrag) {
    tltest::WriteText(dir / "Spy.kiv",
                      "module Spy\nglb out$\nglb System : CSystem\n"
                      "proc paint?\nvar n : CNodeInfo := System.NodeInfo\n"
                      "var e : CEventInfo := System.Event\n"
                      "out := out + n.Text + '/' + e.What + '/' + e.Receiver.Ima + ' '\n"
                      "return false\nendproc\nendmodule\n");
    ASSERT_TRUE(
        RunWith("S := CBookSession(System.App, CRect(0, 0, 0, 0), 512, 'Test book')\n"
                "S.SetBook(B)\nout := string(S.Open) + System.BookSession.Ima + ' '\n"
                "var reader : CTopic := CTopic()\nreader.SetBook(B)\n"
                "var root : CTopic := reader.ReadNamedTopic(B, '', 'Root')\n"
                "T := CBookSessionTreeWindow(S, CRect(640, 10, 300, 300), 512, root, 'Contents')\n"
                "out := out + T.Ima + string(T.Open) + string(T.ExpandTopic(root, B, 0)) + "
                "root.Number + ' '\n"
                "var notes : CTopic := reader.ReadNamedTopic(B, '', 'Notes')\n"
                "X := CBookSessionTextWindow(S, CRect(320, 10, 300, 200), 512, notes, 'Notes')\n"
                "out := out + X.Ima + string(X.Open) + X.GetTopic.GetName + ' '\n"
                "var m : CBookMenus := CBookMenus()\n"
                "out := out + m.Ima + string(valid(m.TreeMenus)) + string(valid(m.TextMenus)) + "
                "string(valid(m.TreePopup(root, T))) + string(valid(m.TextPopup(T))) + "
                "string(valid(m.TextPopup(X))) + string(valid(m.TreeDropPopup(root, T)))",
                kGlobals))
        << errorText;
    EXPECT_EQ(Out(), "True108 111TrueFalse4 110TrueNotes 1000TrueTrueTrueFalseTrueTrue");
    Pump();
    auto* tree = Held<CBookSessionTreeWindow>("T");
    ASSERT_NE(tree, nullptr);
    // The tree's painting procedure is the script's from here on; a drag of a topic begins.
    ASSERT_TRUE(RunWith(
        "T.SetEventModule('Spy')\nT.SetEventProc(T, 34130, 'paint')\n"
        "var reader : CTopic := CTopic()\nreader.SetBook(B)\n"
        "var a : CApplication := CApplication:App\n"
        "out := string(a.BeginDrag(T, S, CPoint(20, 20), reader.ReadNamedTopic(B, '', 'Beta'), 52, "
        "false, nil, 'topic', nil)) + ' '",
        kGlobals))
        << errorText;
    ASSERT_EQ(Out(), "True ");
    TPtr<CPoint> over = new CPoint(40, 30);
    tree->ClientToScreen(over);
    for (int i = 0; i < 3; ++i) {
        gui::SetCursorPos(over->X(), over->Y() + 10 * i);
        clock.Advance(60);
        Pump();
    }
    ASSERT_TRUE(app->IsDragging());
    EXPECT_EQ(app->GetDragInfo()->GetTarget(), static_cast<CReceiver*>(tree));
    // The tree paints again while the drag is over it, each node through the script.
    tree->Invalidate(TPtr<CRect>(), true);
    Pump();
    const std::string painted = Out();
    EXPECT_EQ(painted, "True Root/34130/111 Alpha/34130/111 Beta/34130/111 Notes/34130/111 ");
    app->StopDrag(dsCancel);
    // Made to quit on close, the tree ends the loop.
    ASSERT_TRUE(
        RunWith("T.SetEventProc(T, 34130, '')\nX.Close\nT.SetQuitOnClose(true)\n"
                "out := string(T.Close)",
                kGlobals))
        << errorText;
    ASSERT_TRUE(CEvent::Pending());
    EXPECT_FALSE(loop->GetEvent()) << "the quit event";
}

}  // namespace
