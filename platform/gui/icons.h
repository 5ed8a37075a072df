// Stock icons, drawn as vectors at 32 x 32 logical units: the application's window, and the
// stop, question, warning and information signs of message boxes.
#pragma once
#include <cstdint>

#include "platform/gui/types.h"

namespace gui {

constexpr uint32_t IDI_APPLICATION = 32512;
constexpr uint32_t IDI_HAND = 32513;
constexpr uint32_t IDI_QUESTION = 32514;
constexpr uint32_t IDI_EXCLAMATION = 32515;
constexpr uint32_t IDI_ASTERISK = 32516;

// An icon handle is the number of its stock icon; 0 for an unknown number.
uintptr_t LoadIcon(uintptr_t instance, uint32_t id);
// Draws the icon with its top-left corner at the logical point.
bool DrawIcon(HDC dc, int32_t x, int32_t y, uintptr_t icon);

}  // namespace gui
