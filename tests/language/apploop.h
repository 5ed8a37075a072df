// The fixture of the window modules' tests that run the application's loop: the first window
// shown as the others are, what waits delivered as the loop delivers it, and the objects a
// script left in its globals.
#pragma once
#include <gtest/gtest.h>

#include "platform/gui/message.h"
#include "tests/language/windowtest.h"

namespace zintratest {

class AppLoopTest : public AppScriptTest {
protected:
    void SetUp() override {
        AppScriptTest::SetUp();
        app->SetCmdShow(gui::SW_SHOW);
    }

    // Delivers what waits, due timers first, as the loop does.
    void Pump() {
        app->Timers()->PostTicks();
        gui::MSG msg;
        while (CEvent::Pending() || gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE)) {
            if (!loop->GetEvent()) return;
            loop->OnEvent();
        }
    }

    // The object of class T the script left in the global, or null.
    template <typename T>
    T* Held(const char* name) {
        const aVar* cell = runtime->Global(name);
        return cell && cell->HoldsAtom() ? dynamic_cast<T*>(reinterpret_cast<CAtom*>(cell->val))
                                         : nullptr;
    }

    TPtr<CEvent> loop{new CEvent};
};

}  // namespace zintratest
