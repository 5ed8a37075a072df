// System: operations on the window system that convert to the library's own types.
#pragma once
#include "base/core/point.h"
#include "base/core/ptr.h"

class System {
public:
    // A new point at the mouse position in screen coordinates.
    static TPtr<CPoint> GetMousePos();
};
