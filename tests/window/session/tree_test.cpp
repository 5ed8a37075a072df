// The session tree window: mounting and unmounting a local book, the Discards switch, and
// discarding topics.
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

class SessionTree : public SessionTest {
protected:
    // An open session with the root expanded; its top topic.
    CTopic* Expanded() {
        session = OpenSession();
        CTopic* top = Tree(*session);
        Toggle(*session, top);
        return top;
    }

    // Whether the book holds the child-of relation between the two named topics.
    bool IsChildOf(const char* child, const char* parent) {
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(book);
        TPtr<CTopic> below = maker->ReadNamedTopic(TPtr<CBook>(), "", child);
        TPtr<CTopic> above = maker->ReadNamedTopic(TPtr<CBook>(), "", parent);
        return below && above && below->IsTarget(book, "", ChildType, above);
    }

    // The discard command as the popup sends it, on the topic.
    std::vector<sessiontest::Box> Discard(CTopic* topic) {
        system->Topic(topic);
        return BoxesOf(
            [&] { CEvent::Send(session->GetTreeWindow(), nullptr, WDE_DISCARDTOPIC, nullptr, 0); });
    }
};

TEST_F(SessionTree, ATopicWhoseSourceOpensABookMountsItUntilCollapsed) {
    CTopic* top = Expanded();
    CTopic* mount = ChildNamed(top, "Library");
    ASSERT_TRUE(mount);
    const TPtr<CRef> hostRef = mount->GetRef();
    Toggle(*session, mount);
    EXPECT_TRUE(mount->IsBookOwner());
    EXPECT_EQ(mount->GetText(), "kiv:///lib");
    EXPECT_EQ(mount->GetName(), "Root");
    ASSERT_TRUE(mount->GetBook());
    EXPECT_NE(mount->GetBook().Ptr(), book.Ptr());
    EXPECT_EQ(ChildTexts(mount), (Texts{"Drawer", "Shelf"}));
    // Its manifest is the mounted Root's: what is written through the mount point stays there.
    EXPECT_EQ(mount->GetManifest()->GetManifestField("Name"), "Root");
    Shot(session->GetTreeWindow(), "session_tree_mounted");

    // A text window on a topic of the mounted book closes with it.
    TPtr<CBookSessionTextWindow> text =
        new CBookSessionTextWindow(session.Ptr(), new CRect(400, 40, 300, 200), WDW_FRAME,
                                   TPtr<CTopic>(ChildNamed(mount, "Shelf")), "Shelf");
    ASSERT_TRUE(text->Open());
    ASSERT_TRUE(text->IsOpen());
    EXPECT_TRUE(text->HoldsLock());
    TPtr<CBookSessionTextWindow> host =
        new CBookSessionTextWindow(session.Ptr(), new CRect(400, 300, 300, 200), WDW_FRAME,
                                   TPtr<CTopic>(ChildNamed(top, "Beta")), "Beta");
    ASSERT_TRUE(host->Open());

    Toggle(*session, mount);
    EXPECT_FALSE(text->IsOpen());
    EXPECT_FALSE(text->HoldsLock());
    EXPECT_TRUE(host->IsOpen());
    EXPECT_FALSE(mount->IsBookOwner());
    EXPECT_EQ(mount->GetText(), "Library");
    EXPECT_EQ(mount->GetName(), "Library");
    EXPECT_EQ(mount->GetBook().Ptr(), book.Ptr());
    EXPECT_EQ(mount->GetRef()->Loc(), hostRef->Loc());
    EXPECT_TRUE(ChildTexts(mount).empty());
    host->Close();
}

// The right button over a topic publishes it with the preferences' popup; over empty space
// nothing is shown.
TEST_F(SessionTree, TheRightButtonShowsATopicsPopup) {
    CTopic* top = Expanded();
    CTopic* gamma = ChildNamed(top, "Gamma");
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    pump();
    TPtr<CRect> row;
    ASSERT_TRUE(tree->GetItemRect(TPtr<CTree>(gamma), true, row));
    TPtr<CPoint> at = new CPoint(row->Left() + 5, row->Top() + row->High() / 2);
    tree->ClientToScreen(at);
    system->Menu(nullptr);
    gui::test::Click(at->X(), at->Y(), gui::Button::Right);
    // The popup, tracked for real under a display, is left with Escape.
    gui::test::Key(gui::VK_ESCAPE);
    pump();
    ASSERT_TRUE(tree->GetNotify());
    EXPECT_EQ(tree->GetNotify()->Data1(), gamma);
    EXPECT_EQ(tree->GetNotify()->Sender(), tree);
    EXPECT_EQ(system->Topic(), gamma);
    ASSERT_TRUE(system->Menu());
    EXPECT_EQ(static_cast<CMenu*>(system->Menu())->GetType(), WDM_POPUP);

    // Below the last row.
    TPtr<CPoint> below = new CPoint(20, tree->GetRect()->High() - 10);
    tree->ClientToScreen(below);
    const TPtr<CNotify> before = tree->GetNotify();
    gui::test::Click(below->X(), below->Y(), gui::Button::Right);
    pump();
    EXPECT_EQ(tree->GetNotify().Ptr(), before.Ptr());
}

TEST_F(SessionTree, ABookThatCannotBeOpenedIsReportedAndTheTopicStays) {
    Child(root, "Missing", {{"Source", "kiv:///missing"}});
    CTopic* top = Expanded();
    CTopic* missing = ChildNamed(top, "Missing");
    ASSERT_TRUE(missing);
    const auto boxes = BoxesOf([&] { Toggle(*session, missing); });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().title, "Expanding topic");
    EXPECT_EQ(boxes.back().text, "Could not open kiv:///missing");
    EXPECT_FALSE(missing->IsBookOwner());
    EXPECT_EQ(missing->GetText(), "Missing");
    EXPECT_EQ(missing->GetBook().Ptr(), book.Ptr());
}

TEST_F(SessionTree, ExpansionKindsChooseTheRelationRead) {
    CTopic* top = Expanded();
    CTopic* gamma = ChildNamed(top, "Gamma");
    Toggle(*session, gamma, kExpandParents);
    EXPECT_EQ(gamma->GetExpand(), kExpandParents);
    EXPECT_EQ(ChildTexts(gamma), Texts{"Root"});
    Toggle(*session, gamma);
    EXPECT_EQ(ChildTexts(gamma), Texts{"*"});
    // Up and down links are read elsewhere: such a node opens empty.
    Toggle(*session, gamma, kExpandUpLinks);
    EXPECT_TRUE(gamma->IsOpen());
    EXPECT_TRUE(ChildTexts(gamma).empty());
    // A node of search results cannot be collapsed.
    gamma->SetExpand(kExpandSearch);
    Toggle(*session, gamma);
    EXPECT_TRUE(gamma->IsOpen());
}

TEST_F(SessionTree, DiscardingAChildAsksAndMovesItUnderDiscards) {
    CTopic* top = Expanded();
    CTopic* beta = ChildNamed(top, "Beta");
    ASSERT_TRUE(beta);
    // No: nothing changes.
    gui::QueueMessageBoxAnswer(gui::IDNO);
    auto boxes = Discard(beta);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Discarding topic");
    EXPECT_EQ(boxes[0].text,
              "Unless you also have a link to this topic,\nyou are about to discard \"Beta\".\n"
              "Are you sure?");
    EXPECT_TRUE(ChildNamed(top, "Beta"));
    EXPECT_TRUE(IsChildOf("Beta", "Root"));

    gui::QueueMessageBoxAnswer(gui::IDYES);
    boxes = Discard(beta);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(ChildNamed(top, "Beta"));
    EXPECT_FALSE(IsChildOf("Beta", "Root"));
    // The book had no Discards topic: it has one now, holding Beta.
    EXPECT_TRUE(IsChildOf("Beta", "Discards"));
    EXPECT_TRUE(session->GetTreeWindow()->HasDiscards());
    EXPECT_EQ(system->Topic(), top);

    // Shown once the switch is on and the root expanded again, closed, in sort order.
    CEvent::Send(session->GetTreeWindow(), nullptr, WDE_SHOWDISCARDS, nullptr, 0);
    EXPECT_TRUE(session->GetTreeWindow()->ShowsDiscards());
    EXPECT_EQ(CPreferences::GetInstance()->GetStringPref("interface", "discard"), "show");
    EXPECT_EQ(ChildTexts(top), (Texts{"Alpha", "Gamma", "Library", "Notes"}));
    Toggle(*session, top);
    Toggle(*session, top);
    EXPECT_EQ(ChildTexts(top), (Texts{"Alpha", "Discards", "Gamma", "Library", "Notes"}));
    CTopic* discards = ChildNamed(top, "Discards");
    EXPECT_FALSE(discards->IsOpen());
    EXPECT_EQ(ChildTexts(discards), Texts{"*"});
    Shot(session->GetTreeWindow(), "session_tree_discards");
    // Neither the Discards node nor what it holds is discarded again; nor is the root.
    Toggle(*session, discards);
    EXPECT_EQ(ChildTexts(discards), Texts{"Beta"});
    EXPECT_TRUE(Discard(discards).empty());
    EXPECT_TRUE(Discard(ChildNamed(discards, "Beta")).empty());
    EXPECT_TRUE(Discard(top).empty());
    EXPECT_TRUE(IsChildOf("Beta", "Discards"));

    CEvent::Send(session->GetTreeWindow(), nullptr, WDE_SHOWDISCARDS, nullptr, 0);
    EXPECT_FALSE(session->GetTreeWindow()->ShowsDiscards());
    EXPECT_EQ(CPreferences::GetInstance()->GetStringPref("interface", "discard"), "hide");
}

TEST_F(SessionTree, ATopicWithAnotherParentIsNotPutUnderDiscards) {
    TPtr<CTopic> alpha = new CTopic;
    alpha->SetBook(book);
    alpha = alpha->ReadNamedTopic(TPtr<CBook>(), "", "Alpha");
    TPtr<CTopic> delta = alpha->ReadNamedTopic(TPtr<CBook>(), "", "Delta");
    ASSERT_TRUE(alpha->AddLink(book, delta, "", ChildType, ParentType));
    CTopic* top = Expanded();
    CTopic* gamma = ChildNamed(top, "Gamma");
    Toggle(*session, gamma);
    gui::QueueMessageBoxAnswer(gui::IDYES);
    Discard(ChildNamed(gamma, "Delta"));
    EXPECT_FALSE(IsChildOf("Delta", "Gamma"));
    EXPECT_TRUE(IsChildOf("Delta", "Alpha"));
    EXPECT_FALSE(IsChildOf("Delta", "Discards"));
    // The last child gone, Gamma shows none.
    EXPECT_TRUE(ChildTexts(gamma).empty());
}

// Discarding takes the topic away from its parent: as adding a child, it needs the right to
// link under the parent, and the topic must be the user's to edit.
TEST_F(SessionTree, DiscardingNeedsTheRightsToEditTheTopicAndLinkUnderItsParent) {
    const struct {
        const char* name;
        const char* parentLinkKeys;
        const char* topicEditKeys;
        const char* userKeys;
        bool discarded;
    } cases[] = {
        {"no keys anywhere", "", "", "", true},
        {"the parent's link keys refuse", "|staff", "", "|guest", false},
        {"the topic's edit keys refuse", "", "|staff", "|guest", false},
        {"the user holds the keys", "|staff", "|staff", "|Staff", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTopic> parent = Child(root, "Shelf", {{"LinkKeys", c.parentLinkKeys}});
        Child(parent, "Item", {{"EditKeys", c.topicEditKeys}});
        system->UserKeys(c.userKeys);
        CTopic* top = Expanded();
        CTopic* shelf = ChildNamed(top, "Shelf");
        Toggle(*session, shelf);
        gui::ClearMessageBoxAnswers();
        gui::QueueMessageBoxAnswer(gui::IDYES);
        const auto boxes = Discard(ChildNamed(shelf, "Item"));
        EXPECT_EQ(boxes.size(), c.discarded ? 1u : 0u);
        EXPECT_EQ(IsChildOf("Item", "Shelf"), !c.discarded);
        EXPECT_EQ(ChildNamed(shelf, "Item") == nullptr, c.discarded);
        session->Close();
        app->RemoveChild(session);
        session = nullptr;
        system->UserKeys("");
        CBookSession::FirstSession(true);
        // The next case starts from a book without these topics.
        book->Close();
        std::filesystem::remove(dir / "book.tov");
        book = MakeBook(dir / "book.tov");
        root = MakeRoot(book);
    }
}

// A book that holds neither "Root" nor "_manifest_" (as a script may make one) has no manifest
// template: a topic added or discarded in it takes the two properties every topic needs.
TEST_F(SessionTree, ABookWithoutATemplateStillAddsAndDiscardsTopics) {
    TPtr<CLocalBook> bare = MakeBook(dir / "bare.tov");
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(bare);
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Top", "Top", "", ""));
    bare->SetManifestTemplate(TPtr<CStrList>());
    session = new CBookSession(app, new CRect, WDW_FRAME, "Bare book");
    session->SetTopicName("Top");
    session->SetBook(bare);
    ASSERT_TRUE(session->Open());
    ASSERT_FALSE(bare->GetManifestTemplate());
    CTopic* top = Tree(*session);

    // Add topic: the dialog's title is the new topic's.
    system->Topic(top);
    gui::test::RunDialogsForReal(true);
    gui::test::Type("Newcomer");
    gui::test::Key(gui::VK_RETURN);
    CEvent::Send(session.Ptr(), nullptr, WDE_ADDCHILD, nullptr, 0);
    gui::test::RunDialogsForReal(false);
    ASSERT_EQ(ChildTexts(top), Texts{"Newcomer"});
    CTopic* newcomer = ChildNamed(top, "Newcomer");
    TPtr<CManifest> manifest = newcomer->ReadManifest(bare, newcomer->GetRef());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Title(), "Newcomer");
    EXPECT_EQ(manifest->GetManifestField("Name"), newcomer->GetName());

    // Discarding makes the book's "Discards" topic, which holds the topic then.
    gui::QueueMessageBoxAnswer(gui::IDYES);
    Discard(newcomer);
    EXPECT_TRUE(ChildTexts(top).empty());
    TPtr<CTopic> discards = maker->ReadNamedTopic(TPtr<CBook>(), "", "Discards");
    ASSERT_TRUE(discards);
    EXPECT_EQ(discards->GetManifest()->Title(), "Discards");
    session->Close();
    app->RemoveChild(session);
    session = nullptr;
    bare->Close();
}

}  // namespace
