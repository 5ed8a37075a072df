/*
 * Holds the key states, the mouse position and the GUI thread's id in atomics. KeyDown and KeyUp
 * update one byte per key, which GetKeyState spreads into its 16-bit result.
 */
#include "platform/gui/input.h"

#include <array>
#include <atomic>
#include <thread>

namespace gui {

namespace {

constexpr uint32_t keyCount = 256;
constexpr uint8_t keyDown = 0x80;
constexpr uint8_t keyToggled = 0x01;

std::array<std::atomic<uint8_t>, keyCount> keys{};
// One word, so that a reader never sees x of one move with y of another.
std::atomic<uint64_t> mouse{0};
std::atomic<std::thread::id> guiThread{};

}  // namespace

int16_t GetKeyState(uint32_t vk) {
    if (vk >= keyCount) return 0;
    const uint8_t state = keys[vk].load(std::memory_order_relaxed);
    // A stored 0x81 becomes 0x8001, which is negative as int16_t.
    return int16_t(((state & keyDown) ? 0x8000 : 0) | (state & keyToggled));
}

void KeyDown(uint32_t vk) {
    if (vk >= keyCount) return;
    uint8_t state = keys[vk].load(std::memory_order_relaxed);
    // Holding a key down repeats the press without flipping the toggle again.
    if (state & keyDown) return;
    // Starting from 0, a press stores 0x81, its release leaves 0x01, the next press stores 0x80
    // and its release leaves 0.
    keys[vk].store(uint8_t(keyDown | ((state ^ keyToggled) & keyToggled)),
                   std::memory_order_relaxed);
}

void KeyUp(uint32_t vk) {
    // Clears the down bit alone, so the toggle outlives the release.
    if (vk < keyCount) keys[vk].fetch_and(uint8_t(~keyDown), std::memory_order_relaxed);
}

void ResetKeys() {
    for (auto& key : keys) key.store(0, std::memory_order_relaxed);
}

void GetCursorPos(int32_t& x, int32_t& y) {
    const uint64_t both = mouse.load(std::memory_order_relaxed);
    x = int32_t(uint32_t(both >> 32));
    y = int32_t(uint32_t(both));
}

void SetCursorPos(int32_t x, int32_t y) {
    // Without the cast to uint32_t a negative y would sign-extend over the half that holds x.
    mouse.store(uint64_t(uint32_t(x)) << 32 | uint32_t(y), std::memory_order_relaxed);
}

void MarkGuiThread() { guiThread.store(std::this_thread::get_id()); }

bool HasGuiThread() { return guiThread.load() != std::thread::id(); }

bool IsGuiThread() {
    const std::thread::id gui = guiThread.load();
    return gui != std::thread::id() && gui == std::this_thread::get_id();
}

}  // namespace gui
