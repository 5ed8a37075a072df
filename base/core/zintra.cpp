/*
 * A function-local unique_ptr owns the single CGlbls. CreateInstance must come before GetInstance,
 * which gives null until then and again after DeleteInstance; a second creation is refused and
 * keeps the existing object.
 */
#include "base/core/zintra.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CGlbls>& globals() {
    static std::unique_ptr<CGlbls> instance;
    return instance;
}

}  // namespace

bool CGlbls::CreateInstance() {
    if (globals()) return false;
    globals().reset(new CGlbls);
    return true;
}

CGlbls* CGlbls::GetInstance() { return globals().get(); }

void CGlbls::DeleteInstance() { globals().reset(); }

void CGlbls::UserName(const char* name) {
    userName_ = name ? name : "";
    hasName_ = true;
}

std::string CGlbls::UserName() const { return userName_; }

bool CGlbls::UserName(char* buffer, int16_t size) const {
    TL_ASSERT_AS(buffer, "_name");
    // Emptied first, so a false result still leaves a terminated string.
    buffer[0] = 0;
    if (!hasName_ || userName_.empty()) return false;
    TL_ASSERT_AS(userName_.size() < size_t(size), "strlen((const Pchar)userName)<size_t(_size)");
    std::memcpy(buffer, userName_.c_str(), userName_.size() + 1);
    return true;
}
