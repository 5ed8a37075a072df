#include "platform/os/guid.h"

#include <uuid/uuid.h>

#include <cstdio>

#include "platform/os/syscalls.h"

namespace os {

Guid NewGuid() {
    uuid_t raw;
    sys.uuid_generate(raw);
    Guid g{};
    // uuid bytes are big-endian fields; read them as such so the text form matches RFC 4122.
    g.data1 =
        (uint32_t(raw[0]) << 24) | (uint32_t(raw[1]) << 16) | (uint32_t(raw[2]) << 8) | raw[3];
    g.data2 = uint16_t((raw[4] << 8) | raw[5]);
    g.data3 = uint16_t((raw[6] << 8) | raw[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = raw[8 + i];
    return g;
}

std::string GuidText(const Guid& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

}  // namespace os
