/*
 * Implements the USB bus over libusb. The bus object starts a libusb context on its first search
 * and ends it when destroyed, and each search opens and claims interface 0 of the first device
 * matching the stored vendor and product identifiers. The board is handed out as a device object
 * that owns the handle and keeps a time-out per pipe, passing it to every bulk transfer. Failures
 * to open or claim are logged and yield no board, while failures to start libusb or to list
 * devices raise UsbError.
 */
#include "LibUsbBus.h"

#include "BurnerLog.h"

#include <libusb.h>

#include <array>
#include <string>

namespace {

QString usbErrorText(int code) {
    return QString::fromLatin1(libusb_error_name(code));
}

// One claimed interface on an open board; libusb takes the time-out with each transfer, so the
// pipe's "policy" is kept here and handed over every time.
class LibUsbDevice final : public UsbDevice {
public:
    explicit LibUsbDevice(libusb_device_handle *handle)
        : m_handle(handle) {}
    ~LibUsbDevice() override {
        libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }
    LibUsbDevice(const LibUsbDevice &) = delete;
    LibUsbDevice &operator=(const LibUsbDevice &) = delete;

    // Always succeeds: the value is only stored, indexed by the pipe's endpoint byte, and used
    // from the next transfer on; until set it is 0, which libusb takes as no time-out.
    bool setPipeTimeout(uint8_t pipe, int milliseconds) override {
        m_timeouts[pipe] = static_cast<unsigned>(milliseconds);
        return true;
    }
    int writePipe(uint8_t pipe, const uint8_t *data, int length) override {
        return transfer(pipe, const_cast<uint8_t *>(data), length);
    }
    int readPipe(uint8_t pipe, uint8_t *data, int length) override { return transfer(pipe, data, length); }

private:
    int transfer(uint8_t pipe, uint8_t *data, int length) {
        int moved = 0;
        const int result = libusb_bulk_transfer(m_handle, pipe, data, length, &moved, m_timeouts[pipe]);
        // A time-out may still have moved part of the packet; the caller judges the count.
        if (result == 0 || result == LIBUSB_ERROR_TIMEOUT)
            return moved;
        return moved > 0 ? moved : -1;
    }

    libusb_device_handle *m_handle;
    std::array<unsigned, 256> m_timeouts{};
};

} // namespace

LibUsbBus::LibUsbBus(uint16_t vendorId, uint16_t productId, BurnerLog &log)
    : m_vendorId(vendorId)
    , m_productId(productId)
    , m_log(log) {}

LibUsbBus::~LibUsbBus() {
    if (m_context)
        libusb_exit(m_context);
}

std::unique_ptr<UsbDevice> LibUsbBus::openFirstBoard() {
    if (!m_context) {
        if (const int result = libusb_init(&m_context); result != 0) {
            // Reset so that the next search tries to start libusb again instead of keeping a
            // context that failed.
            m_context = nullptr;
            throw UsbError("The USB library could not start: " + std::string(libusb_error_name(result)));
        }
    }
    libusb_device **devices = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &devices);
    if (count < 0)
        throw UsbError("The USB devices could not be listed: " +
                       std::string(libusb_error_name(static_cast<int>(count))));

    std::unique_ptr<UsbDevice> board;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(devices[i], &descriptor) != 0 || descriptor.idVendor != m_vendorId ||
            descriptor.idProduct != m_productId)
            continue;
        // Only the first board listed is used, whether or not it opens.
        libusb_device_handle *handle = nullptr;
        if (const int result = libusb_open(devices[i], &handle); result != 0) {
            m_log.add(QStringLiteral("usb_open: the board could not be opened: ") + usbErrorText(result));
            break;
        }
        // Lets the claim detach a kernel driver bound to the interface where the platform supports
        // it; the result is not checked.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        if (const int result = libusb_claim_interface(handle, 0); result != 0) {
            m_log.add(QStringLiteral("usb_open: the board's interface could not be claimed: ") +
                      usbErrorText(result));
            libusb_close(handle);
            break;
        }
        board = std::make_unique<LibUsbDevice>(handle);
        break;
    }
    // Freeing the list and unreferencing its devices leaves an opened board usable, since
    // libusb_open keeps its own reference to the device.
    libusb_free_device_list(devices, 1);
    return board;
}
