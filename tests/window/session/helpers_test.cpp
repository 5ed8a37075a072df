// The session's helpers: the error reporters, the window places read at opening, the cascade
// of new windows and the search text's operators.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/window/session/sessiontest.h"

namespace {

using sessiontest::BoxesOf;
using sessiontest::SessionTest;

class SessionHelpers : public SessionTest {
protected:
    // Opens the named topic's text from the tree window as a user does; the text window of the
    // session that is not among `opened` (null when none opened).
    CWindow* openText(CBookSessionTreeWindow* tree, const char* name,
                      const std::vector<CWindow*>& opened = {}) {
        TPtr<CTopic> reader = new CTopic;
        reader->SetBook(book);
        TPtr<CTopic> topic = reader->ReadNamedTopic(TPtr<CBook>(), "", name);
        if (!topic) return nullptr;
        system->Window(tree);
        system->Topic(topic.Ptr());
        BoxesOf([&] { CEvent::Send(session.Ptr(), tree, WDE_EDITBODY, nullptr, 0); });
        CWindow* text = nullptr;
        for (CItem* child = session->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CReceiver*>(child);
            if (window->Isa(iBookSessionTextWindow) &&
                std::find(opened.begin(), opened.end(), window) == opened.end())
                text = static_cast<CWindow*>(window);
        }
        return text;
    }
    // Opens the topics' texts in turn, each a window of its own, and gives the windows and their
    // top left corners as they opened.
    std::vector<CWindow*> openEach(CBookSessionTreeWindow* tree,
                                   std::initializer_list<const char*> names,
                                   std::vector<std::vector<int32_t>>& places) {
        std::vector<CWindow*> opened;
        for (const char* name : names) {
            SCOPED_TRACE(name);
            CWindow* text = openText(tree, name, opened);
            EXPECT_TRUE(text && text->IsOpen());
            if (!text) break;
            opened.push_back(text);
            const TPtr<CRect> outer = text->GetWindowRect();
            places.push_back({outer->Left(), outer->Top()});
        }
        return opened;
    }
};

TEST_F(SessionHelpers, ReportersShowAnErrorAndAnswerWhetherThereWasOne) {
    TPtr<CTopic> failing = new CTopic;
    failing->Error(2412);
    TPtr<CFile> file = new CFile("nowhere");
    const struct {
        const char* name;
        std::function<bool()> report;
        bool shown;
        const char* title;
        const char* text;
    } cases[] = {
        {"code 0", [] { return CSessionReports::error(0, "Title", "Text"); }, false, "", ""},
        {"no title, no text", [] { return CSessionReports::error(7, "", ""); }, true, "Tolvane",
         "Error 7 encountered"},
        {"title and text", [] { return CSessionReports::error(7, "Saving", "It failed"); }, true,
         "Saving", "It failed (7)"},
        {"no file", [] { return CSessionReports::fileError(TPtr<CFile>(), "", ""); }, true,
         "Tolvane", "Error 2000 encountered"},
        {"a file without error", [&] { return CSessionReports::fileError(file, "", ""); }, false,
         "", ""},
        {"no book", [] { return CSessionReports::bookError(TPtr<CBook>(), "", ""); }, true,
         "Tolvane", "Error 2300 encountered"},
        {"no topic", [] { return CSessionReports::topicError(nullptr, "", ""); }, true, "Tolvane",
         "Error 2600 encountered"},
        {"a topic's error", [&] { return CSessionReports::topicError(failing.Ptr(), "", "x"); },
         true, "Tolvane", "x (2412)"},
        {"a topic's error is told once",
         [&] { return CSessionReports::topicError(failing.Ptr(), "", ""); }, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool answer = !c.shown;
        const auto boxes = BoxesOf([&] { answer = c.report(); });
        EXPECT_EQ(answer, c.shown);
        ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u);
        if (!c.shown) continue;
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].text, c.text);
    }
}

// Places come from the book's header when it has "tocPlace", else from the preferences, and
// stay inside the 1024 x 768 screen. What they leave out comes from the place the class starts
// from (20, 20, 250, 500): a window is never of no size.
TEST_F(SessionHelpers, WindowPlacesAreReadAndKeptInsideTheScreen) {
    const std::string padded = "40,30" + std::string(700, ' ');
    const struct {
        const char* name;
        const char* tocPlace;  // null: no such header field
        const char* tocSize;
        std::string place;
        const char* size;
        std::vector<int32_t> tree;
    } cases[] = {
        {"the preferences", nullptr, nullptr, "40,30", "300,400", {40, 30, 300, 400}},
        {"the header", "10,20", "200,250", "40,30", "300,400", {10, 20, 200, 250}},
        {"a header place without a size", "10,20", nullptr, "40,30", "300,400", {10, 20, 250, 500}},
        {"no place or size in the preferences", nullptr, nullptr, "", "", {20, 20, 250, 500}},
        {"a size without a place", nullptr, nullptr, "", "300,400", {20, 20, 300, 400}},
        {"past the right edge", nullptr, nullptr, "900,30", "300,400", {716, 30, 300, 400}},
        {"past the bottom", nullptr, nullptr, "40,600", "300,400", {40, 360, 300, 400}},
        {"above and left of the screen", nullptr, nullptr, "-50,-20", "300,400", {0, 0, 300, 400}},
        {"wider than the screen", nullptr, nullptr, "40,30", "1500,400", {0, 30, 1500, 400}},
        {"texts of any length", nullptr, nullptr, padded, "300,400", {40, 30, 300, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CLocalBook> made = MakeBook(dir / (std::string(c.name) + ".tov"));
        if (c.tocPlace) made->PutInfoField("tocPlace", c.tocPlace);
        if (c.tocSize) made->PutInfoField("tocSize", c.tocSize);
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference("windows/treewindow", "place",
                                                               c.place.c_str()));
        ASSERT_TRUE(
            CPreferences::GetInstance()->SetPreference("windows/treewindow", "size", c.size));
        TPtr<CBookSession> placed = new CBookSession(app, new CRect, WDW_FRAME, "Places");
        placed->SetBook(made);
        placed->initGUI();
        const TPtr<CRect> tree = placed->GetTreePlace();
        EXPECT_EQ((std::vector<int32_t>{tree->Left(), tree->Top(), tree->Wide(), tree->High()}),
                  c.tree);
        const CBookSession::Place kept = CBookSession::TreeWindowPlace();
        EXPECT_EQ((std::vector<int32_t>{kept.x, kept.y, kept.w, kept.h}), c.tree);
        app->RemoveChild(placed);
        made->Close();
    }
}

TEST_F(SessionHelpers, TheTextPlaceBecomesTheApplicationsDefault) {
    TPtr<CBookSession> placed = new CBookSession(app, new CRect, WDW_FRAME, "Places");
    placed->SetBook(book);
    placed->initGUI();
    const TPtr<CRect> text = placed->GetTextPlace();
    EXPECT_EQ(text->GetRect(), ",360,30,400,300");
    EXPECT_EQ(app->GetDefaultRect()->GetRect(), ",360,30,400,300");
    const CBookSession::Place kept = CBookSession::TextWindowPlace();
    EXPECT_EQ((std::vector<int32_t>{kept.x, kept.y, kept.w, kept.h}),
              (std::vector<int32_t>{360, 30, 400, 300}));
}

// Text windows the preferences give no place and size: each opens at the size the class starts
// from (640 x 480), one cascade step on from the tree window the user acted in, the next one a
// step further, so that none hides another. A user who may not edit gets the same place.
TEST_F(SessionHelpers, TextWindowsWithoutAPlaceCascadeFromTheTreeWindow) {
    CPreferences* prefs = CPreferences::GetInstance();
    ASSERT_TRUE(prefs->SetPreference("windows/textwindow", "place", ""));
    ASSERT_TRUE(prefs->SetPreference("windows/textwindow", "size", ""));
    Child(root, "More", {}, {"more"});
    Child(root, "Guarded", {{"EditKeys", "admin"}}, {"guarded"});
    session = OpenSession();
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    ASSERT_EQ(tree->GetWindowRect()->Left(), 40);
    ASSERT_EQ(tree->GetWindowRect()->Top(), 30);
    system->DoEvents(false);
    std::vector<std::vector<int32_t>> places;
    for (const char* name : {"Notes", "More", "Guarded"}) {
        SCOPED_TRACE(name);
        CWindow* text = openText(tree, name);
        ASSERT_TRUE(text && text->IsOpen());
        EXPECT_TRUE(text->IsWindowVisible());
        const TPtr<CRect> outer = text->GetWindowRect();
        const TPtr<CRect> client = text->GetClientRect();
        places.push_back({outer->Left(), outer->Top(), client->Wide(), client->High()});
    }
    system->DoEvents(true);
    EXPECT_EQ(places, (std::vector<std::vector<int32_t>>{
                          {60, 50, 640, 480}, {80, 70, 640, 480}, {100, 90, 640, 480}}));
}

// Text windows of different topics at the preferences' place (360,30): each one opens a cascade
// step on from the windows already open, and so does a topic whose own Rect is taken.
TEST_F(SessionHelpers, TextWindowsOfTwoTopicsAreNotPutAtOnePlace) {
    Child(root, "More", {}, {"more"});
    Child(root, "Placed", {{"Rect", "360,30,200,100"}}, {"placed"});
    session = OpenSession();
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    system->DoEvents(false);
    std::vector<std::vector<int32_t>> places;
    ASSERT_EQ(openEach(tree, {"Notes", "More", "Placed"}, places).size(), 3u);
    system->DoEvents(true);
    EXPECT_EQ(places, (std::vector<std::vector<int32_t>>{{360, 30}, {380, 50}, {400, 70}}));
}

// A book whose template is its root's manifest, cleared after a save gave that manifest a font,
// word wrap and a place, gives new topics those fields without values. Such a topic opens as a
// topic without them does: a cascade step on from the other windows, wrapped as the
// preferences say; a topic's own Wrap still decides.
TEST_F(SessionHelpers, ATopicWhoseWindowFieldsAreEmptyOpensAsATopicWithoutThem) {
    std::string prefsText = sessiontest::PreferencesText(dir / "lib.tov");
    prefsText.insert(std::string("<preferences>").size(), "<editor><wrap>yes</wrap></editor>");
    tltest::WriteText(prefsFile, prefsText);
    ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.c_str()));
    TPtr<CManifest> rootManifest = root->GetManifest();
    rootManifest->PutManifestField("Font", "DejaVu Sans,0,0,13");
    rootManifest->PutManifestField("Wrap", "No");
    rootManifest->PutManifestField("Rect", "0,0,520,360");
    ASSERT_TRUE(root->WriteManifest(book));
    Child(root, "Unwrapped", {{"Wrap", "No"}}, {"kept"});
    session = OpenSession();
    TPtr<CTopic> made = Child(root, "Kid2", {}, {"kid"});
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->GetManifest()->IsFieldPresent("Rect"));
    EXPECT_EQ(made->GetManifest()->GetManifestField("Rect"), "");
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    system->DoEvents(false);
    std::vector<std::vector<int32_t>> places;
    const std::vector<CWindow*> opened = openEach(tree, {"Notes", "Kid2", "Unwrapped"}, places);
    ASSERT_EQ(opened.size(), 3u);
    std::vector<bool> wrapped;
    for (CWindow* text : opened) wrapped.push_back(static_cast<CTextWindow*>(text)->Wrap());
    system->DoEvents(true);
    EXPECT_EQ(places, (std::vector<std::vector<int32_t>>{{360, 30}, {380, 50}, {400, 70}}));
    EXPECT_EQ(wrapped, (std::vector<bool>{true, true, false}));
}

// A later book's tree window would open where the first one's is: it opens a cascade step on.
TEST_F(SessionHelpers, ALaterBooksTreeWindowIsNotPutOverTheFirst) {
    TPtr<CLocalBook> other = MakeBook(dir / "other.tov");
    MakeRoot(other);
    session = OpenSession();
    TPtr<CBookSession> later = OpenSession(other);
    const TPtr<CRect> first = session->GetTreeWindow()->GetWindowRect();
    const TPtr<CRect> second = later->GetTreeWindow()->GetWindowRect();
    EXPECT_EQ((std::vector<int32_t>{first->Left(), first->Top()}), (std::vector<int32_t>{40, 30}));
    EXPECT_EQ((std::vector<int32_t>{second->Left(), second->Top()}),
              (std::vector<int32_t>{60, 50}));
    EXPECT_EQ(second->Wide(), first->Wide());
    EXPECT_EQ(second->High(), first->High());
    later->Close();
    app->RemoveChild(later);
    other->Close();
}

// A cascade step moves towards the middle of the screen (W = 1024, H = 768) and stays inside:
// x at most W - w - 20, y at most H - h - 50.
TEST_F(SessionHelpers, GetPlaceStepsTowardsTheMiddleWithinTheScreen) {
    const struct {
        const char* name;
        int16_t x, y, w, h;
        int16_t xAfter, yAfter;
    } cases[] = {
        {"upper left", 100, 100, 200, 300, 120, 120},
        {"lower right", 700, 500, 200, 100, 680, 480},
        {"exactly the middle moves right and down", 512, 384, 100, 100, 532, 404},
        {"pulled back from the far edges", 900, 700, 200, 100, 804, 618},
        {"negative", -40, -40, 200, 100, 0, 0},
        {"larger than the screen", 10, 10, 1100, 800, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t x = c.x;
        int16_t y = c.y;
        CBookSession::getPlace(20, x, y, c.w, c.h);
        EXPECT_EQ(x, c.xAfter);
        EXPECT_EQ(y, c.yAfter);
    }
}

TEST_F(SessionHelpers, InsertOpJoinsTheWordsOutsideQuotes) {
    const struct {
        const char* text;
        char op;
        const char* joined;
    } cases[] = {
        {"cats dogs", '|', "cats|dogs"},
        {"cats \"big dogs\" mice", '&', "cats&\"big dogs\"&mice"},
        {"'a b' `c d` e", '|', "'a b'|`c d`|e"},
        {"\"open quote runs on", '|', "\"open quote runs on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        CBookSession::insertOp(text, c.op);
        EXPECT_EQ(text, c.joined);
    }
}

}  // namespace
