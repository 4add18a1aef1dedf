#pragma once

// The flashing sequence behind the updater's window: connect to the board, read its serial
// number, choose the image for its hardware, check the image, and write it block by block with
// start-block, data and finish-block, retrying a block the board did not confirm.

#include "ByteReversedBuffer.h"
#include "FirmwareImage.h"
#include "USBInterface.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <optional>

class BurnerLog;
class BurnerView;
class UsbBus;

struct THardwareStatusStructure {
    uint32_t SerialNumber = 0;
    int32_t Ack = 0;
};

class FirmwareBurner {
public:
    static constexpr uint8_t CommandPipe = 0x03;
    static constexpr uint8_t DataPipe = 0x01;
    static constexpr uint8_t StatusPipe = 0x82;
    static constexpr int CommandLength = 64;
    static constexpr int BlockLength = 512;
    static constexpr int ReplyLength = 64;
    static constexpr int32_t AckReady = 25;
    static constexpr int32_t AckWritten = 27;
    static constexpr int AttemptsPerBlock = 5;
    // Boards up to this serial number carry the first hardware revision and take Image1.
    static constexpr uint32_t LastFirstRevisionSerial = 1242;
    static constexpr uint32_t LowestValidSerial = 950;

    // A firmware picture and the checksum its blocks must give.
    struct Picture {
        QImage image;
        uint32_t checksum = 0;
    };
    // The two pictures the build drew into the program.
    static Picture builtInPicture(int which);
    static QString burnButtonCaption();

    FirmwareBurner(UsbBus &bus, BurnerLog &log, BurnerView &view, Picture image1, Picture image2);

    // 0 when connected, 1 when no board could be opened.
    int32_t connectToBoard();
    // Reads one status reply into Status and returns its code. The reply buffer is cleared first,
    // so a reply that does not come reads as serial number 0 and code 0 (and lastReadReplied()
    // is false), never as the codes of an earlier reply.
    int32_t readStatus();
    bool lastReadReplied() const { return m_replied; }
    bool burnRomImage();
    void btnBurnClick();

    TUSBInterface &usb() { return fUSB; }
    THardwareStatusStructure Status;
    TPendraROMImage RomImage;

private:
    enum class BlockOutcome { Written, Refused, NoReply, Unconfirmed };
    BlockOutcome writeBlock(size_t index, int32_t &lastCode);
    void sendCommand(uint8_t code, std::optional<uint16_t> address = std::nullopt);

    BurnerView &m_view;
    TUSBInterface fUSB;
    TByteReversedBuffer FileCom;
    TByteReversedBuffer ImediateCom;
    TByteReversedBuffer RecBytes;
    Picture Image1;
    Picture Image2;
    bool m_replied = false;
};
