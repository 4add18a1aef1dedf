// The whole firmware update on the simulators: the controller with old firmware makes Kestrow
// offer the update, RomBurner writes the image into the simulated board, and the controller,
// started again, runs the new firmware and Kestrow connects.

#include "support/HangGuard.h"
#include "BurnerLog.h"
#include "FirmwareBurner.h"
#include "MainForm.h"
#include "SimulatedBoard.h"
#include "panel/ControlPanelCommands.h"
#include "core/CommandStack.h"
#include "controller/MachineDialogs.h"
#include "settings/FirmwareUpdateLaunch.h"
#include "support/RecordingView.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Starts the updater as the program would, but as a child the test can see running and stop.
class ChildLaunch final : public FirmwareUpdateLaunch {
public:
    explicit ChildLaunch(QString boardSettings)
        : m_boardSettings(std::move(boardSettings)) {}
    bool offerUpdate(int requiredVersion) override {
        offered.push_back(requiredVersion);
        return true;
    }
    bool startUpdater(const QString &program) override {
        started = program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QString::fromLatin1(SimulatedBoard::EnvironmentVariable), m_boardSettings);
        updater.setProcessEnvironment(environment);
        updater.start(program, {});
        return updater.waitForStarted(HangGuardMs);
    }
    std::vector<int> offered;
    QString started;
    QProcess updater;

private:
    QString m_boardSettings;
};

class NeverOffered final : public FirmwareUpdateLaunch {
public:
    bool offerUpdate(int) override {
        ADD_FAILURE() << "the update was offered on current firmware";
        return false;
    }
    bool startUpdater(const QString &) override { return false; }
};

void writeFile(const QString &path, const QByteArray &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(FirmwareUpdateEndToEnd, OldFirmwareIsUpdatedAndTheNextStartConnects) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString stateFile = work.filePath(QStringLiteral("controller-firmware"));
    const QString boardSettings = work.filePath(QStringLiteral("board.ini"));
    writeFile(boardSettings, "[Board]\nSerialNumber=1243\nFirmwareStateFile=" + stateFile.toUtf8() + "\n");
    SimSettingsFile controller("[Time]\nScale=60\n[Identity]\nFirmwareInstalled=2000\nFirmwareRequired=2071\n"
                               "FirmwareStateFile=" +
                               stateFile.toUtf8() + "\n");
    ScriptedDialogsGuard dialogs;
    QTemporaryDir storage;
    RecordingView view;
    TControlPanelCommands::Environment environment;
    environment.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
    environment.startupFolder = storage.path() + QLatin1Char('/');

    // 1. Kestrow starts, finds the firmware too old, offers the update and starts RomBurner.
    auto launch = std::make_shared<ChildLaunch>(boardSettings);
    environment.firmwareUpdate = launch;
    auto kestrow = std::make_unique<TControlPanelCommands>(environment, &view);
    EXPECT_EQ(launch->offered, std::vector<int>{2071});
    EXPECT_EQ(launch->started, QStringLiteral(KESTROW_BIN_DIR "/RomBurner/RomBurner Version 2071"));
    EXPECT_TRUE(kestrow->quitApplication) << "Kestrow ends";
    kestrow.reset();
    // The updater the build placed there runs: it waits for the operator's press.
    EXPECT_FALSE(launch->updater.waitForFinished(1000));
    EXPECT_EQ(launch->updater.state(), QProcess::Running)
        << launch->updater.readAllStandardError().toStdString();
    launch->updater.kill();
    launch->updater.waitForFinished(5000);

    // 2. RomBurner, on the same simulated board, writes the image (here in-process, so the test
    //    can press its button and read what the board holds).
    SimulatedBoard board(SimulatedBoard::settingsFromFile(boardSettings));
    BurnerLog log;
    TfrmMain updater(board, log);
    updater.show();
    QStringList messages;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &updater, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages.append(box->text());
            box->accept();
        }
    });
    answerer.start(20);
    QTest::mouseClick(updater.btnBurn, Qt::LeftButton);
    answerer.stop();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Update Successful.")});
    EXPECT_FALSE(updater.isVisible());
    TPendraROMImage image;
    loadRomImageFromBitmap(image, FirmwareBurner::builtInPicture(2).image);
    FirmwareHeader::Blocks expected;
    for (const TPendraRomBlock &block : image.MemBlock)
        if (block.address != 0)
            expected[block.address] = block.Block;
    EXPECT_EQ(board.heldBlocks(), expected);

    // 3. The controller starts again on its new firmware, and so does Kestrow.
    drovoSimReset();
    environment.firmwareUpdate = std::make_shared<NeverOffered>();
    kestrow = std::make_unique<TControlPanelCommands>(environment, &view);
    EXPECT_FALSE(kestrow->quitApplication);
    EXPECT_EQ(kestrow->CommandStack->Status.IsConnected, 1);
    EXPECT_EQ(kestrow->Firmware, QStringLiteral("2071"));
    ASSERT_NE(kestrow->StatusTimer, nullptr);
    EXPECT_TRUE(kestrow->StatusTimer->isActive());
    kestrow.reset();
}

} // namespace
