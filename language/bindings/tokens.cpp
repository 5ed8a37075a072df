#include "language/bindings/tokens.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace binding {

namespace {

struct aToken {
    uint32_t number = 0;
    TPtr<CAtom> owner;
    aLocate locate = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Scripts of every runtime share the numbers: one table for the process, under its lock.
struct aTokenTable {
    std::mutex lock;
    std::array<aToken, kTokens> slots;
    uint32_t last = 0;
};

aTokenTable& table() {
    static aTokenTable tokens;
    return tokens;
}

}  // namespace

uint32_t IssueToken(CAtom* owner, aLocate locate, uint32_t offset, uint32_t size) {
    if (!owner || !locate) return 0;
    aTokenTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    // Numbers run on and skip 0; a slot is reused by the number kTokens later.
    if (++t.last == 0) ++t.last;
    aToken& slot = t.slots[t.last % kTokens];
    slot.number = t.last;
    slot.owner = owner;
    slot.locate = locate;
    slot.offset = offset;
    slot.size = size;
    return t.last;
}

bool RedeemToken(uint32_t token, aBytes& bytes) {
    bytes = aBytes();
    if (token == 0) return false;
    aTokenTable& t = table();
    aToken found;
    {
        std::lock_guard<std::mutex> hold(t.lock);
        const aToken& slot = t.slots[token % kTokens];
        if (slot.number != token || !slot.owner) return false;
        found = slot;
    }
    uint32_t held = 0;
    uint8_t* data = found.locate(found.owner.Ptr(), held);
    bytes.owner = found.owner;
    if (!data || found.offset > held) return true;
    bytes.address = data + found.offset;
    bytes.size = std::min(found.size, held - found.offset);
    return true;
}

}  // namespace binding
