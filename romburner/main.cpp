// RomBurner: writes new firmware into the CNC Pikora controller board over USB.

#include "BoardIdentity.h"
#include "BurnerLog.h"
#include "LibUsbBus.h"
#include "MainForm.h"
#include "SimulatedBoard.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RomBurner"));
    BurnerLog log;

    // The simulated board stands in for the real one when its settings file is named, as the
    // controller's simulator does for the controller.
    std::unique_ptr<UsbBus> bus;
    const QString simulated = qEnvironmentVariable(SimulatedBoard::EnvironmentVariable);
    if (!simulated.isEmpty()) {
        try {
            bus = std::make_unique<SimulatedBoard>(SimulatedBoard::settingsFromFile(simulated));
        } catch (const std::exception &e) {
            QMessageBox::critical(nullptr, QStringLiteral("Firmware Updater"),
                                  QString::fromLocal8Bit(e.what()));
            return 1;
        }
    } else {
        bus = std::make_unique<LibUsbBus>(BoardIdentity::VendorId, BoardIdentity::ProductId, log);
    }

    TfrmMain form(*bus, log);
    form.show();
    return app.exec();
}
