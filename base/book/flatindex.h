// Flat tables that find a number by open addressing, for lookups among many entries where a
// node per entry would cost a cache miss per lookup: LocationIndex by node location, TextIndex
// by text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A value for each node location among many.
class LocationIndex {
public:
    // The value of the location; false when it has none.
    bool find(uint32_t location, uint32_t& value) const;
    // False, keeping the earlier value, when the location has one.
    bool add(uint32_t location, uint32_t value);
    // Room for that many more locations without growing.
    void reserve(size_t more);
    size_t size() const { return used_; }
    void clear();

private:
    struct Slot {
        uint32_t location;
        uint32_t value;
        bool used;
    };
    size_t home(uint32_t location) const;
    void grow();
    // Size is a power of two.
    void rehash(size_t size);

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// A value for each text among many. The texts lie side by side in one string and the slots hold
// their hashes, so a lookup by a view builds no string and a probe compares a text only where
// the hash agrees.
class TextIndex {
public:
    // The value of the text; false when it has none.
    bool find(std::string_view text, uint32_t& value) const;
    // False, keeping the earlier value, when the text has one.
    bool add(std::string_view text, uint32_t value);
    size_t size() const { return used_; }
    // Forgets every text.
    void clear();

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t at = 0;
        uint32_t length = 0;
        uint32_t value = 0;
        bool used = false;
    };
    static uint64_t hashOf(std::string_view text);
    // The slot of the text, or the free slot that ends its probe.
    size_t probe(std::string_view text, uint64_t hash) const;
    // Size is a power of two.
    void rehash(size_t size);

    std::string texts_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};
