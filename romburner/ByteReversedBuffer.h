#pragma once

// A packet being built or taken apart for the board: a fixed byte array with one read/write
// position. Numbers go in and come out most significant byte first, the reverse of the host's
// order. Callers keep every position below BufferSize; the buffer does not check.

#include <array>
#include <cstdint>
#include <memory>

class TByteReversedBuffer {
public:
    static constexpr int32_t BufferSize = 524288;
    using TPackedByteArray = std::array<uint8_t, BufferSize>;

    TByteReversedBuffer();

    int32_t streamIndex = 0;
    std::array<int64_t, 6> CurrentPositionsInFractionalSteps{};

    uint8_t *data() { return bytes->data(); }
    const uint8_t *data() const { return bytes->data(); }
    uint8_t &operator[](int32_t index) { return (*bytes)[static_cast<size_t>(index)]; }
    uint8_t operator[](int32_t index) const { return (*bytes)[static_cast<size_t>(index)]; }

    void Rewind();
    // The start of the second 512-byte block.
    void Align();
    // Every byte 1.
    void InitForSafetyBlock();
    bool IsEmpty() const { return streamIndex == 0; }
    bool IsFull() const { return streamIndex == BufferSize; }

    void addByte(uint8_t value);
    void addByteAt(uint8_t value, int32_t index);
    void addWord(uint16_t value);
    void addWordAt(uint16_t value, int32_t index);
    // The low three bytes of value.
    void addThreeBytes(uint32_t value);
    void addThreeBytesAt(uint32_t value, int32_t index);
    void addLongInt(int32_t value);
    void addLongIntAt(int32_t value, int32_t index);
    // 16 bytes: Command, Sync as three bytes, X, Y, Z as four bytes each.
    void AddThreeParameterCommand(int32_t Command, int32_t Sync, int32_t X, int32_t Y, int32_t Z);
    // 16 bytes: Command, Sync as three bytes, then the low 16 bits of X, Y, Z, A, B, C.
    void AddSixParameterCommand(int32_t Command, int32_t Sync, int32_t X, int32_t Y, int32_t Z, int32_t A,
                                int32_t B, int32_t C);
    void AddSixParameterCommandAt(int32_t Command, int32_t Sync, int32_t X, int32_t Y, int32_t Z, int32_t A,
                                  int32_t B, int32_t C, int32_t Index);

    uint8_t getByte();
    uint16_t getWord();
    int32_t getLongInt();
    uint32_t getLongWord();

private:
    // Half a megabyte: on the heap, zero from the start.
    std::unique_ptr<TPackedByteArray> bytes;
};
