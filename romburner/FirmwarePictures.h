#pragma once

// The two firmware images the updater carries, as pictures (8-bit grey PGM, 34 pixels wide),
// drawn at build time by firmware/MakeFirmwarePictures.cpp, each with the checksum of its blocks.

#include <QByteArray>

#include <cstdint>

enum class FirmwarePicture { First, Second };

QByteArray firmwarePictureFile(FirmwarePicture which);
uint32_t firmwarePictureChecksum(FirmwarePicture which);
