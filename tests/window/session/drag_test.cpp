// Drops on the session's trees: a move changes the child-of relation, Link and Cross add to it,
// each drop is refused without the rights, the drop popup offers what the two books allow, and
// pasted and dropped data become child topics.
#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "tests/window/session/sessiontest.h"

namespace {

using sessiontest::BoxesOf;
using sessiontest::ChildNamed;
using sessiontest::ChildTexts;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

class SessionDrops : public SessionTest {
protected:
    void TearDown() override {
        app->StopDrag(dsCancel);
        gui::ClearMessageBoxAnswers();
        SessionTest::TearDown();
    }

    CTopic* Expanded() {
        session = OpenSession();
        CTopic* top = Tree(*session);
        Toggle(*session, top);
        return top;
    }

    // The topic dragged from the main tree and dropped on the target with the command.
    bool Drop(CTopic* dragged, CTopic* target, uint32_t command) {
        CBookSessionTreeWindow* tree = session->GetTreeWindow();
        app->BeginDrag(tree, session.Ptr(), new CPoint, TPtr<CAtom>(dragged), iTree,
                       command == WDE_ENDRMBDRAG, TPtr<CImage>(), "", TPtr<CFont>());
        TPtr<CNotify> notice = new CNotify(tree, new CPoint, target, nullptr, 0);
        const bool handled =
            CEvent::Send(session.Ptr(), tree, command, notice.Ptr(), uintptr_t(notice.Ptr()));
        app->StopDrag(dsCancel);
        return handled;
    }

    bool IsChildOf(const char* child, const char* parent) {
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(book);
        TPtr<CTopic> below = maker->ReadNamedTopic(TPtr<CBook>(), "", child);
        TPtr<CTopic> above = maker->ReadNamedTopic(TPtr<CBook>(), "", parent);
        return below && above && below->IsTarget(book, "", ChildType, above);
    }
};

TEST_F(SessionDrops, MoveLinkAndCrossChangeTheChildOfRelation) {
    CTopic* top = Expanded();
    CTopic* gamma = ChildNamed(top, "Gamma");
    Toggle(*session, gamma);
    // The last child moved away leaves its parent without children.
    EXPECT_TRUE(Drop(ChildNamed(gamma, "Delta"), ChildNamed(top, "Alpha"), WDE_ENDLMBDRAG));
    EXPECT_TRUE(IsChildOf("Delta", "Alpha"));
    EXPECT_FALSE(IsChildOf("Delta", "Gamma"));
    EXPECT_EQ(gamma->GetNormalImage(), uint32_t(gamma->ImageID(3)));
    EXPECT_EQ(ChildTexts(ChildNamed(top, "Alpha")), Texts{"Delta"});

    // Link keeps the old parent; a second link is refused with a message.
    EXPECT_TRUE(Drop(ChildNamed(top, "Beta"), gamma, WDE_LINKNODE));
    EXPECT_TRUE(IsChildOf("Beta", "Gamma"));
    EXPECT_TRUE(IsChildOf("Beta", "Root"));
    const auto again = BoxesOf([&] { Drop(ChildNamed(top, "Beta"), gamma, WDE_LINKNODE); });
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, "Topic is already a child");

    // Cross: each a child of the other.
    EXPECT_TRUE(Drop(ChildNamed(top, "Alpha"), ChildNamed(top, "Notes"), WDE_CROSSNODE));
    EXPECT_TRUE(IsChildOf("Alpha", "Notes"));
    EXPECT_TRUE(IsChildOf("Notes", "Alpha"));
}

// A drop's own script may run a box in which the user closes the tree window the drop is on,
// which then goes with its topics: the drop goes on with the window and its topic held, and the
// move is made all the same.
TEST_F(SessionDrops, ATreeClosedUnderItsDropsScriptIsHeldUntilTheDropIsDone) {
    CTopic* top = Expanded();
    CBookSessionTreeWindow* other = session->openWindow(ChildNamed(top, "Gamma"), 40, 40, 200, 200);
    auto* gamma = static_cast<CTopic*>(other->GetTree().Ptr());
    gamma->SetEventProc(gamma, 34082, "CTopic", "onDrop");
    runtime->answer = false;
    runtime->runs.clear();
    runtime->whileRunning = [&] {
        runtime->whileRunning = nullptr;
        CEvent::Send(other, nullptr, WDE_CLOSE, nullptr, 0);
    };
    app->BeginDrag(session->GetTreeWindow(), session.Ptr(), new CPoint,
                   TPtr<CAtom>(ChildNamed(top, "Beta")), iTree, false, TPtr<CImage>(), "",
                   TPtr<CFont>());
    TPtr<CNotify> notice = new CNotify(other, new CPoint, gamma, nullptr, 0);
    EXPECT_TRUE(
        CEvent::Send(session.Ptr(), other, WDE_ENDLMBDRAG, notice.Ptr(), uintptr_t(notice.Ptr())));
    app->StopDrag(dsCancel);
    runtime->answer = true;
    EXPECT_EQ(runtime->runs, std::vector<std::string>{"CTopic.onDrop"});
    EXPECT_TRUE(IsChildOf("Beta", "Gamma"));
    EXPECT_FALSE(IsChildOf("Beta", "Root"));
}

// Without the right to edit and link under the target, no drop changes anything.
TEST_F(SessionDrops, EveryDropNeedsTheRights) {
    Child(root, "Guarded", {{"EditKeys", "admin"}, {"LinkKeys", "admin"}});
    CTopic* top = Expanded();
    CTopic* guarded = ChildNamed(top, "Guarded");
    ASSERT_TRUE(guarded);
    system->UserKeys("guest");
    for (const uint32_t command :
         {WDE_ENDLMBDRAG, WDE_LINKNODE, WDE_CROSSNODE, WDE_DEEPCOPYNODE, WDE_SHALLOWCOPYNODE}) {
        SCOPED_TRACE(command);
        const auto boxes = BoxesOf([&] { Drop(ChildNamed(top, "Beta"), guarded, command); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "You don't have permission for this operation");
        EXPECT_FALSE(IsChildOf("Beta", "Guarded"));
        EXPECT_FALSE(IsChildOf("Guarded", "Beta"));
        EXPECT_TRUE(IsChildOf("Beta", "Root"));
    }
    system->UserKeys("");
}

TEST_F(SessionDrops, TheDropPopupOffersWhatTheBooksAllow) {
    session = OpenSession();
    auto texts = [](TPtr<CMenu> menu) {
        Texts out;
        for (CItem* item = menu->HeadRaw(); item; item = item->NextRaw())
            out.push_back(static_cast<CMenuItem*>(item)->GetName());
        return out;
    };
    EXPECT_EQ(texts(session->DropPopup(true)), (Texts{"Link", "Cross", "-", "Move"}));
    EXPECT_EQ(texts(session->DropPopup(false)), (Texts{"Deep Copy", "Shallow Copy"}));
}

// Pasted data on a topic: "Shortcut to Foo.URL" on its first line leaves Foo, and the lines
// become the body of the child titled as the user types.
TEST_F(SessionDrops, PastedDataBecomesAChild) {
    CTopic* top = Expanded();
    CTopic* beta = ChildNamed(top, "Beta");
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    TPtr<CStrList> lines = sessiontest::Lines({"Shortcut to Foo.URL", "some text"});
    TPtr<CNotify> notice = new CNotify(tree, new CPoint, lines.Ptr(), beta, 0);
    gui::test::RunDialogsForReal(true);
    gui::test::Type("Pasted");
    gui::test::Key(gui::VK_RETURN);
    EXPECT_TRUE(CEvent::Send(session.Ptr(), tree, WDE_NDROPDATA, notice.Ptr(), uintptr_t(notice.Ptr())));
    gui::test::RunDialogsForReal(false);
    ASSERT_EQ(ChildTexts(beta), Texts{"Pasted"});
    TPtr<CAtom> body = ChildNamed(beta, "Pasted")->ReadBody(book, "");
    ASSERT_TRUE(body && body->Isa(iStrList));
    EXPECT_EQ(sessiontest::LinesOf(tlCast<CStrList>(body)), (Texts{"Foo", "some text"}));
}

}  // namespace
