#include "platform/gui/testdriver.h"

#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"

namespace gui::test {

namespace {

// The next code point of UTF-8 text; a byte that starts no valid sequence stands for itself.
uint32_t nextChar(std::string_view text, size_t& at) {
    const uint8_t lead = uint8_t(text[at++]);
    int32_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead < 0x80 || more == 0 || at + size_t(more) > text.size()) return lead;
    uint32_t ch = lead & (0x3F >> more);
    for (int32_t i = 0; i < more; ++i) {
        const uint8_t next = uint8_t(text[at + size_t(i)]);
        if ((next & 0xC0) != 0x80) return lead;
        ch = ch << 6 | (next & 0x3F);
    }
    at += size_t(more);
    return ch;
}

}  // namespace

void MouseMove(int32_t x, int32_t y) { InputMouseMove(x, y); }

void Click(int32_t x, int32_t y, Button button) {
    InputMouseMove(x, y);
    InputButton(button, true);
    InputButton(button, false);
}

void DoubleClick(int32_t x, int32_t y, Button button) {
    Click(x, y, button);
    InputButton(button, true);
    InputButton(button, false);
}

void Wheel(int32_t x, int32_t y, int32_t notches) {
    InputMouseMove(x, y);
    InputWheel(notches * WHEEL_DELTA);
}

void Key(uint32_t vk) {
    InputKey(vk, true);
    InputKey(vk, false);
}

void KeyWith(uint32_t vk, bool shift, bool ctrl, bool alt) {
    if (shift) InputKey(VK_SHIFT, true);
    if (ctrl) InputKey(VK_CONTROL, true);
    if (alt) InputKey(VK_MENU, true);
    Key(vk);
    if (alt) InputKey(VK_MENU, false);
    if (ctrl) InputKey(VK_CONTROL, false);
    if (shift) InputKey(VK_SHIFT, false);
}

void Type(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const uint32_t ch = nextChar(text, at);
        uint32_t vk = 0;
        bool shift = false;
        if (detail::KeyOfChar(ch, vk, shift)) {
            KeyWith(vk, shift, false, false);
        } else {
            InputChar(ch);
        }
    }
}

bool CloseWindow(HWND window) { return PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

}  // namespace gui::test
