// Shared pieces of the book-session tests: an application that paints, the object factory, a
// preferences file, and a small book (Root with children out of order, one with a child of its
// own, one whose Source mounts a second book, and one with a body and the manifest fields a
// text window reads); the message boxes shown while a step runs, read from the debugger output.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/config/prefs.h"
#include "base/core/factory.h"
#include "tests/base/book/bookfiles.h"
#include "tests/window/system/simpletest.h"
#include "window/wendra.h"

namespace sessiontest {

// A message box as the debugger output tells it.
struct Box {
    std::string title;
    std::string text;
    int32_t answer = 0;
};

// The boxes shown between Start and Stop. The debugger output must be on from the start of the
// process (the first test file of the binary switches it on).
class Boxes {
public:
    void Start() { ::testing::internal::CaptureStderr(); }
    std::vector<Box> Stop() {
        const std::string output = ::testing::internal::GetCapturedStderr();
        static const std::regex line("MessageBox \"([^\"]*)\": ([\\s\\S]*?) -> (-?[0-9]+)\n");
        std::vector<Box> boxes;
        for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
             it != std::sregex_iterator(); ++it) {
            boxes.push_back({(*it)[1], (*it)[2], std::stoi((*it)[3])});
        }
        return boxes;
    }
};

// The boxes a call shows.
template <class Call>
std::vector<Box> BoxesOf(Call call) {
    Boxes boxes;
    boxes.Start();
    call();
    return boxes.Stop();
}

inline TPtr<CStrList> Lines(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

inline std::vector<std::string> LinesOf(TPtr<CStrList> list) {
    std::vector<std::string> lines;
    for (int32_t i = 1; list && i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
    return lines;
}

// The texts of a node's children, in tree order.
inline std::vector<std::string> ChildTexts(CTree* node) {
    std::vector<std::string> texts;
    for (CItem* item = node->HeadRaw(); item; item = item->NextRaw())
        texts.push_back(static_cast<CTree*>(item)->GetText());
    return texts;
}

inline CTopic* ChildNamed(CTree* node, const std::string& text) {
    for (CItem* item = node->HeadRaw(); item; item = item->NextRaw()) {
        if (static_cast<CTree*>(item)->GetText() == text) return static_cast<CTopic*>(item);
    }
    return nullptr;
}

// The preferences every test starts from; tests add to them with SetPreference.
inline std::string PreferencesText(const std::string& libraryFile) {
    return "<preferences>"
           "<windows><treewindow><place>40,30</place><size>300,400</size>"
           "<showbox>yes</showbox><showlines>yes</showlines></treewindow>"
           "<textwindow><place>360,30</place><size>400,300</size>"
           "<colors><text color=\"black\" bgcolor=\"white\"/></colors></textwindow></windows>"
           "<interface><editor scrollband=\"3\"/><discard>hide</discard></interface>"
           "<sourcetypes><type open=\"OPEN\">kiv:*</type>"
           "<type open=\"EDIT\">*.txt</type></sourcetypes>"
           "<books><book><name>lib</name><filename>" +
           libraryFile +
           "</filename></book></books>"
           "<remote><trusted> </trusted></remote>"
           "<menus><menubar name=\"treemenu\"><menu label=\"File\"><menupopup>"
           "<menuitem label=\"Discards\" command=\"Discards\"/>"
           "<menuitem label=\"Debug\" command=\"Debug\"/>"
           "</menupopup></menu></menubar>"
           "<menubar name=\"textmenu\"><menu label=\"Edit\"><menupopup>"
           "<menuitem label=\"Cut\" command=\"Cut\"/><menuitem label=\"Copy\" command=\"Copy\"/>"
           "<menuitem label=\"Paste\" command=\"Paste\"/>"
           "<menuitem label=\"Wrap\" command=\"ToggleWrap\"/>"
           "<menuitem label=\"Make object\" command=\"MakeNode\"/>"
           "</menupopup></menu></menubar>"
           "<menupopup name=\"treepopup\"><menuitem label=\"Properties\" command=\"EditNode\"/>"
           "</menupopup></menus>"
           "</preferences>";
}

class SessionTest : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        CFactory::CreateInstance();
        CBookSession::FirstSession(true);
        tltest::WriteText(prefsFile, PreferencesText(dir / "lib.tov"));
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.c_str()));
        system->Preferences(CPreferences::GetInstance());
        book = MakeBook(dir / "book.tov");
        root = MakeRoot(book);
        Child(root, "Beta");
        TPtr<CTopic> gamma = Child(root, "Gamma");
        Child(gamma, "Delta");
        Child(root, "Alpha");
        Child(root, "Library", {{"Source", "kiv:///lib"}});
        Child(root, "Notes", {{"Source", ""}, {"Where", "3,10,8"}},
              {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
               "eleven", "twelve"});
        library = MakeBook(dir / "lib.tov");
        TPtr<CTopic> libraryRoot = MakeRoot(library);
        Child(libraryRoot, "Shelf");
        Child(libraryRoot, "Drawer");
        library->Close();
    }

    void TearDown() override {
        if (session) session->Close();
        session = nullptr;
        root = nullptr;
        book->Close();
        book = nullptr;
        library = nullptr;
        system->Preferences(nullptr);
        CPreferences::DeleteInstance();
        CBookSession::FirstSession(true);
        PaintingTest::TearDown();
    }

    static TPtr<CStrList> Template() {
        return Lines({"[Manifest]", "Name=", "Title=", "Source=", "SortOn=", "Events=", "Run=",
                      "EditKeys=", "ReadKeys=", "LinkKeys="});
    }

    TPtr<CLocalBook> MakeBook(const std::string& path) {
        TPtr<CLocalBook> made = booktest::MakeBook(path, 500);
        made->SetManifestTemplate(Template());
        return made;
    }

    TPtr<CTopic> MakeRoot(TPtr<CLocalBook> in) {
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(in);
        EXPECT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", ""));
        TPtr<CTopic> made = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        EXPECT_TRUE(made);
        return made;
    }

    // A child topic named as its title, with more manifest fields and a body.
    TPtr<CTopic> Child(TPtr<CTopic> parent, const std::string& title,
                       const std::map<std::string, std::string>& fields = {},
                       const std::vector<std::string>& body = {}) {
        TPtr<CTopic> child = parent->MakeTopic(TPtr<CBook>(), title.c_str(), title.c_str(), "", "");
        EXPECT_TRUE(child) << title;
        if (!fields.empty()) {
            TPtr<CManifest> manifest = child->GetManifest();
            for (const auto& [name, value] : fields)
                EXPECT_TRUE(manifest->PutManifestField(name.c_str(), value.c_str()));
            EXPECT_TRUE(child->WriteManifest(parent->GetBook()));
        }
        if (!body.empty()) {
            EXPECT_TRUE(child->WriteBody(parent->GetBook(), "", TPtr<CAtom>(Lines(body))));
        }
        return child;
    }

    // A session of the test book, opened.
    TPtr<CBookSession> OpenSession(TPtr<CBook> over = TPtr<CBook>()) {
        TPtr<CBookSession> made = new CBookSession(app, new CRect, WDW_FRAME, "Test book");
        made->SetBook(over ? over : TPtr<CBook>(book));
        EXPECT_TRUE(made->Open());
        return made;
    }

    // Expands (or collapses) a node of the session's main tree as a click on its box does.
    void Toggle(CBookSession& of, CTree* node, uint32_t kind = 0) {
        of.GetTreeWindow()->OpenNode(TPtr<CTree>(node), kind);
        pump();
    }

    CTopic* Tree(CBookSession& of) { return of.GetRootTopic().Ptr(); }

    // Keeps a picture of the whole window, frame and menu bar too, when the environment names
    // a folder (TOLVANE_TEST_SHOTS).
    void Shot(CWindow* window, const char* name) {
        pump();
        keep(gui::test::ReadOuter(window->GetWindowPtr()), name);
    }

    booktest::ScratchDir dir;
    std::string prefsFile = dir / "prefs.kpf";
    TPtr<CLocalBook> book;
    TPtr<CLocalBook> library;
    TPtr<CTopic> root;
    TPtr<CBookSession> session;
};

}  // namespace sessiontest
