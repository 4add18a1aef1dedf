#pragma once

// The per-line values of one block of a G-code file. Files of any length are read a block at a
// time so that these fixed arrays (about 1.2 MB) bound the memory of every pass.

#include <array>
#include <cstdint>

class LineTable {
public:
    static constexpr int BlockSize = 20001;

    // Before a display pass: every entry to 0.
    void clear();
    // Before each block: no feed and no G number on any entry; the coordinates keep their values.
    void clearBlock();

    std::array<double, BlockSize> aX{};
    std::array<double, BlockSize> aY{};
    std::array<double, BlockSize> aZ{};
    std::array<double, BlockSize> aI{};
    std::array<double, BlockSize> aJ{};
    std::array<double, BlockSize> aA{};
    std::array<double, BlockSize> aF{};
    // G number of the line, truncated toward zero; -1 when the line has none.
    std::array<int16_t, BlockSize> aG{};
    // First character of the normalised line, a space for an empty one.
    std::array<char16_t, BlockSize> aGType{};
};
