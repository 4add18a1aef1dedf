/*
 * Converts a THotKeysRec to and from the bytes of the hot keys file. fields() fixes the file order
 * once, and serialize and deserialize both walk that same list, so they agree on where each key
 * lies.
 */
#include "settings/HotKeysRec.h"

#include <QtEndian>

// The list pairs each command's set-1 and set-2 keys and is the file layout, built once on first
// call. FieldCount must equal the number of entries listed, because missing initializers would
// leave null member pointers.
const std::array<int32_t THotKeysRec::*, THotKeysRec::FieldCount> &THotKeysRec::fields() {
    static const std::array<int32_t THotKeysRec::*, FieldCount> order{
        &THotKeysRec::JogXPos1,
        &THotKeysRec::JogXPos2,
        &THotKeysRec::JogXNeg1,
        &THotKeysRec::JogXNeg2,
        &THotKeysRec::JogYPos1,
        &THotKeysRec::JogYPos2,
        &THotKeysRec::JogYNeg1,
        &THotKeysRec::JogYNeg2,
        &THotKeysRec::JogZPos1,
        &THotKeysRec::JogZPos2,
        &THotKeysRec::JogZNeg1,
        &THotKeysRec::JogZNeg2,
        &THotKeysRec::JogAPos1,
        &THotKeysRec::JogAPos2,
        &THotKeysRec::JogANeg1,
        &THotKeysRec::JogANeg2,
        &THotKeysRec::JogSpeedPos1,
        &THotKeysRec::JogSpeedPos2,
        &THotKeysRec::JogSpeedNeg1,
        &THotKeysRec::JogSpeedNeg2,
        &THotKeysRec::StepPos1,
        &THotKeysRec::StepPos2,
        &THotKeysRec::StepNeg1,
        &THotKeysRec::StepNeg2,
        &THotKeysRec::MoveToZero1,
        &THotKeysRec::MoveToZero2,
        &THotKeysRec::LoadGCode1,
        &THotKeysRec::LoadGCode2,
        &THotKeysRec::DetectTouchPlate1,
        &THotKeysRec::DetectTouchPlate2,
        &THotKeysRec::RunFile1,
        &THotKeysRec::RunFile2,
        &THotKeysRec::Pause1,
        &THotKeysRec::Pause2,
        &THotKeysRec::Continue1,
        &THotKeysRec::Continue2,
        &THotKeysRec::EStop1,
        &THotKeysRec::EStop2,
        &THotKeysRec::IncreaseFro1,
        &THotKeysRec::IncreaseFro2,
        &THotKeysRec::DecreaseFro1,
        &THotKeysRec::DecreaseFro2,
        &THotKeysRec::RunScan1,
        &THotKeysRec::RunScan2,
        &THotKeysRec::XZero1,
        &THotKeysRec::XZero2,
        &THotKeysRec::YZero1,
        &THotKeysRec::YZero2,
        &THotKeysRec::ZZero1,
        &THotKeysRec::ZZero2,
        &THotKeysRec::ClearXYZ1,
        &THotKeysRec::ClearXYZ2,
    };
    return order;
}

// Each value takes 4 little-endian bytes at 4 × its position, so 0x404C in the first field becomes
// 4C 40 00 00 at offset 0. The buffer is exactly Size bytes.
QByteArray THotKeysRec::serialize() const {
    QByteArray bytes(Size, '\0');
    char *out = bytes.data();
    for (int32_t THotKeysRec::*field : fields()) {
        qToLittleEndian<int32_t>(this->*field, out);
        out += 4;
    }
    return bytes;
}

std::optional<THotKeysRec> THotKeysRec::deserialize(const QByteArray &bytes) {
    // The exact size is the only check made, so any 208 bytes give a record, whatever values they
    // hold.
    if (bytes.size() != Size)
        return std::nullopt;
    THotKeysRec record;
    const char *in = bytes.constData();
    for (int32_t THotKeysRec::*field : fields()) {
        record.*field = qFromLittleEndian<int32_t>(in);
        in += 4;
    }
    return record;
}
