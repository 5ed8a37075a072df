// Little-endian fields of the book file: every integer stored in a book is read and written
// through these, whatever the machine's own byte order.
// Internal to the book store: only its own files include this header.
#pragma once
#include <cstdint>

namespace book {

inline uint32_t Get32(const char* at) {
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline uint16_t Get16(const char* at) {
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return uint16_t(b[0] | b[1] << 8);
}

inline void Put32(char* at, uint32_t value) {
    auto* b = reinterpret_cast<uint8_t*>(at);
    b[0] = uint8_t(value);
    b[1] = uint8_t(value >> 8);
    b[2] = uint8_t(value >> 16);
    b[3] = uint8_t(value >> 24);
}

inline void Put16(char* at, uint16_t value) {
    auto* b = reinterpret_cast<uint8_t*>(at);
    b[0] = uint8_t(value);
    b[1] = uint8_t(value >> 8);
}

inline uint64_t Get64(const char* at) { return Get32(at) | uint64_t(Get32(at + 4)) << 32; }

inline void Put64(char* at, uint64_t value) {
    Put32(at, uint32_t(value));
    Put32(at + 4, uint32_t(value >> 32));
}

}  // namespace book
