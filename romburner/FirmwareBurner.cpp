/*
 * Drives the board update through BurnerView for all it shows and TUSBInterface for all it sends.
 * btnBurnClick connects, then burnRomImage reads the serial number, picks and checks a picture,
 * and has writeBlock send each block within the address range. Commands go out as 64-byte packets
 * built in ImediateCom and block data goes out in FileCom, while replies land in RecBytes and
 * Status. Every wait goes through the view so that the window stays alive.
 */
#include "FirmwareBurner.h"

#include "BurnerLog.h"
#include "BurnerView.h"
#include "FirmwarePictures.h"
#include "UsbDevice.h"

#include <cmath>
#include <cstring>

FirmwareBurner::Picture FirmwareBurner::builtInPicture(int which) {
    // 1 selects the first picture; any other value selects the second.
    const FirmwarePicture picture = which == 1 ? FirmwarePicture::First : FirmwarePicture::Second;
    return {QImage::fromData(firmwarePictureFile(picture), "PGM"), firmwarePictureChecksum(picture)};
}

QString FirmwareBurner::burnButtonCaption() {
    return QStringLiteral("Firmware Updater ") + QString::number(ROMBURNER_FIRMWARE_VERSION) +
           QStringLiteral(".  Click here to istall.");
}

FirmwareBurner::FirmwareBurner(UsbBus &bus, BurnerLog &log, BurnerView &view, Picture image1, Picture image2)
    : m_view(view)
    , fUSB(bus, log)
    , Image1(std::move(image1))
    , Image2(std::move(image2)) {}

// Rewind resets only the position, so bytes not written here keep their earlier values. The
// address is written as four bytes at offset 5: 0xC000 gives 00 00 C0 00 in bytes 5 to 8. A
// command sent without an address repeats the last address given.
void FirmwareBurner::sendCommand(uint8_t code, std::optional<uint16_t> address) {
    ImediateCom.Rewind();
    ImediateCom.addByte(code);
    if (address)
        ImediateCom.addLongIntAt(*address, 5);
    fUSB.bulkWrite(CommandPipe, ImediateCom.data(), CommandLength);
}

// Opens the link only when it is not already open, so a repeated click reuses it.
int32_t FirmwareBurner::connectToBoard() {
    if (!fUSB.IsConnected())
        fUSB.usb_open();
    if (!fUSB.IsConnected())
        return 1;
    sendCommand(6);
    m_view.wait(100);
    return 0;
}

int32_t FirmwareBurner::readStatus() {
    std::memset(RecBytes.data(), 0, ReplyLength);
    // A short or failed read counts as no reply and the buffer is cleared again, so partial bytes
    // are never decoded.
    m_replied = fUSB.bulkRead(StatusPipe, RecBytes.data(), ReplyLength) == ReplyLength;
    if (!m_replied)
        std::memset(RecBytes.data(), 0, ReplyLength);
    RecBytes.Rewind();
    // Bytes 0 to 3 hold the serial number, high byte first; byte 30 holds the reply code.
    Status.SerialNumber = RecBytes.getLongWord();
    Status.Ack = RecBytes[30];
    return Status.Ack;
}

// Each attempt repeats the whole start, data and finish exchange. A missing reply, or a code other
// than AckReady at the start, stops at once; only a wrong code after the finish command leads to
// another attempt, up to AttemptsPerBlock in all. lastCode keeps the last code read for the
// caller's message.
FirmwareBurner::BlockOutcome FirmwareBurner::writeBlock(size_t index, int32_t &lastCode) {
    const TPendraRomBlock &block = RomImage.MemBlock[index];
    for (int attempt = 0; attempt < AttemptsPerBlock; ++attempt) {
        sendCommand(1, block.address);
        lastCode = readStatus();
        if (!m_replied)
            return BlockOutcome::NoReply;
        if (lastCode != AckReady)
            return BlockOutcome::Refused;

        FileCom.Rewind();
        for (const uint8_t byte : block.Block)
            FileCom.addByte(byte);
        fUSB.bulkWriteOverlapped(DataPipe, FileCom.data(), BlockLength);
        m_view.setStatusText(QString::number(index) + QStringLiteral(" - ") + QString::number(attempt));
        m_view.wait(25);

        sendCommand(2);
        m_view.wait(50);
        lastCode = readStatus();
        if (!m_replied)
            return BlockOutcome::NoReply;
        if (lastCode == AckWritten)
            return BlockOutcome::Written;
    }
    return BlockOutcome::Unconfirmed;
}

bool FirmwareBurner::burnRomImage() {
    // The serial number decides the picture. A serial below LowestValidSerial is only reported,
    // and the update goes on.
    readStatus();
    if (Status.SerialNumber < LowestValidSerial)
        m_view.showMessage(QStringLiteral("Serial No Is Invalid... "));

    m_view.setBusyPointer(true);
    // A board that gave no reply reads as serial 0 and so gets Image1.
    const Picture &picture = Status.SerialNumber <= LastFirstRevisionSerial ? Image1 : Image2;
    loadRomImageFromBitmap(RomImage, picture.image);
    m_view.setButtonCaption(QStringLiteral("Updating Serial No ") + QString::number(Status.SerialNumber) +
                            QStringLiteral(".  Do not disconnect!"));
    // A damaged image must not reach the board: half a firmware is worse than the old one.
    if (romImageChecksum(RomImage) != picture.checksum) {
        m_view.setBusyPointer(false);
        m_view.showMessage(
            QStringLiteral("The firmware image in this program is damaged. Nothing was written "
                           "to the board."));
        return false;
    }

    // Progress counts every block, skipped ones included. Example: with 5 blocks, last is 4 and
    // block 1 shows 25. With 9 blocks, last is 8 and block 1 gives 12.5, which shows as 12.
    const size_t last = RomImage.MemBlock.size() - 1;
    for (size_t i = 0; i <= last; ++i) {
        // Halves go to the even neighbour, as the rounding of the default mode does.
        m_view.setProgress(last == 0 ? 100
                                     : static_cast<int>(std::nearbyint(double(i) / double(last) * 100.0)));
        const uint16_t address = RomImage.MemBlock[i].address;
        // Blocks outside 0xC000 to 0xFF00 are passed over without being sent.
        if (address < 0xC000 || address > 0xFF00)
            continue;
        int32_t lastCode = 0;
        switch (writeBlock(i, lastCode)) {
        case BlockOutcome::Written:
            continue;
        case BlockOutcome::Refused:
            m_view.setBusyPointer(false);
            return false;
        case BlockOutcome::NoReply:
            m_view.setStatusText(QStringLiteral("No reply from the board"));
            m_view.setBusyPointer(false);
            return false;
        case BlockOutcome::Unconfirmed:
            m_view.setStatusText(QStringLiteral("Error! Try updating again. ") + QString::number(lastCode));
            m_view.setBusyPointer(false);
            return false;
        }
    }
    m_view.setProgress(0);
    m_view.setBusyPointer(false);
    return true;
}

// The button stays disabled and the pointer busy for the whole run. Both are restored on the
// normal path and also when an exception escapes.
void FirmwareBurner::btnBurnClick() {
    m_view.setButtonEnabled(false);
    m_view.setBusyPointer(true);
    try {
        if (const int32_t code = connectToBoard(); code != 0) {
            m_view.setStatusText(QStringLiteral("Failed to connect... ") + QString::number(code));
        } else if (burnRomImage()) {
            m_view.setStatusText(QStringLiteral("Update Successful"));
            m_view.showMessage(QStringLiteral("Update Successful."));
            m_view.closeWindow();
        } else {
            m_view.setStatusText(QStringLiteral("Update Failed..."));
        }
    } catch (const std::exception &e) {
        m_view.setButtonEnabled(true);
        m_view.setBusyPointer(false);
        m_view.showError(QString::fromLocal8Bit(e.what()));
        return;
    }
    m_view.setButtonEnabled(true);
    m_view.setBusyPointer(false);
}
