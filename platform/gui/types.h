// Handles and geometry records of the window system, laid out as the original platform lays
// them out.
#pragma once
#include <cstdint>

namespace gui {

// A window handle: a small number naming a slot of the window table and the slot's
// generation, so a handle kept past its window's end never reaches a later window. 0 is none.
using HWND = uintptr_t;
// The two message parameters and a window procedure's answer, pointer-sized.
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// A drawing context (dc.h).
struct DC;
using HDC = DC*;

// A rectangle by its corners; the window system's own calls treat right and bottom as
// exclusive, the library's CRect conversions read them as inclusive.
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct POINT {
    int32_t x;
    int32_t y;
};

// The low and high 16-bit halves of a parameter, and the two packed into one.
constexpr uint32_t LOWORD(uintptr_t v) { return uint32_t(v & 0xFFFF); }
constexpr uint32_t HIWORD(uintptr_t v) { return uint32_t((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int32_t low, int32_t high) {
    return LPARAM((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16));
}
constexpr WPARAM MAKEWPARAM(int32_t low, int32_t high) {
    return WPARAM(uint32_t(MAKELPARAM(low, high)));
}
// A coordinate of a mouse message: the half read as a signed 16-bit value.
constexpr int32_t GET_X_LPARAM(LPARAM v) { return int16_t(uint16_t(v & 0xFFFF)); }
constexpr int32_t GET_Y_LPARAM(LPARAM v) { return int16_t(uint16_t((v >> 16) & 0xFFFF)); }

}  // namespace gui
