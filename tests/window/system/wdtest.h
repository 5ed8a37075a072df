// Shared pieces of the window-system tests: a tick the test drives, a language runtime that
// records what it is asked, a receiver that records what reaches it, and a fixture that sets
// up the event module and the system object and empties the queue afterwards.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/strings.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "tests/support/syscallfault.h"
#include "window/wendra.h"

namespace wdtest {

// A runtime that records loads, unloads and runs, and answers runs with `answer`. It notes
// the event code the system object showed while each procedure ran.
class FakeZintra : public CZintra {
public:
    bool LoadEx(const char* module, bool, bool, void*) override {
        loads.push_back(module);
        return loadAnswer;
    }
    bool Unload(const char* module) override {
        unloads.push_back(module);
        return true;
    }
    bool Run(const char* module, const char* procedure, const char* parameter, bool, bool,
             void*) override {
        runs.push_back(std::string(module) + "." + procedure);
        parameters.push_back(parameter);
        CSystem* system = CSystem::GetInstance();
        TPtr<CEventInfo> info = system ? system->Event() : TPtr<CEventInfo>();
        seenCodes.push_back(info ? info->What() : 0);
        seenSenders.push_back(info ? info->Sender() : nullptr);
        CNotify* notify = system ? system->Notify() : nullptr;
        seenNotify.push_back(notify);
        seenNotifySender.push_back(notify ? notify->Sender() : nullptr);
        if (whileRunning) whileRunning();
        return answer;
    }

    bool loadAnswer = true;
    // What the procedure does meanwhile (a script's box, in which the user acts).
    std::function<void()> whileRunning;
    bool answer = true;
    std::vector<std::string> loads;
    std::vector<std::string> unloads;
    std::vector<std::string> runs;
    std::vector<std::string> parameters;
    std::vector<uint32_t> seenCodes;
    std::vector<CAtom*> seenSenders;
    // Only good for comparing: the payload may be gone after the run.
    std::vector<CNotify*> seenNotify;
    std::vector<CReceiver*> seenNotifySender;
};

// A receiver that records the codes reaching its OnEvent and takes those in `takes`. With
// scripts on it offers every event to its bound procedures first, as windows do.
class Recorder : public CReceiver {
public:
    Recorder(CReceiver* parent = nullptr, bool enabled = true) : CReceiver(parent, enabled) {}

    bool OnEvent(CEvent* event) override {
        seen.push_back(event->What());
        if (scripts && doZintraEvent(event)) return true;
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        return CReceiver::OnEvent(event);
    }

    bool scripts = false;
    std::vector<uint32_t> takes;
    std::vector<uint32_t> seen;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CEvent::Initialize();
        tickTo(1000);
        gui::SetCursorPos(0, 0);
        gui::ResetKeys();
        gui::ClearMessageBoxAnswers();
        // Message boxes answer at once, even under a display.
        gui::test::RunDialogsForReal(false);
        CSystem::CreateInstance();
        system = CSystem::GetInstance();
        runtime = new FakeZintra;
        system->Zintra(runtime);
    }

    void TearDown() override {
        while (CEvent::TakeQueued()) {}
        system->Zintra(nullptr);
        system = nullptr;
        CSystem::DeleteInstance();
    }

    // Moves the tick forward to t (across a wrap of the counter when t is smaller).
    void tickTo(uint32_t t) { clock.Advance(int64_t(uint32_t(t - GetTicks()))); }

    // Every queued event, oldest first.
    static std::vector<TPtr<CEvent>> drain() {
        std::vector<TPtr<CEvent>> events;
        while (TPtr<CEvent> event = CEvent::TakeQueued()) events.push_back(event);
        return events;
    }

    tltest::TestClock clock{0};
    CSystem* system = nullptr;
    TPtr<FakeZintra> runtime;
};

}  // namespace wdtest
