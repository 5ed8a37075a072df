// Geometry records of the window system, laid out as the original platform lays them out.
#pragma once
#include <cstdint>

namespace gui {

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

}  // namespace gui
