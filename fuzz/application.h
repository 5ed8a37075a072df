// The application the window-level fuzz targets run in, made once before the first input (so
// that no input pays for its start) and ended with the process: the event system, the system
// object and one application, with the scratch folder as the working folder (commands that
// write files, such as macros, saved lists and printing, write them there) and dialogs that
// never wait for a user.
#pragma once
#include <unistd.h>

#include "base/core/zintra.h"
#include "fuzz/fuzzing.h"
#include "platform/gui/dc.h"
#include "platform/gui/testdriver.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace tlfuzz {

class Application {
public:
    // The system hands out zintra as its script runtime when one is given.
    explicit Application(CZintra* zintra = nullptr) {
        if (chdir(ScratchFolder().c_str()) != 0) Broken("the scratch folder");
        CEvent::Initialize();
        gui::test::RunDialogsForReal(false);
        CSystem::CreateInstance();
        system = CSystem::GetInstance();
        if (zintra) system->Zintra(zintra);
        if (!app->InitInstance()) Broken("the application starts");
    }
    // The drawing caches (fontconfig's among them) go with the application.
    ~Application() {
        while (CEvent::TakeQueued()) {}
        app->TermInstance();
        app = nullptr;
        gui::ShutdownDrawing();
    }
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    CSystem* system = nullptr;
    TPtr<CApplication> app{new CApplication};
};

}  // namespace tlfuzz
