#pragma once

// The seam between the updater's USB link and whatever carries the bytes: libusb on a real
// machine, the simulated board in tests and demonstrations. A device is open for as long as the
// object lives; destroying it closes it (and a failure to close is of no interest to anyone).

#include <cstdint>
#include <memory>
#include <stdexcept>

class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // The pipe's transfer time-out from now on; false when the device refused it.
    virtual bool setPipeTimeout(uint8_t pipe, int milliseconds) = 0;
    // Bytes moved (possibly fewer than asked when the time-out struck), or -1 when the transfer
    // failed outright.
    virtual int writePipe(uint8_t pipe, const uint8_t *data, int length) = 0;
    virtual int readPipe(uint8_t pipe, uint8_t *data, int length) = 0;
};

class UsbBus {
public:
    virtual ~UsbBus() = default;

    // The first board present, opened with its interface claimed; nullptr when there is none (or
    // none that could be opened). Raises UsbError when the bus itself cannot be searched.
    virtual std::unique_ptr<UsbDevice> openFirstBoard() = 0;
};

class UsbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
