#include "window/system/events/helpers.h"

#include "platform/gui/input.h"

TPtr<CPoint> System::GetMousePos() {
    int32_t x = 0;
    int32_t y = 0;
    gui::GetCursorPos(x, y);
    return new CPoint(x, y);
}
