#pragma once

// The updater's one way to the controller board: opens the first board on the bus and moves
// bulk packets on numbered pipes with fixed time-outs. It knows nothing of the protocol. A
// transfer that moves fewer bytes than asked marks the link as no longer connected, and every
// later transfer then does nothing until the link is opened again.
//
// The board's loader answers every packet before the next is useful, so the "overlapped" write
// is carried out synchronously: it returns once the bytes are on the wire, which is what the
// caller of an overlapped write followed by a wait observes.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class BurnerLog;
class UsbBus;
class UsbDevice;

class TUSBInterface {
public:
    static constexpr int WriteTimeoutMs = 2000;
    static constexpr int ReadTimeoutMs = 500;

    TUSBInterface(UsbBus &bus, BurnerLog &log);
    ~TUSBInterface();
    TUSBInterface(const TUSBInterface &) = delete;
    TUSBInterface &operator=(const TUSBInterface &) = delete;

    // Opens the first board present; IsConnected() tells whether it worked. Raises UsbError when
    // the bus cannot be searched.
    void usb_open();
    void usb_close();
    bool IsConnected() const { return fConnected; }

    // Each returns the bytes moved (0 when not connected or when the transfer failed) after the
    // status check: fewer than `length` marks the link not connected. A raised error closes the
    // link, is logged, and reaches the caller.
    int bulkWrite(uint8_t endpointNumber, const uint8_t *buffer, int length);
    int bulkWriteOverlapped(uint8_t endpointNumber, const uint8_t *buffer, int length);
    int bulkRead(uint8_t endpointNumber, uint8_t *buffer, int length);

    // A negative status raises "USB Error: "; one other than `expected` only marks the link not
    // connected.
    void checkUsbStatus(int32_t usb_status, int32_t expected);
    // Returns once no overlapped write is pending (at once: writes complete before they return).
    void WaitForOverlapped();

private:
    enum class Direction { Write, Read };
    int bulkTransfer(Direction direction, uint8_t pipe, uint8_t *buffer, int length);
    void closeWithLog(const QString &text);
    void resetPipeTimeouts();
    void setPipeTimeout(uint8_t pipe, int32_t timeout);
    int writePipe(uint8_t pipe, const uint8_t *buffer, int length, int32_t timeout);
    int readPipe(uint8_t pipe, uint8_t *buffer, int length, int32_t timeout);

    UsbBus &m_bus;
    BurnerLog &m_log;
    std::unique_ptr<UsbDevice> fHandle;
    bool fIsPending = false;
    std::array<int32_t, 256> fCurrentTimeoutInMilliseconds{};
    bool fConnected = false;
};
