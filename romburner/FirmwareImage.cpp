/*
 * Turns a grey picture into the updater's block list and computes the checksum the build stored
 * for it. The loader fills entries in band order and the checksum walks them in that same order.
 * Entries left at address 0 are skipped, so unused trailing entries do not change the result.
 */
#include "FirmwareImage.h"

#include "FirmwareChecksum.h"

void loadRomImageFromBitmap(TPendraROMImage &image, const QImage &picture) {
    // One byte per pixel, whatever form the picture was stored in.
    const QImage grey = picture.format() == QImage::Format_Grayscale8
                            ? picture
                            : picture.convertToFormat(QImage::Format_Grayscale8);
    const int height = grey.height();
    const int width = grey.width();
    // One entry per band plus one spare, each starting at address 0 with data 0xFF; for example 40
    // rows give bands 0 to 2 and three entries.
    image.MemBlock.assign(static_cast<size_t>(height / 16 + 1), TPendraRomBlock{});
    for (TPendraRomBlock &entry : image.MemBlock)
        entry.Block.fill(0xFF);
    if (height <= 0 || width < 2)
        return;

    size_t entry = 0;
    for (int band = 0; band <= (height - 1) / 16; ++band) {
        const uchar *first = grey.constScanLine(band * 16);
        const auto address = static_cast<uint16_t>(first[0] << 8 | first[1]);
        if (address == 0)
            continue;
        TPendraRomBlock &block = image.MemBlock[entry];
        block.address = address;
        size_t written = 0;
        for (int row = band * 16; row < band * 16 + 16 && row < height; ++row) {
            const uchar *line = grey.constScanLine(row);
            // Bytes 0 and 1 of each row are skipped here, so a 34-pixel-wide picture gives 32 data
            // bytes per row and 16 rows fill exactly 512.
            for (int x = 2; x < width && written < block.Block.size(); ++x)
                block.Block[written++] = line[x];
        }
        ++entry;
    }
}

uint32_t romImageChecksum(const TPendraROMImage &image) {
    uint32_t crc = 0;
    for (const TPendraRomBlock &block : image.MemBlock) {
        if (block.address == 0)
            continue;
        const uint8_t address[2] = {uint8_t(block.address >> 8), uint8_t(block.address)};
        crc = FirmwareChecksum::update(crc, address, 2);
        crc = FirmwareChecksum::update(crc, block.Block.data(), block.Block.size());
    }
    return crc;
}
