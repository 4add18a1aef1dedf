// Scanning: the probe traces a part over a rectangle inside the controller, which writes what it
// measured as an STL mesh and a scan data file; the program checks the settings, picks the file,
// has the operator prove the probe works, waits for the scan and brings the router back.

#include "machine/SurfaceScan.h"

#include "controller/ControlPanelContext.h"
#include "machine/MachineMotion.h"
#include "machine/TouchPlateProbe.h"

#include "controller/ControlPanelView.h"
#include "controller/DrovoLink.h"
#include "controller/MachineDialogs.h"
#include "controller/SleepInhibitor.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"
#include "machine/BusyControl.h"
#include "machine/MachineHelpers.h"
#include "machine/ScanPanelView.h"
#include "machine/ScanProgress.h"
#include "machine/ScanSettings.h"
#include "machine/ScanSurface.h"
#include "settings/Files.h"
#include "settings/PreferencesObject.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>

// Failures during cleanup that must not interrupt a scan's end are logged under this category
// instead of being told to the operator.
Q_LOGGING_CATEGORY(lcScan, "kestrow.machine.scan")

namespace {

using machine::applicationTitle;

// The probe test window is watched as often as the touch plate test watches its plate.
constexpr int ProbePromptPollMs = 44;
// The "1 sec pause" the probe test window announces: time to take the hand off the probe.
constexpr int PauseBeforeScanMs = 1000;
// After the controller accepts the scan, events are handled for half a second before status is
// read and the wait begins; the progress text is refreshed every half second.
constexpr int SettleAfterScanStartMs = 500;
constexpr int ProgressIntervalMs = 500;

void tell(const QString &text, DialogKind kind) {
    Dialogs::instance().tell(text, applicationTitle(), kind);
}

// ErrorMessage need not end in a null byte, so qstrnlen stops at the buffer's size; the text is
// decoded in the local 8-bit encoding.
QString controllerReason(const TStatusStructure &status) {
    return QString::fromLocal8Bit(status.ErrorMessage,
                                  qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage));
}

// Why the STL the controller was asked to write is not there whole; empty when it is.
QString savedStlProblem(int32_t result, const QString &file) {
    // A non-zero result from the controller means nothing was written. Otherwise the file is read
    // back through ScanSurface::readStl, so a truncated or malformed STL is reported with
    // readStl's reason.
    if (result != 0)
        return QStringLiteral("The scan could not be saved to ") + file +
               QStringLiteral(". Check that the folder can be written to and the disk is not full.");
    const auto surface = ScanSurface::readStl(file);
    if (const QString *reason = std::get_if<QString>(&surface))
        return QStringLiteral("The scan was not saved completely. ") + *reason + QStringLiteral(".");
    return {};
}

} // namespace

// This defines MachineDialogs::showScanPrompt, which shows nothing and only sets CancelScan.
// ScanTask therefore returns once its prompt loop ends, before the router moves.
void MachineDialogs::showScanPrompt(ControlPanelContext &commands) {
    // Nobody can touch the probe to prove it works: the scan must not start.
    commands.surfaceScan().CancelScan = true;
}

SurfaceScan::SurfaceScan(ControlPanelContext &panel)
    : panel(panel) {}

// The preference fallback is listed in ScanField order (LimitX, LimitY, LimitZ, StepX, StepY,
// Velocity), each number written with shortestText.
ScanTexts SurfaceScan::currentScanTexts() const {
    ScanTexts texts;
    if (m_scanPanel) {
        for (int i = 0; i < ScanFieldCount; ++i)
            texts[static_cast<std::size_t>(i)] = m_scanPanel->scanText(static_cast<ScanField>(i));
        return texts;
    }
    const TPreferencesObject &p = *panel.Preferences;
    texts = {machine::shortestText(p.ScanLimitX),    machine::shortestText(p.ScanLimitY),
             machine::shortestText(p.ScanLimitZ),    machine::shortestText(p.ScanStepSizeX),
             machine::shortestText(p.ScanStepSizeY), machine::shortestText(p.ScanVelocity)};
    return texts;
}

void SurfaceScan::StartScanClick(QObject *sender) {
    // The button and the run enable stay off while the scan works, whichever way it ends.
    const BusyControl busy(panel, sender);

    const ScanTexts texts = currentScanTexts();
    std::array<double, ScanFieldCount> values{};
    try {
        // All six boxes are parsed before anything is stored, so one bad box leaves every
        // preference unchanged. ScanTask later reads the texts again rather than these values.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = getDouble(texts[i], QStringLiteral("0"));
    } catch (const NumberFormatError &) {
        tell(QStringLiteral("Invalid character"), DialogKind::Warning);
        return;
    }
    TPreferencesObject &p = *panel.Preferences;
    p.ScanLimitX = values[static_cast<std::size_t>(ScanField::LimitX)];
    p.ScanLimitY = values[static_cast<std::size_t>(ScanField::LimitY)];
    p.ScanLimitZ = values[static_cast<std::size_t>(ScanField::LimitZ)];
    p.ScanStepSizeX = values[static_cast<std::size_t>(ScanField::StepX)];
    p.ScanStepSizeY = values[static_cast<std::size_t>(ScanField::StepY)];
    p.ScanVelocity = values[static_cast<std::size_t>(ScanField::Velocity)];
    // The scan runs through the command stack as a task, after the preferences already hold the
    // boxes' numbers.
    panel.CommandStack->RunCommand([this] { ScanTask(); });
}

void SurfaceScan::ScanTask() {
    TStatusStructure &status = panel.CommandStack->Status;
    // A stop request or status text left from earlier work would otherwise end or mislabel this
    // scan.
    panel.CommandStack->stopMovement = false;
    panel.stoppedStatus.clear();
    // Set once the status timer is stopped for the scan: its state before, given back at the end.
    std::optional<bool> statusTimerRan;
    // This guard runs on every exit, including early returns and exceptions. It restores the
    // feed-rate override and restarts the status timer only if the scan had stopped a running
    // timer, since statusTimerRan stays empty on returns before that point.
    const auto atEnd = qScopeGuard([this, &statusTimerRan] {
        try {
            panel.setFeedRateOverride();
        } catch (const std::exception &e) {
            qCWarning(lcScan) << "feed-rate override not restored:" << e.what();
        }
        if (statusTimerRan && *statusTimerRan && panel.StatusTimer)
            panel.StatusTimer->start();
    });
    // The STL once it is saved whole: a stop on the way back must not say nothing was saved.
    QString savedFile;

    // Both kinds of stop, caught at the bottom of ScanTask, end here.
    auto scanStopped = [&] {
        // A stop ends the scan where it is: the router stays there, nothing is written.
        try {
            // The router is allowed to come to rest. A further stop during this wait is swallowed
            // so that the report still reaches the operator.
            panel.CommandStack->updateStatus();
            if (status.IsConnected != 0 && status.IsMotionInProgress != 0)
                panel.CommandStack->WaitWhile(TCommandStack::WhileMotionInProgress);
        } catch (const SoftStopException &) {
        } catch (const HardStopException &) {
        }
        // The request is spent: it must not brake whatever the operator starts next.
        panel.CommandStack->stopMovement = false;
        // A failure to disarm the probe is only logged, so the stop is still reported.
        try {
            panel.touchPlate().ResetProbePolarity();
        } catch (const std::exception &e) {
            qCWarning(lcScan) << "probe not disarmed after a stop:" << e.what();
        }
        panel.stoppedStatus = QStringLiteral("Scan stopped");
        if (m_scanPanel)
            m_scanPanel->showScanProgress(panel.stoppedStatus);
        panel.view()->setStatusPanel(0, panel.stoppedStatus);
        // savedFile is set only after the STL has been read back whole, so a stop on the way back
        // names the saved file.
        const QString saved = savedFile.isEmpty()
                                  ? QStringLiteral("Nothing was saved.")
                                  : QStringLiteral("The scan was saved to ") + savedFile +
                                        QStringLiteral("; its scan data file was not written.");
        Dialogs::instance().tell(
            QStringLiteral("Scan stopped. The router stays where it stopped; nothing moves "
                           "until you act. ") +
                saved,
            QStringLiteral("Scan stopped"), DialogKind::Warning);
    };

    try {
        panel.Preferences->SavePreferences();

        panel.CommandStack->updateStatus();
        // Cancelling here ends the scan. Choosing OK goes on, but if the probe input still reads
        // open after the reset below, the task returns without a message.
        if (status.IsProbeInputPinOpen != 0 &&
            Dialogs::instance().ask(
                QStringLiteral(" Can not detect a probe.  Please confirm that a probe is in "
                               "the controller then press OK"),
                applicationTitle(), DialogKind::Confirmation,
                DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok)
            return;

        panel.RefreshStatusAndControls();
        panel.CommandStack->updateStatus();
        // The operator's override comes back from the slider at the end; the scan runs at full speed.
        panel.touchPlate().ResetProbePolarity();
        // The override is raised only when below full; the guard above puts back the operator's
        // value at the end.
        if (status.FeedRateOverride < panel.FullFeedRatePercent)
            machine::setFeedRateOverride(panel.FullFeedRatePercent);
        panel.CommandStack->updateStatus();
        if (status.IsProbeInputPinOpen != 0)
            return;

        // The settings are read afresh from the boxes, or from the preferences. Both result types
        // carry the capped velocity text, so the velocity box shows the capped speed whether the
        // scan is accepted or refused.
        const auto settings = readScanSettings(currentScanTexts(), TKVX::ensureGlobal().UnitConversion,
                                               panel.BasicConfiguration.MaxVelocity);
        const std::optional<QString> &capped = std::visit(
            [](const auto &s) -> const std::optional<QString> & { return s.cappedVelocityText; }, settings);
        if (capped && m_scanPanel)
            m_scanPanel->setScanText(ScanField::Velocity, *capped);
        if (const auto *refusal = std::get_if<ScanRefusal>(&settings)) {
            tell(refusal->message, DialogKind::Warning);
            return;
        }
        const ScanRequest &scan = std::get<ScanRequest>(settings);

        QString file =
            Dialogs::instance().saveFile(QStringLiteral("Save Scan As"),
                                         ApplicationStoragePath(TPaths::App, DocumentsRoot::User, QString()),
                                         QStringLiteral("STL file(*.stl);;All files (*.*)"));
        if (file.isEmpty())
            return;
        // A name typed without an extension gets ".stl": "part" becomes "part.stl", while
        // "part.txt" is kept as typed.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".stl");
        if (QFileInfo::exists(file) &&
            Dialogs::instance().ask(QStringLiteral("Overwrite existing file ") + file + QStringLiteral("?"),
                                    applicationTitle(), DialogKind::Confirmation,
                                    DialogButton::Ok | DialogButton::Cancel) != DialogButton::Ok)
            return;

        // Clearing the flag first keeps a cancel left from an earlier scan from ending this one.
        // promptCloser closes a prompt still showing on any exit.
        CancelScan = false;
        MachineDialogs &prompts = panel.machineDialogs();
        const auto promptCloser = qScopeGuard([&prompts] {
            if (prompts.scanPromptShowing())
                prompts.closeScanPrompt();
        });
        prompts.showScanPrompt(panel);
        // Status is polled while the prompt shows. The prompt is closed from here as soon as the
        // probe input reads open; otherwise events are handled for 44 ms so the prompt's own
        // buttons work.
        while (prompts.scanPromptShowing()) {
            panel.CommandStack->PollStatus();
            panel.RefreshStatusAndControls();
            if (status.IsProbeInputPinOpen != 0)
                prompts.closeScanPrompt();
            else
                handleEvents(ProbePromptPollMs);
        }
        if (CancelScan) {
            CancelScan = false;
            return;
        }
        // After the one-second pause, status is polled again so that the position read next is
        // current.
        handleEvents(PauseBeforeScanMs);
        panel.CommandStack->PollStatus();

        // origin copies every axis the status reports, and start keeps the first four as the point
        // the router returns to after the scan.
        TGCodeAxes origin{};
        for (std::size_t i = 0; i < origin.size(); ++i)
            origin[i] = status.Position[i];
        const TAxes start{origin[0], origin[1], origin[2], origin[3]};
        DrovoLink::axesSetToZero(origin);
        panel.machineMotion().MoveToPosition(start);
        // Whether the status timer was running is recorded before it is stopped for the scan, so
        // the guard above restarts it only in that case.
        statusTimerRan = panel.StatusTimer != nullptr && panel.StatusTimer->isActive();
        if (panel.StatusTimer)
            panel.StatusTimer->stop();

        try {
            // A screensaver or a suspend in the middle of a scan would lock the operator out of Stop.
            const KeepAwake awake(panel.sleepInhibitor.get(),
                                  QStringLiteral("Scanning to ") + QFileInfo(file).fileName());
            // A refusal returns before anything has moved, skipping the move back and the scan
            // data file below.
            if (DrovoLink::scanStart(scan.velocity, scan.limitX, scan.limitY, scan.limitZ, scan.stepX,
                                     scan.stepY) != 0) {
                panel.CommandStack->updateStatus();
                const QString reason = controllerReason(status);
                tell(QStringLiteral("The controller refused to start the scan") +
                         (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) +
                         QStringLiteral(". Nothing was moved."),
                     DialogKind::Error);
                return;
            }
            if (m_scanPanel)
                m_scanPanel->showScanResult(QString());
            // Progress is computed from the limits, the steps, the start's X and Y, and the
            // controller's clock at the start.
            const ScanProgress progress(scan.limitX, scan.limitY, scan.stepX, scan.stepY, start[0], start[1],
                                        status.TimeInMilliseconds);
            auto showProgress = [&] {
                const QString text =
                    progress.text(status.Position[0], status.Position[1], status.TimeInMilliseconds);
                panel.view()->setStatusPanel(0, text);
                if (m_scanPanel)
                    m_scanPanel->showScanProgress(text);
            };
            showProgress();
            // The timer is declared after `progress` and `showProgress`, so it is destroyed before
            // the objects its slot uses by reference.
            QTimer progressTimer;
            progressTimer.setInterval(ProgressIntervalMs);
            QObject::connect(&progressTimer, &QTimer::timeout, &progressTimer, showProgress);
            handleEvents(SettleAfterScanStartMs);
            panel.RefreshStatusAndControls();
            panel.CommandStack->updateStatus();
            progressTimer.start();
            // A soft stop sets stopMovement instead of throwing. It is turned into a
            // SoftStopException here so it reaches scanStopped through the rethrow below.
            panel.CommandStack->WaitWhile(TCommandStack::WhileScanInProgress);
            progressTimer.stop();
            // A soft stop brakes the scan without an exception: the wait just ends.
            if (panel.CommandStack->stopMovement)
                throw SoftStopException(QStringLiteral("scan stopped"));

            // After a controller error nothing is saved, and the task returns without the move
            // back.
            if (status.ErrorNumber != 0) {
                const QString reason = controllerReason(status);
                panel.stoppedStatus = QStringLiteral("Scan error %1").arg(status.ErrorNumber) +
                                      (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
                if (m_scanPanel)
                    m_scanPanel->showScanProgress(panel.stoppedStatus);
                tell(QStringLiteral("Scan error ") + QString::number(status.ErrorNumber), DialogKind::Error);
                return;
            }
            const QString problem = savedStlProblem(DrovoLink::scanSaveToStlFile(file), file);
            if (problem.isEmpty()) {
                savedFile = file;
                lastScanFile = file;
                if (m_scanPanel) {
                    m_scanPanel->showScanProgress(QStringLiteral("Scan saved to ") + file);
                    m_scanPanel->showScanResult(file);
                }
                tell(QStringLiteral("Scan saved to ") + file, DialogKind::Information);
            } else {
                if (m_scanPanel)
                    m_scanPanel->showScanProgress(problem);
                tell(problem, DialogKind::Error);
            }
        } catch (const SoftStopException &) {
            // Stops and quitting are passed on, which skips the return move below; scanStopped
            // leaves the router where it stopped.
            throw;
        } catch (const HardStopException &) {
            throw;
        } catch (const QuitApplicationException &) {
            throw;
        } catch (const ToldException &) {
            // Already told; the router still goes back to where the scan began.
        } catch (const std::exception &e) {
            // Any other failure is told, and then the router still returns to where the scan
            // began.
            tell(QString::fromUtf8(e.what()), DialogKind::Error);
        }

        // This is reached after a saved, failed or already-told save. The probe is disarmed and
        // the router returned to the start. The scan data is written beside the STL with
        // ".scanlog" appended, so "part.stl" gets "part.stl.scanlog".
        panel.touchPlate().ResetProbePolarity();
        DrovoLink::axesSetToZero(origin);
        panel.machineMotion().MoveToPosition(start);
        const QString dataFile = file + QStringLiteral(".scanlog");
        // A non-zero result or a missing file afterwards both count as failure.
        if (DrovoLink::scanSaveToScanDataFile(dataFile) != 0 || !QFileInfo(dataFile).isFile())
            tell(QStringLiteral("The scan data could not be saved to ") + dataFile +
                     QStringLiteral(". Check that the folder can be written to and the disk is not full."),
                 DialogKind::Error);
    } catch (const SoftStopException &) {
        // Soft and hard stops are reported alike.
        scanStopped();
    } catch (const HardStopException &) {
        scanStopped();
    }
}
