// Test support: what `xclip -o` prints of the clipboard. The GUI thread keeps serving the
// display meanwhile, so that the program's own clipboard can answer xclip.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/gui/message.h"

namespace tltest {

inline std::string XclipPasted() {
    std::string out;
    std::atomic<bool> done = false;
    std::thread runner([&] {
        if (FILE* pipe = popen("xclip -o -selection clipboard", "r")) {
            char buffer[65536];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        done = true;
    });
    gui::MSG msg;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    runner.join();
    return out;
}

}  // namespace tltest
