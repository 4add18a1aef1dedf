#pragma once

// The header at the start of the first block of every firmware image this updater carries: the
// board's loader reads it to know that a whole image is in place and which version it is. Bytes,
// most significant first: "KSFW", version (2), board revision (1), block count (1), CRC-32 of the
// data of the blocks after the first, in address order (4).

#include "FirmwareChecksum.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace FirmwareHeader {

inline constexpr uint16_t FirstAddress = 0xC000;
// Load addresses count 16-bit words: one 512-byte block spans 0x100 of them.
inline constexpr uint16_t AddressStep = 0x100;
inline constexpr int Size = 12;

struct Fields {
    uint16_t version = 0;
    uint8_t revision = 0;
    uint8_t blockCount = 0;
    uint32_t restChecksum = 0;
};

inline void write(uint8_t *block, const Fields &f) {
    const uint8_t bytes[Size] = {'K',
                                 'S',
                                 'F',
                                 'W',
                                 uint8_t(f.version >> 8),
                                 uint8_t(f.version),
                                 f.revision,
                                 f.blockCount,
                                 uint8_t(f.restChecksum >> 24),
                                 uint8_t(f.restChecksum >> 16),
                                 uint8_t(f.restChecksum >> 8),
                                 uint8_t(f.restChecksum)};
    for (int i = 0; i < Size; ++i)
        block[i] = bytes[i];
}

inline std::optional<Fields> read(const uint8_t *block) {
    if (block[0] != 'K' || block[1] != 'S' || block[2] != 'F' || block[3] != 'W')
        return std::nullopt;
    Fields f;
    f.version = uint16_t(block[4] << 8 | block[5]);
    f.revision = block[6];
    f.blockCount = block[7];
    f.restChecksum =
        uint32_t(block[8]) << 24 | uint32_t(block[9]) << 16 | uint32_t(block[10]) << 8 | block[11];
    return f;
}

using Blocks = std::map<uint16_t, std::array<uint8_t, 512>>;

// The version of the whole image held in `blocks`, or nothing while any part is missing or wrong.
inline std::optional<uint16_t> completeVersion(const Blocks &blocks) {
    const auto first = blocks.find(FirstAddress);
    if (first == blocks.end())
        return std::nullopt;
    const std::optional<Fields> f = read(first->second.data());
    if (!f || f->blockCount == 0)
        return std::nullopt;
    uint32_t crc = 0;
    for (int k = 1; k < f->blockCount; ++k) {
        const auto block = blocks.find(uint16_t(FirstAddress + k * AddressStep));
        if (block == blocks.end())
            return std::nullopt;
        crc = FirmwareChecksum::update(crc, block->second.data(), block->second.size());
    }
    if (crc != f->restChecksum)
        return std::nullopt;
    return f->version;
}

} // namespace FirmwareHeader
