// CHitOrder: the places of texts in the order CompareNoCase gives them, equal texts in the order
// they were added. Each text is folded once, not at every comparison: its first eight bytes
// become one number that compares as they do, and only texts that tie there compare the rest
// of their bytes. The order can be found a head at a time: a list that shows its first rows
// needs those in order, not the thousands after them.
//
// A search of thousands of hits fills some hundred kilobytes of keys. A block that large, freed
// when its results go, goes back to the system, and the next search fills fresh pages: an
// order given a Spare (one a session keeps with its kept facts) fills the keys of the last
// order that went, and gives its own back when it goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHitOrder {
    struct Key {
        uint64_t head;
        uint32_t rest;  // where the folded bytes after the eighth begin in tails_
        uint32_t at;
    };

public:
    // The buffers of an order that went. Orders go on whichever thread lets their results go.
    class Spare {
        friend class CHitOrder;
        std::mutex lock_;
        std::vector<Key> keys_;
        std::string tails_;
    };

    CHitOrder() = default;
    CHitOrder(const CHitOrder&) = delete;
    CHitOrder& operator=(const CHitOrder&) = delete;
    // Gives its buffers to the spare, when it has one, if they are larger than the spare's.
    ~CHitOrder();

    // Before the first Add: the spare's buffers become this order's, emptied.
    void Use(std::shared_ptr<Spare> spare);
    void Reserve(size_t count) { keys_.reserve(count); }
    // The text of the next place; it is copied as far as the order needs it.
    void Add(const char* text);
    size_t Size() const { return keys_.size(); }
    // Puts the first count places (all of them for more) in their order; the places after
    // them stay unordered until a later call reaches them.
    void OrderFirst(size_t count);
    // How many places from the first are in their order.
    size_t Ordered() const { return ordered_; }
    // The place at position at of the order, one that OrderFirst put.
    uint32_t At(size_t at) const { return keys_[at].at; }
    // Every place, in the order.
    std::vector<uint32_t> All();

private:
    bool before(const Key& a, const Key& b) const;

    std::vector<Key> keys_;
    std::string tails_;
    size_t ordered_ = 0;
    std::shared_ptr<Spare> spare_;
};
