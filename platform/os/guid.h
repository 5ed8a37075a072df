// Globally unique identifiers.
#pragma once
#include <cstdint>
#include <string>

namespace os {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

Guid NewGuid();

// The registry form: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case digits.
std::string GuidText(const Guid& guid);

}  // namespace os
