/*
 * Runs the firmware updater against a simulated board through a wire tap that records each packet.
 * It checks what the board ends up holding, the packets and their pipes, and the progress and
 * status texts the window would show. It also checks what the operator reads for each kind of
 * failure. Each test calls start with the board's settings and any replacement images, presses the
 * burn button, then reads back the view, the tap and the board.
 */
#include "BurnerFixture.h"

#include <gtest/gtest.h>

namespace {

class FirmwareBurnerTest : public BurnerFixture {};

TEST_F(FirmwareBurnerTest, TheBoardGetsTheImageForItsSerialNumber) {
    struct Case {
        uint32_t serial;
        int image;
        bool invalidSerial;
    };
    // Serial 1242 gets the first built-in image and 1243 the second. Serial 900 is first reported
    // as invalid and then gets the first image.
    for (const Case c : {Case{1242, 1, false}, Case{1243, 2, false}, Case{900, 1, true}}) {
        SCOPED_TRACE(c.serial);
        // The view is reset for each case so its lists hold only this run; start builds a new
        // board, tap and burner.
        view = RecordingBurnerView{};
        start(boardWithSerial(c.serial));
        burner->btnBurnClick();

        // writableBlocks keeps only the image entries from C000 to FF00, the range the updater
        // writes.
        EXPECT_EQ(board->heldBlocks(), writableBlocks(FirmwareBurner::builtInPicture(c.image).image))
            << "the board holds exactly the image";
        EXPECT_EQ(view.statusTexts.last(), QStringLiteral("Update Successful"));
        QStringList messages{QStringLiteral("Update Successful.")};
        if (c.invalidSerial)
            messages.prepend(QStringLiteral("Serial No Is Invalid... "));
        EXPECT_EQ(view.messages, messages);
        EXPECT_EQ(view.closes, 1) << "success closes the window, which ends the program";
        EXPECT_EQ(view.captions,
                  QStringList{QStringLiteral("Updating Serial No %1.  Do not disconnect!").arg(c.serial)});
        EXPECT_TRUE(board->announced()) << "the connect command comes first";
        EXPECT_EQ(tap->packets.front().pipe, 0x03);
        // The first packet on the wire is the connect command: pipe 0x03 with 6 in byte 0.
        EXPECT_EQ(tap->packets.front().bytes.at(0), 6);
        // After success the button is enabled again and the busy pointer cleared.
        EXPECT_TRUE(view.buttonEnabled);
        EXPECT_FALSE(view.busy);
        EXPECT_TRUE(view.errors.isEmpty());
    }
}

TEST_F(FirmwareBurnerTest, TheButtonNamesTheVersionCarried) {
    EXPECT_EQ(FirmwareBurner::burnButtonCaption(),
              QStringLiteral("Firmware Updater %1.  Click here to istall.").arg(ROMBURNER_FIRMWARE_VERSION));
}

TEST_F(FirmwareBurnerTest, OnlyBlocksFromC000ToFF00AreSentAndTheProgressRunsToAHundredAndBack) {
    // Of the four bands, BF00 lies below the range and FF80 above it, so only C000 and FF00 are
    // started. The progress still moves in quarters across all four bands. The status texts name
    // the sent bands' indexes, 1 and 2, each with attempt 0.
    const QImage picture = pictureOf({{0xBF00, 1}, {0xC000, 2}, {0xFF00, 3}, {0xFF80, 4}});
    start(boardWithSerial(1243), std::nullopt, checkedPicture(picture));
    burner->btnBurnClick();

    EXPECT_EQ(tap->startedAddresses(), (std::vector<uint16_t>{0xC000, 0xFF00}));
    EXPECT_EQ(board->heldBlocks(), writableBlocks(picture));
    EXPECT_EQ(view.progress, (std::vector<int>{0, 25, 50, 75, 100, 0}));
    EXPECT_EQ(view.statusTexts, (QStringList{QStringLiteral("1 - 0"), QStringLiteral("2 - 0"),
                                             QStringLiteral("Update Successful")}));
}

TEST_F(FirmwareBurnerTest, ProgressHalvesGoToTheEvenNeighbour) {
    std::vector<Band> bands;
    for (int k = 0; k < 8; ++k)
        bands.push_back({uint16_t(0xC000 + k * 0x100), uint8_t(k)});
    start(boardWithSerial(1243), std::nullopt, checkedPicture(pictureOf(bands)));
    burner->btnBurnClick();
    // Eight bands give steps of 12.5. Halves round to the even neighbour, so 12.5 shows 12, 37.5
    // shows 38, 62.5 shows 62 and 87.5 shows 88.
    EXPECT_EQ(view.progress, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 0}));
}

TEST_F(FirmwareBurnerTest, EveryPacketHasItsPipeAndLayout) {
    const QImage picture = pictureOf({{0xC200, 0x77}});
    start(boardWithSerial(1243), std::nullopt, checkedPicture(picture));
    burner->btnBurnClick();
    // connect, start, data, finish
    ASSERT_EQ(tap->packets.size(), 4u);
    const std::vector<uint8_t> &startBlock = tap->packets[1].bytes;
    EXPECT_EQ(tap->packets[1].pipe, 0x03);
    ASSERT_EQ(startBlock.size(), 64u);
    // The start-block is a 64-byte packet with command 1 and the address C200 in bytes 7 and 8.
    EXPECT_EQ(std::vector<uint8_t>(startBlock.begin(), startBlock.begin() + 9),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0xC2, 0x00}));
    EXPECT_EQ(tap->packets[2].pipe, 0x01);
    // The data goes as one 512-byte packet on pipe 0x01, every byte the band's fill value.
    EXPECT_EQ(tap->packets[2].bytes, std::vector<uint8_t>(512, 0x77));
    const std::vector<uint8_t> &finish = tap->packets[3].bytes;
    EXPECT_EQ(tap->packets[3].pipe, 0x03);
    // The finish-block, command 2, carries the same address in bytes 7 and 8.
    EXPECT_EQ(finish.at(0), 2);
    EXPECT_EQ(finish.at(7), 0xC2);
    EXPECT_EQ(finish.at(8), 0x00);
    // Pipe time-outs are 2000 ms for pipes 0x03 and 0x01 and 500 ms for 0x82; those of 0x03 and
    // 0x82 are set only once.
    EXPECT_EQ(board->timeout(0x03), 2000);
    EXPECT_EQ(board->timeout(0x01), 2000);
    EXPECT_EQ(board->timeout(0x82), 500);
    EXPECT_EQ(board->timeoutSets(0x03), 1);
    EXPECT_EQ(board->timeoutSets(0x82), 1);
}

// Each way a board fails, and what the operator reads in the status panel (the last texts) and
// in message boxes.
TEST_F(FirmwareBurnerTest, EachBoardFaultIsToldInItsOwnWords) {
    struct Case {
        const char *name;
        SimulatedBoard::Settings settings;
        QStringList lastTexts;
        QStringList messages;
        size_t blocksHeld;
    };
    // Builds settings for a board with serial 1243 and one fault switched on.
    auto board = [](auto change) {
        SimulatedBoard::Settings s;
        s.serialNumber = 1243;
        change(s);
        return s;
    };
    // The last two status texts for each case in which the board stops answering.
    const QStringList failed{QStringLiteral("No reply from the board"), QStringLiteral("Update Failed...")};
    const std::vector<Case> cases = {
        {"no board",
         board([](auto &s) { s.present = false; }),
         {QStringLiteral("Failed to connect... 1")},
         {},
         0},
        // The mend: without a reply the codes of no earlier reply decide; the operator reads why.
        {"no reply",
         board([](auto &s) { s.noReply = true; }),
         failed,
         {QStringLiteral("Serial No Is Invalid... ")},
         0},
        {"start-block refused",
         board([](auto &s) { s.refuseStartBlock = true; }),
         {QStringLiteral("Update Failed...")},
         {},
         0},
        {"finish-block answered wrongly five times",
         board([](auto &s) { s.wrongFinishAnswers = 5; }),
         {QStringLiteral("0 - 4"), QStringLiteral("Error! Try updating again. 28"),
          QStringLiteral("Update Failed...")},
         {},
         0},
        {"short serial number reply",
         board([](auto &s) { s.shortReply = 1; }),
         failed,
         {QStringLiteral("Serial No Is Invalid... ")},
         0},
        // The board kept the block; only its answer was cut short.
        {"short reply to a finish-block",
         board([](auto &s) { s.shortReply = 3; }),
         {"0 - 0", failed[0], failed[1]},
         {},
         1},
        // Unplugged after three blocks: the next start-block goes nowhere. Read from a stale
        // buffer the last code (27) would only have said "refused".
        {"unplugged after three blocks",
         board([](auto &s) { s.unplugAfterBlocks = 3; }),
         {QStringLiteral("2 - 0"), failed[0], failed[1]},
         {},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view = RecordingBurnerView{};
        start(c.settings);
        burner->btnBurnClick();
        // Only the tail of the status texts, as long as the case's list, is compared; the whole
        // list is printed on failure.
        ASSERT_GE(view.statusTexts.size(), c.lastTexts.size()) << view.statusTexts.join(" | ").toStdString();
        EXPECT_EQ(view.statusTexts.mid(view.statusTexts.size() - c.lastTexts.size()), c.lastTexts)
            << view.statusTexts.join(" | ").toStdString();
        EXPECT_EQ(view.messages, c.messages);
        // blocksHeld counts the blocks the board had kept before the fault.
        EXPECT_EQ(this->board->heldBlocks().size(), c.blocksHeld);
        EXPECT_EQ(view.closes, 0);
        EXPECT_TRUE(view.buttonEnabled) << "the operator may try again";
        EXPECT_FALSE(view.busy);
    }
}

TEST_F(FirmwareBurnerTest, FourWrongFinishAnswersAreRetriedToSuccess) {
    SimulatedBoard::Settings s = boardWithSerial(1243);
    s.wrongFinishAnswers = 4;
    start(s);
    burner->btnBurnClick();
    // The finish-block gets up to five attempts, shown as 0 to 4. Here the fifth succeeds, while
    // five wrong answers in the fault cases end in failure.
    EXPECT_EQ(view.statusTexts.mid(0, 5), (QStringList{"0 - 0", "0 - 1", "0 - 2", "0 - 3", "0 - 4"}));
    EXPECT_EQ(view.statusTexts.last(), QStringLiteral("Update Successful"));
    EXPECT_EQ(board->heldBlocks(), writableBlocks(FirmwareBurner::builtInPicture(2).image));
}

TEST_F(FirmwareBurnerTest, ADamagedImageWritesNothing) {
    FirmwareBurner::Picture damaged = FirmwareBurner::builtInPicture(2);
    // Flipping one bit of one pixel leaves the picture with its built-in checksum, which the
    // changed data no longer matches, so no block is started.
    damaged.image.scanLine(40)[20] ^= 0x10;
    start(boardWithSerial(1243), std::nullopt, damaged);
    burner->btnBurnClick();
    EXPECT_TRUE(tap->startedAddresses().empty());
    EXPECT_TRUE(board->heldBlocks().empty());
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages.first().contains(QStringLiteral("damaged")));
    EXPECT_EQ(view.statusTexts.last(), QStringLiteral("Update Failed..."));
}

TEST_F(FirmwareBurnerTest, AFailedUpdateCanBeRunAgain) {
    SimulatedBoard::Settings s = boardWithSerial(1243);
    s.wrongFinishAnswers = 5;
    start(s);
    burner->btnBurnClick();
    ASSERT_EQ(view.statusTexts.last(), QStringLiteral("Update Failed..."));
    // A second press on the same burner succeeds, and the board was opened only once across both
    // presses.
    burner->btnBurnClick();
    EXPECT_EQ(view.statusTexts.last(), QStringLiteral("Update Successful"));
    EXPECT_EQ(board->heldBlocks(), writableBlocks(FirmwareBurner::builtInPicture(2).image));
    EXPECT_EQ(board->opens(), 1) << "the link stayed open between the two presses";
}

TEST_F(FirmwareBurnerTest, AUsbErrorIsShownAndTheButtonComesBack) {
    // This bus always throws UsbError when asked for a board. The burner is built here directly,
    // without start, since no board is involved.
    struct BrokenBus final : UsbBus {
        std::unique_ptr<UsbDevice> openFirstBoard() override {
            throw UsbError("The USB devices could not be listed: LIBUSB_ERROR_IO");
        }
    } bus;
    FirmwareBurner brokenBurner(bus, log, view, FirmwareBurner::builtInPicture(1),
                                FirmwareBurner::builtInPicture(2));
    brokenBurner.btnBurnClick();
    // The exception's text reaches the operator unchanged as an error.
    EXPECT_EQ(view.errors,
              QStringList{QStringLiteral("The USB devices could not be listed: LIBUSB_ERROR_IO")});
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_FALSE(view.busy);
}

} // namespace
