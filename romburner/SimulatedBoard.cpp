/*
 * Carries out the simulated board. The bus hands out thin handles that forward every pipe call to
 * the one board object, so state set through one handle stays for the next. A start-block on the
 * command pipe records a pending address, a 512-byte packet on the data pipe supplies the pending
 * data, and a finish-block keeps the pair or refuses it, setting the acknowledgement that each
 * status read reports. After each kept block the held blocks are checked for a complete image,
 * whose version then goes to the state file.
 */
#include "SimulatedBoard.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcSimBoard, "romburner.simboard")

namespace {

constexpr uint8_t CommandPipe = 0x03;
constexpr uint8_t DataPipe = 0x01;
constexpr uint8_t StatusPipe = 0x82;
constexpr int ReplyLength = 64;

// The handle the updater holds; the board outlives it.
class SimulatedBoardHandle final : public UsbDevice {
public:
    explicit SimulatedBoardHandle(SimulatedBoard &board)
        : m_board(board) {}
    bool setPipeTimeout(uint8_t pipe, int milliseconds) override {
        return m_board.setPipeTimeout(pipe, milliseconds);
    }
    int writePipe(uint8_t pipe, const uint8_t *data, int length) override {
        return m_board.writePipe(pipe, data, length);
    }
    int readPipe(uint8_t pipe, uint8_t *data, int length) override {
        return m_board.readPipe(pipe, data, length);
    }

private:
    SimulatedBoard &m_board;
};

} // namespace

SimulatedBoard::Settings SimulatedBoard::settingsFromFile(const QString &path) {
    if (!QFileInfo(path).isReadable())
        throw UsbError("The simulated board's settings file cannot be read: " + path.toStdString());
    const QSettings ini(path, QSettings::IniFormat);
    Settings s;
    s.serialNumber = ini.value(QStringLiteral("Board/SerialNumber"), s.serialNumber).toUInt();
    s.firmwareStateFile = ini.value(QStringLiteral("Board/FirmwareStateFile")).toString();
    // NoBoard is the one key read inverted: any nonzero value makes the board absent.
    s.present = ini.value(QStringLiteral("Faults/NoBoard"), 0).toInt() == 0;
    s.noReply = ini.value(QStringLiteral("Faults/NoReply"), 0).toInt() != 0;
    s.refuseStartBlock = ini.value(QStringLiteral("Faults/RefuseStartBlock"), 0).toInt() != 0;
    s.wrongFinishAnswers = ini.value(QStringLiteral("Faults/WrongFinishAnswers"), 0).toInt();
    s.shortReply = ini.value(QStringLiteral("Faults/ShortReply"), 0).toInt();
    s.unplugAfterBlocks = ini.value(QStringLiteral("Faults/UnplugAfterBlocks"), 0).toInt();
    return s;
}

SimulatedBoard::SimulatedBoard(Settings settings)
    : m_settings(std::move(settings))
    , m_wrongFinishLeft(m_settings.wrongFinishAnswers) {}

std::unique_ptr<UsbDevice> SimulatedBoard::openFirstBoard() {
    // Nothing in this class clears the unplugged flag, so once set, every later open finds no
    // board.
    if (!m_settings.present || m_unplugged)
        return nullptr;
    ++m_opens;
    return std::make_unique<SimulatedBoardHandle>(*this);
}

bool SimulatedBoard::setPipeTimeout(uint8_t pipe, int milliseconds) {
    if (m_unplugged)
        return false;
    ++m_timeoutSets[pipe];
    m_timeouts[pipe] = milliseconds;
    return true;
}

int SimulatedBoard::writePipe(uint8_t pipe, const uint8_t *data, int length) {
    if (m_unplugged || length < 0)
        return -1;
    if (pipe == CommandPipe) {
        command(data, length);
        return length;
    }
    if (pipe == DataPipe) {
        // Data outside a start-block is taken off the wire and dropped, as the loader does.
        if (m_pendingAddress && length == 512) {
            m_pendingData.emplace();
            std::memcpy(m_pendingData->data(), data, 512);
        }
        return length;
    }
    return -1;
}

int SimulatedBoard::readPipe(uint8_t pipe, uint8_t *data, int length) {
    if (m_unplugged || pipe != StatusPipe)
        return -1;
    if (m_settings.noReply)
        return 0;
    ++m_repliesGiven;
    uint8_t reply[ReplyLength] = {};
    reply[0] = uint8_t(m_settings.serialNumber >> 24);
    reply[1] = uint8_t(m_settings.serialNumber >> 16);
    reply[2] = uint8_t(m_settings.serialNumber >> 8);
    reply[3] = uint8_t(m_settings.serialNumber);
    reply[30] = m_ack;
    int moved = std::min(length, ReplyLength);
    // The counter is raised before this check, so replies count from 1 and ShortReply=0 never
    // matches; a missing reply returns earlier and is not counted. With ShortReply=2 and 64 bytes
    // asked, the second reply carries 63.
    if (m_settings.shortReply == m_repliesGiven)
        moved = std::min(moved, ReplyLength - 1);
    std::memcpy(data, reply, size_t(moved));
    return moved;
}

void SimulatedBoard::command(const uint8_t *packet, int length) {
    // Packets shorter than nine bytes are ignored and leave the last acknowledgement as it was.
    if (length < 9)
        return;
    switch (packet[0]) {
    case 6:
        m_announced = true;
        break;
    case 1: {
        const uint32_t address =
            uint32_t(packet[5]) << 24 | uint32_t(packet[6]) << 16 | uint32_t(packet[7]) << 8 | packet[8];
        // Any data sent before this start-block is dropped, so the data must follow its
        // start-block.
        m_pendingData.reset();
        if (m_settings.refuseStartBlock || address > 0xFFFF) {
            m_pendingAddress.reset();
            m_ack = AckRefused;
        } else {
            m_pendingAddress = uint16_t(address);
            m_ack = AckReady;
        }
        break;
    }
    case 2:
        keepPendingBlock();
        break;
    default:
        m_ack = AckRefused;
        break;
    }
}

void SimulatedBoard::keepPendingBlock() {
    const bool complete = m_pendingAddress && m_pendingData;
    // An incomplete block is refused without using up a wrong answer; only complete blocks count
    // down WrongFinishAnswers.
    if (!complete || m_wrongFinishLeft > 0) {
        if (complete)
            --m_wrongFinishLeft;
        m_ack = AckNotWritten;
    } else {
        m_blocks[*m_pendingAddress] = *m_pendingData;
        m_ack = AckWritten;
        publishFirmware();
        // The count is of distinct addresses held, so writing the same block again does not bring
        // the unplug nearer.
        if (m_settings.unplugAfterBlocks > 0 && int(m_blocks.size()) >= m_settings.unplugAfterBlocks)
            m_unplugged = true;
    }
    // Cleared on success and refusal alike, so a refused block must be sent again from its
    // start-block.
    m_pendingAddress.reset();
    m_pendingData.reset();
}

void SimulatedBoard::publishFirmware() const {
    if (m_settings.firmwareStateFile.isEmpty())
        return;
    const std::optional<uint16_t> version = FirmwareHeader::completeVersion(m_blocks);
    if (!version)
        return;
    // The loader starts only firmware built for its hardware revision.
    const auto header = FirmwareHeader::read(m_blocks.at(FirmwareHeader::FirstAddress).data());
    // Serial numbers up to 1242 are revision 1 and later ones revision 2, so the default 1243
    // takes only revision-2 images.
    const uint8_t revision = m_settings.serialNumber <= 1242 ? 1 : 2;
    if (!header || header->revision != revision) {
        qCWarning(lcSimBoard) << "the image written is for hardware revision"
                              << (header ? header->revision : 0) << "but the board is revision" << revision;
        return;
    }
    // QSaveFile writes beside the target and renames on commit, so a reader sees either the old
    // version or the new one whole.
    QSaveFile file(m_settings.firmwareStateFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(*version) + '\n') < 0 ||
        !file.commit())
        qCWarning(lcSimBoard) << "the firmware state file could not be written:"
                              << m_settings.firmwareStateFile << file.errorString();
}
