/*
 * Checks the one system object through its paired accessors: a call with an argument stores a
 * value, and the same name without one reads it back. The fixture creates the object before a test
 * and deletes it afterwards. The parameter, runtime, headers and current event belong to the
 * calling thread, while properties such as the user name and cache path are common to the threads.
 * Tests that start threads join them before reading the results.
 */
#include <thread>

#include "tests/window/system/wdtest.h"

namespace {

using wdtest::Recorder;

class System_ : public wdtest::WindowTest {};

// Counts its deletions.
class Tracked : public CStrList {
public:
    // The count lives with the test, because it is read after the object is gone.
    explicit Tracked(int* deleted) : deleted_(deleted) {}
    ~Tracked() override { ++*deleted_; }

private:
    int* deleted_;
};

TEST_F(System_, TheObjectIsOneAndStartsWithItsDefaults) {
    // The fixture has already created the object, so a second creation answers false and leaves
    // the existing one in place.
    EXPECT_FALSE(CSystem::CreateInstance());
    EXPECT_EQ(CSystem::GetInstance(), system);
    EXPECT_TRUE(system->DoEvents());
    EXPECT_EQ(system->WheelScroll(), 6);
    EXPECT_FALSE(system->Debug());
    EXPECT_EQ(system->ServerPort(), 0);
    EXPECT_EQ(system->LeftMargin(), 0.0);
    system->RightMargin(1.5);
    EXPECT_EQ(system->RightMargin(), 1.5);
    EXPECT_FALSE(system->Timers());
}

TEST_F(System_, TextPropertiesAnswerCopies) {
    EXPECT_EQ(system->BookName(), "");
    system->BookName("notes");
    std::string first = system->BookName();
    first[0] = 'N';
    EXPECT_EQ(system->BookName(), "notes");
    system->BookName(nullptr);
    EXPECT_EQ(system->BookName(), "");
    system->XULPath("forms;more");
    EXPECT_EQ(system->XULPath(), "forms;more");
}

TEST_F(System_, CountedPropertiesHoldAReference) {
    int deleted = 0;
    // The property receives the only reference to the new object: a count of 0 shows that it keeps
    // it, and storing null must delete it at once.
    system->ManifestTemplate(new Tracked(&deleted));
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(system->ManifestTemplate());
    system->ManifestTemplate(nullptr);
    EXPECT_EQ(deleted, 1);

    TPtr<CTranslate> translator(new CTranslate);
    system->Translator(translator);
    EXPECT_EQ(system->Translator(), translator);
    system->Translator(nullptr);
    // One reference is left, the test's own, so the property gave back the one it took.
    EXPECT_EQ(translator->RefCount(), 1u);
}

TEST_F(System_, EventSnapshotsAreReplacedAndStayValid) {
    TPtr<Recorder> r(new Recorder);
    TPtr<CEvent> first(new CEvent(r, nullptr, WDE_OPEN, nullptr, 1));
    first->GetRect()->SetRect(1, 2, 3, 4);
    system->Event(first);
    // The kept snapshot must outlive its replacement in the property and still show the open event
    // with argument 1.
    TPtr<CEventInfo> kept = system->Event();
    system->Event(TPtr<CEvent>(new CEvent(r, nullptr, WDE_CLOSE, nullptr, 2)));
    EXPECT_EQ(system->Event()->What(), uint32_t(WDE_CLOSE));
    EXPECT_EQ(kept->What(), uint32_t(WDE_OPEN));
    EXPECT_EQ(kept->Arg(), 1u);
    EXPECT_EQ(kept->Receiver(), r.Ptr());
    // The snapshot's rectangle is its own.
    first->GetRect()->SetLeft(50);
    EXPECT_EQ(kept->Where()->Left(), 1);
}

TEST_F(System_, EachThreadHasItsOwnRequestContext) {
    TPtr<Recorder> r(new Recorder);
    system->Parameter("gui");
    system->Event(TPtr<CEvent>(new CEvent(r, nullptr, WDE_OPEN, nullptr, 0)));
    TPtr<CStrList> headers(new CStrList);
    wdtest::FakeZintra sessionRuntime;
    // This runtime is a local variable, so the test holds a reference of its own to keep a counted
    // holder from deleting it.
    sessionRuntime.RegRef();

    // The starting values differ from the expected ones, so a read that did not happen on the
    // thread would fail the checks.
    std::string seenParameter = "unset";
    bool sawEvent = true;
    CZintra* seenRuntime = runtime;
    std::thread session([&] {
        seenParameter = system->Parameter();
        sawEvent = system->Event();
        seenRuntime = system->Zintra();
        system->Parameter("session");
        system->Zintra(&sessionRuntime);
        system->CommHeaders(headers);
        system->Event(TPtr<CEvent>(new CEvent(r, nullptr, WDE_CLOSE, nullptr, 0)));
        // Shared properties are shared.
        system->UserName("visitor");
    });
    session.join();
    EXPECT_EQ(seenParameter, "");
    EXPECT_FALSE(sawEvent);
    EXPECT_EQ(seenRuntime, nullptr);
    EXPECT_EQ(system->Parameter(), "gui");
    EXPECT_EQ(system->Zintra(), runtime.Ptr());
    EXPECT_EQ(system->CommHeaders(), nullptr);
    EXPECT_EQ(system->Event()->What(), uint32_t(WDE_OPEN));
    EXPECT_EQ(system->UserName(), "visitor");
}

TEST_F(System_, SharedPropertiesSurviveWritersOnManyThreads) {
    // Two threads store the short path and two the long one, 500 times each, so replacements of
    // different length overlap.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([this, i] {
            for (int n = 0; n < 500; ++n) {
                system->CachePath(i % 2 ? "cache-one" : "cache-two-is-longer");
                system->ImageMap(new CMap(0));
                EXPECT_FALSE(system->CachePath().empty());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const std::string last = system->CachePath();
    EXPECT_TRUE(last == "cache-one" || last == "cache-two-is-longer");
    EXPECT_TRUE(system->ImageMap());
}

TEST_F(System_, FactoriesMakeFilesAndDomEvents) {
    // Type 0 marks a name that must give no event; the spellings show that case does not matter.
    struct Case {
        const char* name;
        int16_t type;
    } cases[] = {{"mouseevent", iMouseEvent},
                 {"UIEvent", iUIEvent},
                 {"KEYBOARDEVENT", iKeyboardEvent},
                 {"TextEvent", iTextEvent},
                 {"MutationEvent", iMutationEvent},
                 {"MutationNameEvent", iMutationNameEvent},
                 {"CustomEvent", 0},
                 {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CDOMEvent> event = system->NewEvent(c.name);
        if (c.type) {
            ASSERT_TRUE(event);
            EXPECT_EQ(event->Ima(), c.type);
        } else {
            EXPECT_FALSE(event);
        }
    }
    TPtr<CFile> file = system->NewFile("some.txt");
    EXPECT_TRUE(file);
}

TEST_F(System_, NodeInfoCarriesWhatAScriptChanges) {
    TPtr<CNodeInfo> info(new CNodeInfo);
    EXPECT_EQ(info->Text(), "");
    EXPECT_EQ(info->Node(), nullptr);
    info->Text("node");
    info->NormalImage(3);
    system->NodeInfo(info);
    // The change shows in info because the property refers to the same object and not to a copy.
    system->NodeInfo()->Text(nullptr);
    EXPECT_EQ(info->Text(), "");
    EXPECT_EQ(info->NormalImage(), 3);
    system->NodeInfo(nullptr);
}

TEST_F(System_, MessageBoxesAnswerWithoutWaiting) {
    struct Case {
        const char* name;
        uint32_t type;
        int32_t answer;
    } cases[] = {
        {"ok", gui::MB_OK, gui::IDOK},
        {"ok cancel, second default", gui::MB_OKCANCEL | gui::MB_DEFBUTTON2, gui::IDCANCEL},
        {"yes no cancel, third", gui::MB_YESNOCANCEL | gui::MB_DEFBUTTON3, gui::IDCANCEL},
        {"yes no", gui::MB_YESNO | gui::MB_ICONQUESTION, gui::IDYES},
        {"retry cancel", gui::MB_RETRYCANCEL, gui::IDRETRY},
        {"missing default", gui::MB_OK | gui::MB_DEFBUTTON3, gui::IDOK},
    };
    // No answer is queued here, so a box answers its default button: MB_DEFBUTTON2 on OK and
    // Cancel gives Cancel, and a third default on a box with one button falls back to OK.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::MessageBox(0, "text", "caption", c.type), c.answer);
    }
    // A queued answer serves one box, whichever thread opens it: the first gets No, and the next
    // returns to its default, Yes.
    gui::QueueMessageBoxAnswer(gui::IDNO);
    int32_t fromThread = 0;
    std::thread other([&] { fromThread = gui::MessageBox(0, "q", "c", gui::MB_YESNO); });
    other.join();
    EXPECT_EQ(fromThread, gui::IDNO);
    EXPECT_EQ(gui::MessageBox(0, "q", "c", gui::MB_YESNO), gui::IDYES);

    gui::SetCursor(gui::LoadCursor(gui::IDC_WAIT));
    EXPECT_EQ(gui::GetCursor(), uintptr_t(gui::IDC_WAIT));
    EXPECT_EQ(gui::LoadCursor(1), 0u);
    gui::MessageBeep(gui::MB_ICONHAND);
}

}  // namespace
