#pragma once

// A controller board in its firmware loader, in software: it answers the updater's commands on
// the same pipes as the real one, keeps the blocks written to it, and can be told to fail in the
// ways a real board does. When it holds a whole, intact image for its hardware revision it
// writes the image's version into a state file, which the simulated controller reads as the
// firmware it runs. Chosen by naming its settings file in ROMBURNER_SIM_BOARD:
//
//   [Board]
//   SerialNumber=1243            ; reported in every status reply
//   FirmwareStateFile=/path      ; where the version of a complete image goes (none: nowhere)
//   [Faults]
//   NoBoard=1                    ; nothing on the bus
//   NoReply=1                    ; status reads time out
//   RefuseStartBlock=1           ; start-block answered 26
//   WrongFinishAnswers=N         ; the first N finish-blocks answered 28, the block not kept
//   ShortReply=N                 ; the N-th status reply (from 1) carries 63 bytes
//   UnplugAfterBlocks=N          ; gone from the bus once N blocks are kept

#include "FirmwareHeader.h"
#include "UsbDevice.h"

#include <QString>

#include <array>
#include <optional>

class SimulatedBoard final : public UsbBus {
public:
    static constexpr const char *EnvironmentVariable = "ROMBURNER_SIM_BOARD";
    static constexpr uint8_t AckReady = 25;
    static constexpr uint8_t AckWritten = 27;
    static constexpr uint8_t AckRefused = 26;
    static constexpr uint8_t AckNotWritten = 28;

    struct Settings {
        uint32_t serialNumber = 1243;
        QString firmwareStateFile;
        bool present = true;
        bool noReply = false;
        bool refuseStartBlock = false;
        int wrongFinishAnswers = 0;
        int shortReply = 0;
        int unplugAfterBlocks = 0;
    };
    // Settings from an INI file; raises UsbError when the file cannot be read, so that a
    // mistyped name does not pass for a board with every default.
    static Settings settingsFromFile(const QString &path);

    explicit SimulatedBoard(Settings settings);

    std::unique_ptr<UsbDevice> openFirstBoard() override;

    const FirmwareHeader::Blocks &heldBlocks() const { return m_blocks; }
    // How often the pipe's time-out was set, and to what last.
    int timeoutSets(uint8_t pipe) const { return m_timeoutSets[pipe]; }
    int timeout(uint8_t pipe) const { return m_timeouts[pipe]; }
    int opens() const { return m_opens; }
    bool announced() const { return m_announced; }
    bool unplugged() const { return m_unplugged; }

    // The device's side, for the handle openFirstBoard gives out.
    bool setPipeTimeout(uint8_t pipe, int milliseconds);
    int writePipe(uint8_t pipe, const uint8_t *data, int length);
    int readPipe(uint8_t pipe, uint8_t *data, int length);

private:
    void command(const uint8_t *packet, int length);
    void keepPendingBlock();
    void publishFirmware() const;

    Settings m_settings;
    FirmwareHeader::Blocks m_blocks;
    std::optional<uint16_t> m_pendingAddress;
    std::optional<std::array<uint8_t, 512>> m_pendingData;
    uint8_t m_ack = 0;
    int m_repliesGiven = 0;
    int m_wrongFinishLeft = 0;
    int m_opens = 0;
    bool m_announced = false;
    bool m_unplugged = false;
    std::array<int, 256> m_timeoutSets{};
    std::array<int, 256> m_timeouts{};
};
