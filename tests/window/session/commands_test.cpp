// The session's commands over the test book, driven by injected tree notifications.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/book/search.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/session/sessiontest.h"

namespace {

using sessiontest::ChildNamed;
using sessiontest::ChildTexts;
using sessiontest::SessionTest;
using wdtest::DialogWatch;
using Texts = std::vector<std::string>;

class SessionCommands : public SessionTest {
protected:
    void TearDown() override {
        gui::test::RunDialogsForReal(false);
        gui::ClearMessageBoxAnswers();
        SessionTest::TearDown();
    }
    CTopic* Expanded() {
        session = OpenSession();
        CTopic* top = Tree(*session);
        Toggle(*session, top);
        return top;
    }
    // A key pressed in the main tree with the node focused.
    bool Key(uint32_t key, CTree* node) {
        CBookSessionTreeWindow* tree = session->GetTreeWindow();
        TPtr<CKeyDownNotify> notice = new CKeyDownNotify(tree, new CPoint, key, 0, node);
        return CEvent::Send(session.Ptr(), tree, WDE_NKEYDOWN, notice.Ptr(), uintptr_t(notice.Ptr()));
    }
    // The last open tree window of the session besides its own: the one a search opened.
    CTreeWindow* SearchWindow() {
        CTreeWindow* results = nullptr;
        for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CReceiver*>(child);
            if (window->Isa(iTreeWindow) && window != session->GetTreeWindow() &&
                static_cast<CWindow*>(window)->IsOpen())
                results = static_cast<CTreeWindow*>(window);
        }
        return results;
    }
};

// Types the text into the first field of the next dialog and presses Return.
void Answer(const char* text) {
    gui::test::RunDialogsForReal(true);
    gui::test::Type(text);
    gui::test::Key(gui::VK_RETURN);
}

TEST_F(SessionCommands, KeysOfTheTreeActOnTheFocusedTopic) {
    CTopic* top = Expanded();
    CTopic* beta = ChildNamed(top, "Beta");
    ASSERT_TRUE(beta);

    // Space: the properties, written under the node lock; the tree text follows the title.
    Answer("Renamed");
    EXPECT_TRUE(Key(' ', beta));
    EXPECT_EQ(std::string(beta->GetTextPtr()), "Renamed");
    TPtr<CTopic> reread = beta->ReadNamedTopic(book, "", "Beta");
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->GetManifest()->Title(), "Renamed");
    // The lock went with the dialog: the node can be locked again.
    EXPECT_TRUE(book->Lock(beta->GetRef(), noWait));
    EXPECT_TRUE(book->Unlock(beta->GetRef()));

    // Insert: a new child under the focused topic, read in at once; its name is no title.
    Answer("Newcomer");
    EXPECT_TRUE(Key(WDE_INSERT, beta));
    ASSERT_EQ(ChildTexts(beta), Texts{"Newcomer"});
    CTopic* newcomer = ChildNamed(beta, "Newcomer");
    EXPECT_NE(newcomer->GetName(), "Newcomer");
    EXPECT_EQ(newcomer->GetName().size(), 32u);
    gui::test::RunDialogsForReal(false);

    // Delete: never the root; for another topic the discard question, and No keeps it.
    EXPECT_FALSE(Key(WDE_DELETE, top));
    gui::QueueMessageBoxAnswer(gui::IDNO);
    system->Topic(ChildNamed(top, "Alpha"));
    const auto boxes = sessiontest::BoxesOf([&] { Key(WDE_DELETE, ChildNamed(top, "Alpha")); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("you are about to discard \"Alpha\""), std::string::npos);
    EXPECT_TRUE(ChildNamed(top, "Alpha"));

    // D arms the next key as a switch letter: X is toggled, the key after goes to the table.
    const bool x = CArgs::FArg('X');
    EXPECT_TRUE(Key('D', beta));
    EXPECT_TRUE(session->KeyArmed());
    EXPECT_TRUE(Key('X', beta));
    EXPECT_EQ(CArgs::FArg('X'), !x);
    EXPECT_FALSE(session->KeyArmed());
    EXPECT_FALSE(Key('X', beta));
    if (CArgs::FArg('X') != x) (x ? CArgs::SetFArg('X') : CArgs::ClrFArg('X'));
}

// A topic shown in two rows: renamed through one, both show the new title.
TEST_F(SessionCommands, ARenamedTopicIsRelabelledInEveryRow) {
    CTopic* top = Expanded();
    CTopic* gamma = ChildNamed(top, "Gamma");
    Toggle(*session, gamma);
    CTopic* delta = ChildNamed(gamma, "Delta");
    ASSERT_TRUE(delta);
    Toggle(*session, delta, kExpandParents);
    CTopic* again = ChildNamed(delta, "Gamma");
    ASSERT_TRUE(again);
    Answer("Renamed");
    EXPECT_TRUE(Key(' ', again));
    gui::test::RunDialogsForReal(false);
    EXPECT_EQ(std::string(again->GetTextPtr()), "Renamed");
    EXPECT_EQ(std::string(gamma->GetTextPtr()), "Renamed");
    EXPECT_EQ(std::string(delta->GetTextPtr()), "Delta");
}

// Someone else holds the node: the dialog opens after the warning, and nothing changes, not
// even the tree text.
TEST_F(SessionCommands, PropertiesOfANodeHeldElsewhereChangeNothing) {
    CTopic* top = Expanded();
    CTopic* beta = ChildNamed(top, "Beta");
    TPtr<CLocalBook> other = booktest::OpenBook(dir / "book.tov");
    ASSERT_TRUE(other->Lock(beta->GetRef(), noWait));
    // Return ends the report of the refused lock and the warning; the dialog takes the title.
    gui::test::RunDialogsForReal(true);
    gui::test::Key(gui::VK_RETURN);
    gui::test::Key(gui::VK_RETURN);
    gui::test::Type("Renamed");
    gui::test::Key(gui::VK_RETURN);
    EXPECT_TRUE(Key(' ', beta));
    EXPECT_EQ(std::string(beta->GetTextPtr()), "Beta");
    TPtr<CTopic> reread = beta->ReadNamedTopic(book, "", "Beta");
    EXPECT_EQ(reread->GetManifest()->Title(), "Beta");
    EXPECT_TRUE(other->Unlock(beta->GetRef()));
    other->Close();
}

// Mouse actions reach scripts only from a tree view and as one of the six script events; the
// long label is the trimmed note, none for a blank one.
TEST_F(SessionCommands, MouseActionsAndLongLabels) {
    Child(root, "Noted", {{"Note", "  a note  "}});
    Child(root, "Blank", {{"Note", "   "}});
    CTopic* top = Expanded();
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    const struct {
        uintptr_t code;
        bool sent;
    } cases[] = {{WDS_MOUSEENTER, true}, {WDS_LMBUP, true}, {WDS_RMBDOWN, true}, {0, false}};
    CTopic* alpha = ChildNamed(top, "Alpha");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TPtr<CNotify> notice = new CNotify(tree, new CPoint, alpha, reinterpret_cast<void*>(c.code), 0);
        system->Topic(nullptr);
        CEvent::Send(session.Ptr(), tree, WDE_NNODEMOUSE, notice.Ptr(), uintptr_t(notice.Ptr()));
        EXPECT_EQ(system->Topic() == alpha, c.sent);
        TPtr<CNotify> fromText = new CNotify(session.Ptr(), new CPoint, alpha,
                                             reinterpret_cast<void*>(c.code), 0);
        EXPECT_FALSE(CEvent::Send(session.Ptr(), nullptr, WDE_NNODEMOUSE, fromText.Ptr(),
                                  uintptr_t(fromText.Ptr())));
    }
    for (const auto& [name, want] : {std::pair<const char*, const char*>{"Noted", "a note"},
                                     {"Blank", nullptr}}) {
        CTopic* node = ChildNamed(top, name);
        ASSERT_TRUE(node);
        TPtr<CTreeNotify> notice = new CTreeNotify(tree, new CPoint, node, node, 0);
        EXPECT_TRUE(CEvent::Send(session.Ptr(), tree, WDE_NLABELTIP, notice.Ptr(), uintptr_t(notice.Ptr())));
        std::unique_ptr<char[]> label(static_cast<char*>(notice->Data1()));
        if (want) {
            ASSERT_TRUE(label);
            EXPECT_STREQ(label.get(), want);
        } else {
            EXPECT_FALSE(label);
        }
    }
}

// "Title" after "SubTitle" in the manifest: each property gets its own entry's value.
TEST_F(SessionCommands, PropertiesWriteEachValueToItsOwnProperty) {
    Child(root, "Sub", {{"SubTitle", "Below"}});
    CTopic* top = Expanded();
    CTopic* node = ChildNamed(top, "Sub");
    ASSERT_TRUE(node);
    Answer("Above");
    system->Window(session->GetTreeWindow());
    system->Topic(node);
    EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_EDITNODE, nullptr, 0));
    TPtr<CTopic> reread = node->ReadNamedTopic(book, "", "Sub");
    EXPECT_EQ(reread->GetManifest()->Title(), "Above");
    EXPECT_EQ(reread->GetManifest()->GetManifestField("SubTitle"), "Below");
}

// A topic given a new title in its properties: its open text window shows the new title, and
// keeps showing its state before it.
TEST_F(SessionCommands, ARenamedTopicsTextWindowShowsItsNewTitle) {
    CTopic* top = Expanded();
    CTopic* notes = ChildNamed(top, "Notes");
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    system->DoEvents(false);
    system->Window(tree);
    system->Topic(notes);
    EXPECT_TRUE(CEvent::Send(session.Ptr(), tree, WDE_EDITBODY, nullptr, 0));
    CBookSessionTextWindow* text = nullptr;
    for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
        if (static_cast<CReceiver*>(child)->Isa(iBookSessionTextWindow))
            text = static_cast<CBookSessionTextWindow*>(child);
    }
    ASSERT_TRUE(text);
    text->Edit("new ");
    EXPECT_EQ(text->GetText(), "* Notes");
    Answer("Renamed");
    system->Window(tree);
    system->Topic(notes);
    EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_EDITNODE, nullptr, 0));
    EXPECT_EQ(std::string(notes->GetTextPtr()), "Renamed");
    EXPECT_EQ(text->GetText(), "* Renamed");
    // The closing question names the new title too.
    gui::test::RunDialogsForReal(false);
    gui::QueueMessageBoxAnswer(gui::IDNO);
    const auto boxes = sessiontest::BoxesOf([&] { EXPECT_TRUE(text->Close()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Content of \"* Renamed\" has changed.\nDo you want to save?");
    system->DoEvents(true);
}

TEST_F(SessionCommands, SearchTextsBecomeExpressions) {
    const struct {
        const char* typed;
        bool any, all;
        const char* want;
    } cases[] = {
        {"  foo    bar ", true, false, "foo|bar"},
        {"foo \"big  cat\" bar", true, false, "foo|\"big cat\"|bar"},
        {"foo bar", false, true, "foo&bar"},
        {"foo - bar", false, false, "foo - bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CBookSession::SearchExpression(c.typed, c.any, c.all), c.want);
    }
}

// Two titles with ANY: both hits under a search topic in a new "Search Results" window, and no
// message box on the way (the search topic is no node: it has no manifest to read); a search
// text of any length is taken.
TEST_F(SessionCommands, ASearchShowsItsHitsInSearchResults) {
    CTopic* top = Expanded();
    system->Topic(top);
    for (const std::string& typed : {std::string("Alpha Beta"), "Alpha " + std::string(2000, 'q')}) {
        char* text = new char[typed.size() + 1];
        typed.copy(text, typed.size());
        text[typed.size()] = '\0';
        const auto boxes = sessiontest::BoxesOf([&] {
            EXPECT_TRUE(
                CEvent::Send(session.Ptr(), nullptr, WDE_SEARCHBOOK, nullptr, uintptr_t(text)));
        });
        // The search dialog only.
        for (const sessiontest::Box& box : boxes) EXPECT_EQ(box.title, "Search") << box.text;
        CTreeWindow* results = SearchWindow();
        // A word longer than a key is no search: nothing is shown, and nothing overflows.
        if (typed.size() > 1024) {
            EXPECT_FALSE(results);
            continue;
        }
        ASSERT_TRUE(results);
        EXPECT_EQ(std::string(results->GetTextPtr()), "Search Results");
        CTree* found = results->GetTree().Ptr();
        EXPECT_EQ(std::string(found->GetTextPtr()), "Search: " + CBookSession::SearchExpression(typed, true, false));
        if (typed == "Alpha Beta") {
            EXPECT_EQ(ChildTexts(found), (Texts{"Alpha", "Beta"}));
            Shot(results, "session_search_results");
        }
        EXPECT_TRUE(session->ForgetWindow(results));
        results->Close();
    }
}

// Many hits: the window lists each with the title and in the place ReadSearch gives it, walked
// row by row with the arrow key and reached at once with End; a hit whose manifest went after the
// window opened shows as a corrupt topic when it is reached, and Return opens a hit's text.
TEST_F(SessionCommands, ManySearchResultsAreWalkedByKeysInReadSearchOrder) {
    constexpr int32_t kMany = 150;
    // Titles out of order, each with the alias the search finds and a text to open.
    tltest::WriteText(dir / "notes.txt", "a line\n");
    for (int32_t i = 0; i < kMany; ++i) {
        TPtr<CTopic> hit =
            Child(root, "Many " + std::to_string(i * 37 % kMany), {{"Source", "notes.txt"}});
        ASSERT_TRUE(hit->AddAlias(TPtr<CBook>(), "", AliasType, "Many"));
    }
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "Many", false);
    ASSERT_TRUE(hits);
    TPtr<CTopic> eager = new CTopic;
    eager->SetBook(book);
    ASSERT_TRUE(eager->ReadSearch(hits, "", "", ""));
    const Texts expected = ChildTexts(eager.Ptr());
    ASSERT_EQ(expected.size(), size_t(kMany));

    session = OpenSession();
    ASSERT_TRUE(session->ShowFinds("Search: Many", hits));
    pump();
    CTreeWindow* results = SearchWindow();
    ASSERT_TRUE(results);
    CTree* found = results->GetTree().Ptr();
    EXPECT_EQ(ChildTexts(found), expected);
    Shot(results, "session_search_results_many");

    CTopic* gone = ChildNamed(found, expected[kMany / 2]);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(
        book->WritePart(gone->GetRef(), 0, TPtr<CAtom>(sessiontest::Lines({"no manifest"})), ""));
    gui::SetFocus(results->GetWindowPtr());
    Texts walked;
    for (int32_t i = 0; i < kMany; ++i) {
        gui::test::Key(gui::VK_DOWN);
        pump();
        walked.push_back(results->GetSelection()->GetText());
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(gone->GetTitle(), CTopic::kCorrupt);
    EXPECT_EQ(std::string(gone->GetTextPtr()), expected[kMany / 2]);

    gui::test::Key(gui::VK_HOME);
    gui::test::Key(gui::VK_END);
    pump();
    CTree* last = found->GetChild(kMany).Ptr();
    EXPECT_EQ(results->GetSelection().Ptr(), last);
    TPtr<CRect> row;
    ASSERT_TRUE(results->GetItemRect(TPtr<CTree>(last), true, row));
    EXPECT_LE(row->Bottom(), results->GetClientRect()->Bottom());
    Shot(results, "session_search_results_end");

    gui::test::Key(gui::VK_RETURN);
    pump();
    size_t texts = 0;
    for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
        auto* window = static_cast<CReceiver*>(child);
        if (window->Isa(iBookSessionTextWindow) &&
            static_cast<CBookSessionTextWindow*>(window)->GetTopic()->GetName() ==
                static_cast<CTopic*>(last)->GetName())
            ++texts;
    }
    EXPECT_EQ(texts, 1u);
    EXPECT_TRUE(session->ForgetWindow(results));
    results->Close();
}

// A second window over many hits, filled from the facts the first one kept, makes its rows as
// they are reached: it shows the same first page, the same rows walked by keys, the same last
// row at End, and the same children to a walk of its topic, as the first window and ReadSearch.
TEST_F(SessionCommands, ASecondWindowOfManyHitsShowsWhatTheFirstShowed) {
    constexpr int32_t kMany = 150;
    for (int32_t i = 0; i < kMany; ++i) {
        TPtr<CTopic> hit = Child(root, "Many " + std::to_string(i * 37 % kMany));
        ASSERT_TRUE(hit->AddAlias(TPtr<CBook>(), "", AliasType, "Many"));
    }
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "Many", false);
    ASSERT_TRUE(hits);
    session = OpenSession();
    // What a window shows: its rows, its first page, the rows walked down by keys, the row End
    // reaches, and the children's texts as a walk of the links meets them.
    auto shown = [&] {
        Texts seen;
        EXPECT_TRUE(session->ShowFinds("Search: Many", hits));
        pump();
        CTreeWindow* results = SearchWindow();
        if (!results) return seen;
        seen.push_back(std::to_string(results->NumberVisible()));
        for (TPtr<CTree> row = results->GetTopVisible(); row; row = results->GetNextVisible(row))
            seen.push_back("page " + row->GetText());
        gui::SetFocus(results->GetWindowPtr());
        for (int32_t i = 0; i < kMany; ++i) {
            gui::test::Key(gui::VK_DOWN);
            pump();
            seen.push_back(results->GetSelection()->GetText());
        }
        gui::test::Key(gui::VK_HOME);
        gui::test::Key(gui::VK_END);
        pump();
        seen.push_back("end " + results->GetSelection()->GetText());
        for (const std::string& text : ChildTexts(results->GetTree().Ptr())) seen.push_back(text);
        EXPECT_TRUE(session->ForgetWindow(results));
        results->Close();
        return seen;
    };
    TPtr<CTopic> eager = new CTopic;
    eager->SetBook(book);
    ASSERT_TRUE(eager->ReadSearch(hits, "", "", ""));
    const Texts first = shown();
    ASSERT_GT(first.size(), size_t(2 * kMany));
    EXPECT_EQ(Texts(first.end() - kMany, first.end()), ChildTexts(eager.Ptr()));
    EXPECT_EQ(shown(), first);
}

// One search window after another over the same hits: each lists what a fresh read of the
// book lists then, a hit retitled or given a child between two searches included.
TEST_F(SessionCommands, EachSearchWindowShowsTheBookAsItIsThen) {
    std::map<std::string, TPtr<CTopic>> made;
    for (const char* title : {"Plum", "Fig", "Kiwi"}) {
        made[title] = Child(root, title);
        ASSERT_TRUE(made[title]->AddAlias(TPtr<CBook>(), "", AliasType, "Fruit"));
    }
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "Fruit", false);
    ASSERT_TRUE(hits);
    session = OpenSession();
    // Each child as its text, image and number of children.
    auto rowsOf = [](CTree* node) {
        Texts rows;
        for (CItem* hit = node->HeadRaw(); hit; hit = hit->NextRaw()) {
            auto* topic = static_cast<CTopic*>(hit);
            rows.push_back(topic->GetText() + "|" + std::to_string(topic->GetNormalImage()) + "|" +
                           std::to_string(topic->CList::Number()));
        }
        return rows;
    };
    // The rows of a new search window.
    auto shown = [&] {
        EXPECT_TRUE(session->ShowFinds("Search: Fruit", hits));
        pump();
        CTreeWindow* results = SearchWindow();
        if (!results) return Texts();
        const Texts rows = rowsOf(results->GetTree().Ptr());
        EXPECT_TRUE(session->ForgetWindow(results));
        results->Close();
        return rows;
    };
    // The rows a fresh read of the hits gives.
    auto read = [&] {
        TPtr<CTopic> eager = new CTopic;
        eager->SetBook(book);
        EXPECT_TRUE(eager->ReadSearch(hits, "", "", ""));
        return rowsOf(eager.Ptr());
    };
    const Texts first = shown();
    EXPECT_EQ(first, read());
    EXPECT_EQ(shown(), first);
    made["Fig"]->GetManifest()->PutManifestField("Title", "Quince");
    ASSERT_TRUE(made["Fig"]->WriteManifest(TPtr<CBook>()));
    Child(made["Kiwi"], "Seed");
    const Texts changed = shown();
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed, read());
}

// A closed search window leaves the session, with its topics, however it was closed; one held
// elsewhere still answers, and a window that stays open, and the main tree, stay.
TEST_F(SessionCommands, AClosedSearchWindowLeavesTheSession) {
    for (const char* title : {"Plum", "Fig", "Kiwi"})
        ASSERT_TRUE(Child(root, title)->AddAlias(TPtr<CBook>(), "", AliasType, "Fruit"));
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "Fruit", false);
    ASSERT_TRUE(hits);
    session = OpenSession();
    const int32_t children = session->Children()->Number();
    struct Case {
        const char* name;
        std::function<void(CWindow&)> close;
    };
    const Case cases[] = {
        {"the close command", [](CWindow& window) {
             EXPECT_TRUE(CEvent::Send(&window, nullptr, WDE_CLOSE, nullptr, 0));
         }},
        {"Close", [](CWindow& window) { EXPECT_TRUE(window.Close()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t round = 0; round < 3; ++round) {
            EXPECT_TRUE(session->ShowFinds("Search: Fruit", hits));
            pump();
            CTreeWindow* results = SearchWindow();
            ASSERT_TRUE(results);
            EXPECT_EQ(session->Children()->Number(), children + 1);
            const TPtr<CTree> topics = results->GetTree();
            c.close(*results);
            pump();
            EXPECT_EQ(session->Children()->Number(), children);
            EXPECT_TRUE(topics->HeldOnly(1));
        }
    }

    // A holder's window is closed and out of the session, and still answers.
    EXPECT_TRUE(session->ShowFinds("Search: Fruit", hits));
    pump();
    TPtr<CWindow> held(SearchWindow());
    ASSERT_TRUE(held);
    const TPtr<CTree> topics = static_cast<CTreeWindow*>(held.Ptr())->GetTree();
    EXPECT_TRUE(held->Close());
    EXPECT_FALSE(held->IsOpen());
    EXPECT_FALSE(held->Parent());
    EXPECT_EQ(std::string(held->GetTextPtr()), "Search Results");
    EXPECT_EQ(static_cast<CTreeWindow*>(held.Ptr())->GetTree().Ptr(), topics.Ptr());
    EXPECT_EQ(ChildTexts(topics.Ptr()).size(), 3u);
    EXPECT_TRUE(held->Close());
    EXPECT_EQ(session->Children()->Number(), children);

    // Of two windows, the one closed goes; the open one and the main tree stay.
    EXPECT_TRUE(session->ShowFinds("Search: Fruit", hits));
    pump();
    CTreeWindow* first = SearchWindow();
    EXPECT_TRUE(session->ShowFinds("Search: Fruit", hits));
    pump();
    CTreeWindow* second = SearchWindow();
    ASSERT_TRUE(first && second && first != second);
    EXPECT_TRUE(first->Close());
    EXPECT_EQ(session->Children()->Number(), children + 1);
    EXPECT_TRUE(session->IsChild(second));
    EXPECT_TRUE(second->IsOpen());
    EXPECT_TRUE(session->GetTreeWindow()->IsOpen());
    EXPECT_TRUE(session->IsChild(session->GetTreeWindow()));
    EXPECT_TRUE(second->Close());
    EXPECT_EQ(session->Children()->Number(), children);
}

TEST_F(SessionCommands, AliasesLoseTheirQuotes) {
    const struct {
        const char* typed;
        const char* want;
    } cases[] = {{"'Main page'", "Main page"}, {" \"Main page ", "Main page"},
                 {"Main page'", "Main page"}, {"plain", "plain"}};
    for (const auto& c : cases) EXPECT_EQ(CBookSession::CleanAlias(c.typed), c.want) << c.typed;

    CTopic* top = Expanded();
    system->Topic(ChildNamed(top, "Gamma"));
    Answer("'Main page'");
    EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_ADDALIAS, nullptr, 0));
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "'Main page'", false);
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->Number(), 1);
}

// An alias added says so, and where it leads.
TEST_F(SessionCommands, AnAddedAliasSaysWhereItLeads) {
    CTopic* top = Expanded();
    system->Topic(ChildNamed(top, "Gamma"));
    // The dialog is answered by the keys typed; the boxes after it answer at once.
    TPtr<DialogWatch> watch = new DialogWatch([] { gui::test::RunDialogsForReal(false); });
    CEvent::Post(watch, nullptr, WDE_OPEN, nullptr, 0);
    Answer("Main page");
    const auto boxes = sessiontest::BoxesOf(
        [&] { EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_ADDALIAS, nullptr, 0)); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Add Alias");
    EXPECT_EQ(boxes[0].text, "\"Main page\" now leads to \"Gamma\"");
}

// A user who may not link under a topic adds neither a child nor an alias to it.
TEST_F(SessionCommands, ChildrenAndAliasesNeedTheRightToLink) {
    Child(root, "Locked", {{"LinkKeys", "admin"}});
    CTopic* top = Expanded();
    CTopic* node = ChildNamed(top, "Locked");
    ASSERT_TRUE(node);
    system->UserKeys("guest");
    system->Topic(node);
    Answer("Intruder");
    EXPECT_TRUE(Key(WDE_INSERT, node));
    Answer("Intruder");
    EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_ADDALIAS, nullptr, 0));
    gui::test::RunDialogsForReal(false);
    system->UserKeys("");
    Toggle(*session, node);
    EXPECT_TRUE(ChildTexts(node).empty());
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(book));
    TPtr<CFindList> hits = search->Search("", "Intruder", false);
    EXPECT_TRUE(!hits || hits->IsEmpty());
}

// A topic of another book copied under a target becomes a child of the target, reached again
// through the target's children; its body comes along.
TEST_F(SessionCommands, ATopicOfAnotherBookBecomesAChildOfTheTarget) {
    TPtr<CLocalBook> other = booktest::OpenBook(dir / "lib.tov");
    TPtr<CTopic> reader = new CTopic;
    reader->SetBook(other);
    TPtr<CTopic> shelf = reader->ReadNamedTopic(TPtr<CBook>(), "", "Shelf");
    ASSERT_TRUE(shelf);
    ASSERT_TRUE(shelf->WriteBody(TPtr<CBook>(other), "", TPtr<CAtom>(sessiontest::Lines({"on the shelf"}))));
    CTopic* top = Expanded();
    CTopic* beta = ChildNamed(top, "Beta");
    EXPECT_TRUE(session->handleXBook(beta, shelf.Ptr()));
    Toggle(*session, beta);
    ASSERT_EQ(ChildTexts(beta), Texts{"Shelf"});
    TPtr<CAtom> body = ChildNamed(beta, "Shelf")->ReadBody(book, "");
    ASSERT_TRUE(body && body->Isa(iStrList));
    EXPECT_EQ(sessiontest::LinesOf(tlCast<CStrList>(body)), Texts{"on the shelf"});
    other->Close();
}

// The first session's own window is never shown; the dialogs of its commands are made under it
// and show all the same while the user answers them.
TEST_F(SessionCommands, TheFirstSessionsDialogsShow) {
    CTopic* top = Expanded();
    CTopic* node = ChildNamed(top, "Beta");
    ASSERT_TRUE(node);
    ASSERT_FALSE(session->IsWindowVisible());
    struct Case {
        const char* name;
        uint32_t command;
        const char* title;
    };
    const Case cases[] = {
        {"Insert", WDE_ADDCHILD, "Add Child to Beta"},
        {"Add alias", WDE_ADDALIAS, "Add Alias"},
        {"Properties", WDE_EDITNODE, "Beta Properties"},
        {"Search", WDE_SEARCHBOOK, "Search"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        bool shown = false;
        TPtr<DialogWatch> watch = new DialogWatch([&] {
            for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
                if (!child->Isa(iDialog)) continue;
                auto* window = static_cast<CWindow*>(child);
                if (!window->IsOpen()) continue;
                seen = window->GetText();
                shown = gui::IsWindowVisible(window->GetWindowPtr());
            }
        });
        CEvent::Post(watch, nullptr, WDE_OPEN, nullptr, 0);
        // Nothing typed: the dialog ends as Escape does once the watch has looked.
        gui::test::RunDialogsForReal(true);
        system->Window(session->GetTreeWindow());
        system->Topic(node);
        EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, c.command, nullptr, 0));
        EXPECT_EQ(seen, c.title);
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(ChildTexts(node).empty()) << "every dialog was cancelled";
}

// The Add alias dialog says what its field asks for.
TEST_F(SessionCommands, TheAddAliasDialogLabelsItsField) {
    CTopic* node = ChildNamed(Expanded(), "Beta");
    ASSERT_TRUE(node);
    Texts labels;
    TPtr<DialogWatch> watch = new DialogWatch([&] {
        for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
            if (!child->Isa(iDialog) || !static_cast<CWindow*>(child)->IsOpen()) continue;
            for (CItem* inner = static_cast<CWindow*>(child)->HeadRaw(); inner;
                 inner = inner->NextRaw()) {
                if (inner->Isa(iStaticWindow))
                    labels.push_back(static_cast<CWindow*>(inner)->GetText());
            }
        }
    });
    CEvent::Post(watch, nullptr, WDE_OPEN, nullptr, 0);
    gui::test::RunDialogsForReal(true);
    system->Window(session->GetTreeWindow());
    system->Topic(node);
    EXPECT_TRUE(CEvent::Send(session.Ptr(), nullptr, WDE_ADDALIAS, nullptr, 0));
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Alias"), 1) << labels.size();
}

}  // namespace
