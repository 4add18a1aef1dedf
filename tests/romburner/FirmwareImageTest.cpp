/*
 * Checks how loadRomImageFromBitmap turns a grayscale picture into a TPendraROMImage. Each 16-row
 * band with a nonzero address becomes the next MemBlock entry, its data read row by row from byte
 * two of each scanline, and bytes no band reaches stay 0xFF. romImageChecksum is checked to change
 * with both data and addresses. The built-in pictures must load into images that match their
 * stored checksum and carry this build's firmware version.
 */
#include "BurnerFixture.h"
#include "FirmwareHeader.h"
#include "FirmwareImage.h"

#include <gtest/gtest.h>

namespace {

TEST(FirmwareImage, BandsWithAnAddressBecomeBlocksInOrder) {
    // Bands: 0xC000, a blank band (address 0), 0xC100; 16 rows each, 34 pixels wide.
    const QImage picture = pictureOf({{0xC000, 0x11}, {0x0000, 0x22}, {0xC100, 0x33}});
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    // Three bands are 48 rows, so 48 / 16 + 1 = 4 entries: MemBlock is sized by height, not by how
    // many bands carry an address.
    ASSERT_EQ(image.MemBlock.size(), 4u) << "height div 16 + 1 entries";
    EXPECT_EQ(image.MemBlock[0].address, 0xC000);
    EXPECT_EQ(image.MemBlock[1].address, 0xC100) << "the band with address 0 took no entry";
    EXPECT_EQ(image.MemBlock[2].address, 0);
    EXPECT_EQ(image.MemBlock[3].address, 0);
    for (const uint8_t b : image.MemBlock[0].Block)
        ASSERT_EQ(b, 0x11);
    for (const uint8_t b : image.MemBlock[1].Block)
        ASSERT_EQ(b, 0x33);
    for (const uint8_t b : image.MemBlock[2].Block)
        ASSERT_EQ(b, 0xFF) << "unused entries are 0xFF";
}

TEST(FirmwareImage, DataIsTakenRowByRowFromByteTwo) {
    QImage picture = pictureOf({{0xC400, 0}});
    for (int row = 0; row < 16; ++row)
        for (int x = 2; x < 34; ++x)
            picture.scanLine(row)[x] = uchar(row * 32 + (x - 2));
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    // uint8_t(i) wraps past 255 just as the uchar written above does, so byte 300 expects 44.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(image.MemBlock[0].Block[i], uint8_t(i)) << "byte " << i;
}

TEST(FirmwareImage, ANarrowPictureLeavesTheRestOfTheBlockAt0xFF) {
    // 18 pixels wide: 16 data bytes a row, 256 a band.
    const QImage picture = pictureOf({{0xC000, 0x5A}}, 18);
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    // At 16 data bytes a row, row 15 ends at 15*16 + 15 = 255, the last byte the picture reaches.
    EXPECT_EQ(image.MemBlock[0].Block[255], 0x5A);
    EXPECT_EQ(image.MemBlock[0].Block[256], 0xFF);
    EXPECT_EQ(image.MemBlock[0].Block[511], 0xFF);
}

TEST(FirmwareImage, TheChecksumSeesEveryByteAndAddress) {
    const QImage picture = pictureOf({{0xC000, 1}, {0xC100, 2}});
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    const uint32_t sum = romImageChecksum(image);
    // The copy keeps the original sum as the baseline, and it is reset before the second change so
    // only one change is measured at a time.
    TPendraROMImage changed = image;
    changed.MemBlock[1].Block[300] ^= 0x01;
    EXPECT_NE(romImageChecksum(changed), sum);
    changed = image;
    changed.MemBlock[1].address = 0xC200;
    EXPECT_NE(romImageChecksum(changed), sum);
}

// The pictures the build drew: what the program carries.
TEST(FirmwareImage, TheBuiltInPicturesAreWholeImagesOfThisVersion) {
    // Each picture must be 34 pixels wide, grayscale and a whole number of bands, and must load to
    // the checksum stored with it. It must hold 64 writable blocks from 0xC000 to 0xFF00, and its
    // header must carry this build's version and the picture's own revision.
    for (int which : {1, 2}) {
        SCOPED_TRACE(which);
        const FirmwareBurner::Picture picture = FirmwareBurner::builtInPicture(which);
        ASSERT_FALSE(picture.image.isNull());
        EXPECT_EQ(picture.image.width(), 34);
        EXPECT_EQ(picture.image.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(picture.image.height() % 16, 0);
        TPendraROMImage image;
        loadRomImageFromBitmap(image, picture.image);
        EXPECT_EQ(romImageChecksum(image), picture.checksum);

        const FirmwareHeader::Blocks blocks = writableBlocks(picture.image);
        EXPECT_EQ(blocks.size(), 64u);
        EXPECT_EQ(blocks.begin()->first, 0xC000);
        EXPECT_EQ(blocks.rbegin()->first, 0xFF00);
        EXPECT_EQ(FirmwareHeader::completeVersion(blocks),
                  std::optional<uint16_t>(ROMBURNER_FIRMWARE_VERSION));
        const auto header = FirmwareHeader::read(blocks.at(0xC000).data());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->revision, which);
    }
    EXPECT_NE(FirmwareBurner::builtInPicture(1).checksum, FirmwareBurner::builtInPicture(2).checksum);
}

} // namespace
