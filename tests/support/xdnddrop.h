// Another program that drags a text onto an X11 window and drops it there, through the xdnd
// peer the build makes (TL_XDND_PEER, defined for the test programs that use it).
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/peerprocess.h"
#include "tests/support/scratch.h"

namespace tltest {

// Drops the text, offered as type, at the screen point (x, y) of the X11 window; pump runs
// while the test waits for the peer. The peer's exit status (0: it dropped).
inline int DropFromPeer(unsigned long window, int32_t x, int32_t y, const std::string& type,
                        const std::string& text, std::function<void()> pump) {
    ScratchDir folder;
    const std::string file = folder / "offer";
    std::ofstream(file, std::ios::binary) << text;
    PeerProcess peer(TL_XDND_PEER,
                     {"source", std::to_string(window), std::to_string(x), std::to_string(y),
                      "drop", type, file},
                     std::move(pump));
    return peer.Exit();
}

}  // namespace tltest
