/*
 * Carries out the link over whichever UsbBus it was given. Opening takes a fresh device from the
 * bus. Each bulk call sets the pipe's time-out only when it changed, moves the bytes, and checks
 * the count against the length asked. A failed transfer counts as zero bytes and so only marks the
 * link not connected. An exception raised on the way is logged, closes the link and is passed on
 * to the caller.
 */
#include "USBInterface.h"

#include "BurnerLog.h"
#include "UsbDevice.h"

TUSBInterface::TUSBInterface(UsbBus &bus, BurnerLog &log)
    : m_bus(bus)
    , m_log(log) {}

TUSBInterface::~TUSBInterface() = default;

void TUSBInterface::usb_open() {
    // A board opened before (and perhaps lost since) is let go first: one handle at a time.
    fHandle.reset();
    fConnected = false;
    fHandle = m_bus.openFirstBoard();
    // The cache is cleared because a new handle starts without the old one's time-outs; the fixed
    // time-outs are not 0, so the first transfer on each pipe sets its own.
    resetPipeTimeouts();
    fConnected = fHandle != nullptr;
}

void TUSBInterface::usb_close() {
    fHandle.reset();
    fConnected = false;
}

void TUSBInterface::resetPipeTimeouts() {
    fCurrentTimeoutInMilliseconds.fill(0);
}

void TUSBInterface::setPipeTimeout(uint8_t pipe, int32_t timeout) {
    if (fCurrentTimeoutInMilliseconds[pipe] == timeout)
        return;
    // Cached only on success, so a refused time-out is asked for again on the next transfer.
    if (fHandle->setPipeTimeout(pipe, timeout))
        fCurrentTimeoutInMilliseconds[pipe] = timeout;
}

int TUSBInterface::writePipe(uint8_t pipe, const uint8_t *buffer, int length, int32_t timeout) {
    if (!fConnected || !fHandle)
        return 0;
    setPipeTimeout(pipe, timeout);
    const int moved = fHandle->writePipe(pipe, buffer, length);
    return moved < 0 ? 0 : moved;
}

int TUSBInterface::readPipe(uint8_t pipe, uint8_t *buffer, int length, int32_t timeout) {
    if (!fConnected || !fHandle)
        return 0;
    setPipeTimeout(pipe, timeout);
    const int moved = fHandle->readPipe(pipe, buffer, length);
    return moved < 0 ? 0 : moved;
}

void TUSBInterface::checkUsbStatus(int32_t usb_status, int32_t expected) {
    if (usb_status < 0)
        throw UsbError("USB Error: " + std::to_string(usb_status));
    if (usb_status != expected)
        fConnected = false;
}

void TUSBInterface::WaitForOverlapped() {
    // Writes complete before they return, so nothing is ever left pending.
    fIsPending = false;
}

int TUSBInterface::bulkTransfer(Direction direction, uint8_t pipe, uint8_t *buffer, int length) {
    const QString name =
        direction == Direction::Write ? QStringLiteral("bulkWrite") : QStringLiteral("bulkRead");
    try {
        const int moved = direction == Direction::Write ? writePipe(pipe, buffer, length, WriteTimeoutMs)
                                                        : readPipe(pipe, buffer, length, ReadTimeoutMs);
        // A short count, for example 63 of 64 status bytes, returns 63 but leaves the link not
        // connected, and later transfers return 0 until usb_open.
        checkUsbStatus(moved, length);
        return moved;
    } catch (const std::exception &e) {
        m_log.add(name + QLatin1Char(' ') + QString::fromLocal8Bit(e.what()));
        closeWithLog(QStringLiteral("close ") + name);
        throw;
    }
}

int TUSBInterface::bulkWrite(uint8_t endpointNumber, const uint8_t *buffer, int length) {
    // The device only reads from a write's buffer.
    return bulkTransfer(Direction::Write, endpointNumber, const_cast<uint8_t *>(buffer), length);
}

int TUSBInterface::bulkWriteOverlapped(uint8_t endpointNumber, const uint8_t *buffer, int length) {
    WaitForOverlapped();
    return bulkWrite(endpointNumber, buffer, length);
}

int TUSBInterface::bulkRead(uint8_t endpointNumber, uint8_t *buffer, int length) {
    return bulkTransfer(Direction::Read, endpointNumber, buffer, length);
}

void TUSBInterface::closeWithLog(const QString &text) {
    m_log.add(text);
    if (fHandle)
        usb_close();
    fHandle.reset();
    fConnected = false;
}
