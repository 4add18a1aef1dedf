#pragma once

// CRC-32 (the zlib polynomial) over firmware bytes: the build writes it beside each picture, the
// updater checks it before it writes a block, and the simulated board checks what it holds.

#include <array>
#include <cstddef>
#include <cstdint>

namespace FirmwareChecksum {

inline constexpr std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// Continues `crc` (0 to start) over `length` bytes.
inline uint32_t update(uint32_t crc, const uint8_t *data, size_t length) {
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace FirmwareChecksum
