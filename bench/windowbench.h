// What the benchmarks of windows share: an application without a main window, and the pump
// that paints every window waiting to be painted.
#pragma once
#include "platform/gui/message.h"
#include "window/system/windows/app.h"

namespace bench {

class anApplication : public CApplication {
public:
    CWindow* createMainWindow() override { return nullptr; }
};

inline void Pump() {
    gui::MSG msg;
    while (gui::PeekMessage(&msg, 0, 0, 0, gui::PM_REMOVE)) gui::DispatchMessage(&msg);
}

}  // namespace bench
