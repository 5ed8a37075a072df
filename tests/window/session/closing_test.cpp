// Closing a session with a changed text: the text windows ask first, and a Cancel keeps the
// session with every window and its text, whether the session itself, a later session's tree
// or the program's end closes it; the question names the book while two books are open.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/msgbox.h"
#include "tests/window/session/sessiontest.h"

namespace {

// The open dialog (or box) below the receiver; null when none is open.
CDialog* OpenDialogUnder(CReceiver* under) {
    for (CItem* child = under->HeadRaw(); child; child = child->NextRaw()) {
        auto* receiver = static_cast<CReceiver*>(child);
        if (auto* dialog = tlAs<CDialog>(receiver); dialog && dialog->IsOpen()) return dialog;
        if (CDialog* inner = OpenDialogUnder(receiver)) return inner;
    }
    return nullptr;
}

using sessiontest::BoxesOf;
using sessiontest::ChildNamed;
using sessiontest::LinesOf;
using sessiontest::SessionTest;
using wdtest::DialogWatch;

class SessionClosing : public SessionTest {
protected:
    void TearDown() override {
        CloseLater();
        SessionTest::TearDown();
    }

    // The texts dropped, the later session closed.
    void CloseLater() {
        for (const TPtr<CBookSessionTextWindow>& text : texts) {
            if (!text->IsOpen()) continue;
            gui::QueueMessageBoxAnswer(gui::IDNO);
            text->Close();
        }
        texts.clear();
        if (later) later->Close();
        later = nullptr;
        second = nullptr;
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

    // The call shows a dialog or box for real, and while it is up the step runs, as what the
    // user does meanwhile: the boxes the step brings answer at once (queued answers). Then
    // the dialog still up is answered so (none: 0).
    void WhileUp(const std::function<void()>& call, const std::function<void()>& step,
                 uint32_t answer) {
        bool ran = false;
        TPtr<DialogWatch> during = new DialogWatch([&] {
            ran = true;
            EXPECT_TRUE(OpenDialogUnder(app)) << "the step runs while a dialog is up";
            gui::test::RunDialogsForReal(false);
            step();
            CDialog* up = OpenDialogUnder(app);
            if (answer && up) CEvent::Send(up, nullptr, answer, nullptr, 0);
        });
        CEvent::Post(during, nullptr, WDE_OPEN, nullptr, 0);
        gui::test::RunDialogsForReal(true);
        call();
        gui::test::RunDialogsForReal(false);
        pump();
        EXPECT_TRUE(ran);
    }
    static bool CloseOf(CWindow* window) {
        return CEvent::Send(window, nullptr, WDE_CLOSE, nullptr, 0);
    }
    std::vector<std::string> ShelfBody() {
        return LinesOf(tlCast<CStrList>(Named(second, "Shelf")->ReadBody(second, "")));
    }

    std::vector<TPtr<CBookSessionTextWindow>> texts;
    TPtr<CLocalBook> second;
    TPtr<CBookSession> later;
};

struct AnswerCase {
    const char* name;
    uint32_t answer;
    bool closes;
    std::vector<std::string> body;
};

// A later book's tree closed while its text asks whether to save asks nothing more and waits
// for that answer: Yes saves and No drops the text, and either closes the text, the tree and
// the session; Cancel keeps all three with the text as typed.
TEST_F(SessionClosing, ATreeClosedWhileItsTextAsksWaitsForTheAnswer) {
    session = OpenSession();
    // Yes last: the book keeps what it saved.
    const AnswerCase cases[] = {
        {"No", WDE_NO, true, {}},
        {"Cancel", WDE_CANCEL, false, {}},
        {"Yes", WDE_YES, true, {"new"}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenLater());
        CBookSessionTreeWindow* tree = later->GetTreeWindow();
        CBookSessionTextWindow* text = ChangedText(*later, second, "Shelf");
        const auto boxes =
            BoxesOf([&] { WhileUp([&] { CloseOf(text); }, [&] { CloseOf(tree); }, c.answer); });
        EXPECT_EQ(boxes.size(), 0u) << "asked again";
        EXPECT_EQ(text->IsOpen(), !c.closes);
        EXPECT_EQ(tree->IsOpen(), !c.closes);
        EXPECT_EQ(later->IsOpened(), !c.closes);
        EXPECT_EQ(ShelfBody(), c.body);
        if (!c.closes) {
            EXPECT_TRUE(text->IsDirty());
            EXPECT_TRUE(text->HoldsLock());
        }
        CloseLater();
        EXPECT_TRUE(NodeFree(dir / "lib.tov", "Shelf"));
        EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
    }
}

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

// A text closed again while it asks whether to save asks nothing more: the one answer decides
// whether the text is saved and whether the window closes.
TEST_F(SessionClosing, ATextClosedAgainWhileItAsksLeavesItToTheAnswer) {
    session = OpenSession();
    const AnswerCase cases[] = {
        {"No", WDE_NO, true, {"ten"}},
        {"Cancel", WDE_CANCEL, false, {"ten"}},
        {"Yes", WDE_YES, true, {"tennew"}},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CBookSessionTextWindow* text = ChangedText(*session, book, "Notes");
        const auto boxes =
            BoxesOf([&] { WhileUp([&] { CloseOf(text); }, [&] { CloseOf(text); }, c.answer); });
        EXPECT_EQ(boxes.size(), 0u) << "asked again";
        EXPECT_EQ(text->IsOpen(), !c.closes);
        const std::vector<std::string> stored =
            LinesOf(tlCast<CStrList>(Named(book, "Notes")->ReadBody(book, "")));
        ASSERT_EQ(stored.size(), 12u);
        EXPECT_EQ(std::vector<std::string>{stored[9]}, c.body);
        CloseLater();
    }
    EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
}

// A later book's tree closed while its text's Find dialog is up closes the text, asking first
// (Yes saves it), and the dialog over the text ends as Escape would: the find stops there, in a
// text that only its session held.
TEST_F(SessionClosing, ATreeClosedUnderItsTextsFindDialogEndsTheDialog) {
    session = OpenSession();
    ASSERT_NO_FATAL_FAILURE(OpenLater());
    CBookSessionTreeWindow* tree = later->GetTreeWindow();
    CBookSessionTextWindow* text = ChangedText(*later, second, "Shelf");
    texts.clear();
    gui::QueueMessageBoxAnswer(gui::IDYES);
    const auto boxes = BoxesOf([&] {
        WhileUp([&] { CEvent::Send(text, text, WDE_FIND, nullptr, 0); }, [&] { CloseOf(tree); }, 0);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Closing Text Window");
    EXPECT_FALSE(OpenDialogUnder(app));
    EXPECT_FALSE(tree->IsOpen());
    EXPECT_FALSE(later->IsOpened());
    EXPECT_EQ(ShelfBody(), std::vector<std::string>{"new"});
}

// The same book opened a second time: its tree closed while its form asks whether to drop what
// was typed waits for that answer. No keeps the form, with the typing and the node's lock, and
// the tree; Yes closes the form and then the tree.
TEST_F(SessionClosing, ASecondCopysTreeClosedWhileItsFormAsksWaitsForTheAnswer) {
    const std::string xul = dir / "nameform.xul";
    tltest::WriteText(xul, std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
                               CFormWindow::XULNamespaceURI() +
                               "\"><xul:textbox id=\"name\"/></xul:window>\n");
    tltest::WriteText(dir / "names.txt", "a line\n");
    Child(root, "Named", {{"Source", "names.txt"}, {"Form", xul}});
    system->XULPath(dir.Path().c_str());
    system->CachePath(dir.Path().c_str());
    session = OpenSession();
    const struct {
        const char* name;
        uint32_t answer;
        bool closes;
    } cases[] = {{"No", WDE_NO, false}, {"Yes", WDE_YES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        second = booktest::OpenBook(dir / "book.tov");
        later = new CBookSession(app, new CRect, WDW_FRAME, "Second copy");
        later->SetBook(second);
        ASSERT_TRUE(later->Open());
        CBookSessionTreeWindow* tree = later->GetTreeWindow();
        Toggle(*later, Tree(*later));
        CTopic* named = ChildNamed(Tree(*later), "Named");
        ASSERT_TRUE(named);
        system->Window(tree);
        system->Topic(named);
        EXPECT_TRUE(CEvent::Send(later.Ptr(), nullptr, WDE_EDITBODY, nullptr, 0));
        TPtr<CFormWindow> form;
        for (CItem* child = later->HeadRaw(); child; child = child->NextRaw()) {
            if (child->Isa(iFormWindow)) form = static_cast<CFormWindow*>(child);
        }
        ASSERT_TRUE(form && form->IsOpen());
        form->Document()->GetElementById("name")->SetDirty(true, depthSelf);
        const auto boxes =
            BoxesOf([&] { WhileUp([&] { CloseOf(form); }, [&] { CloseOf(tree); }, c.answer); });
        EXPECT_EQ(boxes.size(), 0u) << "asked again";
        EXPECT_EQ(form->IsOpen(), !c.closes);
        EXPECT_EQ(tree->IsOpen(), !c.closes);
        EXPECT_EQ(later->IsOpened(), !c.closes);
        EXPECT_EQ(NodeFree(dir / "book.tov", "Named"), c.closes);
        if (form->IsOpen()) {
            gui::QueueMessageBoxAnswer(gui::IDYES);
            form->Close();
        }
        CloseLater();
    }
}

}  // namespace
