/*
 * Writes and reads packet bytes at streamIndex, moving it forward by one for each byte, with the
 * most significant byte of each number first. Each *At method first sets streamIndex to the given
 * index, so later plain writes continue right after what it wrote.
 */
#include "ByteReversedBuffer.h"

TByteReversedBuffer::TByteReversedBuffer()
    : bytes(std::make_unique<TPackedByteArray>()) {}

// Clears the position and the six position counters but leaves the bytes as they are.
void TByteReversedBuffer::Rewind() {
    streamIndex = 0;
    CurrentPositionsInFractionalSteps.fill(0);
}

void TByteReversedBuffer::Align() {
    streamIndex = 512;
}

void TByteReversedBuffer::InitForSafetyBlock() {
    bytes->fill(1);
}

void TByteReversedBuffer::addByte(uint8_t value) {
    (*this)[streamIndex++] = value;
}

void TByteReversedBuffer::addByteAt(uint8_t value, int32_t index) {
    streamIndex = index;
    addByte(value);
}

// Example: 0x1234 is stored as 0x12 then 0x34.
void TByteReversedBuffer::addWord(uint16_t value) {
    addByte(static_cast<uint8_t>(value >> 8));
    addByte(static_cast<uint8_t>(value));
}

void TByteReversedBuffer::addWordAt(uint16_t value, int32_t index) {
    streamIndex = index;
    addWord(value);
}

void TByteReversedBuffer::addThreeBytes(uint32_t value) {
    addByte(static_cast<uint8_t>(value >> 16));
    addByte(static_cast<uint8_t>(value >> 8));
    addByte(static_cast<uint8_t>(value));
}

void TByteReversedBuffer::addThreeBytesAt(uint32_t value, int32_t index) {
    streamIndex = index;
    addThreeBytes(value);
}

// The top byte goes first, then addThreeBytes writes the remaining three.
void TByteReversedBuffer::addLongInt(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    addByte(static_cast<uint8_t>(bits >> 24));
    addThreeBytes(bits);
}

void TByteReversedBuffer::addLongIntAt(int32_t value, int32_t index) {
    streamIndex = index;
    addLongInt(value);
}

void TByteReversedBuffer::AddThreeParameterCommand(int32_t Command, int32_t Sync, int32_t X, int32_t Y,
                                                   int32_t Z) {
    addByte(static_cast<uint8_t>(Command));
    addThreeBytes(static_cast<uint32_t>(Sync));
    addLongInt(X);
    addLongInt(Y);
    addLongInt(Z);
}

// 1 + 3 + 6 × 2 = 16 bytes, with each value cut to its low 16 bits.
void TByteReversedBuffer::AddSixParameterCommand(int32_t Command, int32_t Sync, int32_t X, int32_t Y,
                                                 int32_t Z, int32_t A, int32_t B, int32_t C) {
    addByte(static_cast<uint8_t>(Command));
    addThreeBytes(static_cast<uint32_t>(Sync));
    for (const int32_t value : {X, Y, Z, A, B, C})
        addWord(static_cast<uint16_t>(value));
}

void TByteReversedBuffer::AddSixParameterCommandAt(int32_t Command, int32_t Sync, int32_t X, int32_t Y,
                                                   int32_t Z, int32_t A, int32_t B, int32_t C,
                                                   int32_t Index) {
    streamIndex = Index;
    AddSixParameterCommand(Command, Sync, X, Y, Z, A, B, C);
}

uint8_t TByteReversedBuffer::getByte() {
    return (*this)[streamIndex++];
}

uint16_t TByteReversedBuffer::getWord() {
    // The high byte is read into a local first because the operands of | are unsequenced, and
    // reading both bytes in one expression could take them in either order.
    const uint16_t high = getByte();
    return static_cast<uint16_t>((high << 8) | getByte());
}

int32_t TByteReversedBuffer::getLongInt() {
    return static_cast<int32_t>(getLongWord());
}

uint32_t TByteReversedBuffer::getLongWord() {
    // For the same reason, the first getWord must be read alone so that it gives the high half.
    const uint32_t high = getWord();
    return (high << 16) | getWord();
}
