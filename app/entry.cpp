#include "app/entry.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/compilemode.h"
#include "app/environment/tolvane.h"
#include "app/runmode.h"
#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/paths.h"
#include "base/core/syslog.h"
#include "base/core/volmap.h"
#include "platform/gui/dc.h"
#include "platform/gui/messages.h"
#include "platform/gui/msgbox.h"
#include "platform/os/process.h"
#include "platform/os/signals.h"
#include "window/editing/caret.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/xul/wtimers.h"

namespace {

// The exit status of a mode that could not start or failed.
constexpr int32_t kFailed = 1;

// No display for the process and the children it starts, and every message box on standard
// error: nobody is there to answer a box that waits.
void runWithoutUser() {
    int32_t error = 0;
    os::SetEnvironment("TOLVANE_HEADLESS", "1", error);
    gui::EchoMessageBoxes(true);
}

// The mode's three steps; TermInstance only after a successful InitInstance.
int32_t runApplication(TPtr<CApplication> app) {
    if (!app->InitInstance()) return kFailed;
    const int32_t status = app->Run();
    app->TermInstance();
    return status;
}

int32_t runRunMode(CSystem* system) {
    uint32_t error = 0;
    RemoveFile("kivrun.log", error);
    // The log outlives the application object, whose end it records; the lines it still
    // buffers are written when it goes.
    const auto log = std::make_unique<SysLog>("kivrun.log", nullptr);
    log->Create();
    TPtr<CApplication> app = new CRun(system);
    // A window a script opens first is shown.
    app->SetCmdShow(gui::SW_SHOWNORMAL);
    return runApplication(std::move(app));
}

// The environment's log records why a start-up failed and when the environment ended.
int32_t runEnvironment(CSystem* system) {
    uint32_t error = 0;
    RemoveFile("tolvane.log", error);
    const auto log = std::make_unique<SysLog>("tolvane.log", nullptr);
    log->Create();
    int32_t status = kFailed;
    {
        TPtr<CTolvane> app = new CTolvane(system);
        if (CArgs::FArg('D')) app->SetDebug(true);
        app->SetCmdShow(gui::SW_SHOWNORMAL);
        if (app->InitInstance()) {
            status = app->Run();
            SysLog::Log('X', "Tolvane is terminating");
            app->TermInstance();
        } else {
            SysLog::Log('X', "Tolvane could not initialize <%s>", app->InitError().c_str());
        }
    }
    SysLog::Log('X', "End of Tolvane");
    return status;
}

int32_t runMode(aMode mode, CSystem* system) {
    switch (mode) {
        case aMode::run: return runRunMode(system);
        case aMode::compile: return runApplication(new CCompile(system));
        case aMode::decompile: return runApplication(new CDecompile(system));
        case aMode::environment: break;
    }
    return runEnvironment(system);
}

// The process-wide objects every mode uses, made in this order and taken down in the reverse.
// The signal waiter ends with the mode: a late signal is then dropped rather than posted into
// a queue nobody takes from.
int32_t runWithSingletons(aMode mode, std::optional<os::StopSignals>& stopSignals) {
    if (!CSystem::CreateInstance()) return kFailed;
    CSystem* system = CSystem::GetInstance();
    const TPtr<CWTimers> widgetTimers = new CWTimers;
    system->Args(TPtr<CArgs>(CArgs::GetInstance()));
    const TPtr<CVolMap> volumes = new CVolMap;
    if (CArgs::FArg('C')) {
        CConsole::CreateInstance();
        CConsole::GetInstance()->OpenOutput();
    }
    CEvent::Initialize();
    CCaret::CreateInstance();
    // One quit waiting is enough however often the user asks; once it is taken, the next
    // signal asks again (the user may have cancelled the end it started). Without a waiter the
    // signals end the process as they otherwise would.
    auto quit = [] {
        if (!CEvent::QuitQueued()) CEvent::Quit();
    };
    if (stopSignals && !stopSignals->Start(quit)) stopSignals.reset();
    const int32_t status = runMode(mode, system);
    stopSignals.reset();
    if (CConsole* console = CConsole::GetInstance()) console->Close();
    CConsole::DeleteInstance();
    CArgs::DeleteInstance();
    CSystem::DeleteInstance();
    CCaret::DeleteInstance();
    return status;
}

}  // namespace

aMode SelectMode() {
    static constexpr struct {
        const char* name;
        aMode mode;
    } kModes[] = {
        {"Run", aMode::run}, {"Compile", aMode::compile}, {"Decompile", aMode::decompile}};
    for (const auto& entry : kModes) {
        if (!CArgs::VArg(entry.name, "").empty()) return entry.mode;
    }
    return aMode::environment;
}

int32_t TolvaneMain() {
    // The process's own command line as one text: the argument-vector form knows no named
    // values.
    CArgs::CreateInstance(nullptr);
    const aMode mode = SelectMode();
    // Held back before any other thread exists, so that none of them ends the process on
    // either signal: Ctrl+C ends Run mode and the environment as closing them does.
    std::optional<os::StopSignals> stopSignals;
    if (mode == aMode::run || mode == aMode::environment) stopSignals.emplace();
    if (mode != aMode::environment) runWithoutUser();
    const int32_t status = runWithSingletons(mode, stopSignals);
    gui::ShutdownDrawing();
    return status;
}
