// The integrated environment's start-up steps, run one by one in a folder of their own: the book
// paths and preferences, the manifest template, the book with its standard topics, the sweeps,
// the interface settings, and the registered sessions with the quit timer and the drag end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/environment/tolvane.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/factory.h"
#include "base/core/map.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "platform/gui/msgbox.h"
#include "tests/support/scratch.h"
#include "tests/window/system/wdtest.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/graphics/font.h"
#include "window/system/graphics/image.h"
#include "window/topics/topic.h"

namespace {

namespace fs = std::filesystem;

// Fonts and windows fill the drawing caches, which are let go once all tests have run.
class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { gui::ShutdownDrawing(); }
};

const bool environmentAdded = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

class Environment : public wdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gui::SetScreenSize(1024, 768);
        previous_ = fs::current_path();
        fs::current_path(dir.Path());
        CFactory::CreateInstance();
        start("");
    }
    void TearDown() override {
        if (app) app->TermInstance();
        app = nullptr;
        CPreferences::DeleteInstance();
        CArgs::DeleteInstance();
        fs::current_path(previous_);
        WindowTest::TearDown();
    }

    // An environment started with the arguments after the program's name, its base application
    // initialised.
    void start(const std::string& arguments) {
        app = nullptr;
        CArgs::DeleteInstance();
        CArgs::CreateInstance(("tolvane " + arguments).c_str());
        app = new CTolvane(system);
        ASSERT_TRUE(app->CApplication::InitInstance());
    }

    // The preferences, loaded as the start-up loads them.
    void preferences(const std::string& inside) {
        system->Preferences(nullptr);
        CPreferences::DeleteInstance();
        tltest::WriteText(dir / "demo.kpf", "<preferences>" + inside + "</preferences>");
        ASSERT_TRUE(app->initPaths("demo.tov"));
    }

    std::vector<std::string> templateLines() {
        std::vector<std::string> lines;
        TPtr<CStrList> list = app->ManifestTemplate();
        for (int32_t i = 1; list && i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
        return lines;
    }

    tltest::ScratchDir dir;
    TPtr<CTolvane> app;

private:
    fs::path previous_;
};

TEST_F(Environment, TheBookNameGivesTheBookFolderAndThePreferencesFile) {
    const struct {
        const char* name;
        std::string arguments;
        std::string bookName;
        std::string bookPath;
        std::string preferences;
    } cases[] = {
        {"no argument", "", "tolvane.tov", dir.Path(), dir / "tolvane.kpf"},
        {"relative, no extension", "books/a", "books/a.tov", dir / "books/", dir / "books/a.kpf"},
        {"absolute", dir / "abs/b.tov", dir / "abs/b.tov", dir / "abs/", dir / "abs/b.kpf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(fs::path(c.preferences).parent_path());
        tltest::WriteText(c.preferences, "<preferences/>");
        start(c.arguments);
        const std::string name = CTolvane::argBookName();
        EXPECT_EQ(name, c.bookName);
        ASSERT_TRUE(app->initPaths(name)) << app->InitError();
        EXPECT_EQ(app->BookPath(), c.bookPath);
        EXPECT_EQ(app->PrefName(), c.preferences);
        EXPECT_EQ(app->KivsPath(), c.bookPath + ";" + app->ExecPath() + "kivs");
        EXPECT_EQ(system->BookPath(), c.bookPath);
        fs::remove(c.preferences);
    }
}

// A book name longer than a line (511 characters) is taken whole; one longer than the file
// layer's paths (1023) finds no preferences file, and the start-up says so.
TEST_F(Environment, ABookNameOfAnyLengthIsTakenWhole) {
    const std::string folder =
        std::string(150, 'd') + "/" + std::string(150, 'e') + "/" + std::string(150, 'f') + "/";
    const std::string name = folder + std::string(150, 'n');
    fs::create_directories(dir / folder);
    tltest::WriteText(dir / (name + ".kpf"), "<preferences/>");
    ASSERT_TRUE(app->initPaths(name + ".tov")) << app->InitError();
    EXPECT_EQ(app->BookPath(), dir / folder);
    EXPECT_EQ(app->PrefName(), dir / (name + ".kpf"));
    EXPECT_EQ(app->ImagesPath(), dir / folder + ";" + app->ExecPath() + "images");

    const std::string longer = std::string(1200, 'x') + ".tov";
    EXPECT_FALSE(app->initPaths(longer));
    EXPECT_EQ(app->BookPath(), dir.Path());
    EXPECT_EQ(app->InitError(), "Could not find preferences file");
}

TEST_F(Environment, WithoutPreferencesTheStartUpSaysWhy) {
    EXPECT_FALSE(app->initPaths("nothing.tov"));
    EXPECT_EQ(app->InitError(), "Could not find preferences file");
    tltest::WriteText(dir / "broken.kpf", "<preferences>");
    EXPECT_FALSE(app->initPaths("broken.tov"));
    EXPECT_EQ(app->InitError(), "Could not load preferences file");
}

TEST_F(Environment, TheManifestTemplateTakesThePropertiesThenNameAndTitle) {
    const struct {
        const char* name;
        std::string properties;
        std::vector<std::string> lines;
    } cases[] = {
        {"none", "", {"[Manifest]", "Name=", "Title="}},
        {"Title, Note, name",
         "<property name='Title'/><property name='Note'/><property name='name'/>",
         {"[Manifest]", "Title=", "Note=", "name="}},
        {"Note, Source", "<property name='Note'/><property name='Source'/>",
         {"[Manifest]", "Note=", "Source=", "Name=", "Title="}},
        {"empty and missing names, a second Title",
         "<property name=''/><property/><property name='Title'/><property name='TITLE'/>",
         {"[Manifest]", "Title=", "Name="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences("<manifest>" + c.properties + "</manifest>");
        app->initManifest();
        EXPECT_EQ(templateLines(), c.lines);
        EXPECT_EQ(system->ManifestTemplate().Ptr(), app->ManifestTemplate().Ptr());
    }
}

TEST_F(Environment, ANewBookTakesTheCreationSettingsAndItsStandardTopics) {
    const struct {
        const char* name;
        std::string config;
        std::vector<std::string> header;
    } cases[] = {
        {"defaults", "", {"2", "8", "16", "48", "5000"}},
        {"configured",
         "<books><config><parts>3</parts><refslots>4</refslots><hashslots>32</hashslots>"
         "<sizekey>40</sizekey><nrkeys>900</nrkeys></config></books>",
         {"3", "4", "32", "40", "900"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences(c.config + "<manifest><property name='Note'/></manifest>");
        app->initManifest();
        fs::remove(dir / "demo.tov");
        TPtr<CBook> book = app->initTamsel(dir / "demo.tov", true);
        ASSERT_TRUE(book);
        std::vector<std::string> header;
        for (const char* field : {"nrParts", "nrRefs", "nrHash", "szKey", "nrKeys"})
            header.push_back(book->GetInfoField(field));
        EXPECT_EQ(header, c.header);
        TPtr<CTopic> reader = new CTopic;
        reader->SetBook(book);
        TPtr<CTopic> root = reader->ReadNamedTopic(book, "", "Root");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetManifest()->Title(), "Home");
        EXPECT_TRUE(reader->ReadNamedTopic(book, "", "Discards"));
        TPtr<CTopic> manifest = reader->ReadNamedTopic(book, "", "_manifest_");
        ASSERT_TRUE(manifest);
        TPtr<CAtom> body = manifest->ReadBody(book, "");
        ASSERT_TRUE(body && body->Isa(iStrList));
        TPtr<CStrList> lines(static_cast<CStrList*>(body.Ptr()));
        std::vector<std::string> written;
        for (int32_t i = 1; i <= lines->Number(); ++i) written.push_back(lines->StrItem(i));
        EXPECT_EQ(written, templateLines());
        book->Close();
    }
}

TEST_F(Environment, OpeningABookWritesNothingButAMissingDiscards) {
    preferences("");
    app->initManifest();
    EXPECT_FALSE(app->initTamsel(dir / "absent.tov", false));
    EXPECT_FALSE(fs::exists(dir / "absent.tov"));
    app->initTamsel(dir / "demo.tov", true)->Close();
    const std::string made = tltest::ReadText(dir / "demo.tov");
    app->initTamsel(dir / "demo.tov", true)->Close();
    EXPECT_EQ(tltest::ReadText(dir / "demo.tov"), made);

    // A book made elsewhere, with a Root only.
    TPtr<CBook> other = CBook::NewBook(TPtr<CComm>(), "", (dir / "other.tov").c_str());
    ASSERT_TRUE(other->Create(2, 8, 16, 48, 5000) && other->Open());
    other->SetManifestTemplate(app->ManifestTemplate());
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(other);
    ASSERT_TRUE(maker->MakeNamedTopic(other, "Home", "Root", "", ""));
    other->Close();
    TPtr<CBook> opened = app->initTamsel(dir / "other.tov", false);
    ASSERT_TRUE(opened);
    TPtr<CTopic> reader = new CTopic;
    reader->SetBook(opened);
    EXPECT_TRUE(reader->ReadNamedTopic(opened, "", "Discards"));
    opened->Close();
}

// Sets a file's write time some seconds away from now.
void writtenAt(const std::string& file, int32_t seconds) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

TEST_F(Environment, TheSweepDeletesOnlyStaleModulesAndTemporaryScriptsInEachFolder) {
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill);
        start("demo");
        preferences(std::string("<interface><killkobs>") + (kill ? "yes" : "no") +
                    "</killkobs></interface>");
        const std::string folders[] = {dir / "one", dir / "two"};
        for (const std::string& folder : folders) {
            fs::create_directories(folder);
            for (const char* name : {"stale", "fresh", "alone", "other"}) {
                tltest::WriteText(folder + "/" + name + ".kob", "x");
            }
            tltest::WriteText(folder + "/stale.kiv", "x");
            tltest::WriteText(folder + "/fresh.kiv", "x");
            tltest::WriteText(folder + "/K$SCR$12.kiv", "x");
            writtenAt(folder + "/stale.kob", -100);
            writtenAt(folder + "/fresh.kob", 100);
        }
        tltest::WriteText(dir / "outside.kob", "x");
        tltest::WriteText(dir / "outside.kiv", "x");
        tltest::WriteText(dir / "K$SCR$1.kiv", "x");
        writtenAt(dir / "outside.kob", -100);
        // A relative folder, an absolute one, an empty entry as an empty "text-kivs" leaves.
        app->clearKobs(";one;" + dir / "two/");
        for (const std::string& folder : folders) {
            EXPECT_EQ(fs::exists(folder + "/stale.kob"), !kill);
            EXPECT_EQ(fs::exists(folder + "/K$SCR$12.kiv"), !kill);
            for (const char* name : {"fresh.kob", "alone.kob", "other.kob", "stale.kiv"})
                EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
            fs::remove_all(folder);
        }
        EXPECT_TRUE(fs::exists(dir / "outside.kob"));
        EXPECT_TRUE(fs::exists(dir / "K$SCR$1.kiv"));
    }
}

// The cache folder is the program's, shared by every test of this binary: one test uses it.
// Its sweep keeps only its sub-folders; the preferences are written into it, and only with the
// debug log switch D, never over a file of that name in the current directory.
TEST_F(Environment, TheCacheKeepsItsSubFoldersAndTakesThePreferencesDump) {
    preferences("<login>x</login>");
    const std::string cache = app->CachePath();
    ASSERT_FALSE(cache.empty());
    fs::remove_all(cache);
    app->clearCache();
    EXPECT_TRUE(fs::is_directory(cache));
    fs::create_directories(cache + "/forms");
    tltest::WriteText(cache + "/module.kiv", "x");
    tltest::WriteText(cache + "/forms/kept.kob", "x");
    app->clearCache();
    EXPECT_FALSE(fs::exists(cache + "/module.kiv"));
    EXPECT_TRUE(fs::exists(cache + "/forms/kept.kob"));

    tltest::WriteText(dir / "dump.xml", "mine");
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        start(debug ? "-D demo" : "demo");
        preferences("<login>x</login>");
        const std::string dump = cache + "/dump.xml";
        app->dumpPreferences();
        EXPECT_EQ(fs::exists(dump), debug);
        if (debug) {
            EXPECT_NE(tltest::ReadText(dump).find("<login>x</login>"), std::string::npos);
        }
    }
    EXPECT_EQ(tltest::ReadText(dir / "dump.xml"), "mine");
    fs::remove_all(cache);
}

TEST_F(Environment, TheImageMapNumbersTheImagesOfAllKindsInOrder) {
    tltest::WriteText(dir / "a.bmp", "");
    preferences(
        "<windows><treewindow><images>"
        "<kind1><i>a.bmp</i><i>b.bmp</i></kind1>"
        "<kind2><i>c.bmp</i><i></i><i>e.bmp</i></kind2>"
        "</images></treewindow></windows>");
    app->initImages();
    TPtr<CMap> map = system->ImageMap();
    ASSERT_TRUE(map);
    const std::pair<const char*, const char*> expected[] = {
        {"kind1.1", "1"}, {"kind1.2", "2"}, {"kind2.1", "3"}, {"kind2.2", "4"}, {"kind2.3", "5"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(map->GetFirstMap(key, false), value) << key;
    // The element without a file name adds no image.
    TPtr<CAtom> list = system->ImageList();
    ASSERT_TRUE(list);
    EXPECT_EQ(static_cast<CImgList*>(list.Ptr())->Number(), 4);
    EXPECT_TRUE(static_cast<CImgList*>(list.Ptr())->Transparent());
    EXPECT_EQ(system->ImagesPath(), ";" + dir.Path() + ";" + app->ExecPath() + "images");
}

TEST_F(Environment, KeyBindingsComeFromTheNamedSetAndAFailureIsReportedOnce) {
    const std::string sets =
        "<editor><commands name='first'><command><out>leftChar</out><inp>Left</inp></command>"
        "</commands>"
        "<commands name='mine'>"
        "<command><out>firstInLine</out><nav>N</nav><inp>Home</inp><inp>^,Q,S</inp></command>"
        "<command><out>noSuchCommand</out><inp>End</inp></command>"
        "<command><inp>Right</inp></command>"
        "</commands><commands name='empty'/></editor>";
    const struct {
        const char* name;
        std::string interface;
        int16_t bound;
        bool reported;
    } cases[] = {
        {"the named set", "<interface><editor commands='mine'/></interface>", 2, true},
        {"a set without commands falls back to the first", "<interface><editor commands='empty'/></interface>", 1, false},
        {"no attribute keeps the bindings", "<interface><editor/></interface>", 3, false},
    };
    gui::EchoMessageBoxes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences(c.interface + sets);
        TPtr<CTranslate> translator = app->Translator();
        translator->ClearTranslate();
        for (const char* keys : {"F2", "F3", "F4"}) ASSERT_TRUE(translator->AssignKeys(keys, "leftChar"));
        ::testing::internal::CaptureStderr();
        app->initKeyboard();
        const std::string boxes = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(translator->Used(), c.bound);
        EXPECT_EQ(tltest::CountOf(boxes, "Initializing keyboard: Could not assign"), c.reported ? 1u : 0u)
            << boxes;
        if (c.reported) {
            EXPECT_NE(boxes.find("Could not assign noSuchCommand"), std::string::npos);
        }
        // The named set's bindings carry the navigation mark, the others none.
        std::vector<uint8_t> flags;
        for (int16_t n = 0; n < translator->Used(); ++n) flags.push_back(translator->NavFlag(n));
        EXPECT_EQ(flags, std::vector<uint8_t>(size_t(c.bound), c.reported ? 0 : 1));
    }
    gui::EchoMessageBoxes(false);
}

TEST_F(Environment, FontsFallBackToTheWindowFontDescription) {
    preferences(
        "<windows><font><name>DejaVu Serif</name><size>11</size></font>"
        "<textwindow><font><name>DejaVu Sans Mono</name><size>10</size></font></textwindow>"
        "<printer leftmargin='1.5'/></windows>");
    app->initFonts();
    app->initPrinter();
    const auto face = [](TPtr<CAtom> font) {
        return font ? std::string(static_cast<CFont*>(font.Ptr())->GetFace()) : std::string();
    };
    EXPECT_EQ(face(system->WindowFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->DialogFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->FormFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->TreeFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->TextFont()), "DejaVu Sans Mono");
    EXPECT_NE(system->DialogFont().Ptr(), system->WindowFont().Ptr());
    EXPECT_DOUBLE_EQ(system->LeftMargin(), 1.5);
    EXPECT_DOUBLE_EQ(system->RightMargin(), 0.0);
}

// ---- sessions, the quit timer and the drag end ----

void post(CTolvane& app, uint32_t what, uintptr_t word) {
    TPtr<CEvent> event = new CEvent(&app, nullptr, what, nullptr, word);
    app.OnEvent(event.Ptr());
}

bool quitQueued() {
    bool quit = false;
    while (TPtr<CEvent> event = CEvent::TakeQueued()) quit = quit || event->What() == WDE_QUIT;
    return quit;
}

TEST_F(Environment, TheThirdEmptyQuitTickEndsTheLoop) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    post(*app, WDE_REGISTERSESSION, uintptr_t(session.Ptr()));
    for (int32_t tick = 0; tick < 5; ++tick) post(*app, WDE_QUITTIMER, 0);
    EXPECT_FALSE(quitQueued());
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    post(*app, WDE_QUITTIMER, 0);
    post(*app, WDE_QUITTIMER, 0);
    EXPECT_FALSE(quitQueued());
    post(*app, WDE_QUITTIMER, 0);
    EXPECT_TRUE(quitQueued());
}

TEST_F(Environment, ASessionRegisteredTwiceNeedsTwoWithdrawals) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    TPtr<CWindow> stranger = new CWindow(nullptr, new CRect(0, 0, 10, 10), WDW_POPUP, "x");
    int32_t local = 0;
    // Words that name no receiver of the application change nothing.
    for (const uintptr_t word : {uintptr_t(0), uintptr_t(&local), uintptr_t(stranger.Ptr())}) {
        post(*app, WDE_REGISTERSESSION, word);
        post(*app, WDE_UNREGISTERSESSION, word);
    }
    EXPECT_EQ(app->Sessions(), 0);
    post(*app, WDE_REGISTERSESSION, uintptr_t(session.Ptr()));
    post(*app, WDE_REGISTERSESSION, uintptr_t(session.Ptr()));
    EXPECT_EQ(app->Sessions(), 2);
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(&local));
    EXPECT_EQ(app->Sessions(), 2);
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    EXPECT_EQ(app->Sessions(), 1);
    EXPECT_EQ(session->Parent(), nullptr);
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    EXPECT_EQ(app->Sessions(), 0);
}

TEST_F(Environment, ARegistrationEndsWithItsSession) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    const uintptr_t word = uintptr_t(session.Ptr());
    post(*app, WDE_REGISTERSESSION, word);
    session->RemoveThis(atTail);
    session = nullptr;
    // The word names freed memory now: it is compared, never followed.
    post(*app, WDE_UNREGISTERSESSION, word);
    EXPECT_EQ(app->Sessions(), 1);
}

int32_t windowsOf(CBookSession& session) {
    TPtr<CHshList> table = session.GetWindowTable();
    int32_t count = 0;
    for (int16_t i = 0; i < table->Size(); ++i) {
        if (TPtr<CList> bucket = table->GetList(i)) count += bucket->Number();
    }
    return count;
}

TEST_F(Environment, ATopicDraggedOutOfASessionTreeOpensInThatSession) {
    preferences("<windows><treewindow><place>40,30</place><size>300,400</size></treewindow>"
                "</windows>");
    app->initManifest();
    TPtr<CBook> book = app->initTamsel(dir / "demo.tov", true);
    ASSERT_TRUE(book);
    CBookSession::FirstSession(true);
    TPtr<CBookSession> session = new CBookSession(app.Ptr(), new CRect(20, 20, 250, 500), WDW_FRAME, "demo");
    session->SetBook(book);
    session->SetTopicName("Root");
    ASSERT_TRUE(session->Open());
    EXPECT_EQ(app->Sessions(), 1);
    CBookSessionTreeWindow* tree = session->GetTreeWindow();
    ASSERT_TRUE(tree);
    const int32_t before = windowsOf(*session);
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        ASSERT_TRUE(app->BeginDrag(tree, session.Ptr(), new CPoint(100, 100),
                                   TPtr<CAtom>(session->GetRootTopic().Ptr()), 1, flag,
                                   TPtr<CImage>(), "Root", TPtr<CFont>()));
        TPtr<CEvent> moved = new CEvent(app.Ptr(), nullptr, WDE_DRAGSTART, nullptr, 1);
        moved->SetWhere(new CPoint(900, 700));
        app->OnEvent(moved.Ptr());
        ASSERT_TRUE(app->IsDragging());
        app->endDrag();
        EXPECT_FALSE(app->IsDragging());
        EXPECT_EQ(windowsOf(*session), before + (flag ? 1 : 0));
    }
    session->Close();
    while (TPtr<CEvent> event = CEvent::TakeQueued()) {
        if (event->What() == WDE_UNREGISTERSESSION) app->OnEvent(event.Ptr());
    }
    EXPECT_EQ(app->Sessions(), 0);
    book->Close();
}

}  // namespace

namespace {

// The Run command's text is read only from the topic whose script runs; a word posted with
// the code by anyone else is never followed.
TEST_F(Environment, TheRunCommandTakesItsTextOnlyFromTheRunningTopic) {
    preferences("");
    TPtr<CTopic> topic = new CTopic;
    const std::string text = "XUL:missing";
    const struct {
        const char* name;
        CAtom* sender;
        uintptr_t word;
        bool shown;
    } cases[] = {
        {"the running topic", topic.Ptr(), uintptr_t(text.c_str()), true},
        {"no sender", nullptr, uintptr_t(text.c_str()), false},
        {"another receiver with any word", app.Ptr(), uintptr_t(0x1234), false},
    };
    gui::EchoMessageBoxes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system->Topic(topic.Ptr());
        TPtr<CEvent> event = new CEvent(app.Ptr(), c.sender, WDE_RUNCMD, nullptr, c.word);
        ::testing::internal::CaptureStderr();
        app->OnEvent(event.Ptr());
        const std::string boxes = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(tltest::CountOf(boxes, "Warning: The XUL document contained an error."),
                  c.shown ? 1u : 0u)
            << boxes;
    }
    system->Topic(nullptr);
    gui::EchoMessageBoxes(false);
}

}  // namespace
