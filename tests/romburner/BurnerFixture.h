#pragma once

// The flashing sequence against a simulated board, with a view that records what the window
// would show and a wire tap that records every packet on its way to the board.

#include "BurnerLog.h"
#include "BurnerView.h"
#include "FirmwareBurner.h"
#include "SimulatedBoard.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

class RecordingBurnerView final : public BurnerView {
public:
    void setProgress(int percent) override { progress.push_back(percent); }
    void setStatusText(const QString &text) override { statusTexts.append(text); }
    void setButtonCaption(const QString &text) override { captions.append(text); }
    void setButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void setBusyPointer(bool b) override { busy = b; }
    void showMessage(const QString &text) override { messages.append(text); }
    void showError(const QString &text) override { errors.append(text); }
    void closeWindow() override { ++closes; }
    void wait(int milliseconds) override { waited += milliseconds; }

    std::vector<int> progress;
    QStringList statusTexts;
    QStringList captions;
    QStringList messages;
    QStringList errors;
    bool buttonEnabled = true;
    bool busy = false;
    int closes = 0;
    int waited = 0;
};

struct Packet {
    uint8_t pipe;
    std::vector<uint8_t> bytes;
};

// Passes everything to the board and keeps a copy of each packet written.
class WireTap final : public UsbBus {
public:
    explicit WireTap(SimulatedBoard &board)
        : m_board(board) {}
    std::unique_ptr<UsbDevice> openFirstBoard() override {
        auto device = m_board.openFirstBoard();
        if (!device)
            return nullptr;
        return std::make_unique<Tapped>(std::move(device), packets);
    }
    std::vector<Packet> packets;

    // The addresses of the start-block commands, in order.
    std::vector<uint16_t> startedAddresses() const {
        std::vector<uint16_t> addresses;
        for (const Packet &p : packets)
            if (p.pipe == 0x03 && p.bytes.at(0) == 1)
                addresses.push_back(uint16_t(p.bytes.at(7) << 8 | p.bytes.at(8)));
        return addresses;
    }

private:
    struct Tapped final : UsbDevice {
        Tapped(std::unique_ptr<UsbDevice> inner, std::vector<Packet> &packets)
            : inner(std::move(inner))
            , packets(packets) {}
        bool setPipeTimeout(uint8_t pipe, int ms) override { return inner->setPipeTimeout(pipe, ms); }
        int writePipe(uint8_t pipe, const uint8_t *data, int length) override {
            packets.push_back({pipe, std::vector<uint8_t>(data, data + length)});
            return inner->writePipe(pipe, data, length);
        }
        int readPipe(uint8_t pipe, uint8_t *data, int length) override {
            return inner->readPipe(pipe, data, length);
        }
        std::unique_ptr<UsbDevice> inner;
        std::vector<Packet> &packets;
    };
    SimulatedBoard &m_board;
};

// A picture of the given bands: each band's load address and the byte its data is filled with.
struct Band {
    uint16_t address;
    uint8_t fill;
};

inline QImage pictureOf(const std::vector<Band> &bands, int width = 34) {
    QImage picture(width, int(bands.size()) * 16, QImage::Format_Grayscale8);
    for (size_t b = 0; b < bands.size(); ++b)
        for (int row = 0; row < 16; ++row) {
            uchar *line = picture.scanLine(int(b) * 16 + row);
            for (int x = 0; x < width; ++x)
                line[x] = bands[b].fill;
            if (row == 0) {
                line[0] = uchar(bands[b].address >> 8);
                line[1] = uchar(bands[b].address);
            }
        }
    return picture;
}

inline FirmwareBurner::Picture checkedPicture(const QImage &picture) {
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    return {picture, romImageChecksum(image)};
}

// The blocks an image puts on the board: the entries with an address the updater writes.
inline FirmwareHeader::Blocks writableBlocks(const QImage &picture) {
    TPendraROMImage image;
    loadRomImageFromBitmap(image, picture);
    FirmwareHeader::Blocks blocks;
    for (const TPendraRomBlock &b : image.MemBlock)
        if (b.address >= 0xC000 && b.address <= 0xFF00)
            blocks[b.address] = b.Block;
    return blocks;
}

class BurnerFixture : public ::testing::Test {
protected:
    // A board with `settings`, and the updater carrying the two built-in images unless told.
    void start(SimulatedBoard::Settings settings,
               std::optional<FirmwareBurner::Picture> image1 = std::nullopt,
               std::optional<FirmwareBurner::Picture> image2 = std::nullopt) {
        board = std::make_unique<SimulatedBoard>(std::move(settings));
        tap = std::make_unique<WireTap>(*board);
        burner = std::make_unique<FirmwareBurner>(*tap, log, view,
                                                  image1 ? *image1 : FirmwareBurner::builtInPicture(1),
                                                  image2 ? *image2 : FirmwareBurner::builtInPicture(2));
    }
    static SimulatedBoard::Settings boardWithSerial(uint32_t serial) {
        SimulatedBoard::Settings s;
        s.serialNumber = serial;
        return s;
    }

    BurnerLog log;
    RecordingBurnerView view;
    std::unique_ptr<SimulatedBoard> board;
    std::unique_ptr<WireTap> tap;
    std::unique_ptr<FirmwareBurner> burner;
};
