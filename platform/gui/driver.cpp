/*
 * Picks the process's one display driver on first use and keeps it behind a mutex. CurrentDriver
 * builds it from the environment and UseDriver swaps it. The lock covers the pointer, not the use
 * of the driver, so a reference from CurrentDriver is valid only until the next UseDriver.
 */
#include "platform/gui/driver.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/os/syscalls.h"

namespace gui {

namespace {

constexpr int32_t defaultWidth = 1024;
constexpr int32_t defaultHeight = 768;

std::mutex driverLock;
std::unique_ptr<Driver> current;

// The headless screen's size from TOLVANE_SCREEN ("WIDTHxHEIGHT"), else the default.
void screenSize(int32_t& width, int32_t& height) {
    width = defaultWidth;
    height = defaultHeight;
    const char* text = os::sys.getenv("TOLVANE_SCREEN");
    int w = 0;
    int h = 0;
    char end = 0;
    // The %c catches trailing text: "800x600" fills two fields and passes, "800x600px" fills three
    // and keeps the default.
    if (text && std::sscanf(text, "%dx%d%c", &w, &h, &end) == 2 && w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

// The X11 driver when a display is named and not refused, else the headless one.
std::unique_ptr<Driver> makeDriver() {
    const char* display = os::sys.getenv("DISPLAY");
    const char* headless = os::sys.getenv("TOLVANE_HEADLESS");
    if (display && *display && !(headless && std::strcmp(headless, "1") == 0)) {
        std::string error;
        if (std::unique_ptr<Driver> x11 = OpenX11Driver(error)) return x11;
        std::fprintf(stderr, "%s; running without a display\n", error.c_str());
    }
    int32_t width = 0;
    int32_t height = 0;
    screenSize(width, height);
    return std::make_unique<HeadlessDriver>(width, height);
}

}  // namespace

HeadlessDriver::HeadlessDriver(int32_t width, int32_t height) : width_(width), height_(height) {}

void HeadlessDriver::SetScreenSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

Driver& CurrentDriver() {
    std::lock_guard<std::mutex> hold(driverLock);
    // makeDriver runs under the lock, which is not recursive, so nothing it calls may come back to
    // CurrentDriver.
    if (!current) current = makeDriver();
    return *current;
}

void UseDriver(std::unique_ptr<Driver> driver) {
    std::lock_guard<std::mutex> hold(driverLock);
    // A null driver makes the next CurrentDriver choose afresh.
    current = std::move(driver);
}

bool SetScreenSize(int32_t width, int32_t height) {
    auto* headless = dynamic_cast<HeadlessDriver*>(&CurrentDriver());
    if (!headless || width < 1 || height < 1) return false;
    headless->SetScreenSize(width, height);
    return true;
}

}  // namespace gui
