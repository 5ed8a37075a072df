// The integrated environment's start-up steps, run one by one in a folder of their own: the book
// paths and preferences, the manifest template, the book with its standard topics, the sweeps,
// the interface settings, and the registered sessions with the quit timer and the drag end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/environment/tolvane.h"
#include "base/config/prefs.h"
#include "base/core/args.h"
#include "base/core/factory.h"
#include "base/book/remotebook.h"
#include "base/core/map.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "platform/gui/msgbox.h"
#include "tests/support/scratch.h"
#include "tests/window/system/wdtest.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/editing/textwin.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "language/debugger/nittle.h"
#include "window/system/graphics/font.h"
#include "window/system/menus/menus.h"
#include "window/xul/formwind.h"
#include "window/system/graphics/image.h"
#include "window/topics/topic.h"

namespace {

namespace fs = std::filesystem;

// Fonts and windows fill the drawing caches, which are let go once all tests have run.
class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { gui::ShutdownDrawing(); }
};

// The initialiser of this namespace-scope constant runs before main, so the environment is
// registered before googletest starts the first test. Googletest owns the object from then on and
// deletes it itself, so nothing here may delete it. The value true is only there to give the
// lambda something to initialise.
const bool environmentAdded = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

// Programs and addresses are written down, never started.
class CRecordingTolvane : public CTolvane {
public:
    using CTolvane::CTolvane;
    // Both lists grow in the order of the calls and are emptied only by the tests themselves. A
    // program started with wait set is kept with a suffix: the line "/bin/echo x.y" becomes
    // "/bin/echo x.y (waited)", so one list shows both the text and the way it was started.
    std::vector<std::string> programs;
    std::vector<std::string> addresses;

protected:
    void startProgram(const std::string& commandLine, bool wait) override {
        programs.push_back(commandLine + (wait ? " (waited)" : ""));
    }
    void openAddress(const std::string& address) override { addresses.push_back(address); }
};

// The fixture makes its scratch folder the current directory, so relative book names in the tests
// resolve inside it. The preferences and the arguments are process-wide single instances, which is
// why they are deleted and rebuilt around each test instead of being kept as members.
class Environment : public wdtest::WindowTest {
protected:
    // The order matters: the base fixture comes first, the old directory is noted before it is
    // changed, and the application is started last, once the scratch folder is current. A test
    // that needs other arguments calls start again, which replaces this first application.
    void SetUp() override {
        WindowTest::SetUp();
        gui::SetScreenSize(1024, 768);
        previous_ = fs::current_path();
        fs::current_path(dir.Path());
        CFactory::CreateInstance();
        start("");
    }
    // The application may be null when start failed, hence the check. It is terminated and
    // released before the preferences and arguments are deleted. The old directory is restored
    // here because the fixture's members, the scratch folder among them, are destroyed only after
    // TearDown, and that folder should not be the current one by then.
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
        // The previous application is released before the arguments are replaced. The word
        // "tolvane " stands where the program's name stands on a command line, so "-D demo" is
        // read as a switch and a book name.
        app = nullptr;
        CArgs::DeleteInstance();
        CArgs::CreateInstance(("tolvane " + arguments).c_str());
        app = new CRecordingTolvane(system);
        // The qualified call runs the base class's initialisation alone, not an override in the
        // environment, so that each test can run the later steps one at a time. An ASSERT in a
        // helper returns from the helper only; the calling test goes on after a failure.
        ASSERT_TRUE(app->CApplication::InitInstance());
    }

    // The preferences, loaded as the start-up loads them.
    void preferences(const std::string& inside) {
        // The reference held by the system object and the single instance are both dropped first,
        // so that a second call in one test loads the new text instead of meeting the earlier
        // preferences. The file is demo.kpf because initPaths derives that name from "demo.tov" in
        // the current directory.
        system->Preferences(nullptr);
        CPreferences::DeleteInstance();
        tltest::WriteText(dir / "demo.kpf", "<preferences>" + inside + "</preferences>");
        ASSERT_TRUE(app->initPaths("demo.tov"));
    }

    // Copies the template into plain strings that googletest can compare and print. The list's
    // items are numbered from 1 to Number(), and a missing template gives an empty vector.
    std::vector<std::string> templateLines() {
        std::vector<std::string> lines;
        TPtr<CStrList> list = app->ManifestTemplate();
        for (int32_t i = 1; list && i <= list->Number(); ++i) lines.push_back(list->StrItem(i));
        return lines;
    }

    tltest::ScratchDir dir;
    TPtr<CRecordingTolvane> app;

private:
    fs::path previous_;
};

TEST_F(Environment, TheBookNameGivesTheBookFolderAndThePreferencesFile) {
    // Each row follows one argument to its paths. For "books/a" the missing extension is added,
    // giving "books/a.tov"; the folder part becomes the absolute book path ending in a slash, and
    // the same stem with ".kpf" names the preferences file. An absolute argument keeps its folder
    // as it is.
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
        // initPaths succeeds only when the preferences file is there, so the folder and a minimal
        // file are made before the application is started for this row.
        fs::create_directories(fs::path(c.preferences).parent_path());
        tltest::WriteText(c.preferences, "<preferences/>");
        start(c.arguments);
        // argBookName is static and reads the arguments that start has just put in place, so it
        // must come after start.
        const std::string name = CTolvane::argBookName();
        EXPECT_EQ(name, c.bookName);
        ASSERT_TRUE(app->initPaths(name)) << app->InitError();
        EXPECT_EQ(app->BookPath(), c.bookPath);
        EXPECT_EQ(app->PrefName(), c.preferences);
        // The script path has two entries parted by a semicolon: the book's folder first, then the
        // "kivs" folder beside the program. A script in the book's folder therefore stands ahead
        // of the program's own.
        EXPECT_EQ(app->KivsPath(), c.bookPath + ";" + app->ExecPath() + "kivs");
        EXPECT_EQ(system->BookPath(), c.bookPath);
        fs::remove(c.preferences);
    }
}

// A book name longer than a line (511 characters) is taken whole; one longer than the file
// layer's paths (1023) finds no preferences file, and the start-up says so.
TEST_F(Environment, ABookNameOfAnyLengthIsTakenWhole) {
    // Three folders of 150 characters with their slashes make 453, and the file's 150 make 603, or
    // 607 with ".tov": past the 511 of a line, yet below 1023. Each single component stays under
    // the 255 characters that common file systems allow, so the folders can really be made.
    const std::string folder =
        std::string(150, 'd') + "/" + std::string(150, 'e') + "/" + std::string(150, 'f') + "/";
    const std::string name = folder + std::string(150, 'n');
    fs::create_directories(dir / folder);
    tltest::WriteText(dir / (name + ".kpf"), "<preferences/>");
    ASSERT_TRUE(app->initPaths(name + ".tov")) << app->InitError();
    EXPECT_EQ(app->BookPath(), dir / folder);
    EXPECT_EQ(app->PrefName(), dir / (name + ".kpf"));
    EXPECT_EQ(app->ImagesPath(), dir / folder + ";" + app->ExecPath() + "images");

    // 1200 characters and the extension make 1204, beyond the 1023 of the file layer. The name has
    // no folder part, so the book path is still set to the current directory even though the call
    // fails.
    const std::string longer = std::string(1200, 'x') + ".tov";
    EXPECT_FALSE(app->initPaths(longer));
    EXPECT_EQ(app->BookPath(), dir.Path());
    EXPECT_EQ(app->InitError(), "Could not find preferences file");
}

TEST_F(Environment, WithoutPreferencesTheStartUpSaysWhy) {
    // The two messages tell a missing file from one that is there but cannot be parsed: the second
    // file opens its root element and never closes it, which is not well-formed XML. A failed
    // initPaths can be followed by another on the same application.
    EXPECT_FALSE(app->initPaths("nothing.tov"));
    EXPECT_EQ(app->InitError(), "Could not find preferences file");
    tltest::WriteText(dir / "broken.kpf", "<preferences>");
    EXPECT_FALSE(app->initPaths("broken.tov"));
    EXPECT_EQ(app->InitError(), "Could not load preferences file");
}

TEST_F(Environment, TheManifestTemplateTakesThePropertiesThenNameAndTitle) {
    // Name and Title are added at the end only when no property has given them, whatever the case
    // of its letters. In the second row "Title" and "name" are both present, so nothing is added.
    // In the last row the empty and the missing name are skipped, "TITLE" repeats "Title" and is
    // dropped, and only "Name=" is added.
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
        // The pointers are compared, not the contents: the system object must hold the very list
        // that the application holds, so that the two cannot drift apart.
        EXPECT_EQ(system->ManifestTemplate().Ptr(), app->ManifestTemplate().Ptr());
    }
}

TEST_F(Environment, ANewBookTakesTheCreationSettingsAndItsStandardTopics) {
    // The header strings stand in the order in which the fields are read below: parts, reference
    // slots, hash slots, key size and number of keys. The first row has no configuration and shows
    // the defaults; the second gives each setting a value different from its default, so a setting
    // that is ignored shows up.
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
        // The template is built before the book, since the new book's "_manifest_" topic is
        // expected to hold exactly the template's lines.
        app->initManifest();
        // The book of the previous row is removed, because an existing file would be opened with
        // its old header and the second row's settings would never be used.
        fs::remove(dir / "demo.tov");
        TPtr<CBook> book = app->initTamsel(dir / "demo.tov", true);
        ASSERT_TRUE(book);
        std::vector<std::string> header;
        for (const char* field : {"nrParts", "nrRefs", "nrHash", "szKey", "nrKeys"})
            header.push_back(book->GetInfoField(field));
        EXPECT_EQ(header, c.header);
        // An empty topic bound to the book serves as the reader: ReadNamedTopic is called on it
        // and returns the topic found, or null when there is none of that name.
        TPtr<CTopic> reader = new CTopic;
        reader->SetBook(book);
        TPtr<CTopic> root = reader->ReadNamedTopic(book, "", "Root");
        ASSERT_TRUE(root);
        EXPECT_EQ(root->GetManifest()->Title(), "Home");
        EXPECT_TRUE(reader->ReadNamedTopic(book, "", "Discards"));
        TPtr<CTopic> manifest = reader->ReadNamedTopic(book, "", "_manifest_");
        ASSERT_TRUE(manifest);
        TPtr<CAtom> body = manifest->ReadBody(book, "");
        // ReadBody returns the general base type, so the kind is checked before the cast to a
        // string list. The ASSERT also stops the test on a null body.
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
    // With false as the second argument a missing book gives null and no file, so a mistyped name
    // does not leave an empty book behind.
    EXPECT_FALSE(app->initTamsel(dir / "absent.tov", false));
    EXPECT_FALSE(fs::exists(dir / "absent.tov"));
    app->initTamsel(dir / "demo.tov", true)->Close();
    const std::string made = tltest::ReadText(dir / "demo.tov");
    // Here creation is allowed but the book exists already. Comparing the bytes of the file before
    // and after shows that an open neither makes the standard topics again nor touches the header.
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
    // A negative number puts the file in the past, a positive one in the future. The tests use 100
    // seconds either way, far more than the time between two writes in a test, so the comparison
    // of ages does not depend on how fast the files are made.
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

TEST_F(Environment, TheSweepDeletesOnlyStaleModulesAndTemporaryScriptsInEachFolder) {
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill);
        start("demo");
        preferences(std::string("<interface><killkobs>") + (kill ? "yes" : "no") +
                    "</killkobs></interface>");
        // Each folder holds one file for each outcome. "stale.kob" is 100 seconds older than its
        // source and goes; "fresh.kob" is newer and stays; "alone.kob" and "other.kob" have no
        // source beside them and stay; the sources stay, except the temporary script whose name
        // begins with "K$SCR$".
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
            // A module's compiled file in the loader's capitals is its source's as well.
            tltest::WriteText(folder + "/caps.kiv", "x");
            tltest::WriteText(folder + "/CAPS.kob", "x");
            writtenAt(folder + "/CAPS.kob", -100);
        }
        // These would be swept if the empty entry in the path below were taken for the current
        // directory, which is the scratch folder. They must survive with the switch on as well as
        // off.
        tltest::WriteText(dir / "outside.kob", "x");
        tltest::WriteText(dir / "outside.kiv", "x");
        tltest::WriteText(dir / "K$SCR$1.kiv", "x");
        writtenAt(dir / "outside.kob", -100);
        // A relative folder, an absolute one, an empty entry as an empty "text-kivs" leaves.
        app->clearKobs(";one;" + dir / "two/");
        for (const std::string& folder : folders) {
            // With the switch at "no" the sweep deletes nothing, so these files exist exactly when
            // kill is false.
            EXPECT_EQ(fs::exists(folder + "/stale.kob"), !kill);
            EXPECT_EQ(fs::exists(folder + "/CAPS.kob"), !kill);
            EXPECT_EQ(fs::exists(folder + "/K$SCR$12.kiv"), !kill);
            for (const char* name : {"fresh.kob", "alone.kob", "other.kob", "stale.kiv"})
                EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
            // The folder is removed so that the second pass starts from files of its own and not
            // from what the first one left.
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
    // The test must stop on an empty path: the names built from it below would begin with a slash
    // and so lie at the root of the file system.
    ASSERT_FALSE(cache.empty());
    // The folder is removed first so that the following clearCache has to create it. The second
    // call then meets a folder with contents.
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
    // The run without the switch comes first. In the other order the file written by the debug run
    // would still be there, and the check that nothing was written would fail.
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
    // The numbers run on across the kinds: kind1 takes 1 and 2, so kind2 starts at 3. The empty
    // element keeps its number 4 in the map, which leaves 5 for "e.bmp".
    const std::pair<const char*, const char*> expected[] = {
        {"kind1.1", "1"}, {"kind1.2", "2"}, {"kind2.1", "3"}, {"kind2.2", "4"}, {"kind2.3", "5"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(map->GetFirstMap(key, false), value) << key;
    // The element without a file name adds no image.
    TPtr<CAtom> list = system->ImageList();
    ASSERT_TRUE(list);
    // Five elements less the empty one make four images. Only "a.bmp" was written to disk, so an
    // image whose file is absent still takes its place in the list. The map's highest number is
    // therefore one above the list's count.
    EXPECT_EQ(static_cast<CImgList*>(list.Ptr())->Number(), 4);
    EXPECT_TRUE(static_cast<CImgList*>(list.Ptr())->Transparent());
    // The path begins with an empty entry, as the leading semicolon shows, followed by the book's
    // folder and the program's own images folder.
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
    // Each row starts from three bindings. The set "mine" replaces them with two, because one
    // command lists two key inputs, while the unknown command is reported and the entry without an
    // output adds nothing. The empty set leads to the first set and its one binding. Without the
    // attribute the three stay.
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
    // Echoing sends the text of message boxes to the standard error stream, where the capture
    // below picks it up. The switch is global, so it is put back at the end of the test.
    gui::EchoMessageBoxes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences(c.interface + sets);
        TPtr<CTranslate> translator = app->Translator();
        // The translator is emptied and given three keys so that a set that replaces the bindings
        // can be told from one that adds to them. The keys F2 to F4 occur in none of the sets
        // above.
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
        // The reported row is also the only one that uses the named set, so that field serves to
        // choose the expected flag: 0 for its two bindings, 1 in the other rows.
        EXPECT_EQ(flags, std::vector<uint8_t>(size_t(c.bound), c.reported ? 0 : 1));
    }
    gui::EchoMessageBoxes(false);
}

TEST_F(Environment, FontsFallBackToTheWindowFontDescription) {
    // Only the window and text fonts are described, and only the left margin is given. The dialog,
    // form and tree fonts must then take the window's description, and the right margin must come
    // out as zero.
    preferences(
        "<windows><font><name>DejaVu Serif</name><size>11</size></font>"
        "<textwindow><font><name>DejaVu Sans Mono</name><size>10</size></font></textwindow>"
        "<printer leftmargin='1.5'/></windows>");
    app->initFonts();
    app->initPrinter();
    // A missing font gives an empty name, so that the comparison fails with a readable message
    // instead of following a null pointer.
    const auto face = [](TPtr<CAtom> font) {
        return font ? std::string(static_cast<CFont*>(font.Ptr())->GetFace()) : std::string();
    };
    EXPECT_EQ(face(system->WindowFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->DialogFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->FormFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->TreeFont()), "DejaVu Serif");
    EXPECT_EQ(face(system->TextFont()), "DejaVu Sans Mono");
    // The dialog font falls back to the same description but is an object of its own, so the two
    // fonts are not tied together through a shared pointer.
    EXPECT_NE(system->DialogFont().Ptr(), system->WindowFont().Ptr());
    EXPECT_DOUBLE_EQ(system->LeftMargin(), 1.5);
    EXPECT_DOUBLE_EQ(system->RightMargin(), 0.0);
}

// The sample's preferences name the windows' font, from which File, Font in a tree or text
// window starts the font dialog; the user's choice is kept under that window's own element.
TEST_F(Environment, TheSamplesFontCommandsAskTheUser) {
    fs::copy_file(fs::path(TL_SAMPLE_SOURCE) / "sample.kpf", dir / "sample.kpf");
    ASSERT_TRUE(app->initPaths("sample.tov"));
    for (const char* window : {"treewindow", "textwindow"}) {
        SCOPED_TRACE(window);
        gui::LOGFONT chosen{};
        // In this structure a negative height gives the height of the characters, a positive one
        // that of the whole cell.
        chosen.lfHeight = -16;
        std::strcpy(chosen.lfFaceName, "DejaVu Serif");
        // The answer is queued before Open, which would otherwise find no choice waiting for the
        // font dialog. Each pass queues one answer for its one dialog.
        gui::QueueFontAnswer(chosen);
        TPtr<CFont> font = new CFont;
        const std::string path = std::string("/preferences/windows/") + window + "/font";
        EXPECT_TRUE(font->Open(nullptr, path.c_str()));
        EXPECT_EQ(std::string(font->GetFace()), "DejaVu Serif");
        // The same element is named in two ways: Open takes the full path from the root, while
        // GetStringPref takes the section "windows" and the rest of the path below it.
        EXPECT_EQ(CPreferences::GetInstance()->GetStringPref("windows",
                                                             (std::string(window) + "/font/name")
                                                                 .c_str()),
                  "DejaVu Serif");
    }
    // Answers left in the queue are dropped so that they cannot reach a dialog of a later test.
    gui::ClearCommonAnswers();
    // Until the user chooses, every window has the font the sample names.
    app->initFonts();
    EXPECT_EQ(std::string(static_cast<CFont*>(system->WindowFont().Ptr())->GetFace()),
              "DejaVu Sans");
}

// The sample's key table binds every key it names, and its keys edit as every editor's user
// expects: Shift with a move marks, Ctrl+A marks all, Ctrl+C, Ctrl+X and Ctrl+V copy, cut and
// paste (the caret after what was pasted), Backspace at a line's start and Delete at its end
// join lines, and Ctrl+Y changes nothing.
TEST_F(Environment, TheSamplesKeysEditAsEveryEditorsUserExpects) {
    fs::copy_file(fs::path(TL_SAMPLE_SOURCE) / "sample.kpf", dir / "sample.kpf");
    ASSERT_TRUE(app->initPaths("sample.tov"));
    gui::EchoMessageBoxes(true);
    ::testing::internal::CaptureStderr();
    app->initKeyboard();
    const std::string boxes = ::testing::internal::GetCapturedStderr();
    gui::EchoMessageBoxes(false);
    EXPECT_EQ(boxes.find("Could not assign"), std::string::npos) << boxes;

    struct aKey {
        uint32_t what;
        uint32_t code;
        uint32_t mods = 0;
    };
    // Cursor and editing keys are sent as command keys, letters held with Ctrl as key-down events.
    // Both carry the code and the modifier mask separately.
    const aKey shiftRight{WDE_CMDKEY, WDE_RIGHT, WDK_SHIFT};
    const auto ctrl = [](char letter) { return aKey{WDE_KEYDOWN, uint32_t(letter), WDK_CTRL}; };
    // Lines count from 1 and columns from 0, and the end column lies just after the last marked
    // character: in "abcdef" the block 1,1 to 1,4 is "bcd". Four zeros, the default, stand for no
    // block, as the rows that cut or delete expect.
    struct Block {
        int32_t begLine = 0, begCol = 0, endLine = 0, endCol = 0;
        bool operator==(const Block&) const = default;
    };
    // A join puts a blank between the two lines, so "ab" and "cd" become "ab cd". The word mark
    // takes the blank after the word with it: from column 0 it ends at 3, where "cd" begins.
    // Several clipboard lines are written in one string with a bar between them.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int32_t line, column;  // where the caret starts: a line from 1
        std::vector<aKey> keys;
        std::vector<std::string> after;
        Block block;
        std::string clipboard;  // what the clipboard holds after, when not empty
    } cases[] = {
        {"Shift+Right marks, Ctrl+C copies", {"abcdef"}, 1, 1,
         {shiftRight, shiftRight, shiftRight, ctrl('c')}, {"abcdef"}, {1, 1, 1, 4}, "bcd"},
        {"Ctrl+X cuts", {"abcdef"}, 1, 0, {shiftRight, shiftRight, ctrl('x')}, {"cdef"}, {}, "ab"},
        {"Shift+Down and Shift+End mark on", {"abc", "def"}, 1, 1,
         {{WDE_CMDKEY, WDE_DOWN, WDK_SHIFT}, {WDE_CMDKEY, WDE_END, WDK_SHIFT}}, {"abc", "def"},
         {1, 1, 2, 3}, ""},
        {"Ctrl+Shift+Right marks a word", {"ab cd"}, 1, 0,
         {{WDE_CMDKEY, WDE_RIGHT, WDK_SHIFT | WDK_CTRL}}, {"ab cd"}, {1, 0, 1, 3}, ""},
        {"Ctrl+A marks all", {"one", "two"}, 1, 1, {ctrl('a'), ctrl('c')}, {"one", "two"},
         {1, 0, 2, 3}, "one|two"},
        {"Backspace at a line's start joins", {"ab", "cd"}, 2, 0,
         {{WDE_CMDKEY, WDE_BACKSPACE, 0}}, {"ab cd"}, {}, ""},
        {"Delete at a line's end joins", {"ab", "cd"}, 1, 2, {{WDE_CMDKEY, WDE_DELETE, 0}},
         {"ab cd"}, {}, ""},
        {"Backspace inside a line", {"abc"}, 1, 2, {{WDE_CMDKEY, WDE_BACKSPACE, 0}}, {"ac"}, {}, ""},
        {"Ctrl+Y changes nothing", {"keep", "this"}, 1, 1, {ctrl('y')}, {"keep", "this"}, {}, ""},
    };
    // The caret is a single instance shared by the text windows; it is created before the first of
    // them opens and deleted after the last one and the host have closed.
    CCaret::CreateInstance();
    TPtr<CWindow> host = new CWindow(app.Ptr(), new CRect(10, 10, 420, 160), WDW_POPUP, "host");
    ASSERT_TRUE(host->Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> lines = new CStrList;
        for (const std::string& line : c.lines) lines->StrInsert(line.c_str(), atTail);
        TPtr<CTextWindow> text =
            new CTextWindow(host.Ptr(), new CRect(5, 5, 300, 100), WDW_CHILD, lines, "T", true);
        ASSERT_TRUE(text->Open());
        // A point is given as x and y, so the column comes first and the line second, the reverse
        // of the order in the table.
        text->Where(new CPoint(c.column, c.line));
        // The clipboard outlives a row. Overwriting it with a dash keeps a row whose copy did
        // nothing from passing on the text of the row before.
        system->Clipboard()->PutClipboard("-");
        for (const aKey& key : c.keys) {
            CEvent::Send(text.Ptr(), text.Ptr(), 0, key.what, nullptr, 0, 0, key.code, key.mods,
                         0, TPtr<CRect>(new CRect(0, 0, 0, 0)));
        }
        std::vector<std::string> after;
        TPtr<CStrList> now = text->GetList();
        for (int32_t n = 1; n <= now->Number(); ++n) after.push_back(now->StrItem(n));
        EXPECT_EQ(after, c.after);
        Block block;
        // GetBlock fills in its columns as 16-bit values by reference, so they cannot go straight
        // into the 32-bit fields of Block.
        int16_t begCol = 0;
        int16_t endCol = 0;
        text->Editor()->GetBlock(block.begLine, begCol, block.endLine, endCol);
        block.begCol = begCol;
        block.endCol = endCol;
        EXPECT_TRUE(block == c.block) << block.begLine << "," << block.begCol << "-"
                                      << block.endLine << "," << block.endCol;
        if (!c.clipboard.empty()) {
            TPtr<CStrList> clip = system->Clipboard()->GetClipboard();
            std::string joined;
            for (int32_t n = 1; n <= clip->Number(); ++n)
                joined += (n > 1 ? "|" : "") + clip->StrItem(n);
            EXPECT_EQ(joined, c.clipboard);
        }
        text->Close();
    }
    // Ctrl+V pastes at the caret and leaves the caret after what it pasted.
    TPtr<CTextWindow> text = new CTextWindow(host.Ptr(), new CRect(5, 5, 300, 100), WDW_CHILD,
                                             TPtr<CStrList>(new CStrList), "T", true);
    ASSERT_TRUE(text->Open());
    // The text "ab" is typed and the caret moved back by one, so it stands between the letters.
    // Pasting "XY" gives "aXYb", and the "z" typed next shows where the caret is: after the paste
    // it yields "aXYzb", before it would have given "azXYb".
    text->Edit("ab");
    text->Edit(char(ED_LEFTCHAR));
    system->Clipboard()->PutClipboard("XY");
    CEvent::Send(text.Ptr(), text.Ptr(), 0, WDE_KEYDOWN, nullptr, 0, 0, uint32_t('v'), WDK_CTRL, 0,
                 TPtr<CRect>(new CRect(0, 0, 0, 0)));
    text->Edit("z");
    EXPECT_EQ(text->GetList()->StrItem(1), "aXYzb");
    text->Close();
    host->Close();
    CCaret::DeleteInstance();
}

// ---- sessions, the quit timer and the drag end ----

void post(CTolvane& app, uint32_t what, uintptr_t word) {
    // The event is handed to the application directly and not through the queue, so its effect is
    // there when the function returns. The word carries a window's address as a plain number.
    TPtr<CEvent> event = new CEvent(&app, nullptr, what, nullptr, word);
    app.OnEvent(event.Ptr());
}

bool quitQueued() {
    // Takes the whole queue, even after a quit event has been found, and drops the other events. A
    // second call therefore reports only what was queued since the first.
    bool quit = false;
    while (TPtr<CEvent> event = CEvent::TakeQueued()) quit = quit || event->What() == WDE_QUIT;
    return quit;
}

TEST_F(Environment, TheThirdEmptyQuitTickEndsTheLoop) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    post(*app, WDE_REGISTERSESSION, uintptr_t(session.Ptr()));
    // Five ticks are more than the three that end the loop, so the check that follows shows that
    // ticks do not count while a session is registered.
    for (int32_t tick = 0; tick < 5; ++tick) post(*app, WDE_QUITTIMER, 0);
    EXPECT_FALSE(quitQueued());
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    // After the withdrawal the count starts from nothing: two ticks are not enough and only the
    // third queues the quit event. The earlier five must have left no trace, or the first tick
    // here would already have ended the loop.
    post(*app, WDE_QUITTIMER, 0);
    post(*app, WDE_QUITTIMER, 0);
    EXPECT_FALSE(quitQueued());
    post(*app, WDE_QUITTIMER, 0);
    EXPECT_TRUE(quitQueued());
}

TEST_F(Environment, ASessionRegisteredTwiceNeedsTwoWithdrawals) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    // This window has no parent and so does not belong to the application. It stands for a word
    // that is a valid address of a window and must be refused all the same.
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
    // A withdrawal that matches no registration must leave the count at 2; otherwise any stray
    // event could bring the sessions to zero and let the quit timer end the program.
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(&local));
    EXPECT_EQ(app->Sessions(), 2);
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    EXPECT_EQ(app->Sessions(), 1);
    // The first withdrawal already takes the window out of the application, while one registration
    // is still counted. The second must work without that link; the test's own pointer keeps the
    // window alive in between.
    EXPECT_EQ(session->Parent(), nullptr);
    post(*app, WDE_UNREGISTERSESSION, uintptr_t(session.Ptr()));
    EXPECT_EQ(app->Sessions(), 0);
}

TEST_F(Environment, ARegistrationEndsWithItsSession) {
    TPtr<CWindow> session = new CWindow(app.Ptr(), new CRect(0, 0, 10, 10), WDW_POPUP, "s");
    // The address is noted while the pointer still holds the window, because after it is set to
    // null there is nothing left to take the address from.
    const uintptr_t word = uintptr_t(session.Ptr());
    post(*app, WDE_REGISTERSESSION, word);
    session->RemoveThis(atTail);
    session = nullptr;
    // The word names freed memory now: it is compared, never followed.
    post(*app, WDE_UNREGISTERSESSION, word);
    EXPECT_EQ(app->Sessions(), 1);
}

int32_t windowsOf(CBookSession& session) {
    // The session keeps its windows in a hash table, so the total is the sum over the buckets. A
    // slot can be null, and such a slot adds nothing.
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
    // The same drag is made twice, and only the pass with the flag set opens a window. The pass
    // without it comes first, so both can be measured against the one count taken before the loop.
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        ASSERT_TRUE(app->BeginDrag(tree, session.Ptr(), new CPoint(100, 100),
                                   TPtr<CAtom>(session->GetRootTopic().Ptr()), 1, flag,
                                   TPtr<CImage>(), "Root", TPtr<CFont>()));
        TPtr<CEvent> moved = new CEvent(app.Ptr(), nullptr, WDE_DRAGSTART, nullptr, 1);
        // The point 900,700 lies on the 1024 by 768 screen but well outside both the session and
        // its tree, which reaches to about 340,430. The drag thus ends away from any window of the
        // session.
        moved->SetWhere(new CPoint(900, 700));
        app->OnEvent(moved.Ptr());
        ASSERT_TRUE(app->IsDragging());
        app->endDrag();
        EXPECT_FALSE(app->IsDragging());
        EXPECT_EQ(windowsOf(*session), before + (flag ? 1 : 0));
    }
    session->Close();
    // No message loop runs in the test, so the withdrawal that closing the session has queued is
    // delivered by hand. Other events are taken out and dropped. Without this the count of
    // sessions would stay at 1.
    while (TPtr<CEvent> event = CEvent::TakeQueued()) {
        if (event->What() == WDE_UNREGISTERSESSION) app->OnEvent(event.Ptr());
    }
    EXPECT_EQ(app->Sessions(), 0);
    book->Close();
}

}  // namespace

namespace {

// The environment's user has the keys the preferences give, trimmed, and none without them:
// topics whose EditKeys name one of them are this user's to change.
TEST_F(Environment, TheUsersKeysComeFromThePreferences) {
    // In the second row the blanks at both ends go and the bars stay: " |editor|staff " becomes
    // "|editor|staff". The leading bar is part of the value and not trimmed.
    const struct {
        const char* name;
        std::string comm;
        std::string keys;
    } cases[] = {
        {"none", "", ""},
        {"given", "<comm><userkeys> |editor|staff </userkeys></comm>", "|editor|staff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets an application of its own, so that the preferences of one row are not
        // mixed with what an earlier initZintra has set up.
        start("");
        preferences("<paths><text-kivs>" + std::string(TL_KIVS) + "</text-kivs></paths>" + c.comm);
        ASSERT_TRUE(app->initZintra()) << app->InitError();
        EXPECT_EQ(system->UserKeys(), c.keys);
    }
}

// The Run command's text is read only from the topic whose script runs; a word posted with
// the code by anyone else is never followed: the command asks for the module instead.
TEST_F(Environment, TheRunCommandTakesItsTextOnlyFromTheRunningTopic) {
    preferences("");
    TPtr<CTopic> topic = new CTopic;
    const std::string text = "XUL:missing";
    // The first two rows carry the same valid address and differ only in the sender, which shows
    // that the sender decides. The last row's word is no usable address, so reading it would most
    // likely crash the test.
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
        // The topic is set as the running one in every row, so the rows that are refused are
        // refused for their sender and not because no script is running.
        system->Topic(topic.Ptr());
        TPtr<CEvent> event = new CEvent(app.Ptr(), c.sender, WDE_RUNCMD, nullptr, c.word);
        ::testing::internal::CaptureStderr();
        app->OnEvent(event.Ptr());
        const std::string boxes = ::testing::internal::GetCapturedStderr();
        // The text names a form that does not exist, so the warning about the document proves that
        // the text was read. Without the text the dialog opens with no module entered and answers
        // that there is nothing to run.
        EXPECT_EQ(tltest::CountOf(boxes, "Warning: The XUL document contained an error."),
                  c.shown ? 1u : 0u)
            << boxes;
        EXPECT_EQ(tltest::CountOf(boxes, "Run Module: Nothing to run"), c.shown ? 0u : 1u);
    }
    system->Topic(nullptr);
    gui::EchoMessageBoxes(false);
}

}  // namespace

namespace {

using Answers = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;

// The commands over a runtime that finds its library in the build's language folder and
// modules in the test's folder, the first of the source path, with every message box echoed.
class Commands : public Environment {
protected:
    // The application must exist before the preferences can be loaded, and initZintra comes last
    // because it takes the source path from them. The test's folder stands ahead of the library,
    // debug mode starts switched off, and the type map makes "xul" a forms type. Boxes are echoed
    // only after the set-up is done.
    void SetUp() override {
        Environment::SetUp();
        preferences("<paths><text-kivs>" + dir.Path() + ";" + TL_KIVS +
                    "</text-kivs></paths><interface><debug>false</debug></interface>"
                    "<remote><trusted>none</trusted></remote>"
                    "<mimemaps><mimemap ext='xul' type='application/x-forms'/>"
                    "<mimemap ext='kiv' type='text/x-kivs'/></mimemaps>");
        app->initManifest();
        ASSERT_TRUE(app->initZintra()) << app->InitError();
        gui::EchoMessageBoxes(true);
    }
    // Sessions are closed while the application is still there to take their withdrawals. Unused
    // box answers and the running topic are cleared as well, since both are shared state that
    // would reach the next test.
    void TearDown() override {
        closeSessions();
        gui::EchoMessageBoxes(false);
        gui::ClearMessageBoxAnswers();
        system->Topic(nullptr);
        Environment::TearDown();
    }

    // The command, its dialog's entries remembered under the dialog's key (a dialog without a
    // user offers what it remembers) and Ok or Cancel answering it; the result is kept in
    // handled, and the boxes shown are answered.
    std::string command(uint32_t what, const char* recall, const Answers& answers,
                        bool cancel = false) {
        // With no entries the key is not touched, so commands without a dialog may pass a null
        // key; with entries it must be a real one. The recall object lives in this inner block
        // only and is gone before the command runs.
        if (!answers.empty()) {
            CRecall remembered(recall);
            for (const auto& [label, value] : answers)
                remembered.Value(label.c_str(), value.c_str());
        }
        if (cancel) gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        return shown(nullptr, what, 0);
    }
    // The Run command with a topic's text, the topic running.
    std::string runText(CTopic* topic, const std::string& text) {
        // The topic is made the running one and is also the sender, the pair the command demands
        // before it reads the text. The word is the address of the caller's string, which stays
        // valid because the event is handled before this returns.
        system->Topic(topic);
        return shown(topic, WDE_RUNCMD, uintptr_t(text.c_str()));
    }
    // All commands of this fixture end here. The event goes straight to the application, its
    // result is kept for the test to look at, and whatever message boxes appeared come back as
    // text.
    std::string shown(CAtom* sender, uint32_t what, uintptr_t word) {
        TPtr<CEvent> event = new CEvent(app.Ptr(), sender, what, nullptr, word);
        ::testing::internal::CaptureStderr();
        handled = app->OnEvent(event.Ptr());
        return ::testing::internal::GetCapturedStderr();
    }

    int32_t children(int16_t type) {
        // Counts the application's direct children only. A window that belongs to a session is not
        // seen here, which the test of a form opened through a book's window relies on.
        int32_t n = 0;
        for (CItem* child = app->HeadRaw(); child; child = child->NextRaw())
            n += static_cast<CAtom*>(child)->Isa(type) ? 1 : 0;
        return n;
    }
    void closeSessions() {
        // The sessions are gathered before the first is closed, so the walk does not depend on
        // what Close does to the list of children, and the pointers keep each session alive until
        // its queued withdrawal has been delivered below.
        std::vector<TPtr<CBookSession>> sessions;
        for (CItem* child = app->HeadRaw(); child; child = child->NextRaw()) {
            if (static_cast<CAtom*>(child)->Isa(iBookSession))
                sessions.emplace_back(static_cast<CBookSession*>(child));
        }
        for (TPtr<CBookSession>& session : sessions) session->Close();
        while (TPtr<CEvent> event = CEvent::TakeQueued()) {
            if (event->What() == WDE_UNREGISTERSESSION) app->OnEvent(event.Ptr());
        }
    }
    void writeModule(const std::string& name, const Texts& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        tltest::WriteText(dir / (name + ".kiv"), text);
    }

    bool handled = false;
};

std::string xulForm(const std::string& inside) {
    // Binds the prefix "xul" to the namespace that the form window itself reports, so the text in
    // the tests cannot fall out of step with it.
    return "<xul:window xmlns:xul=\"" + std::string(CFormWindow::XULNamespaceURI()) + "\">" +
           inside + "</xul:window>";
}

// The rules in their order, the first that matches deciding: a forms type (whatever the
// prefix) and "XUL:" in any case open a form, then command lines and addresses leave whole,
// and the rest is a module, which alone loses its extension and a "KIV:" prefix.
TEST_F(Commands, TheRunTextChoosesFormProgramAddressOrModule) {
    tltest::WriteText(dir / "form.xul", xulForm("<xul:box/>"));
    tltest::WriteText(dir / "broken.xul", "<xul:window");
    writeModule("calc", {"module calc", "var n#", "n := 1", "endmodule calc"});
    TPtr<CTopic> topic = new CTopic;
    const std::string warning = "Running XUL Form: Warning: The XUL document contained an error.";
    // A name in a command line keeps its dot: "CMD: /bin/true a.b c" starts "/bin/true a.b c",
    // with nothing cut as an extension. "KIV:calc.kiv" loses both its prefix and its extension and
    // runs "calc", and the blanks around " form.xul " are dropped. "CMD:form.xul" is taken as a
    // form, so no program is recorded.
    const struct {
        const char* name;
        std::string text;
        bool debug;
        int32_t forms;
        Texts programs;
        Texts addresses;
        Texts boxes;
    } cases[] = {
        {"XUL: prefix", "XUL:form", false, 1, {}, {}, {}},
        {"xul: in small letters", "xul: form.xul ", false, 1, {}, {}, {}},
        {"a forms type", "form.xul", false, 1, {}, {}, {}},
        {"a broken form", "XUL:broken", false, 0, {}, {}, {warning}},
        {"a command line", "CMD: /bin/true a.b c", false, 0, {"/bin/true a.b c"}, {}, {}},
        {"a waited command line", "cmdw:/bin/echo x.y", false, 0, {"/bin/echo x.y (waited)"},
         {}, {}},
        {"an address", "HTTP://host/a.html", false, 0, {}, {"HTTP://host/a.html"}, {}},
        {"a secure address", "https://host/b.html?c=d", false, 0, {}, {"https://host/b.html?c=d"},
         {}},
        {"KIV: prefix in debug mode", "KIV:calc", true, 0, {}, {},
         {"Run Module: Run complete (returned 0)"}},
        {"a module file in debug mode", "calc.kiv", true, 0, {}, {},
         {"Run Module: Run complete (returned 0)"}},
        {"a module outside debug mode", "KIV:calc", false, 0, {}, {}, {}},
        // A forms type comes before every prefix but "XUL:", which names the form it prefixes.
        {"a forms type after XUL:", "XUL: form.xul", false, 1, {}, {}, {}},
        {"a forms type after CMD:", "CMD:form.xul", false, 0, {}, {}, {warning}},
        {"a forms type after CMDW:", "CMDW:form.xul", false, 0, {}, {}, {warning}},
        {"a forms type after HTTP:", "http://host/form.xul", false, 0, {}, {}, {warning}},
        {"a source's type after KIV:", "KIV:calc.kiv", true, 0, {}, {},
         {"Run Module: Run complete (returned 0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->programs.clear();
        app->addresses.clear();
        app->SetDebug(c.debug);
        // The compiled module and its listing from the row before are removed, so that a listing
        // found below can only come from this row's run.
        fs::remove(dir / "calc.kob");
        fs::remove(dir / "calc.lst");
        const std::string boxes = runText(topic.Ptr(), c.text);
        // Only a form that does not open leaves the command unhandled.
        EXPECT_EQ(handled, c.boxes != Texts{warning});
        EXPECT_EQ(children(iFormWindow), c.forms);
        EXPECT_EQ(app->programs, c.programs);
        EXPECT_EQ(app->addresses, c.addresses);
        Texts lines;
        // Each box is cut from the echoed text up to the end of its line, so the returned value is
        // compared too. The boxes are gathered by kind and not by time, which is enough here
        // because no row expects more than one.
        for (const std::string& box : {warning, std::string("Run Module: Run complete")}) {
            for (size_t at = boxes.find(box); at != std::string::npos; at = boxes.find(box, at + 1))
                lines.push_back(boxes.substr(at, boxes.find('\n', at) - at));
        }
        EXPECT_EQ(lines, c.boxes) << boxes;
        // Debug mode compiles the module, with its listing, before it runs.
        EXPECT_EQ(fs::exists(dir / "calc.lst"), c.debug);
        for (CItem* child = app->HeadRaw(); child;) {
            // The next child is read before the form is removed, since removing it takes it out of
            // the list being walked. The pointer in the block keeps the form alive through both
            // calls.
            CItem* next = child->NextRaw();
            if (static_cast<CAtom*>(child)->Isa(iFormWindow)) {
                TPtr<CFormWindow> form(static_cast<CFormWindow*>(child));
                form->Close();
                form->RemoveThis(atTail);
            }
            child = next;
        }
    }
}

// A form that a topic's script opens through a book's window is one of that book's windows: the
// book's tree that closes asks first for what was typed into it, No keeping the form and the
// tree, Yes closing both. (Opened through no book's window, a form is the program's.)
TEST_F(Commands, AFormATopicOpensThroughABooksWindowClosesWithTheBook) {
    tltest::WriteText(dir / "form.xul", xulForm("<xul:textbox id=\"name\"/>"));
    app->initTamsel(dir / "demo.tov", true)->Close();
    // The same book is opened twice, giving two sessions. The loop below overwrites its result and
    // so ends with the last one in the list; the form must go to the session whose tree passed the
    // command on, and not simply to the first session of that book.
    for (int copies = 0; copies < 2; ++copies)
        command(WDE_OPENBOOK, "tolvane/openbook", {{"Tamsel URL:", "demo"}});
    TPtr<CBookSession> later;
    for (CItem* child = app->HeadRaw(); child; child = child->NextRaw()) {
        if (static_cast<CAtom*>(child)->Isa(iBookSession))
            later = static_cast<CBookSession*>(child);
    }
    ASSERT_EQ(children(iBookSession), 2);
    CBookSessionTreeWindow* tree = later->GetTreeWindow();
    TPtr<CTopic> topic = later->GetRootTopic();
    system->Topic(topic.Ptr());
    const std::string text = "XUL:form";
    // The event is sent to the tree and not to the application, with the running topic as its
    // sender. The form is then a child of the session, so the application's own count of forms
    // stays at zero.
    EXPECT_TRUE(CEvent::Send(tree, topic.Ptr(), WDE_RUNCMD, nullptr, uintptr_t(text.c_str())));
    EXPECT_EQ(children(iFormWindow), 0);
    TPtr<CFormWindow> form;
    for (CItem* child = later->HeadRaw(); child; child = child->NextRaw()) {
        if (static_cast<CAtom*>(child)->Isa(iFormWindow)) form = static_cast<CFormWindow*>(child);
    }
    ASSERT_TRUE(form && form->IsOpen());
    // Marks the text box as changed, as typing into it would, so that closing has something to ask
    // about.
    form->Document()->GetElementById("name")->SetDirty(true, depthSelf);
    gui::QueueMessageBoxAnswer(gui::IDNO);
    // Close returns true even when the answer is No and nothing is closed, so the result alone
    // does not tell; the open state of the form and the tree has to be checked.
    EXPECT_TRUE(tree->Close());
    EXPECT_TRUE(form->IsOpen());
    EXPECT_TRUE(tree->IsOpen());
    gui::QueueMessageBoxAnswer(gui::IDYES);
    EXPECT_TRUE(tree->Close());
    EXPECT_FALSE(form->IsOpen());
    EXPECT_FALSE(later->IsOpened());
}

// A topic of a book from another host starts programs only once the user trusts the host.
TEST_F(Commands, ARemoteBooksTopicStartsProgramsOnlyFromATrustedHost) {
    // The book is never opened. Giving the topic a book with a remote address is enough to make
    // the command treat the topic as coming from another host.
    TPtr<CBook> remote = new CRemoteBook(TPtr<CComm>(), "me", "kiv://far.example:4000/b");
    TPtr<CTopic> topic = new CTopic;
    topic->SetBook(remote);
    for (const char* text : {"CMD:/bin/true", "CMDW:/bin/true"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tltest::CountOf(runText(topic.Ptr(), text), "may not start programs"), 1u);
    }
    EXPECT_EQ(app->programs, Texts{});
    // Trust is asked for programs only: the address is opened while the host is still untrusted.
    runText(topic.Ptr(), "HTTP://far.example/page.html");
    EXPECT_EQ(app->addresses, Texts{"HTTP://far.example/page.html"});
    // The trusted hosts are parted by semicolons and compared without regard to case, and the
    // entry names the host without the port that the book's address carries. The change takes
    // effect at once, without a new start.
    CPreferences::GetInstance()->SetPreference("remote", "trusted", "near;FAR.example");
    EXPECT_EQ(tltest::CountOf(runText(topic.Ptr(), "CMD:/bin/true"), "may not start"), 0u);
    EXPECT_EQ(app->programs, Texts{"/bin/true"});
}

// The command's dialog asks for module, procedure and parameter: a command line typed there is
// the user's own and runs.
TEST_F(Commands, TheRunDialogRunsTheProcedureAskedFor) {
    // The procedure returns the result of the comparison 1 = 1, which is true and is shown as
    // "returned 1". This tells a run of the procedure from a run of the module alone, which
    // returns 0.
    writeModule("m", {"module m", "proc yes?", "return 1 = 1", "endproc yes", "endmodule m"});
    app->SetDebug(true);
    const Answers run = {{"Module Name:", "m.kiv"}, {"Proc Name:", "yes"}, {"Parameter:", ""}};
    EXPECT_EQ(tltest::CountOf(command(WDE_RUNCMD, "tolvane/run", run), "Run complete (returned 1)"),
              1u);
    EXPECT_EQ(tltest::CountOf(command(WDE_RUNCMD, "tolvane/run", run, true), "Run complete"), 0u);
    // A name made of blanks counts as no name, so the command says that there is nothing to run.
    EXPECT_EQ(tltest::CountOf(command(WDE_RUNCMD, "tolvane/run", {{"Module Name:", " "}}),
                              "Run Module: Nothing to run"),
              1u);
    command(WDE_RUNCMD, "tolvane/run", {{"Module Name:", "CMD:/bin/true x.y"}});
    EXPECT_EQ(app->programs, Texts{"/bin/true x.y"});
}

TEST_F(Commands, ANewBookIsMadeWithItsFolderAndItsPreferences) {
    // The command may work in the new book's folder while it makes the book. The current directory
    // is checked after success, after each refusal and after a failure, since later relative names
    // depend on it.
    const std::string before = fs::current_path();
    const Answers fresh = {{"Tamsel Name:", "sub/new"}};
    // Cancel comes first, while nothing exists yet, so that even the folder must not have been
    // made.
    command(WDE_NEWBOOK, "tolvane/newbook", fresh, true);
    EXPECT_FALSE(fs::exists(dir / "sub"));
    EXPECT_EQ(children(iBookSession), 0);
    command(WDE_NEWBOOK, "tolvane/newbook", fresh);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(fs::exists(dir / "sub/new.tov"));
    EXPECT_TRUE(fs::exists(dir / "sub/new.kpf"));
    EXPECT_EQ(children(iBookSession), 1);
    EXPECT_EQ(fs::current_path(), before);
    const std::string made = tltest::ReadText(dir / "sub/new.tov");
    const struct {
        const char* name;
        std::string value;
        std::string box;
    } refusals[] = {
        {"an existing book", "sub/new.tov", "New Tamsel: Tamsel already exists"},
        {"an existing book without extension", " sub/new ", "New Tamsel: Tamsel already exists"},
        {"nothing", "", "New Tamsel: Nothing to create"},
        {"a folder below a file", "sub/new.kpf/x", "New Tamsel: Failed to create directory"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const std::string boxes =
            command(WDE_NEWBOOK, "tolvane/newbook", {{"Tamsel Name:", c.value}});
        EXPECT_EQ(tltest::CountOf(boxes, c.box), 1u) << boxes;
        EXPECT_EQ(fs::current_path(), before);
        EXPECT_EQ(children(iBookSession), 1);
    }
    EXPECT_EQ(tltest::ReadText(dir / "sub/new.tov"), made);

    // A book that cannot be made opens no window.
    const std::string unmade = std::string(300, 'x');
    command(WDE_NEWBOOK, "tolvane/newbook", {{"Tamsel Name:", "sub/" + unmade}});
    EXPECT_TRUE(handled);
    EXPECT_EQ(children(iBookSession), 1);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "sub"))
        files.push_back(entry.path().filename());
    // The order in which a directory is listed is not specified, so the names are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    // The made book keeps its journal file beside it from its first write on.
    EXPECT_EQ(files, (Texts{"new.kpf", "new.tov", "new.tov-journal"}));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(Commands, ABookOpensByNameOrByAddress) {
    app->initTamsel(dir / "demo.tov", true)->Close();
    for (const char* name : {"demo", "demo.tov", "kiv:///demo"}) {
        SCOPED_TRACE(name);
        const std::string boxes = command(WDE_OPENBOOK, "tolvane/openbook", {{"Tamsel URL:", name}});
        // A successful open leaves only the dialog's own title in the echo, with no message after
        // it.
        EXPECT_EQ(boxes, "Open Tamsel: \n");
        // A successful open comes back as not handled, while the refused and the cancelled ones
        // below come back as handled. The result must not be read here as a sign that the book
        // opened.
        EXPECT_FALSE(handled);
    }
    // The three spellings name one book, yet each command opens a session of its own.
    EXPECT_EQ(children(iBookSession), 3);
    const struct {
        const char* name;
        std::string value;
        bool cancel;
        std::string box;
    } refusals[] = {
        {"missing", "absent", false, "Open Tamsel: No Tamsel named <absent> was found."},
        {"nothing", "", false, "Open Tamsel: Nothing to open"},
        {"cancelled", "demo", true, ""},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const std::string boxes =
            command(WDE_OPENBOOK, "tolvane/openbook", {{"Tamsel URL:", c.value}}, c.cancel);
        EXPECT_TRUE(handled);
        if (!c.box.empty()) {
            EXPECT_EQ(tltest::CountOf(boxes, c.box), 1u) << boxes;
        }
        EXPECT_EQ(children(iBookSession), 3);
    }
    EXPECT_FALSE(fs::exists(dir / "absent.tov"));
}

TEST_F(Commands, CompileAndDecompileWriteTheModuleAndItsListing) {
    writeModule("calc", {"module calc", "var n#", "n := 1", "endmodule calc"});
    EXPECT_EQ(tltest::CountOf(command(WDE_COMPILE, "tolvane/compile", {{"Module Name:", "calc.kiv"}}),
                              "Compile Module: Compile complete"),
              1u);
    EXPECT_TRUE(fs::exists(dir / "calc.kob"));
    EXPECT_TRUE(fs::exists(dir / "calc.lst"));
    fs::remove(dir / "calc.lst");
    for (const char* name : {"calc.kob", "calc"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tltest::CountOf(command(WDE_DECOMPILE, "tolvane/decompile", {{"Module Name:", name}}),
                                  "Decompile Module: Decompile complete"),
                  1u);
        EXPECT_TRUE(fs::exists(dir / "calc.lst"));
        fs::remove(dir / "calc.lst");
    }
    const struct {
        uint32_t what;
        const char* recall;
        const char* box;
    } empties[] = {
        {WDE_COMPILE, "tolvane/compile", "Compile Module: Nothing to compile"},
        {WDE_DECOMPILE, "tolvane/decompile", "Decompile Module: Nothing to decompile"},
        {WDE_BEGINDEBUG, "tolvane/compile", "Debug Module: Nothing to debug"},
    };
    // Debugging shares the compile dialog's key, so both read the same remembered name. The second
    // check enters a module that exists and cancels, so the missing message is due to the cancel
    // and not to a missing name.
    for (const auto& c : empties) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(tltest::CountOf(command(c.what, c.recall, {{"Module Name:", ""}}), c.box), 1u);
        EXPECT_EQ(command(c.what, c.recall, {{"Module Name:", "calc"}}, true).find("complete"),
                  std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "calc.lst"));
    // A compiled module that is not there is no listing.
    EXPECT_EQ(tltest::CountOf(command(WDE_DECOMPILE, "tolvane/decompile", {{"Module Name:", "none"}}),
                              "Decompile complete"),
              0u);
    EXPECT_FALSE(handled);
}

// A bare name is compiled where modules are loaded from: the book's "kivs" folder among them,
// where the compiled module and its listing go beside the source and Decompile finds them.
TEST_F(Commands, ABareNameIsCompiledFromTheBooksScriptsFolder) {
    fs::create_directory(dir / "kivs");
    // The source is written directly because writeModule puts its files in the test's own folder,
    // where a bare name would be found without the "kivs" folder being looked at.
    tltest::WriteText(dir / "kivs/page.kiv", "module page\nvar n#\nn := 1\nendmodule page\n");
    EXPECT_EQ(tltest::CountOf(command(WDE_COMPILE, "tolvane/compile", {{"Module Name:", "page"}}),
                              "Compile Module: Compile complete"),
              1u);
    EXPECT_TRUE(fs::exists(dir / "kivs/page.kob"));
    fs::remove(dir / "kivs/page.lst");
    EXPECT_EQ(tltest::CountOf(command(WDE_DECOMPILE, "tolvane/decompile", {{"Module Name:", "page"}}),
                              "Decompile Module: Decompile complete"),
              1u);
    EXPECT_TRUE(fs::exists(dir / "kivs/page.lst"));
}

// A run the user asks for says that it is done, in debug mode or not; a topic's stays quiet
// outside debug mode.
TEST_F(Commands, ARunTheUserAskedForSaysItIsDone) {
    writeModule("m", {"module m", "proc yes?", "return 1 = 1", "endproc yes", "endmodule m"});
    // The test would prove nothing in debug mode, where a topic's run reports its end as well, so
    // it stops if the mode is on.
    ASSERT_FALSE(app->GetDebug());
    const Answers run = {{"Module Name:", "m"}, {"Proc Name:", "yes"}, {"Parameter:", ""}};
    EXPECT_EQ(tltest::CountOf(command(WDE_RUNCMD, "tolvane/run", run),
                              "Run Module: Run complete (returned 1)"),
              1u);
    TPtr<CTopic> topic = new CTopic;
    // The same module is run from a topic's text, so the only difference from the run above is who
    // asked for it.
    EXPECT_EQ(tltest::CountOf(runText(topic.Ptr(), "KIV:m"), "Run complete"), 0u);
}

TEST_F(Commands, DebugModeAndIgnoredEventsShowInEveryWindowsMenu) {
    TPtr<CMenus> menus = new CMenus;
    TPtr<CMenu> menu = new CMenu("Tools", WDM_PULLDOWN, 0);
    // Both items start unchecked, matching the state at this point: debug mode is off through the
    // preferences and events are being carried out. The menus hang on a window that is a child of
    // the application, and the marks are expected to change there.
    menu->Append(new CMenuItem(WDE_DEBUGSWITCH, "Debug", 0, efEnabled, cfUnchecked));
    menu->Append(new CMenuItem(WDE_IGNOREEVENTS, "Ignore events", 0, efEnabled, cfUnchecked));
    menus->MenuInsert(menu, atTail);
    TPtr<CWindow> window = new CWindow(app.Ptr(), new CRect(0, 0, 100, 100), WDW_POPUP, "w");
    window->SetMenus(menus);
    auto debugPreference = [] {
        return CPreferences::GetInstance()->GetStringPref("interface", "debug");
    };
    // The command is a switch without a dialog, so the first pass turns the mode on and the second
    // off. Each pass checks the application, the system object, the menu mark and the stored
    // preference together, as they must agree.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        command(WDE_DEBUGSWITCH, nullptr, {});
        EXPECT_EQ(app->GetDebug(), on);
        EXPECT_EQ(system->Debug(), on);
        EXPECT_EQ(menus->GetCheck(WDE_DEBUGSWITCH), on ? cfChecked : cfUnchecked);
        EXPECT_EQ(debugPreference(), on ? "true" : "false");
    }
    ASSERT_TRUE(system->DoEvents());
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored);
        command(WDE_IGNOREEVENTS, nullptr, {});
        // The two flags are opposites: the mark shows that events are ignored, DoEvents that they
        // are carried out.
        EXPECT_EQ(system->DoEvents(), !ignored);
        EXPECT_EQ(menus->GetCheck(WDE_IGNOREEVENTS), ignored ? cfChecked : cfUnchecked);
    }
    // The other switch must not have touched the debug preference, which still holds the "false"
    // written by the second pass above.
    EXPECT_EQ(debugPreference(), "false");
    window->RemoveThis(atTail);
    EXPECT_EQ(tltest::CountOf(command(WDE_ABOUT, nullptr, {}), "About Tolvane: Windows Version"), 1u);
}

// The debugger opens on the module asked for; a new module's skeleton goes into the first
// folder of the source path.
TEST_F(Commands, BeginDebugOpensTheDebuggerOnTheModule) {
    const std::string boxes = command(WDE_BEGINDEBUG, "tolvane/compile", {{"Module Name:", "fresh"}});
    EXPECT_TRUE(handled) << boxes;
    EXPECT_EQ(children(iNittle), 1);
    // No such source existed, so the debugger has written the skeleton itself, with carriage
    // return and line feed at the end of each line.
    EXPECT_EQ(tltest::ReadText(dir / "fresh.kiv"), "module fresh\r\n   endModule fresh\r\n");
    command(WDE_BEGINDEBUG, "tolvane/compile", {{"Module Name:", "fresh"}}, true);
    EXPECT_EQ(children(iNittle), 1);
    for (CItem* child = app->HeadRaw(); child;) {
        // The next child is read before the debugger is removed, since its own link is of no use
        // afterwards.
        CItem* next = child->NextRaw();
        if (static_cast<CAtom*>(child)->Isa(iNittle)) app->RemoveChild(TPtr<CReceiver>(static_cast<CReceiver*>(child)));
        child = next;
    }
}

}  // namespace
