#pragma once

// The board on a real machine: found on the USB bus by its vendor and product identifiers,
// opened and its interface claimed through libusb. Without read-write access to the device (see
// the udev rule in the README) the board counts as not found, and the reason goes to the log.

#include "UsbDevice.h"

class BurnerLog;
struct libusb_context;

class LibUsbBus final : public UsbBus {
public:
    LibUsbBus(uint16_t vendorId, uint16_t productId, BurnerLog &log);
    ~LibUsbBus() override;
    LibUsbBus(const LibUsbBus &) = delete;
    LibUsbBus &operator=(const LibUsbBus &) = delete;

    std::unique_ptr<UsbDevice> openFirstBoard() override;

private:
    uint16_t m_vendorId;
    uint16_t m_productId;
    BurnerLog &m_log;
    libusb_context *m_context = nullptr;
};
