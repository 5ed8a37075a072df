// XUL forms: any file opens as a form over an empty data document, or is refused with a message;
// an opened form lays out at two sizes, takes a click and typing, gives its data and closes.
#include <fstream>

#include "base/core/zintra.h"
#include "base/dom/document.h"
#include "fuzz/application.h"
#include "fuzz/fuzzing.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "window/wendra.h"

namespace {

// Runs no script: a form's handlers answer as done, so that no input runs code.
class QuietZintra : public CZintra {
public:
    bool LoadEx(const char*, bool, bool, void*) override { return true; }
    bool Unload(const char*) override { return true; }
    bool Run(const char*, const char*, const char*, bool, bool, void*) override { return true; }
};

// The application with the forms' folders in the scratch folder, and its event loop.
struct Environment {
    Environment() {
        application.app->SetCmdShow(gui::SW_SHOW);
        application.system->XULPath(tlfuzz::ScratchFolder().c_str());
        application.system->CachePath(tlfuzz::ScratchFolder().c_str());
    }
    ~Environment() { pump(); }
    void pump() {
        application.app->Timers()->PostTicks();
        gui::MSG msg;
        for (int32_t i = 0; i < 10000; ++i) {
            if (!CEvent::Pending() && !gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) return;
            if (!loop->GetEvent()) return;
            loop->OnEvent();
        }
    }

    TPtr<QuietZintra> zintra{new QuietZintra};
    TPtr<CEvent> loop{new CEvent};
    tlfuzz::Application application{zintra.Ptr()};
};

Environment& environment() {
    static Environment made;
    return made;
}

}  // namespace

// Made before the first input, so that no input pays for the application's start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Environment& made = environment();
    const std::string path = (tlfuzz::ScratchFolder() / "fuzz.xul").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    gui::ClearMessageBoxAnswers();
    TPtr<CFormWindow> window = new CFormWindow(made.application.app, new CRect(50, 50, 400, 300),
                                               WDW_POPUP, "form", "fuzz");
    window->SetData(new CDocument);
    if (window->Open()) {
        made.pump();
        window->SetSize(new CRect(0, 0, 90, 40));
        made.pump();
        gui::test::Click(70, 70);
        gui::test::Type("a\t");
        made.pump();
        window->GetData();
        window->Close();
    }
    made.pump();
    return 0;
}
