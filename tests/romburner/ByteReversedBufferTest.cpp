/*
 * Checks the byte buffer that packs command numbers most significant byte first. It covers each
 * writer's bytes and the stream index it leaves, reading the same numbers back, and the rewinding,
 * aligning and filling used between packets.
 */
#include "ByteReversedBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct WriteCase {
    std::string name;
    std::function<void(TByteReversedBuffer &)> write;
    std::vector<uint8_t> expected; // bytes from index 0
    int32_t indexAfter;
};

TEST(ByteReversedBuffer, WritesEveryNumberMostSignificantByteFirst) {
    // In the six-parameter case, 66051 is 0x010203 and fills three bytes after the command byte.
    // Each of the six axes then gives its low 16 bits, so 74565 (0x12345) becomes 23 45, and the
    // command ends at 1 + 3 + 12 = 16. The three-parameter case gives four bytes per axis, so -1
    // is FF FF FF FF.
    const std::vector<WriteCase> cases = {
        {"start-block address lands in bytes 5 to 8",
         [](TByteReversedBuffer &b) {
             b.addByte(1);
             // The long int written at index 5 takes bytes 5 to 8. So 0xC000 shows as C0 00 in
             // bytes 7 and 8, and the index ends at 9 even though nothing was written in bytes 1
             // to 4.
             b.addLongIntAt(0xC000, 5);
         },
         {1, 0, 0, 0, 0, 0, 0, 0xC0, 0x00},
         9},
        {"three bytes take the low three of four",
         [](TByteReversedBuffer &b) { b.addThreeBytes(0x12345678); },
         {0x34, 0x56, 0x78},
         3},
        {"three bytes at an index",
         [](TByteReversedBuffer &b) { b.addThreeBytesAt(0x00ABCDEF, 2); },
         {0, 0, 0xAB, 0xCD, 0xEF},
         5},
        {"word and word at",
         [](TByteReversedBuffer &b) {
             b.addWord(0x1234);
             // addWordAt leaves zeros in bytes 2 and 3 and moves the index to the end of its word,
             // 6.
             b.addWordAt(0xBEEF, 4);
         },
         {0x12, 0x34, 0, 0, 0xBE, 0xEF},
         6},
        {"byte at", [](TByteReversedBuffer &b) { b.addByteAt(0x7F, 3); }, {0, 0, 0, 0x7F}, 4},
        {"negative long int keeps its two's complement",
         [](TByteReversedBuffer &b) { b.addLongInt(-2); },
         {0xFF, 0xFF, 0xFF, 0xFE},
         4},
        {"six-parameter command: low 16 bits of each axis",
         [](TByteReversedBuffer &b) { b.AddSixParameterCommand(7, 66051, 1, 2, 3, 4, 5, 74565); },
         {7, 1, 2, 3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0x23, 0x45},
         16},
        {"six-parameter command at an index",
         [](TByteReversedBuffer &b) { b.AddSixParameterCommandAt(9, 0, 0, 0, 0, 0, 0, 0x10001, 2); },
         {0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01},
         18},
        {"three-parameter command: four bytes an axis",
         [](TByteReversedBuffer &b) { b.AddThreeParameterCommand(3, 0x010203, 1, -1, 0x01020304); },
         {3, 1, 2, 3, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},
         16},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        TByteReversedBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(buffer.streamIndex, c.indexAfter);
        // Only as many leading bytes as the case lists are compared.
        const std::vector<uint8_t> actual(buffer.data(), buffer.data() + c.expected.size());
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(ByteReversedBuffer, FinishBlockAfterAStartBlockStillCarriesItsAddress) {
    TByteReversedBuffer buffer;
    buffer.Rewind();
    buffer.addByte(1);
    buffer.addLongIntAt(0xC200, 5);
    // Rewinding keeps the bytes. After the finish command overwrites byte 0, the address written
    // for the start command is still in bytes 7 and 8, as the finish packet in the burner tests
    // shows.
    buffer.Rewind();
    buffer.addByte(2);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[7], 0xC2);
    EXPECT_EQ(buffer[8], 0x00);
}

TEST(ByteReversedBuffer, ReadsNumbersBackAsWritten) {
    TByteReversedBuffer buffer;
    // The bytes 00 00 04 DB read back as a long word give 4 × 256 + 219 = 1243.
    for (uint8_t b : {0x00, 0x00, 0x04, 0xDB})
        buffer.addByte(b);
    buffer.Rewind();
    EXPECT_EQ(buffer.getLongWord(), 1243u);

    buffer.Rewind();
    buffer.addLongInt(-5);
    buffer.addWord(0xA55A);
    buffer.addByte(0x80);
    buffer.addLongInt(int32_t(0xFEDCBA98));
    buffer.Rewind();
    EXPECT_EQ(buffer.getLongInt(), -5);
    EXPECT_EQ(buffer.getWord(), 0xA55A);
    EXPECT_EQ(buffer.getByte(), 0x80);
    EXPECT_EQ(buffer.getLongWord(), 0xFEDCBA98u);
    // Reads of four, two, one and four bytes leave the index at 11.
    EXPECT_EQ(buffer.streamIndex, 11);
}

TEST(ByteReversedBuffer, PositionsAndFills) {
    TByteReversedBuffer buffer;
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer[0], 0);
    // A new buffer reads zero at both ends.
    EXPECT_EQ(buffer[TByteReversedBuffer::BufferSize - 1], 0);

    buffer.addByte(9);
    buffer.CurrentPositionsInFractionalSteps[3] = 42;
    buffer.Rewind();
    EXPECT_TRUE(buffer.IsEmpty());
    // Rewind also clears the fractional-step positions.
    EXPECT_EQ(buffer.CurrentPositionsInFractionalSteps[3], 0);
    EXPECT_EQ(buffer[0], 9) << "rewinding leaves the bytes";

    // Aligning from index 0 moves the index to 512.
    buffer.Align();
    EXPECT_EQ(buffer.streamIndex, 512);

    // Every byte becomes 1; both ends are checked.
    buffer.InitForSafetyBlock();
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[TByteReversedBuffer::BufferSize - 1], 1);

    // With the index one short of the end, the buffer is not yet full; one more byte fills it.
    buffer.streamIndex = TByteReversedBuffer::BufferSize - 1;
    EXPECT_FALSE(buffer.IsFull());
    buffer.addByte(0xAA);
    EXPECT_TRUE(buffer.IsFull());
}

} // namespace
