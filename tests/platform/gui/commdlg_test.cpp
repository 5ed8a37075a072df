// Common dialogs: filter lists, a folder listed without changing the working folder, typed
// names chosen byte for byte, the checks of the flags, the caller's buffer, font faces from
// fontconfig, custom colours, CUPS queues from lpstat, and the hooks.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gui/commdlg.h"
#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/print.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/scratch.h"

namespace {

using namespace guitest;
using detail::FileChooser;
using detail::FileEntry;

// A name that is not UTF-8: Latin-1 "é" on both sides of a t.
const std::string kLatin1Name = "\xE9t\xE9.txt";

// A failing getcwd gives null, which is turned into an empty text, as a std::string must not be
// built from null.
std::string here() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Folders get a slash at the end, so one comparison checks the names, their order and which of
// them are folders.
std::vector<std::string> names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> out;
    for (const FileEntry& e : entries) out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
}

// Filters as the callers write them: pairs of zero-ended texts, an empty text last.
const char kFilters[] = "Text files\0*.txt\0Books\0*.kiv\0All files\0*.*\0";

// Every test gets a fresh folder with a.txt, b.kiv, "c d.txt", the name that is not UTF-8, and sub
// with inner.kiv. Dialogs are not run for real here: the tests queue the user's answers before the
// call, and a dialog without an answer is cancelled.
class CommonDialogTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        test::RunDialogsForReal(false);
        // Answers left in the queues by another test would be taken by the first dialog of this
        // one.
        ClearCommonAnswers();
        ClearMessageBoxAnswers();
        for (const char* name : {"a.txt", "b.kiv", "c d.txt"}) tltest::WriteText(dir / name, "x");
        tltest::WriteText(dir / kLatin1Name, "x");
        std::filesystem::create_directory(dir / "sub");
        tltest::WriteText(dir / "sub/inner.kiv", "x");
        // Kept for TearDown, which fails a test whose dialog left the process in another working
        // folder.
        startedIn = here();
    }
    void TearDown() override {
        ClearCommonAnswers();
        EXPECT_EQ(here(), startedIn) << "a dialog changed the working folder";
        GuiTest::TearDown();
    }

    // The record points into the fixture: a chosen path lands in file, which on the way in also
    // holds the first name. The default flags are those of an open dialog that accepts existing
    // files only.
    OPENFILENAME open(uint32_t flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                                       OFN_FILEMUSTEXIST) {
        OPENFILENAME d;
        d.lpstrFilter = kFilters;
        // Filter indexes in the record count from 1, so this is "Text files".
        d.nFilterIndex = 1;
        d.lpstrFile = file;
        d.nMaxFile = sizeof file;
        d.lpstrInitialDir = dir.Path().c_str();
        d.Flags = flags;
        return d;
    }

    tltest::ScratchDir dir;
    std::string startedIn;
    char file[1024] = "";
};

TEST(FileFilters, PairsAsCallersWriteThem) {
    struct Case {
        const char* name;
        std::string list;  // zero bytes inside, the ending one added by c_str
        std::vector<std::string> descriptions;
        std::vector<std::vector<std::string>> patterns;
    };
    using namespace std::string_literals;
    // Patterns are split at semicolons, and blanks and empty pieces are dropped: "*.txt; *.kiv;;"
    // gives two patterns and " ; " gives none. An empty patterns text still keeps its description,
    // but nothing after it is read, so "Gone" does not appear.
    const Case cases[] = {
        {"two pairs", "Text\0*.txt\0All\0*.*\0"s, {"Text", "All"}, {{"*.txt"}, {"*.*"}}},
        {"several patterns", "Both\0*.txt; *.kiv;;\0"s, {"Both"}, {{"*.txt", "*.kiv"}}},
        {"description without patterns ends the list",
         "Text\0*.txt\0Odd\0\0Gone\0*.x\0"s,
         {"Text", "Odd"},
         {{"*.txt"}, {}}},
        {"empty list", ""s, {}, {}},
        {"blank patterns", "Blank\0 ; \0"s, {"Blank"}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last text already has its own ending zero, so this one makes the empty text that
        // closes the list.
        const std::string list = c.list + '\0';
        const auto filters = detail::ParseFileFilters(list.c_str());
        // This has to stop the test on a difference, because the loop below indexes the expected
        // lists by the size of the parsed one.
        ASSERT_EQ(filters.size(), c.descriptions.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].description, c.descriptions[i]);
            EXPECT_EQ(filters[i].patterns, c.patterns[i]);
        }
    }
    EXPECT_TRUE(detail::ParseFileFilters(nullptr).empty());
}

TEST(FileFilters, Matching) {
    struct Case {
        const char* name;
        std::vector<std::string> patterns;
        bool matches;
    };
    // The name is the file name under test as well as the label. Case is ignored, "*.*" also takes
    // a name without a dot, an empty list of patterns takes everything, "?" stands for exactly one
    // character, and one matching pattern out of several is enough.
    const Case cases[] = {
        {"b.kiv", {"*.kiv"}, true},
        {"B.KIV", {"*.kiv"}, true},
        {"a.txt", {"*.kiv"}, false},
        {"README", {"*.*"}, true},
        {"a.txt", {}, true},
        {"ab.txt", {"?.txt"}, false},
        {"a.kiv", {"*.txt", "*.kiv"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail::MatchesFileFilter(c.name, c.patterns), c.matches);
    }
}

TEST_F(CommonDialogTest, FilterListsItsFilesAfterTheFolders) {
    OPENFILENAME d = open();
    // The record counts filters from 1 and UseFilter from 0, so 2 is "Books" here, while 0 below
    // is "Text files". Folders are listed under either filter.
    d.nFilterIndex = 2;
    FileChooser chooser(d, false);
    EXPECT_EQ(chooser.Folder(), dir.Path());
    EXPECT_EQ(names(chooser.Entries()), (std::vector<std::string>{"../", "sub/", "b.kiv"}));
    chooser.UseFilter(0);
    EXPECT_EQ(names(chooser.Entries()),
              (std::vector<std::string>{"../", "sub/", "a.txt", "c d.txt", kLatin1Name}));
    // Typed patterns act as a filter. Enter returns false because no file was chosen, and the list
    // then holds "../", "sub/" and the four files.
    EXPECT_FALSE(chooser.Enter("*.kiv;*.txt"));
    EXPECT_EQ(chooser.Entries().size(), 6u);
    // A folder name opens the folder, which again chooses no file. That inner.kiv is listed shows
    // the typed patterns still apply, since "Text files" would have left it out.
    EXPECT_FALSE(chooser.Enter("sub"));
    EXPECT_EQ(chooser.Folder(), dir / "sub");
    EXPECT_EQ(names(chooser.Entries()), (std::vector<std::string>{"../", "inner.kiv"}));
}

TEST_F(CommonDialogTest, TypedNameGivesTheFullPathByteForByte) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        std::string path;
    };
    // Names that choose nothing, such as a folder or a missing file, keep the dialog open, and it
    // takes the next queued answer. "sub/../b.kiv" comes back with the detour removed.
    const Case cases[] = {
        {"plain", {"a.txt"}, dir / "a.txt"},
        {"blank inside", {"c d.txt"}, dir / "c d.txt"},
        {"not UTF-8", {kLatin1Name}, dir / kLatin1Name},
        {"through a folder", {"sub", "inner.kiv"}, dir / "sub/inner.kiv"},
        {"up and back", {"sub/../b.kiv"}, dir / "b.kiv"},
        {"missing, then there", {"none.txt", "a.txt"}, dir / "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OPENFILENAME d = open();
        // Answers are taken in the order queued, so the last one is the name that ends the dialog.
        for (const std::string& typed : c.typed) QueueFileAnswer(typed);
        ASSERT_TRUE(GetOpenFileName(&d));
        EXPECT_EQ(std::string(file), c.path);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
}

TEST_F(CommonDialogTest, CancelGivesNothing) {
    std::strcpy(file, "kept");
    OPENFILENAME d = open();
    // A cancel must leave the caller's buffer as it was and the error at 0, which is how a caller
    // tells it from a failure.
    QueueCommonCancel(CommonDialog::File);
    EXPECT_FALSE(GetOpenFileName(&d));
    EXPECT_STREQ(file, "kept");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Nothing queued: the dialog is cancelled as well.
    EXPECT_FALSE(GetSaveFileName(&d));
    EXPECT_STREQ(file, "kept");
}

TEST_F(CommonDialogTest, FlagsDecideWhatCanBeChosen) {
    struct Case {
        const char* name;
        bool save;
        uint32_t flags;
        const char* defExt;
        std::string typed;
        std::string path;  // empty: refused
    };
    const uint32_t must = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // The default extension is added only to a name without one: "book" becomes book.kiv, while
    // book.txt stays. For opening it is added before the file is looked for, so "b" finds b.kiv.
    const Case cases[] = {
        {"open: a missing file is refused", false, must, nullptr, "new.txt", ""},
        {"save: a new file is taken", true, OFN_PATHMUSTEXIST, nullptr, "new.txt", dir / "new.txt"},
        {"save: a missing folder is refused", true, OFN_PATHMUSTEXIST, nullptr, "no/new.txt", ""},
        {"save: without the flag, any folder", true, 0, nullptr, "no/new.txt", dir / "no/new.txt"},
        {"save: default extension", true, 0, "kiv", "book", dir / "book.kiv"},
        {"save: an extension of its own", true, 0, "kiv", "book.txt", dir / "book.txt"},
        {"open: default extension finds the file", false, must, "kiv", "b", dir / "b.kiv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is also the first name given to the dialog, so the path of the case before
        // must not stay in it.
        file[0] = '\0';
        OPENFILENAME d = open(c.flags);
        d.lpstrDefExt = c.defExt;
        // One name only: after a refusal the queue is empty, and the dialog ends as cancelled.
        QueueFileAnswer(c.typed);
        // A refused name shows a message; the user then cancels.
        QueueMessageBoxAnswer(IDOK);
        const bool chosen = c.save ? GetSaveFileName(&d) : GetOpenFileName(&d);
        EXPECT_EQ(chosen, !c.path.empty());
        // A refused name leaves the emptied buffer alone, so it equals the empty path of the case.
        EXPECT_EQ(std::string(file), c.path);
        // Where the name was accepted no message appeared, and its unused answer would pass to the
        // next case.
        ClearMessageBoxAnswers();
    }
}

TEST_F(CommonDialogTest, FilterIndexInAndOut) {
    struct Case {
        uint32_t given;
        std::string typed;
        uint32_t answered;
    };
    // There are three filters, counted from 1. Both 0 and 9 lie outside them and come back as 1,
    // while 2 and 3 come back unchanged.
    const Case cases[] = {{2, "b.kiv", 2}, {0, "a.txt", 1}, {9, "a.txt", 1}, {3, "a.txt", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        OPENFILENAME d = open();
        d.nFilterIndex = c.given;
        QueueFileAnswer(c.typed);
        ASSERT_TRUE(GetOpenFileName(&d));
        EXPECT_EQ(d.nFilterIndex, c.answered);
    }
}

TEST_F(CommonDialogTest, StartsWhereTheFirstNameSays) {
    std::snprintf(file, sizeof file, "%s/first.kiv", (dir / "sub").c_str());
    OPENFILENAME d = open();
    // Without an initial folder, the start is taken from the path in the buffer: its folder part
    // is opened and its last part becomes the first name.
    d.lpstrInitialDir = nullptr;
    FileChooser chooser(d, true);
    EXPECT_EQ(chooser.Folder(), dir / "sub");
    EXPECT_EQ(chooser.FirstName(), "first.kiv");
    // Neither: the working folder, which is read and never changed.
    file[0] = '\0';
    // The record still points at file, so emptying the buffer is enough to change what the same
    // record says.
    EXPECT_EQ(FileChooser(d, true).Folder(), here());
}

TEST_F(CommonDialogTest, UnreadableFolderGivesAMessage) {
    std::filesystem::create_directory(dir / "locked");
    OPENFILENAME d = open();
    const std::string locked = dir / "locked";
    d.lpstrInitialDir = locked.c_str();
    {
        // Making opendir itself fail gives the same result for every user; permission bits would
        // not stop root.
        tltest::SyscallFault<&os::Syscalls::opendir> denied;
        denied.FailFrom(1, EACCES);
        FileChooser chooser(d, false);
        // The chooser stays at the folder it was asked for, lists nothing, not even "../", and
        // names both the folder and the system's reason in its message.
        EXPECT_EQ(chooser.Folder(), locked);
        EXPECT_TRUE(chooser.Entries().empty());
        EXPECT_NE(chooser.Message().find(locked), std::string::npos) << chooser.Message();
        EXPECT_NE(chooser.Message().find(std::strerror(EACCES)), std::string::npos);
        // The whole dialog: the message, then a name still works.
        QueueFileAnswer(dir / "a.txt");
        EXPECT_TRUE(GetOpenFileName(&d));
        EXPECT_EQ(std::string(file), dir / "a.txt");
    }
    // Entering an unreadable folder keeps the one shown.
    d.lpstrInitialDir = dir.Path().c_str();
    // This chooser has to be built before the fault is set, so that it has a good listing to fall
    // back on.
    FileChooser chooser(d, false);
    tltest::SyscallFault<&os::Syscalls::opendir> denied;
    denied.FailFrom(1, EACCES);
    EXPECT_FALSE(chooser.Enter("locked"));
    EXPECT_FALSE(chooser.Message().empty());
    EXPECT_EQ(chooser.Folder(), dir.Path());
    // The entries are those from before the attempt: "../", "locked/", "sub/" and the three .txt
    // names of the first filter.
    EXPECT_EQ(chooser.Entries().size(), 6u);
}

TEST_F(CommonDialogTest, BadInput) {
    const std::string longName(4096, 'n');
    struct Case {
        const char* name;
        // Each call sets up its own bad input and returns whether a file was chosen; the error
        // left behind is compared afterwards.
        std::function<bool(OPENFILENAME&)> call;
        uint32_t error;
        bool chosen = false;
    };
    const Case cases[] = {
        {"path longer than the buffer",
         [&](OPENFILENAME& d) {
             QueueFileAnswer(dir / "a.txt");
             // Eight bytes cannot hold the full path with its ending zero.
             d.nMaxFile = 8;
             return GetOpenFileName(&d);
         },
         FNERR_BUFFERTOOSMALL},
        {"4096-byte name",
         [&](OPENFILENAME& d) {
             QueueFileAnswer(longName);
             // Without flags a missing file is acceptable for saving, so the refusal comes from
             // the length alone: the path needs more than the 1024 bytes of the buffer.
             d.Flags = 0;
             return GetSaveFileName(&d);
         },
         FNERR_BUFFERTOOSMALL},
        {"4096-byte folder",
         [&](OPENFILENAME& d) {
             // The text is a local that lives until the dialog has returned, since the record
             // holds just a pointer to it. The name is longer than a file system takes, so the
             // folder cannot be opened: the user sees a message and cancels, which is no error.
             const std::string folder = dir / longName;
             d.lpstrInitialDir = folder.c_str();
             QueueMessageBoxAnswer(IDOK);
             QueueCommonCancel(CommonDialog::File);
             return GetOpenFileName(&d);
         },
         0},
        {"no buffer",
         [](OPENFILENAME& d) {
             d.lpstrFile = nullptr;
             return GetOpenFileName(&d);
         },
         CDERR_INITIALIZATION},
        {"first name not ended",
         [&](OPENFILENAME& d) {
             // All 1024 bytes are filled and none is zero, so the dialog must stop looking for the
             // end at nMaxFile.
             std::memset(file, 'x', sizeof file);
             return GetOpenFileName(&d);
         },
         FNERR_INVALIDFILENAME},
        {"hook flag without a hook",
         [](OPENFILENAME& d) {
             // The flag is set while the record has no hook function to call.
             d.Flags |= OFN_ENABLEHOOK;
             return GetOpenFileName(&d);
         },
         CDERR_NOHOOK},
        {"odd filter list",
         [&](OPENFILENAME& d) {
             // The list begins with its closing empty text, so there are no filters at all; a name
             // can still be chosen.
             d.lpstrFilter = "\0";
             QueueFileAnswer("b.kiv");
             return GetOpenFileName(&d) && std::string(file) == dir / "b.kiv";
         },
         0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file[0] = '\0';
        OPENFILENAME d = open();
        const bool chosen = c.call(d);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        // A call may end before taking its answers, and what is left must not reach the next case.
        ClearCommonAnswers();
        ClearMessageBoxAnswers();
    }
    EXPECT_FALSE(GetOpenFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(CommonDialogTest, TooSmallBufferGetsTheSizeNeeded) {
    OPENFILENAME d = open();
    d.nMaxFile = 4;
    QueueFileAnswer("a.txt");
    EXPECT_FALSE(GetOpenFileName(&d));
    // One more than the length of the path, for the ending zero.
    const size_t needed = (dir / "a.txt").size() + 1;
    // The size comes back in the first two bytes of the buffer, low byte first: a need of 301
    // would be 0x2D, then 0x01. A buffer of 4 has room for that.
    EXPECT_EQ(uint8_t(file[0]) | uint8_t(file[1]) << 8, int(needed));
}

// The hook every dialog calls: it centres the dialog as the library's callers do and notes
// what it was given.
struct HookSeen {
    HWND dialog = 0;
    HWND owner = 0;
    // What the dialog passes with WM_INITDIALOG: the address of the caller's own record.
    LPARAM record = 0;
    // Read back after the move, so it holds where the window really went.
    RECT moved{};
};
// A global, because the hook is a plain function pointer and cannot capture anything.
HookSeen hookSeen;

// Acts once per dialog, on WM_INITDIALOG, when the window already has its size; other messages get
// 0 and are left to the dialog.
uintptr_t centreHook(HWND dialog, uint32_t message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return 0;
    hookSeen.dialog = dialog;
    hookSeen.record = lParam;
    hookSeen.owner = GetParent(dialog);
    RECT r{};
    GetWindowRect(dialog, &r);
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    // Adding 4 before dividing by 8 rounds x to the nearest multiple of 8: for a width of 410 on a
    // screen of 1024, 307 becomes 304.
    const int32_t x = ((GetSystemMetrics(SM_CXSCREEN) - w) / 2 + 4) / 8 * 8;
    const int32_t y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    MoveWindow(dialog, x, y, w, h, false);
    GetWindowRect(dialog, &hookSeen.moved);
    return 1;
}

TEST_F(CommonDialogTest, EveryDialogCallsItsHookWithTheRecord) {
    const HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 300, 200});
    COLORREF custom[16] = {};
    LOGFONT font{};
    struct Case {
        const char* name;
        std::function<LPARAM()> run;
    };
    // This local hides the fixture's buffer of the same name; open() still points the record at
    // that buffer.
    OPENFILENAME file = open();
    file.hwndOwner = owner;
    file.Flags |= OFN_ENABLEHOOK;
    file.lpfnHook = &centreHook;
    CHOOSEFONT chooseFont{owner, &font, CF_ENABLEHOOK, 0, &centreHook};
    CHOOSECOLOR chooseColor{owner, 0, custom, CC_ENABLEHOOK, 0, &centreHook};
    PRINTDLG print{owner, nullptr, PD_ENABLEPRINTHOOK, 0, &centreHook};
    // The comma drops the dialog's own result and returns the address of the record, which the
    // hook must have been given.
    const Case cases[] = {
        {"open", [&] { return GetOpenFileName(&file), LPARAM(&file); }},
        {"save", [&] { return GetSaveFileName(&file), LPARAM(&file); }},
        {"font", [&] { return ChooseFont(&chooseFont), LPARAM(&chooseFont); }},
        {"colour", [&] { return ChooseColor(&chooseColor), LPARAM(&chooseColor); }},
        {"print",
         [&] {
             PrintAnswer cancel;
             // The answer refuses the print dialog, so no printing follows.
             cancel.confirm = false;
             QueuePrintAnswer(cancel);
             return PrintDlg(&print), LPARAM(&print);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each dialog, so one that never calls its hook fails the checks instead of
        // passing on the values of the one before.
        hookSeen = {};
        const LPARAM record = c.run();
        EXPECT_EQ(hookSeen.record, record);
        EXPECT_EQ(hookSeen.owner, owner);
        const int32_t w = hookSeen.moved.right - hookSeen.moved.left;
        EXPECT_GT(w, 0);
        // The hook's own rounding, with the screen width of 1024 the tests run on.
        EXPECT_EQ(hookSeen.moved.left, ((1024 - w) / 2 + 4) / 8 * 8);
        // The dialog's window goes with the dialog.
        EXPECT_FALSE(IsWindow(hookSeen.dialog));
    }
}

// Needs DejaVu Sans installed, as the outline list is searched for it by name.
TEST_F(CommonDialogTest, FontFacesComeFromFontconfig) {
    const std::vector<std::string> all = detail::ListFontFaces(false);
    const std::vector<std::string> outline = detail::ListFontFaces(true);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_NE(std::find(outline.begin(), outline.end(), "DejaVu Sans"), outline.end());
    EXPECT_LE(outline.size(), all.size());
    // Strictly less, since a LOGFONT's face name must also hold its ending zero within
    // LF_FACESIZE.
    for (const std::string& face : all) EXPECT_LT(face.size(), size_t(LF_FACESIZE)) << face;
}

TEST_F(CommonDialogTest, FontDialogGivesTheChosenFont) {
    const uint32_t flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST | CF_TTONLY;
    struct Case {
        const char* name;
        bool cancel;
        LOGFONT answer;
        bool chosen;
    };
    LOGFONT boldItalic = drawtest::Face("DejaVu Sans", -16, FW_BOLD);
    boldItalic.lfItalic = 1;
    // Faces are looked up without regard to case, yet the record gets the spelling of the answer.
    // A face that is not installed is refused with a message, and with no further answer the
    // dialog is cancelled.
    const Case cases[] = {
        {"bold italic", false, boldItalic, true},
        {"face in other case", false, drawtest::Face("dejavu sans", -12), true},
        {"face not installed", false, drawtest::Face("No Such Face 42", -12), false},
        {"cancel", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOGFONT font = drawtest::Face("DejaVu Serif", -10);
        const LOGFONT before = font;
        CHOOSEFONT d{0, &font, flags};
        if (c.cancel) {
            QueueCommonCancel(CommonDialog::Font);
        } else {
            QueueFontAnswer(c.answer);
        }
        // Needed only by the face that is not installed; for the other cases it stays unused and
        // is cleared below.
        QueueMessageBoxAnswer(IDOK);
        EXPECT_EQ(ChooseFont(&d), c.chosen);
        const LOGFONT& expect = c.chosen ? c.answer : before;
        // The records are compared byte for byte, so the fields this test never names must also
        // come through, and a cancel must change none of them.
        EXPECT_EQ(std::memcmp(&font, &expect, sizeof font), 0);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        ClearMessageBoxAnswers();
    }
    // A record without a font to fill in is an error, unlike a cancel, which leaves the error at
    // 0.
    CHOOSEFONT none{};
    EXPECT_FALSE(ChooseFont(&none));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

TEST_F(CommonDialogTest, CustomColoursSurviveASecondCall) {
    COLORREF custom[16];
    // Sixteen greys from 0 to 240 in steps of 16, all different, so a colour put in the wrong
    // place would show.
    for (int i = 0; i < 16; ++i) custom[i] = RGB(uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16));
    CHOOSECOLOR d{0, RGB(1, 2, 3), custom, CC_RGBINIT};
    // The answer carries a colour and the slot of the custom table to store it in; both the result
    // and slot 5 must then hold it.
    QueueColorAnswer(RGB(200, 10, 20), 5);
    ASSERT_TRUE(ChooseColor(&d));
    EXPECT_EQ(d.rgbResult, RGB(200, 10, 20));
    EXPECT_EQ(custom[5], RGB(200, 10, 20));
    // The second dialog starts from the table as the first left it.
    COLORREF seenSlot5 = 0;
    hook = nullptr;
    QueueCommonCancel(CommonDialog::Color);
    d.Flags |= CC_ENABLEHOOK;
    // The hook is a plain function and cannot capture, so the address of the local travels in the
    // record itself.
    d.lCustData = LPARAM(&seenSlot5);
    d.lpfnHook = [](HWND, uint32_t message, WPARAM, LPARAM lParam) -> uintptr_t {
        if (message != WM_INITDIALOG) return 0;
        const auto* record = reinterpret_cast<const CHOOSECOLOR*>(lParam);
        *reinterpret_cast<COLORREF*>(record->lCustData) = record->lpCustColors[5];
        return 1;
    };
    EXPECT_FALSE(ChooseColor(&d));
    EXPECT_EQ(seenSlot5, RGB(200, 10, 20));
    // The second dialog was cancelled, so the result is still that of the first.
    EXPECT_EQ(d.rgbResult, RGB(200, 10, 20));
    // The table of custom colours is required; a record without one is refused.
    CHOOSECOLOR noTable{};
    EXPECT_FALSE(ChooseColor(&noTable));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
}

// A fake lpstat first on PATH, answering -a and -p with the texts given (after the first
// command, when there is one).
class FakeLpstat {
public:
    // Puts both scripts in a folder of its own and that folder at the front of PATH for as long as
    // the object lives. The texts stand between single quotes in the script, so they must not
    // contain one.
    FakeLpstat(const std::string& accepting, const std::string& printers, int code = 0,
               const std::string& first = "") {
        const std::string script = dir / "lpstat";
        tltest::WriteText(script, "#!/bin/sh\n" + first + "\ncase \"$1\" in\n-a) printf '%s' '" +
                                      accepting +
                                      "';;\n-p) printf '%s' '" + printers + "';;\nesac\nexit " +
                                      std::to_string(code) + "\n");
        chmod(script.c_str(), 0755);
        // A fake lp stands beside it and writes its arguments, one to a line, to lp.args, where a
        // test can read which queue got which file.
        const std::string lp = dir / "lp";
        tltest::WriteText(lp, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "lp.args") + "'\n");
        chmod(lp.c_str(), 0755);
        const char* path = std::getenv("PATH");
        // Copied before setenv, which may make the pointer from getenv invalid. The old PATH stays
        // behind the new folder, so the scripts still find commands such as sleep.
        saved_ = path ? path : "";
        setenv("PATH", (dir.Path() + ":" + saved_).c_str(), 1);
    }
    ~FakeLpstat() { setenv("PATH", saved_.c_str(), 1); }
    tltest::ScratchDir dir;

private:
    std::string saved_;
};

TEST(PrintQueues, ListedByLpstat) {
    struct Case {
        const char* name;
        std::string accepting;
        std::string printers;
        int code;
        std::vector<std::string> queues;
    };
    // Queues that accept requests are taken from the -a text, and lines that start with a tab are
    // skipped. When that gives none, the printers marked enabled in the -p text are used. An exit
    // code other than 0 discards what was printed.
    const Case cases[] = {
        {"accepting queues",
         "office accepting requests since Mon 01 Jan 2024\n"
         "\tdescription ignored\n"
         "broken not accepting requests since Mon 01 Jan 2024 -\n"
         "lab-2 accepting requests since Tue 02 Jan 2024\n",
         "",
         0,
         {"office", "lab-2"}},
        {"none accepting: printers enabled",
         "",
         "printer office is idle.  enabled since Mon 01 Jan 2024\n"
         "printer old disabled since Mon 01 Jan 2024 -\n"
         "\treason unknown\n",
         0,
         {"office"}},
        {"lpstat fails", "office accepting requests\n", "", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLpstat lpstat(c.accepting, c.printers, c.code);
        EXPECT_EQ(ListPrintQueues(), c.queues);
    }
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    // With only an empty folder on PATH there is no lpstat to run, and the list is simply empty.
    tltest::ScratchDir empty;
    setenv("PATH", empty.Path().c_str(), 1);
    EXPECT_TRUE(ListPrintQueues().empty());
    setenv("PATH", saved.c_str(), 1);
}

// The pipe to lpstat and the stop of an lpstat that outlived its read go through the system-call
// table, so a fault there reaches them.
TEST(PrintQueues, LpstatRunsThroughTheSystemCallTable) {
    {
        FakeLpstat lpstat("office accepting requests since Mon 01 Jan 2024\n", "");
        tltest::SyscallFault<&os::Syscalls::pipe2> pipes;
        pipes.FailFrom(1, EMFILE);
        EXPECT_TRUE(ListPrintQueues().empty());
        // A first lpstat that cannot start counts as no queues, so the second is tried as well.
        EXPECT_EQ(pipes.Calls(), 2u) << "-a, then -p";
    }
    // Thanks to exec the sleep takes the place of the shell, so stopping the process stops the
    // sleep and leaves no child running.
    FakeLpstat silent("", "", 0, "exec sleep 60");
    tltest::SyscallFault<&os::Syscalls::poll> reads;
    // Every poll fails, so each read gives up while its lpstat is still running.
    reads.FailFrom(1, EINTR);
    // No failure is set here; the object serves to count the calls.
    tltest::SyscallFault<&os::Syscalls::kill> kills;
    EXPECT_TRUE(ListPrintQueues().empty());
    EXPECT_EQ(kills.Calls(), 2u) << "each lpstat stopped once its read gave up";
}

// Dialogs run for real, driven by input queued before the call (or by the hook, which knows
// where the dialog is). The hook sees the dialog's messages first: the end of a dialog (OK or
// Cancel) is where a test looks at its controls and keeps its picture.
struct DrawnWatch {
    std::function<void(HWND)> init;
    std::function<void(HWND, int32_t)> end;
};
// A global for the same reason as hookSeen: the hook has no other way to reach the test's
// closures.
DrawnWatch drawnWatch;

// Returns 0 throughout, so the dialog still handles the message after the watcher has looked at
// it.
uintptr_t drawnHook(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG && drawnWatch.init) drawnWatch.init(dialog);
    const auto id = int32_t(LOWORD(wParam));
    // OK and Cancel arrive as WM_COMMAND with the id in the low word of wParam. The controls still
    // exist at this point; once the dialog call has returned they are gone.
    if (message == WM_COMMAND && (id == IDOK || id == IDCANCEL) && drawnWatch.end) {
        drawnWatch.end(dialog, id);
    }
    return 0;
}

std::vector<std::string> listed(HWND list) {
    std::vector<std::string> out;
    // A failed call answers LB_ERR, which is negative, so the loop then runs no times and the list
    // is empty.
    const auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // One byte more than the length, as LB_GETTEXT also writes the ending zero; the resize
        // below cuts it off again.
        std::string text(size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(std::strlen(text.c_str()));
        out.push_back(text);
    }
    return out;
}

void keepPicture(HWND dialog, const char* name) {
    // Pictures are written only when the variable names a folder. The driver's name is part of the
    // file name, so runs with different drivers do not overwrite each other.
    if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
        const std::string path =
            std::string(folder) + "/commdlg-" + name + "-" + CurrentDriver().Name() + ".png";
        test::SavePng(test::ReadWindow(dialog), path.c_str());
    }
}

// A click at the middle of a control of the dialog.
void clickItem(HWND dialog, int32_t id) {
    RECT r{};
    // GetWindowRect answers in screen coordinates, which is what test::Click takes.
    GetWindowRect(GetDlgItem(dialog, id), &r);
    test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void clickClient(HWND dialog, int32_t x, int32_t y) {
    POINT p{x, y};
    // The point is given relative to the dialog, so it holds wherever the dialog stands on the
    // screen.
    ClientToScreen(dialog, &p);
    test::Click(p.x, p.y);
}

// Runs the same dialogs as real windows. Input is queued before the call because the call does not
// return until the dialog ends; when the input runs out, the dialog ends as cancelled.
class DrawnDialogTest : public CommonDialogTest {
protected:
    void SetUp() override {
        CommonDialogTest::SetUp();
        // Must come after the base SetUp, which switches real dialogs off.
        test::RunDialogsForReal(true);
        drawnWatch = {};
    }
    void TearDown() override {
        // The closures refer to locals of the test that has just ended, so they must not stay set.
        drawnWatch = {};
        test::RunDialogsForReal(false);
        CommonDialogTest::TearDown();
    }
    OPENFILENAME watched() {
        OPENFILENAME d = open();
        d.Flags |= OFN_ENABLEHOOK;
        d.lpfnHook = &drawnHook;
        return d;
    }
};

constexpr int32_t kNameField = 1152;
constexpr int32_t kEntries = 1120;
constexpr int32_t kTypes = 1136;
constexpr int32_t kFolderField = 1088;

TEST_F(DrawnDialogTest, TypedNameAndReturnGiveTheFullPath) {
    struct Case {
        const char* name;
        std::function<void()> input;
        std::string path;  // empty: cancelled
    };
    // The name field has the focus at the start, so typed text goes there. A folder name and
    // Return open the folder and leave the dialog ready for the next name.
    const Case cases[] = {
        {"typed name",
         [] {
             test::Type("c d.txt");
             test::Key(VK_RETURN);
         },
         dir / "c d.txt"},
        {"into a folder, then a name",
         [] {
             test::Type("sub");
             test::Key(VK_RETURN);
             test::Type("inner.kiv");
             test::Key(VK_RETURN);
         },
         dir / "sub/inner.kiv"},
        {"name not UTF-8 taken from the list",
         [] {
             // Tab moves to the list and End to its last entry. The name starts with byte 0xE9,
             // which sorts after the ASCII names, so it is the last one.
             test::Key(VK_TAB);
             test::Key(VK_END);
             test::Key(VK_RETURN);
         },
         dir / kLatin1Name},
        {"Escape", [] { test::Key(VK_ESCAPE); }, ""},
        {"nothing typed: ends as Cancel", [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(file, "");
        OPENFILENAME d = open();
        c.input();
        EXPECT_EQ(GetOpenFileName(&d), !c.path.empty());
        EXPECT_EQ(std::string(file), c.path);
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        // Keys the dialog did not use would otherwise go to the next one.
        ClearInput();
    }
}

TEST_F(DrawnDialogTest, DoubleClickOnAFolderEntersIt) {
    // The second entry is "sub/"; back in the name field, the name is typed there.
    drawnWatch.init = [](HWND dialog) {
        // The row's place is known only once the dialog exists, so this input is queued from the
        // hook and not before the call.
        const HWND list = GetDlgItem(dialog, kEntries);
        const auto height = int32_t(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        // One and a half rows down is the middle of the second row: with rows of 16, y is 24,
        // inside 16 to 31.
        POINT p{20, height + height / 2};
        ClientToScreen(list, &p);
        test::DoubleClick(p.x, p.y);
        test::KeyWith(VK_TAB, true, false, false);
        test::Type("inner.kiv");
        test::Key(VK_RETURN);
    };
    OPENFILENAME d = watched();
    ASSERT_TRUE(GetOpenFileName(&d));
    EXPECT_EQ(std::string(file), dir / "sub/inner.kiv");
}

TEST_F(DrawnDialogTest, FilterListsItsFiles) {
    std::vector<std::string> shown;
    std::string folder;
    // The first filter, as the dialog starts: the name that is not UTF-8 is listed as it is.
    drawnWatch.end = [&](HWND dialog, int32_t) {
        shown = listed(GetDlgItem(dialog, kEntries));
        keepPicture(dialog, "open-text");
    };
    OPENFILENAME text = watched();
    EXPECT_FALSE(GetOpenFileName(&text));
    EXPECT_EQ(shown, (std::vector<std::string>{"../", "sub/", "a.txt", "c d.txt", kLatin1Name}));
    drawnWatch.end = [&](HWND dialog, int32_t) {
        shown = listed(GetDlgItem(dialog, kEntries));
        char text[4096] = "";
        GetDlgItemText(dialog, kFolderField, text, sizeof text);
        folder = text;
        keepPicture(dialog, "open-books");
    };
    OPENFILENAME d = watched();
    d.lpstrTitle = "Open a book";
    // To the filters, then the second: "Books".
    test::Key(VK_TAB);
    test::Key(VK_TAB);
    test::Key(VK_DOWN);
    EXPECT_FALSE(GetOpenFileName(&d));
    EXPECT_EQ(shown, (std::vector<std::string>{"../", "sub/", "b.kiv"}));
    EXPECT_EQ(folder, dir.Path());
}

TEST_F(DrawnDialogTest, LongTitleAndLongFirstName) {
    const std::string title(10000, 'T');
    // The zeros after the 4096 letters end the first name inside the buffer, so it is long but
    // valid.
    std::vector<char> big(8192, '\0');
    std::memset(big.data(), 'n', 4096);
    std::string named;
    drawnWatch.end = [&](HWND dialog, int32_t) {
        named.resize(8192);
        // GetDlgItemText returns the length it copied, and the second resize cuts the text to it.
        named.resize(size_t(GetDlgItemText(dialog, kNameField, named.data(), 8192)));
        keepPicture(dialog, "save-long");
    };
    OPENFILENAME d = watched();
    d.lpstrTitle = title.c_str();
    d.lpstrFile = big.data();
    d.nMaxFile = uint32_t(big.size());
    EXPECT_FALSE(GetSaveFileName(&d));
    EXPECT_EQ(named, std::string(4096, 'n'));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(DrawnDialogTest, UnreadableFolderListsNothing) {
    // Starts with an entry, so an empty list at the end proves that the hook ran and found no
    // rows.
    std::vector<std::string> shown{"unset"};
    drawnWatch.end = [&](HWND dialog, int32_t) { shown = listed(GetDlgItem(dialog, kEntries)); };
    OPENFILENAME d = watched();
    tltest::SyscallFault<&os::Syscalls::opendir> denied;
    denied.FailFrom(1, EACCES);
    EXPECT_FALSE(GetOpenFileName(&d));
    EXPECT_TRUE(shown.empty());
}

TEST_F(DrawnDialogTest, FontDialogTakesWhatWasPicked) {
    struct Case {
        const char* name;
        std::function<void()> input;
        int32_t height;
        int32_t weight;
        uint8_t italic;
        uint8_t underline;
    };
    const Case cases[] = {
        {"as it came", [] { test::Key(VK_RETURN); }, -16, FW_NORMAL, 0, 0},
        {"bold italic, the next size, underlined",
         [] {
             // The keys walk from the face to the styles, where End takes the last, bold italic;
             // then to the sizes, where Down goes from 16 to 18; then to the underline box, which
             // Space ticks. Return accepts.
             test::Key(VK_TAB);
             test::Key(VK_END);
             test::Key(VK_TAB);
             test::Key(VK_DOWN);
             test::Key(VK_TAB);
             test::Key(VK_SPACE);
             test::Key(VK_RETURN);
         },
         -18, FW_BOLD, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative height is the size of the letters themselves, so -16 is shown as 16 and the
        // next size comes back as -18.
        LOGFONT font = drawtest::Face("DejaVu Sans", -16);
        CHOOSEFONT d{0, &font,
                     CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST | CF_TTONLY};
        c.input();
        ASSERT_TRUE(ChooseFont(&d));
        EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
        EXPECT_EQ(font.lfHeight, c.height);
        EXPECT_EQ(font.lfWeight, c.weight);
        EXPECT_EQ(font.lfItalic, c.italic);
        EXPECT_EQ(font.lfUnderline, c.underline);
        ClearInput();
    }
    // Cancel leaves the font as it was; the picture shows the dialog as it started.
    LOGFONT font = drawtest::Face("DejaVu Serif", -24, FW_BOLD);
    const LOGFONT before = font;
    drawnWatch.end = [](HWND dialog, int32_t) { keepPicture(dialog, "font"); };
    CHOOSEFONT d{0, &font, CF_INITTOLOGFONTSTRUCT | CF_TTONLY | CF_ENABLEHOOK, 0, &drawnHook};
    EXPECT_FALSE(ChooseFont(&d));
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
}

// Sizes are the font's height, the unit the program's font records and preferences hold: a
// font of 13 shows 13, and one of a size not offered is offered at its place.
TEST_F(DrawnDialogTest, FontDialogShowsTheFontsOwnSize) {
    const struct {
        int32_t height;
        const char* shown;
    } cases[] = {{-13, "13"}, {-15, "15"}, {-16, "16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string selected;
        std::vector<std::string> sizes;
        // Replaced on every pass, because it refers to locals that end with the pass.
        drawnWatch.end = [&](HWND dialog, int32_t) {
            const HWND list = GetDlgItem(dialog, 1138);
            sizes = listed(list);
            const auto at = SendMessage(list, LB_GETCURSEL, 0, 0);
            // With nothing selected the index is negative; selected then stays empty and the
            // comparison below fails.
            if (at >= 0 && size_t(at) < sizes.size()) selected = sizes[size_t(at)];
        };
        LOGFONT font = drawtest::Face("DejaVu Sans", c.height);
        CHOOSEFONT d{0, &font, CF_INITTOLOGFONTSTRUCT | CF_TTONLY | CF_ENABLEHOOK, 0, &drawnHook};
        test::Key(VK_RETURN);
        ASSERT_TRUE(ChooseFont(&d));
        EXPECT_EQ(selected, c.shown);
        // Exactly once: a size that is not on offer is added, and one that is on offer is not
        // listed twice.
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), c.shown), 1);
        // Compared as numbers, because as text "10" would come before "8".
        EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), [](const std::string& a,
                                                                   const std::string& b) {
            return std::stoi(a) < std::stoi(b);
        }));
        // Accepting without a change must give back the very height that came in, also for the
        // sizes that had to be added.
        EXPECT_EQ(font.lfHeight, c.height);
        ClearInput();
    }
    drawnWatch = {};
}

TEST_F(DrawnDialogTest, CustomColourAddedShowsInTheNextDialog) {
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i) custom[i] = RGB(uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16));
    // The first basic colour (a light red), added to the custom ones, then OK.
    drawnWatch.init = [](HWND dialog) {
        // The clicks depend on their order: the colour has to be picked before it is added, and OK
        // closes the dialog.
        clickClient(dialog, 25, 35);
        clickItem(dialog, 712);
        clickItem(dialog, IDOK);
    };
    CHOOSECOLOR d{0, RGB(0, 0, 255), custom, CC_RGBINIT | CC_ENABLEHOOK, 0, &drawnHook};
    ASSERT_TRUE(ChooseColor(&d));
    const COLORREF lightRed = RGB(255, 127, 127);
    EXPECT_EQ(d.rgbResult, lightRed);
    EXPECT_EQ(custom[0], lightRed);
    // The first slot took the new colour, and its neighbour still holds the grey it started with.
    EXPECT_EQ(custom[1], RGB(16, 16, 16));
    // The second dialog shows it in the first custom swatch and starts from the colour given.
    COLORREF swatch = 0;
    COLORREF sample = 0;
    // Without this the clicks above would be queued again and the second dialog would not simply
    // cancel.
    drawnWatch.init = nullptr;
    drawnWatch.end = [&](HWND dialog, int32_t) {
        const test::Pixels pixels = test::ReadWindow(dialog);
        swatch = pixels.ColorAt(25, 195);
        sample = pixels.ColorAt(150, 250);
        keepPicture(dialog, "color");
    };
    // CC_RGBINIT makes the dialog start from rgbResult, so a new value here must show in the
    // sample, and the cancel must leave it there.
    d.rgbResult = RGB(0, 128, 0);
    EXPECT_FALSE(ChooseColor(&d));
    EXPECT_EQ(swatch, lightRed);
    EXPECT_EQ(sample, RGB(0, 128, 0));
    EXPECT_EQ(d.rgbResult, RGB(0, 128, 0));
}

TEST_F(DrawnDialogTest, PrintDialogListsTheQueuesOfLpstat) {
    // Has to live until EndDoc, because lp is found through its folder on PATH as well.
    FakeLpstat lpstat(
        "office accepting requests since Mon 01 Jan 2024\n"
        "lab-2 accepting requests since Mon 01 Jan 2024\n",
        "");
    std::vector<std::string> shown;
    drawnWatch.end = [&](HWND dialog, int32_t id) {
        shown = listed(GetDlgItem(dialog, 1139));
        // Both runs come through here; the picture is kept only from the cancelled one.
        if (id == IDCANCEL) keepPicture(dialog, "print");
    };
    PRINTDLG print{0, nullptr, PD_RETURNDC | PD_ENABLEPRINTHOOK, 0, &drawnHook};
    EXPECT_FALSE(PrintDlg(&print));
    EXPECT_EQ(shown, (std::vector<std::string>{"PDF file", "office", "lab-2"}));
    // The second queue, chosen by keys, receives the document.
    test::Key(VK_DOWN);
    // From "PDF file", the first Down reaches office and the second lab-2.
    test::Key(VK_DOWN);
    test::Key(VK_RETURN);
    ASSERT_TRUE(PrintDlg(&print));
    ASSERT_TRUE(print.hDC);
    const std::string pdf = lpstat.dir / "page.pdf";
    const DOCINFO info{"page", pdf.c_str()};
    EXPECT_GT(StartDoc(print.hDC, &info), 0);
    EXPECT_GT(StartPage(print.hDC), 0);
    EXPECT_GT(EndPage(print.hDC), 0);
    // The document is handed to lp when it ends, and the arguments are read right after, so lp
    // must have finished by the time EndDoc returns.
    EXPECT_GT(EndDoc(print.hDC), 0);
    DeleteDC(print.hDC);
    // The fake lp wrote one argument to a line: -d, the queue, then the path of the PDF.
    EXPECT_EQ(tltest::ReadText(lpstat.dir / "lp.args"), "-d\nlab-2\n" + pdf + "\n");
}

}  // namespace
