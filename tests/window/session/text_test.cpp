// The session text window: a topic's body opened with the manifest's font and place and the
// preferences' colours and scroll band, the node lock it holds, saving on closing and on
// "UpdateBody", a write that fails, a lock someone else holds, a script that takes the editing
// over, and a body kept in a plain file.
#include <cerrno>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/syslog.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/support/syscallfault.h"
#include "tests/window/session/sessiontest.h"
#include "window/editing/commands.h"

namespace {

using sessiontest::BoxesOf;
using sessiontest::LinesOf;
using sessiontest::SessionTest;
using Texts = std::vector<std::string>;

const Texts notesBody = {"one",   "two",   "three", "four", "five",   "six",
                         "seven", "eight", "nine",  "ten",  "eleven", "twelve"};

class SessionText : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session = OpenSession();
    }
    void TearDown() override {
        if (text && text->IsOpen()) {
            gui::QueueMessageBoxAnswer(gui::IDNO);
            text->Close();
        }
        text = nullptr;
        other = nullptr;
        SessionTest::TearDown();
    }

    TPtr<CTopic> Named(const char* name) {
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(book);
        return maker->ReadNamedTopic(TPtr<CBook>(), "", name);
    }

    // A text window of the session on the topic, opened.
    void Open(const char* name, TPtr<CTopic> topic = TPtr<CTopic>()) {
        if (!topic) topic = Named(name);
        text = new CBookSessionTextWindow(session.Ptr(), new CRect(380, 60, 400, 240), WDW_FRAME,
                                          topic, name);
        ASSERT_TRUE(text->Open());
    }

    // Whether another handle of the book gets the topic's node lock (and gives it back).
    bool NodeFree(const char* name) {
        if (!other) other = booktest::OpenBook(dir / "book.tov");
        TPtr<CRef> ref = Named(name)->GetRef();
        if (!other->Lock(ref, noWait)) return false;
        other->Unlock(ref);
        return true;
    }

    Texts StoredBody(const char* name) {
        TPtr<CTopic> topic = Named(name);
        return LinesOf(tlCast<CStrList>(topic->ReadBody(book, "")));
    }

    TPtr<CBookSessionTextWindow> text;
    TPtr<CLocalBook> other;
};

TEST_F(SessionText, ABodyOpensWithTheManifestsFontAndPlaceAndTheColoursOfThePreferences) {
    TPtr<CFont> mono = new CFont;
    ASSERT_TRUE(mono->Open(nullptr, "DejaVu Sans Mono", 0, 0, 15, false));
    TPtr<CTopic> notes = Named("Notes");
    notes->GetManifest()->PutManifestField("Font", mono->GetFontInfo());
    ASSERT_TRUE(notes->WriteManifest(book));
    Open("Notes", notes);
    ASSERT_TRUE(text->IsOpen());
    EXPECT_EQ(LinesOf(text->GetList()), notesBody);
    EXPECT_STREQ(text->GetFont()->GetFontInfo(), mono->GetFontInfo());
    EXPECT_EQ(text->GetForeground()->GetColor(), gui::RGB(0, 0, 0));
    EXPECT_EQ(text->GetBackground()->GetColor(), gui::RGB(255, 255, 255));
    ASSERT_TRUE(system->TextColor());
    EXPECT_EQ(text->Editor()->GetVerticalBorder(), 3);
    // "3,10,8": caret at column 3 of line 10, line 8 on top.
    EXPECT_EQ(text->TopLine(), 8);
    EXPECT_EQ(text->Where()->X(), 3);
    EXPECT_EQ(text->Where()->Y(), 10);
    EXPECT_TRUE(text->IsEditable());
    EXPECT_TRUE(text->HoldsLock());
    EXPECT_FALSE(NodeFree("Notes"));
    EXPECT_FALSE(text->IsDirty());
    // Shown, though the session's own window is not, with the caret where the manifest says.
    EXPECT_TRUE(text->IsWindowVisible());
    text->Activate();
    pump();
    EXPECT_EQ(text->GetCaretPos()->Y(), 2 * mono->GetTextHigh());
    EXPECT_EQ(text->GetCaretPos()->X(), CTextWindow::kMargin + mono->GetTextWide("ten", 3));
    Shot(text.Ptr(), "session_text_notes");
}

TEST_F(SessionText, WhereAndTheScrollBandAreTakenWithinTheirLimits) {
    const struct {
        const char* where;
        const char* band;
        int32_t top, x, y, rows;
    } cases[] = {
        {"3,10,8", "3", 8, 3, 10, 3},
        {"3,10", "25", 1, 3, 10, 10},
        {"3,10,0", "-3", 1, 3, 10, 0},
        {"", "", 1, 0, 0, 0},
    };
    CPreferences* prefs = CPreferences::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TPtr<CTopic> notes = Named("Notes");
        notes->GetManifest()->PutManifestField("Where", c.where);
        ASSERT_TRUE(notes->WriteManifest(book));
        prefs->SetPreference("interface", "editor/@scrollband", c.band);
        Open("Notes", notes);
        EXPECT_EQ(text->TopLine(), c.top);
        EXPECT_EQ(text->Where()->X(), c.x);
        EXPECT_EQ(text->Where()->Y(), c.y);
        EXPECT_EQ(text->Editor()->GetVerticalBorder(), c.rows);
        EXPECT_TRUE(text->Close());
    }
}

// A changed body asks before it closes: Yes writes it, No writes only the window's manifest
// fields, Cancel keeps the window with its text.
TEST_F(SessionText, AChangedBodyAsksOnClosing) {
    const struct {
        int32_t answer;
        bool closes;
        bool written;
    } cases[] = {
        {gui::IDCANCEL, false, false},
        {gui::IDNO, true, false},
        {gui::IDYES, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Open("Notes");
        // Typed where the manifest put the caret: after "ten".
        text->Edit(" new");
        ASSERT_TRUE(text->IsDirty());
        gui::QueueMessageBoxAnswer(c.answer);
        const auto boxes = BoxesOf([&] { EXPECT_TRUE(text->Close()); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Closing Text Window");
        EXPECT_EQ(boxes[0].text,
                  "Content of \"" + text->GetText() + "\" has changed.\nDo you want to save?");
        EXPECT_EQ(text->IsOpen(), !c.closes);
        EXPECT_EQ(text->HoldsLock(), !c.closes);
        EXPECT_EQ(NodeFree("Notes"), c.closes);
        EXPECT_EQ(StoredBody("Notes")[9], c.written ? "ten new" : "ten");
        if (!c.closes) {
            EXPECT_EQ(LinesOf(text->GetList())[9], "ten new");
            gui::QueueMessageBoxAnswer(gui::IDNO);
            EXPECT_TRUE(text->Close());
        }
        // The window's place and font went into the manifest in every case that closed.
        TPtr<CTopic> notes = Named("Notes");
        TPtr<CManifest> stored = notes->GetManifest();
        EXPECT_EQ(stored->GetManifestField("Rect"), "380,60,400,240");
        EXPECT_EQ(stored->GetManifestField("Font"), text->GetFont()->GetFontInfo());
        stored->PutManifestField("Rect", "");
        ASSERT_TRUE(notes->WriteManifest(book));
    }
    // Unchanged text closes without a question.
    Open("Notes");
    EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(text->Close()); }).empty());
    EXPECT_FALSE(text->IsOpen());
}

// The closing question speaks of a text that another window may cover (the program's end closes
// the windows in turn, whichever the user worked in last): the text comes up first, so that
// the box, placed over the active window, stands over the text it names. Cancel leaves it so.
TEST_F(SessionText, TheClosingQuestionRaisesItsTextFirst) {
    Open("Notes");
    text->Edit(" new");
    TPtr<CWindow> over = new CWindow(app, new CRect(380, 60, 400, 240), WDW_POPUP, "over");
    ASSERT_TRUE(over->Open());
    over->Activate();
    ASSERT_EQ(gui::GetActiveWindow(), over->GetWindowPtr());
    gui::QueueMessageBoxAnswer(gui::IDCANCEL);
    ASSERT_EQ(BoxesOf([&] { EXPECT_TRUE(text->Close()); }).size(), 1u);
    EXPECT_TRUE(text->IsOpen());
    EXPECT_EQ(gui::GetActiveWindow(), text->GetWindowPtr());
    over->Close();
    app->RemoveChild(over);
}

// A copy written through "Save copy as" is no save of the body: the caption loses its "*",
// and closing still asks, Yes writing the body into the book.
TEST_F(SessionText, ACopyWrittenElsewhereStillAsksOnClosing) {
    Open("Notes");
    text->Edit(" copied");
    const std::string copy = dir / "a.txt";
    gui::QueueFileAnswer(copy);
    CEvent::Send(text.Ptr(), nullptr, WDE_FILESAVEAS, nullptr, 0);
    EXPECT_EQ(tltest::ReadText(copy).substr(0, 5), "one\r\n");
    EXPECT_EQ(text->GetText(), "Notes");
    EXPECT_TRUE(text->IsDirty());
    gui::QueueMessageBoxAnswer(gui::IDYES);
    const auto boxes = BoxesOf([&] { EXPECT_TRUE(text->Close()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Closing Text Window");
    EXPECT_FALSE(text->IsOpen());
    EXPECT_EQ(StoredBody("Notes")[9], "ten copied");
}

// A Find opens its dialog over the window and changes nothing: closing asks nothing.
TEST_F(SessionText, AFindLeavesNothingToSave) {
    Open("Notes");
    text->Editor()->SetBlock(2, 0, 2, 3);
    text->Where(new CPoint(0, 1));
    CEvent::Send(text.Ptr(), nullptr, WDE_FIND, nullptr, 0);
    EXPECT_EQ(text->GetHiliteWord(), "two");
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(text->GetText(), "Notes");
    EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(text->Close()); }).empty());
    EXPECT_FALSE(text->IsOpen());
}

// A find without a hit says so after the title; the closing question names the text only.
TEST_F(SessionText, TheClosingQuestionNamesTheTextWithoutAFindsNote) {
    Open("Notes");
    text->Edit(" new");
    text->Editor()->SetBlock(2, 0, 2, 3);
    CEvent::Send(text.Ptr(), nullptr, WDE_FIND, nullptr, 0);
    EXPECT_EQ(text->GetText(), "* Notes - \"two\" not found");
    gui::QueueMessageBoxAnswer(gui::IDNO);
    const auto boxes = BoxesOf([&] { EXPECT_TRUE(text->Close()); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Content of \"* Notes\" has changed.\nDo you want to save?");
}

// The session's Alt accelerators (Alt+Q quits, Alt+W closes, Alt+U saves) are keys pressed
// while Alt is held: the Alt's release opens no menu bar, and the key typed next reaches its
// window: the text, or the tree once Alt+W closed the text. Alt+Q's quit is refused here (the
// loop goes on), as a user's Cancel would. The keys are all queued at once: a menu bar opened
// by mistake would take the next key.
TEST_F(SessionText, AfterAnAltAcceleratorTheNextKeyReachesItsWindow) {
    std::vector<std::string> altKeys;
    for (CItem* item = app->Accels()->HeadRaw(); item; item = item->NextRaw()) {
        const std::string key = static_cast<CAccelerator*>(item)->GetText();
        if (!key.empty() && key[0] == '&') altKeys.push_back(key);
    }
    ASSERT_EQ(altKeys, (Texts{"&Q", "&W", "&U"}));
    for (const std::string& key : altKeys) {
        SCOPED_TRACE(key);
        Open("Notes");
        text->Edit(" new");
        text->Activate();
        app->SetKeyFocus(text.Ptr());
        gui::SetFocus(text->GetWindowPtr());
        pump();
        CTopic* root = Tree(*session);
        if (key == "&W") {
            ASSERT_FALSE(root->IsOpen());
            gui::QueueMessageBoxAnswer(gui::IDNO);
        }
        gui::test::KeyWith(uint32_t(key[1]), false, false, true);
        gui::test::Key(key == "&W" ? gui::VK_RIGHT : uint32_t('X'));
        pump();
        // The quit ends a turn of the loop; the loop goes on with the keys.
        if (key == "&Q") pump();
        if (key == "&W") {
            EXPECT_FALSE(text->IsOpen());
            // Right opened the tree's root.
            EXPECT_TRUE(root->IsOpen());
            continue;
        }
        EXPECT_TRUE(text->IsOpen());
        EXPECT_EQ(StoredBody("Notes")[9], key == "&U" ? "ten new" : "ten");
        EXPECT_EQ(LinesOf(text->GetList())[9], "ten newx");
        EXPECT_TRUE(text->IsDirty());
        gui::QueueMessageBoxAnswer(gui::IDNO);
        EXPECT_TRUE(text->Close());
    }
}

// A text longer than its window shows a scroll bar, and its place in the manifest takes the
// bar in: the window opens again as large as it was, not a bar narrower at every opening.
TEST_F(SessionText, AWindowWithAScrollBarKeepsItsSize) {
    TPtr<CTopic> notes = Named("Notes");
    TPtr<CStrList> longer = new CStrList;
    for (int32_t i = 1; i <= 60; ++i)
        longer->StrInsert(("line " + std::to_string(i)).c_str(), atTail);
    ASSERT_TRUE(notes->WriteBody(book, "", TPtr<CAtom>(longer)));
    Open("Notes");
    ASSERT_TRUE(text->VScrollShown());
    EXPECT_TRUE(text->Close());
    EXPECT_EQ(Named("Notes")->GetManifest()->GetManifestField("Rect"), "380,60,400,240");
}

// A body that cannot be written stays in its window, which keeps its lock; the next close
// writes it. (The failing writes silence the debugger output too: the report is not read here.)
TEST_F(SessionText, ABodyThatCannotBeWrittenKeepsItsWindow) {
    Open("Notes");
    text->Edit(" kept");
    {
        tltest::SyscallFault<&os::Syscalls::pwrite> disk;
        disk.FailFrom(1, EIO);
        tltest::SyscallFault<&os::Syscalls::write> stream;
        stream.FailFrom(1, EIO);
        gui::QueueMessageBoxAnswer(gui::IDYES);
        EXPECT_TRUE(text->Close());
        EXPECT_GE(stream.Calls() + disk.Calls(), 1u);
    }
    EXPECT_TRUE(text->IsOpen());
    EXPECT_TRUE(text->IsDirty());
    EXPECT_TRUE(text->HoldsLock());
    EXPECT_FALSE(NodeFree("Notes"));
    EXPECT_EQ(LinesOf(text->GetList())[9], "ten kept");
    EXPECT_EQ(StoredBody("Notes")[9], "ten");

    gui::QueueMessageBoxAnswer(gui::IDYES);
    EXPECT_TRUE(text->Close());
    EXPECT_FALSE(text->IsOpen());
    EXPECT_EQ(StoredBody("Notes")[9], "ten kept");
    EXPECT_TRUE(NodeFree("Notes"));
}

// Typing into a line that holds the most a line may is refused, and the title says why until
// the next key: the whole window is kept as a picture, its caption too.
TEST_F(SessionText, TypingIntoAFullLineSaysWhyInTheTitle) {
    Open("Notes");
    // The caret stands after "ten", where the manifest left it.
    text->Edit(std::string(1023 - 3, 'a').c_str());
    const std::string full = "ten" + std::string(1020, 'a');
    EXPECT_EQ(LinesOf(text->GetList())[9], full);
    text->Edit("b");
    EXPECT_EQ(LinesOf(text->GetList())[9], full);
    EXPECT_EQ(text->GetText(), "* Notes - a line holds at most 1023 characters");
    Shot(text.Ptr(), "session_text_line_full");
    text->Edit(char(ED_LEFTCHAR));
    EXPECT_EQ(text->GetText(), "* Notes");
}

// A line the book cannot store (a script's edit can make one) is refused before anything is
// written, and said once, with why: by the topic's write, not by the window a second time.
TEST_F(SessionText, ALineTooLongToStoreIsReportedOnceWithWhy) {
    Open("Notes");
    CStrList* raw = text->WrapText()->TheList();
    ASSERT_TRUE(raw->GotoItem(2));
    raw->StrReplace(std::string(1100, 'L').c_str());
    text->WrapText()->SetDirty(true);
    const char* argv[] = {"test", "-D"};
    CArgs::NewArgs(2, const_cast<char**>(argv));
    SysLog log;
    ::testing::internal::CaptureStderr();
    CEvent::Send(text.Ptr(), nullptr, WDE_UPDATEBODY, nullptr, 0);
    const std::string output = ::testing::internal::GetCapturedStderr();
    CArgs::NewArgs(0, nullptr);
    EXPECT_EQ(tltest::CountOf(output, "encountered"), 1u) << output;
    EXPECT_NE(output.find("Error 2046 encountered while writing content: a line longer than 1023 "
                          "characters"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("MessageBox"), std::string::npos) << output;
    EXPECT_TRUE(text->IsOpen());
    EXPECT_TRUE(text->IsDirty());
    EXPECT_EQ(StoredBody("Notes")[1], "two");
}

// Without the manifest nothing can be saved: the window stays, and so does its lock, until the
// window goes.
TEST_F(SessionText, TheLockIsHeldUntilTheWindowGoes) {
    TPtr<CTopic> notes = Named("Notes");
    Open("Notes", notes);
    notes->SetManifest(TPtr<CManifest>());
    {
        tltest::SyscallFault<&os::Syscalls::pread> disk;
        disk.FailFrom(1, EIO);
        tltest::SyscallFault<&os::Syscalls::read> stream;
        stream.FailFrom(1, EIO);
        EXPECT_TRUE(text->Close());
    }
    EXPECT_TRUE(text->IsOpen());
    EXPECT_TRUE(text->IsEditable());
    EXPECT_TRUE(text->HoldsLock());
    EXPECT_FALSE(NodeFree("Notes"));

    session->RemoveChild(text);
    text = nullptr;
    EXPECT_TRUE(NodeFree("Notes"));
}

TEST_F(SessionText, ABodyLockedElsewhereOpensReadOnlyAndIsNeverSaved) {
    other = booktest::OpenBook(dir / "book.tov");
    TPtr<CRef> ref = Named("Notes")->GetRef();
    ASSERT_TRUE(other->Lock(ref, noWait));
    const auto boxes = BoxesOf([&] { Open("Notes"); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Editing Topic Body");
    EXPECT_EQ(boxes[0].text,
              "Warning: Your changes will be ignored.\nSomeone else got here first.");
    EXPECT_TRUE(text->IsOpen());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_FALSE(text->HoldsLock());
    text->Edit("Lost ");
    EXPECT_TRUE(BoxesOf([&] { EXPECT_TRUE(text->Close()); }).empty());
    EXPECT_FALSE(text->IsOpen());
    other->Unlock(ref);
    EXPECT_EQ(StoredBody("Notes")[9], "ten");
}

TEST_F(SessionText, UpdateBodySavesAndKeepsTheWindowOpen) {
    Open("Notes");
    text->Edit(" saved");
    EXPECT_EQ(text->GetText(), "* Notes");
    CEvent::Send(text.Ptr(), nullptr, WDE_UPDATEBODY, nullptr, 0);
    EXPECT_TRUE(text->IsOpen());
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(text->GetText(), "Notes");
    EXPECT_EQ(StoredBody("Notes")[9], "ten saved");
    EXPECT_TRUE(text->HoldsLock());
}

// A script bound to the topic's edit event takes the editing over; with script events off it
// is not asked.
TEST_F(SessionText, AScriptMayTakeTheEditingOver) {
    for (const bool events : {true, false}) {
        SCOPED_TRACE(events ? "script events on" : "script events off");
        system->DoEvents(events);
        runtime->runs.clear();
        TPtr<CTopic> notes = Named("Notes");
        notes->SetEventProc(notes.Ptr(), 34140, "edits", "takeOver");
        Open("Notes", notes);
        EXPECT_EQ(runtime->runs, events ? Texts{"edits.takeOver"} : Texts{});
        EXPECT_EQ(text->IsOpen(), !events);
        EXPECT_EQ(text->HoldsLock(), !events);
        EXPECT_EQ(NodeFree("Notes"), events);
        if (text->IsOpen()) text->Close();
    }
    system->DoEvents(true);
}

// A receiver that stands for the session: it records the commands the text window passes on,
// makes a topic for "AddChild" and frees a search text.
class CommandTaker : public CReceiver {
public:
    explicit CommandTaker(CReceiver* parent) : CReceiver(parent, true) {}
    bool OnEvent(CEvent* event) override {
        if (event->What() >= wdCommandBase) codes.push_back(event->What());
        CAtom* item = event->Item();
        if (event->What() == WDE_ADDCHILD && item && item->Isa(iNotify)) {
            auto* notice = static_cast<CNotify*>(item);
            lines = LinesOf(TPtr<CStrList>(static_cast<CStrList*>(notice->Data2())));
            notice->Object(TPtr<CAtom>(made));
        }
        if (event->What() == WDE_EDITBODY) editing = CSystem::GetInstance()->Topic();
        if (event->What() == WDE_ADDALIASTEXT) argument = event->GetArg();
        if (event->What() == WDE_SEARCHBOOK && event->GetArg()) {
            char* text = reinterpret_cast<char*>(event->GetArg());
            searched = text;
            delete[] text;
        }
        return true;
    }
    std::vector<uint32_t> codes;
    Texts lines;
    TPtr<CTopic> made = new CTopic(nullptr, "Made", "Made", new CRef, nullptr);
    CReceiver* editing = nullptr;
    uintptr_t argument = 0;
    std::string searched;
};

TEST_F(SessionText, CommandsOfTheSessionGoOnToIt) {
    TPtr<CommandTaker> taker = new CommandTaker(app);
    text = new CBookSessionTextWindow(taker.Ptr(), new CRect(380, 60, 400, 240), WDW_FRAME,
                                      Named("Notes"), "Notes");
    ASSERT_TRUE(text->Open());
    text->Editor()->SetBlock(2, 0, 3, 5);
    CEvent::Send(text.Ptr(), nullptr, WDE_MAKENODE, nullptr, 0);
    EXPECT_EQ(taker->lines, (Texts{"two", "three"}));
    EXPECT_EQ(taker->editing, taker->made.Ptr());
    CEvent::Send(text.Ptr(), nullptr, WDE_ADDALIASTEXT, nullptr, 0);
    EXPECT_EQ(taker->argument, uintptr_t(text.Ptr()));
    CEvent::Send(text.Ptr(), nullptr, WDE_SEARCHBOOK, nullptr, 0);
    EXPECT_EQ(taker->searched, "two three");
    EXPECT_EQ(taker->codes, (std::vector<uint32_t>{WDE_ADDCHILD, WDE_EDITBODY, WDE_ADDALIASTEXT,
                                                   WDE_SEARCHBOOK}));
    EXPECT_TRUE(text->Close());
    app->RemoveChild(taker);
}

// A topic without a book keeps its body in the file its Source names, locked by its first byte.
TEST_F(SessionText, ATopicWithoutABookEditsItsFile) {
    const std::string file = dir / "loose.txt";
    tltest::WriteText(file, "loose line\n");
    TPtr<CTopic> loose = new CTopic(nullptr, "Loose", "Loose", new CRef, nullptr);
    TPtr<CManifest> manifest = new CManifest;
    manifest->NewManifest(Template());
    manifest->PutManifestField("Source", file.c_str());
    loose->SetManifest(manifest);
    Open("Loose", loose);
    ASSERT_TRUE(text->IsOpen());
    EXPECT_EQ(LinesOf(text->GetList()), Texts{"loose line"});
    EXPECT_TRUE(text->HoldsLock());
    text->Edit("edited ");
    gui::QueueMessageBoxAnswer(gui::IDYES);
    EXPECT_TRUE(text->Close());
    EXPECT_FALSE(text->HoldsLock());
    EXPECT_EQ(tltest::ReadText(file).substr(0, 17), "edited loose line");
}

}  // namespace
