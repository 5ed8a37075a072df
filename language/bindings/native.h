// Native objects of the drawing layer, and a runtime a host hands to scripts, as scripts see them
// (internal to the language library). A font's native font, a canvas's drawing context and a
// runtime are addresses, which never reach scripts: a script gets a token in their place
// (tokens.h). The token holds no font, canvas or runtime, which would then outlive their end,
// and stands for no bytes.
#pragma once
#include <cstdint>

namespace binding {

// A new token that stands for a native object.
uint32_t NativeToken();

}  // namespace binding
