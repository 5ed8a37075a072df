#include "window/topics/hitorder.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"

CHitOrder::~CHitOrder() {
    if (!spare_) return;
    std::lock_guard<std::mutex> hold(spare_->lock_);
    if (keys_.capacity() > spare_->keys_.capacity()) keys_.swap(spare_->keys_);
    if (tails_.capacity() > spare_->tails_.capacity()) tails_.swap(spare_->tails_);
}

void CHitOrder::Use(std::shared_ptr<Spare> spare) {
    if (!spare || !keys_.empty() || spare_) return;
    {
        std::lock_guard<std::mutex> hold(spare->lock_);
        keys_.swap(spare->keys_);
        tails_.swap(spare->tails_);
    }
    keys_.clear();
    tails_.clear();
    spare_ = std::move(spare);
}

void CHitOrder::Add(const char* text) {
    uint64_t head = 0;
    size_t length = 0;
    for (; length < 8 && text[length]; ++length)
        head |= uint64_t(static_cast<unsigned char>(AsciiLower(text[length]))) << (56 - 8 * length);
    keys_.push_back({head, uint32_t(tails_.size()), uint32_t(keys_.size())});
    if (length < 8) return;
    for (const char* c = text + 8; *c; ++c) tails_ += AsciiLower(*c);
    tails_ += '\0';
}

// A head whose last byte is 0 ends inside it: a tie there is a tie of the whole texts. Ties go
// by place, so no two keys are equal and any way of ordering them gives the one order.
bool CHitOrder::before(const Key& a, const Key& b) const {
    if (a.head != b.head) return a.head < b.head;
    const int order =
        (a.head & 0xFF) == 0 ? 0 : std::strcmp(tails_.c_str() + a.rest, tails_.c_str() + b.rest);
    return order != 0 ? order < 0 : a.at < b.at;
}

// The places before ordered_ are the smallest, in order; every one after them is greater.
void CHitOrder::OrderFirst(size_t count) {
    if (count <= ordered_) return;
    auto less = [this](const Key& a, const Key& b) { return before(a, b); };
    const auto from = keys_.begin() + ptrdiff_t(ordered_);
    if (count >= keys_.size()) {
        std::sort(from, keys_.end(), less);
        ordered_ = keys_.size();
        return;
    }
    const auto to = keys_.begin() + ptrdiff_t(count);
    std::nth_element(from, to, keys_.end(), less);
    std::sort(from, to, less);
    ordered_ = count;
}

std::vector<uint32_t> CHitOrder::All() {
    OrderFirst(keys_.size());
    std::vector<uint32_t> order;
    order.reserve(keys_.size());
    for (const Key& key : keys_) order.push_back(key.at);
    return order;
}
