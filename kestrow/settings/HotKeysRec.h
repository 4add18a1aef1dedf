#pragma once

// The hot key table: two assignable keys per command. Each key is a Windows virtual-key code in
// the low byte plus modifier bits (0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt), 0 for no key; the
// same 52 little-endian 32-bit values in this order are the "HotKeys.kvx" file, so the codes
// stay as they are on every platform.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

class THotKeysRec {
public:
    static constexpr int FieldCount = 52;
    static constexpr int Size = FieldCount * 4;

    static constexpr int32_t ShiftKey = 0x2000;
    static constexpr int32_t CtrlKey = 0x4000;
    static constexpr int32_t AltKey = 0x8000;

    // The 208 bytes of the file.
    QByteArray serialize() const;
    // std::nullopt unless `bytes` is exactly one record.
    static std::optional<THotKeysRec> deserialize(const QByteArray &bytes);

    // The fields in file order.
    static const std::array<int32_t THotKeysRec::*, FieldCount> &fields();

    bool operator==(const THotKeysRec &) const = default;

    int32_t JogXPos1 = 0;
    int32_t JogXPos2 = 0;
    int32_t JogXNeg1 = 0;
    int32_t JogXNeg2 = 0;
    int32_t JogYPos1 = 0;
    int32_t JogYPos2 = 0;
    int32_t JogYNeg1 = 0;
    int32_t JogYNeg2 = 0;
    int32_t JogZPos1 = 0;
    int32_t JogZPos2 = 0;
    int32_t JogZNeg1 = 0;
    int32_t JogZNeg2 = 0;
    int32_t JogAPos1 = 0;
    int32_t JogAPos2 = 0;
    int32_t JogANeg1 = 0;
    int32_t JogANeg2 = 0;
    int32_t JogSpeedPos1 = 0;
    int32_t JogSpeedPos2 = 0;
    int32_t JogSpeedNeg1 = 0;
    int32_t JogSpeedNeg2 = 0;
    int32_t StepPos1 = 0;
    int32_t StepPos2 = 0;
    int32_t StepNeg1 = 0;
    int32_t StepNeg2 = 0;
    int32_t MoveToZero1 = 0;
    int32_t MoveToZero2 = 0;
    int32_t LoadGCode1 = 0;
    int32_t LoadGCode2 = 0;
    int32_t DetectTouchPlate1 = 0;
    int32_t DetectTouchPlate2 = 0;
    int32_t RunFile1 = 0;
    int32_t RunFile2 = 0;
    int32_t Pause1 = 0;
    int32_t Pause2 = 0;
    int32_t Continue1 = 0;
    int32_t Continue2 = 0;
    int32_t EStop1 = 0;
    int32_t EStop2 = 0;
    int32_t IncreaseFro1 = 0;
    int32_t IncreaseFro2 = 0;
    int32_t DecreaseFro1 = 0;
    int32_t DecreaseFro2 = 0;
    int32_t RunScan1 = 0;
    int32_t RunScan2 = 0;
    int32_t XZero1 = 0;
    int32_t XZero2 = 0;
    int32_t YZero1 = 0;
    int32_t YZero2 = 0;
    int32_t ZZero1 = 0;
    int32_t ZZero2 = 0;
    int32_t ClearXYZ1 = 0;
    int32_t ClearXYZ2 = 0;
};
