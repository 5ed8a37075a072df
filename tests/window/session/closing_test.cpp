// Closing a session with a changed text: the text windows ask first, and a Cancel keeps the
// session with every window and its text, whether the session itself, a later session's tree
// or the program's end closes it; the question names the book while two books are open.
#include <string>
#include <vector>

#include "platform/gui/msgbox.h"
#include "tests/window/session/sessiontest.h"

namespace {

using sessiontest::BoxesOf;
using sessiontest::ChildNamed;
using sessiontest::LinesOf;
using sessiontest::SessionTest;

class SessionClosing : public SessionTest {
protected:
    void TearDown() override {
        for (const TPtr<CBookSessionTextWindow>& text : texts) {
            if (!text->IsOpen()) continue;
            gui::QueueMessageBoxAnswer(gui::IDNO);
            text->Close();
        }
        texts.clear();
        if (later) later->Close();
        later = nullptr;
        second = nullptr;
        SessionTest::TearDown();
    }

    static TPtr<CTopic> Named(TPtr<CBook> in, const char* name) {
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(in);
        return maker->ReadNamedTopic(TPtr<CBook>(), "", name);
    }

    // A text window of the session on the named topic of the book, opened, with a word typed.
    CBookSessionTextWindow* ChangedText(CBookSession& in, TPtr<CBook> over, const char* name) {
        TPtr<CBookSessionTextWindow> text = new CBookSessionTextWindow(
            &in, new CRect(380, 60, 400, 240), WDW_FRAME, Named(over, name), name);
        EXPECT_TRUE(text->Open());
        text->Edit("new");
        EXPECT_TRUE(text->IsDirty());
        texts.push_back(text);
        return text.Ptr();
    }

    // A later session, "Second book", over the library book.
    void OpenLater() {
        second = booktest::OpenBook(dir / "lib.tov");
        ASSERT_TRUE(second);
        later = new CBookSession(app, new CRect, WDW_FRAME, "Second book");
        later->SetBook(second);
        ASSERT_TRUE(later->Open());
    }

    // Whether another handle of the book gets the topic's node lock (and gives it back).
    bool NodeFree(const std::string& file, const char* name) {
        TPtr<CLocalBook> other = booktest::OpenBook(file);
        TPtr<CRef> ref = Named(other, name)->GetRef();
        if (!other->Lock(ref, noWait)) return false;
        other->Unlock(ref);
        return true;
    }

    std::vector<TPtr<CBookSessionTextWindow>> texts;
    TPtr<CLocalBook> second;
    TPtr<CBookSession> later;
};

// Closing the first session asks once for its changed text; Cancel keeps the session open with
// its trees and the text, and closing its main tree still ends the program. The program's end
// (the application closing its windows) stops the same way, and goes through after No.
TEST_F(SessionClosing, CancelKeepsTheSessionWithEveryWindowAndItsText) {
    session = OpenSession();
    Toggle(*session, Tree(*session));
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    const TPtr<CBookSessionTreeWindow> gamma =
        session->openWindow(ChildNamed(Tree(*session), "Gamma"), 40, 40, 200, 200);
    CBookSessionTextWindow* text = ChangedText(*session, book, "Notes");
    const auto stayed = [&] {
        EXPECT_TRUE(session->IsOpened());
        EXPECT_TRUE(tree->IsOpen());
        EXPECT_TRUE(tree->GetQuitOnClose());
        EXPECT_TRUE(gamma->IsOpen());
        EXPECT_TRUE(text->IsOpen());
        EXPECT_TRUE(text->HoldsLock());
        // Typed where the manifest put the caret: after "ten".
        EXPECT_EQ(LinesOf(text->GetList())[9], "tennew");
    };

    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    auto boxes = BoxesOf([&] { EXPECT_TRUE(session->Close()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Closing Text Window");
    // One book is open: the question names the text alone.
    EXPECT_EQ(boxes[0].text,
              "Content of \"" + text->GetText() + "\" has changed.\nDo you want to save?");
    stayed();

    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    boxes = BoxesOf([&] { EXPECT_FALSE(app->CloseAll()); });
    EXPECT_EQ(boxes.size(), 1u);
    stayed();

    gui::QueueMessageBoxAnswer(gui::IDNO);
    boxes = BoxesOf([&] { EXPECT_TRUE(app->CloseAll()); });
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(session->IsOpened());
    EXPECT_FALSE(tree->IsOpen());
    EXPECT_FALSE(gamma->IsOpen());
    EXPECT_FALSE(text->IsOpen());
    EXPECT_TRUE(NodeFree(dir / "book.tov", "Notes"));
}

// A later session's tree that closes closes the session's text windows first, asking as they do
// and naming the book, since two books are open; Cancel keeps the tree and the text, Yes saves
// the text and closes the session, leaving the topic free.
TEST_F(SessionClosing, ALaterSessionsTreeAsksForItsTextsFirstAndStaysWhenOneStays) {
    session = OpenSession();
    ASSERT_NO_FATAL_FAILURE(OpenLater());
    CBookSessionTreeWindow* tree = later->GetTreeWindow();
    CBookSessionTextWindow* text = ChangedText(*later, second, "Shelf");

    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    auto boxes = BoxesOf([&] { EXPECT_TRUE(tree->Close()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Content of \"" + text->GetText() +
                                 "\" in \"Second book\" has changed.\nDo you want to save?");
    EXPECT_TRUE(later->IsOpened());
    EXPECT_TRUE(tree->IsOpen());
    EXPECT_TRUE(text->IsOpen());
    EXPECT_TRUE(text->HoldsLock());

    gui::QueueMessageBoxAnswer(gui::IDYES);
    boxes = BoxesOf([&] { EXPECT_TRUE(tree->Close()); });
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(text->IsOpen());
    EXPECT_FALSE(tree->IsOpen());
    EXPECT_FALSE(later->IsOpened());
    EXPECT_EQ(LinesOf(tlCast<CStrList>(Named(second, "Shelf")->ReadBody(second, ""))),
              std::vector<std::string>{"new"});
    EXPECT_TRUE(NodeFree(dir / "lib.tov", "Shelf"));
    // The first session is untouched.
    EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
}

// The program's end closes the later book first and the first book last: a Cancel for a later
// book's text leaves both books open, the first tree still ending the program; the first book's
// own question comes only once the later book has closed.
TEST_F(SessionClosing, TheProgramsEndClosesTheFirstBookLast) {
    session = OpenSession();
    ASSERT_NO_FATAL_FAILURE(OpenLater());
    CBookSessionTextWindow* first = ChangedText(*session, book, "Notes");
    CBookSessionTextWindow* shelf = ChangedText(*later, second, "Shelf");

    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    auto boxes = BoxesOf([&] { EXPECT_FALSE(app->CloseAll()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("\"Second book\""), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(session->IsOpened());
    EXPECT_TRUE(session->GetTreeWindow()->GetQuitOnClose());
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(later->IsOpened());
    EXPECT_TRUE(shelf->IsOpen());

    gui::QueueMessageBoxAnswer(gui::IDNO);
    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    boxes = BoxesOf([&] { EXPECT_FALSE(app->CloseAll()); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(later->IsOpened());
    EXPECT_TRUE(session->IsOpened());
    EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
    EXPECT_TRUE(first->IsOpen());
}

// A tree of the session other than its main tree closes alone, and a session's main tree that
// closes without a changed text closes its session without a question.
TEST_F(SessionClosing, OtherTreesCloseAloneAndAnUnchangedSessionClosesWithoutAQuestion) {
    session = OpenSession();
    ASSERT_NO_FATAL_FAILURE(OpenLater());
    Toggle(*later, Tree(*later));
    const TPtr<CBookSessionTreeWindow> shelf =
        later->openWindow(ChildNamed(Tree(*later), "Shelf"), 40, 40, 200, 200);
    EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(shelf->Close()); }).empty());
    EXPECT_FALSE(shelf->IsOpen());
    EXPECT_TRUE(later->IsOpened());
    EXPECT_TRUE(later->GetTreeWindow()->IsOpen());

    CBookSessionTreeWindow* tree = later->GetTreeWindow();
    EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(tree->Close()); }).empty());
    EXPECT_FALSE(tree->IsOpen());
    EXPECT_FALSE(later->IsOpened());
}

}  // namespace
