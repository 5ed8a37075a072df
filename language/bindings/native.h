// Native objects of the drawing layer as scripts see them (internal to the bindings). A font's
// native font and a canvas's drawing context are addresses, which never reach scripts: a script
// gets a token in their place (tokens.h). The token holds no font or canvas, which would then
// outlive the drawing layer's end, and stands for no bytes.
#pragma once
#include <cstdint>

namespace binding {

// A new token that stands for a native object.
uint32_t NativeToken();

}  // namespace binding
