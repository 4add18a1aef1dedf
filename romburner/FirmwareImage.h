#pragma once

// A firmware image in memory, as the updater writes it: blocks of 512 bytes, each with the
// 16-bit load address it goes to on the board, read from a picture whose bytes are the image.

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

using TPackedByteMemoryBlock = std::array<uint8_t, 512>;

struct TPendraRomBlock {
    uint16_t address = 0;
    TPackedByteMemoryBlock Block{};
};

struct TPendraROMImage {
    std::vector<TPendraRomBlock> MemBlock;
};

// Fills `image` from `picture`, one byte per pixel: the rows in bands of 16, the first two bytes
// of a band's first row its load address (high byte first), bytes 2 to the row's end over the
// band's 16 rows its data. A band with address 0 takes no entry; unused entries keep address 0;
// data not covered stays 0xFF.
void loadRomImageFromBitmap(TPendraROMImage &image, const QImage &picture);

// CRC-32 over the address (two bytes, high first) and the data of each entry whose address is not
// 0, in order: what the build wrote beside the picture.
uint32_t romImageChecksum(const TPendraROMImage &image);
