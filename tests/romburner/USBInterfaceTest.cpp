/*
 * Tests TUSBInterface over a fake UsbBus and UsbDevice that record every timeout setting and
 * transfer and let a test choose what each transfer returns. A missing board must leave the link
 * closed, and a pipe's timeout is set only when first used after each opening. A short or failed
 * transfer must drop the link but keep the handle until usb_close. A UsbError inside a transfer is
 * logged, closes the link and is rethrown. BurnerLog's first line and LibUsbBus on a machine
 * without the board are checked too.
 */
#include "BoardIdentity.h"
#include "BurnerLog.h"
#include "LibUsbBus.h"
#include "USBInterface.h"
#include "UsbDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// A device that records what reaches it and moves what the test says.
struct DeviceRecord {
    // Each setPipeTimeout call in order, as pipe and milliseconds.
    std::vector<std::pair<uint8_t, int>> timeoutSets;
    std::vector<std::pair<uint8_t, int>> transfers; // pipe, length asked
    // Gives each transfer's return value. By default it returns the whole length, so transfers
    // look complete until a test replaces it.
    std::function<int(uint8_t pipe, int length)> moved = [](uint8_t, int length) { return length; };
    // Set by the RecordingDevice destructor, so a test can tell when TUSBInterface releases the
    // handle.
    bool closed = false;
};

class RecordingDevice final : public UsbDevice {
public:
    // The record is held by reference and must outlive the device; here it is a member of the
    // RecordingBus that creates the device.
    explicit RecordingDevice(DeviceRecord &record)
        : m_record(record) {}
    ~RecordingDevice() override { m_record.closed = true; }
    bool setPipeTimeout(uint8_t pipe, int milliseconds) override {
        m_record.timeoutSets.emplace_back(pipe, milliseconds);
        return true;
    }
    int writePipe(uint8_t pipe, const uint8_t *, int length) override { return transfer(pipe, length); }
    int readPipe(uint8_t pipe, uint8_t *, int length) override { return transfer(pipe, length); }

private:
    int transfer(uint8_t pipe, int length) {
        m_record.transfers.emplace_back(pipe, length);
        return m_record.moved(pipe, length);
    }
    DeviceRecord &m_record;
};

class RecordingBus final : public UsbBus {
public:
    // A set failure text throws before the presence check, and present false returns null, as when
    // the bus is searched and no board is found; each call is counted either way.
    std::unique_ptr<UsbDevice> openFirstBoard() override {
        ++opens;
        if (failure)
            throw UsbError(failure);
        if (!present)
            return nullptr;
        return std::make_unique<RecordingDevice>(record);
    }
    DeviceRecord record;
    bool present = true;
    const char *failure = nullptr;
    int opens = 0;
};

class USBInterfaceTest : public ::testing::Test {
protected:
    RecordingBus bus;
    BurnerLog log;
    // Declared after bus and log, so both are built before usb takes them and are destroyed after
    // it.
    TUSBInterface usb{bus, log};
    uint8_t packet[512] = {};
};

TEST_F(USBInterfaceTest, NoBoardLeavesTheLinkClosedWithoutAnError) {
    bus.present = false;
    EXPECT_NO_THROW(usb.usb_open());
    EXPECT_FALSE(usb.IsConnected());
    EXPECT_EQ(usb.bulkWrite(0x03, packet, 64), 0) << "a closed link moves nothing";
}

TEST_F(USBInterfaceTest, EachPipeSetsItsTimeOutOnceWhileItStaysTheSame) {
    usb.usb_open();
    ASSERT_TRUE(usb.IsConnected());
    usb.bulkWrite(0x03, packet, 64);
    usb.bulkWrite(0x03, packet, 64);
    usb.bulkRead(0x82, packet, 64);
    usb.bulkWriteOverlapped(0x01, packet, 512);
    usb.bulkRead(0x82, packet, 64);
    // 0x03 and 0x01 get 2000 ms and 0x82 gets 500 ms. The repeated 0x03 write and the second 0x82
    // read add no entry, since each pipe asks for the value it already has.
    const std::vector<std::pair<uint8_t, int>> expected{{0x03, 2000}, {0x82, 500}, {0x01, 2000}};
    EXPECT_EQ(bus.record.timeoutSets, expected);
    EXPECT_EQ(bus.record.transfers.size(), 5u);

    // A new opening starts from an empty cache: the device may have forgotten its policies.
    usb.usb_open();
    usb.bulkWrite(0x03, packet, 64);
    // The fourth entry is 0x03 set again after the reopening.
    EXPECT_EQ(bus.record.timeoutSets.size(), 4u);
}

TEST_F(USBInterfaceTest, AShortReadMarksTheLinkLostAndLaterTransfersDoNothing) {
    usb.usb_open();
    // Only reads on 0x82 come back one byte short, so the 64-byte read returns 63.
    bus.record.moved = [](uint8_t pipe, int length) { return pipe == 0x82 ? length - 1 : length; };
    EXPECT_EQ(usb.bulkRead(0x82, packet, 64), 63);
    EXPECT_FALSE(usb.IsConnected());
    const size_t before = bus.record.transfers.size();
    EXPECT_EQ(usb.bulkWrite(0x03, packet, 64), 0);
    EXPECT_EQ(bus.record.transfers.size(), before) << "nothing reaches the device after a short transfer";
    EXPECT_FALSE(bus.record.closed) << "the handle is still held until the link is closed";

    usb.usb_close();
    EXPECT_TRUE(bus.record.closed);
    EXPECT_FALSE(usb.IsConnected());
}

TEST_F(USBInterfaceTest, AFailedTransferCountsAsNothingMoved) {
    usb.usb_open();
    // A negative result is a failed transfer: bulkWrite reports it as 0 bytes moved and drops the
    // link.
    bus.record.moved = [](uint8_t, int) { return -1; };
    EXPECT_EQ(usb.bulkWrite(0x01, packet, 512), 0);
    EXPECT_FALSE(usb.IsConnected());
}

TEST_F(USBInterfaceTest, ANegativeStatusRaisesAUsbError) {
    EXPECT_THROW(usb.checkUsbStatus(-4, 64), UsbError);
    try {
        usb.checkUsbStatus(-4, 64);
    } catch (const UsbError &e) {
        EXPECT_STREQ(e.what(), "USB Error: -4");
    }
}

TEST_F(USBInterfaceTest, AnErrorInsideATransferIsLoggedClosesTheLinkAndReachesTheCaller) {
    struct ThrowingBus final : UsbBus {
        struct Device final : UsbDevice {
            bool setPipeTimeout(uint8_t, int) override { return true; }
            int writePipe(uint8_t, const uint8_t *, int) override { throw UsbError("device gone"); }
            int readPipe(uint8_t, uint8_t *, int) override { throw UsbError("device gone"); }
        };
        std::unique_ptr<UsbDevice> openFirstBoard() override { return std::make_unique<Device>(); }
    } throwingBus;
    TUSBInterface link(throwingBus, log);
    link.usb_open();
    EXPECT_THROW(link.bulkRead(0x82, packet, 64), UsbError);
    EXPECT_FALSE(link.IsConnected());
    ASSERT_GE(log.lines().size(), 3);
    EXPECT_EQ(log.lines().at(1), QStringLiteral("bulkRead device gone"));
    EXPECT_EQ(log.lines().at(2), QStringLiteral("close bulkRead"));
}

TEST_F(USBInterfaceTest, ABusThatCannotBeSearchedRaises) {
    bus.failure = "The USB devices could not be listed: LIBUSB_ERROR_IO";
    EXPECT_THROW(usb.usb_open(), UsbError);
    EXPECT_FALSE(usb.IsConnected());
}

TEST(BurnerLogTest, StartsWithTheLibraryLine) {
    BurnerLog log;
    ASSERT_EQ(log.lines().size(), 1);
    // Only the fixed prefix is compared; the length check below shows that something follows "at
    // ".
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("CNC.dll 0.9.0.0 at ")))
        << log.lines().first().toStdString();
    EXPECT_GT(log.lines().first().size(), QStringLiteral("CNC.dll 0.9.0.0 at ").size());
}

// The real path on a machine without the board: libusb starts, lists the bus, finds nothing.
TEST(LibUsbBusTest, WithoutTheBoardNothingIsFound) {
    BurnerLog log;
    LibUsbBus bus(BoardIdentity::VendorId, BoardIdentity::ProductId, log);
    TUSBInterface usb(bus, log);
    try {
        usb.usb_open();
    } catch (const UsbError &e) {
        // Where libusb cannot list devices, usb_open throws, and the test is skipped rather than
        // failed.
        GTEST_SKIP() << "libusb cannot search the bus here: " << e.what();
    }
    EXPECT_FALSE(usb.IsConnected());
}

} // namespace
