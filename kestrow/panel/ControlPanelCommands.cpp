/*
 * Sets up the controller's panel at start-up and keeps the link to the controller. The constructor
 * reads the lists and preferences, sets the units, creates the command stack and then stays in
 * connectionLoop until a controller answers, the firmware must be updated or the operator gives
 * up. ConnectAndSetConfiguration reconnects and puts back configuration, position and offset, and
 * the status timer refreshes the panel every 333 ms. A single global pointer exposes the one live
 * instance. It also holds the status text, the units display, the command-line file and the
 * preview hooks.
 */
#include "panel/ControlPanelCommands.h"

#include "gcode/ToolpathHooks.h"
#include "controller/ControlPanelView.h"
#include "controller/DBusSleepInhibitor.h"
#include "controller/DrovoApiEntries.h"
#include "controller/DrovoLink.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"
#include "gcode/KVX.h"
#include "gcode/NumberFormatError.h"
#include "controller/MachineDialogs.h"
#include "machine/ScanPanelView.h"
#include "settings/FileList.h"
#include "settings/FirmwareUpdateLaunch.h"
#include "settings/PreferencesObject.h"
#include "settings/UnitsUpdate.h"
#include "transforms/LineTransforms.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

// Log category for the controller panel's messages.
Q_LOGGING_CATEGORY(lcController, "kestrow.controller")

namespace {
// The live instance, set by the constructor and cleared by its own destructor only.
TControlPanelCommands *g_instance = nullptr;
}

TControlPanelCommands::TControlPanelCommands(Environment environment, ControlPanelView *view,
                                             std::unique_ptr<MachineDialogs> machineDialogs)
    : ControlPanelContext(std::move(environment), view, std::move(machineDialogs)) {
    // The order matters. Preferences come before UpdateUnits, which reads the default unit through
    // TKVX. The command stack must exist before connectionLoop reads its status.
    g_instance = this;
    sleepInhibitor = std::make_unique<DBusSleepInhibitor>();
    favorites = FileList::read(this->environment().startupFolder + QStringLiteral("favorites.kvx"));
    recentFiles = FileList::read(this->environment().startupFolder + QStringLiteral("recentFiles.kvx"));
    Preferences = std::make_unique<TPreferencesObject>(
        TPreferencesObject::Files{this->environment().startupFolder + QStringLiteral("CPPref.ini"),
                                  this->environment().startupFolder + QStringLiteral("HotKeys.kvx")});
    TKVX::ensureGlobal().UnitSize = Preferences->DefaultUnit;
    UpdateUnits();
    CommandStack = std::make_unique<TCommandStack>([this] { RefreshStatusAndControls(); }, *this);
    m_rotaryAxis.restoreLatheEnds();
    connectionLoop();
}

// The timer is stopped before the command stack it refreshes is released, and the stack is
// released before the driver link is closed.
TControlPanelCommands::~TControlPanelCommands() {
    if (StatusTimer)
        StatusTimer->stop();
    DebugList.clear();
    CommandStack.reset();
    DrovoLink::disconnect();
    // A newer instance may already have replaced the pointer, so it is cleared only when it still
    // points here.
    if (g_instance == this)
        g_instance = nullptr;
}

TControlPanelCommands *TControlPanelCommands::instance() {
    return g_instance;
}

// An empty ID, "0" or "none" means no controller has reported a serial number yet.
bool TControlPanelCommands::controllerIdValid() const {
    return !ControllerID.isEmpty() && ControllerID != QLatin1String("0") &&
           ControllerID != QLatin1String("none");
}

void TControlPanelCommands::connectionLoop() {
    for (;;) {
        // With a valid ID, the status timer is started when the controller is connected or needs
        // no firmware update. Otherwise the firmware update is offered. Both paths then apply the
        // zero's offset and leave the loop.
        if (controllerIdValid()) {
            if (CommandStack->Status.IsConnected != 0 || CommandStack->Status.FirmwareIsUpdateRequired == 0) {
                // Created here, owned by this object; the window's status bar follows it.
                StatusTimer = new QTimer(this);
                StatusTimer->setInterval(333);
                connect(StatusTimer, &QTimer::timeout, this, [this] { StatusTimerTimer(); });
                StatusTimer->start();
            } else {
                UpdateFirmware();
            }
            setOffset(getAxesOfZero());
            return;
        }
        ConnectAndGetStatus();
        // A connection that produced an ID goes back to the first branch. Only failed attempts
        // reach the firmware check and the prompt below.
        if (controllerIdValid())
            continue;
        // A controller whose firmware is too old does not connect, so it never gives its serial
        // number: asking the operator to switch on a controller that is on would never end.
        if (CommandStack->Status.FirmwareIsUpdateRequired != 0) {
            UpdateFirmware();
            return;
        }
        const DialogButton answer = Dialogs::instance().ask(
            QStringLiteral("Please Turn on the Controller, and connect it to the USB port on this PC!"),
            QStringLiteral("Confirm"), DialogKind::Confirmation, DialogButton::Ok | DialogButton::Abort);
        // Any answer but Ok ends the program through quitApplication.
        if (answer != DialogButton::Ok) {
            quitApplication = true;
            return;
        }
    }
}

void TControlPanelCommands::ConnectAndSetConfiguration(bool configUpdate) {
    // The timer is restarted at the end only if it was running, so a call made while it was
    // stopped leaves it stopped.
    const bool timerWasEnabled = StatusTimer != nullptr && StatusTimer->isActive();
    if (StatusTimer)
        StatusTimer->stop();

    const TAxes oldPosition = CommandStack->getPosition();
    const bool wasDisconnected = CommandStack->Status.IsConnected == 0;
    // Only a controller that was not connected is reconnected. The driver files are checked with a
    // warning each, but the connection is tried anyway.
    if (wasDisconnected) {
        const QString folder = environment().programsFolder;
        if (!QFileInfo::exists(folder + QStringLiteral("libdrovoApi.so")))
            Dialogs::instance().tell(QStringLiteral("Missing Controller Driver file: ") + folder +
                                         QStringLiteral("libdrovoApi.so") + QStringLiteral(", Not found!"),
                                     QStringLiteral("Warning"), DialogKind::Warning);
        if (!QFileInfo::exists(folder + QStringLiteral("drovogcodecompiler")))
            Dialogs::instance().tell(QStringLiteral("Missing Controller Interface file: ") + folder +
                                         QStringLiteral("drovogcodecompiler") +
                                         QStringLiteral(", Not found!"),
                                     QStringLiteral("Warning"), DialogKind::Warning);
        DrovoLink::initialize(&CommandStack->Status, &drovoConfiguration);
        DrovoLink::connect();
        // A controller that lost its connection forgot its program with it.
        jobLoader().loadedJob.controllerForgot();
        PromptToLoadFile = true;
    }

    CommandStack->updateStatus();

    const TStatusStructure &status = CommandStack->Status;
    if (status.IsConnected != 0) {
        ControllerID = QString::number(status.HardwareSerialNumber);
        Model = QString::number(status.ModelNumber);
        Firmware = QString::number(status.FirmwareVersionInstalled);
        if (status.IsMotionInProgress == 0) {
            // Configuration is sent only while the machine is still. It is sent when asked for,
            // after a reconnect, or before the initial set-up has finished.
            if (configUpdate || wasDisconnected || !initialSetupComplete()) {
                LoadBasicConfig();
                setDrovoConfig();
            }
            // After a reconnect the position and the run offset from before are restored when the
            // controller reports different ones.
            if (wasDisconnected && !sameAxes(CommandStack->getPosition(), oldPosition))
                setPosition(oldPosition);
            if (wasDisconnected && !sameAxes(runOffset, getAxesOfZero()))
                setOffset(runOffset);
        }
    } else {
        DrovoLink::disconnect();
    }

    if (StatusTimer && timerWasEnabled)
        StatusTimer->start();
}

void TControlPanelCommands::UpdateUnits() {
    TKVX &kvx = TKVX::ensureGlobal();
    std::optional<UnitsDisplay> shown;
    // With the scan panel open, its six fields are converted together with the units. Those values
    // then go back into the panel's text boxes.
    if (m_surfaceScan.scanPanel()) {
        // The scan's sizes keep their length on the machine: only the number and its unit change.
        ScanPanelValues values{m_surfaceScan.scanPanel()->scanText(ScanField::LimitX),
                               m_surfaceScan.scanPanel()->scanText(ScanField::LimitY),
                               m_surfaceScan.scanPanel()->scanText(ScanField::LimitZ),
                               m_surfaceScan.scanPanel()->scanText(ScanField::StepX),
                               m_surfaceScan.scanPanel()->scanText(ScanField::StepY),
                               m_surfaceScan.scanPanel()->scanText(ScanField::Velocity)};
        try {
            shown = ::UpdateUnits(kvx, &values);
            m_surfaceScan.scanPanel()->setScanText(ScanField::LimitX, values.limitX);
            m_surfaceScan.scanPanel()->setScanText(ScanField::LimitY, values.limitY);
            m_surfaceScan.scanPanel()->setScanText(ScanField::LimitZ, values.limitZ);
            m_surfaceScan.scanPanel()->setScanText(ScanField::StepX, values.stepSizeX);
            m_surfaceScan.scanPanel()->setScanText(ScanField::StepY, values.stepSizeY);
            m_surfaceScan.scanPanel()->setScanText(ScanField::Velocity, values.velocity);
        } catch (const NumberFormatError &) {
            // A box that holds no number is left as typed; the scan refuses it when it starts.
        }
    }
    // When there is no scan panel, or a field was not a number, the units are changed without the
    // scan values.
    if (!shown)
        shown = ::UpdateUnits(kvx, nullptr);
    IsDisplayInInches = shown->isDisplayInInches;
    DisplayUnits = shown->displayUnits;
    if (m_surfaceScan.scanPanel())
        m_surfaceScan.scanPanel()->setScanUnits(shown->displayUnits, shown->velocityUnits);
    view()->setUnitText(shown->statusText);
}

TModelKind TControlPanelCommands::WhatModelKind() const {
    return ::WhatModelKind(ControllerID, CommandStack->Status.ModelNumber);
}

QString TControlPanelCommands::configurationFilePath() const {
    return environment().startupFolder + configurationFileName(WhatModelKind());
}

// Reads the model's configuration file and shows its notice, if any, as an error.
void TControlPanelCommands::LoadBasicConfig() {
    // A missing, unreadable or damaged record gives the model's defaults, never zeros, and one notice.
    const BasicConfigurationFile read = readBasicConfigurationFile(configurationFilePath(), WhatModelKind());
    BasicConfiguration = read.configuration;
    if (!read.notice.isEmpty())
        Dialogs::instance().tell(read.notice, QStringLiteral("Configuration"), DialogKind::Error);
}

// Fills the controller configuration from the basic configuration and the A axis setting, then
// sends it.
void TControlPanelCommands::setDrovoConfig() {
    fillDrovoConfiguration(BasicConfiguration, AAxisOn, drovoConfiguration);
    DrovoLink::setConfiguration(drovoConfiguration);
}

// Arguments that name an existing file start the load as a task with the script prompt off. The
// prompt is turned back on at the end of every call.
void TControlPanelCommands::ParamCheck(const QStringList &arguments) {
    if (!arguments.isEmpty()) {
        // Joined without blanks: a path with blanks arrives whole only as one quoted argument.
        for (const QString &argument : arguments)
            ParamFileToLoad += argument;
        const QFileInfo named(ParamFileToLoad);
        if (ParamFileToLoad.trimmed().isEmpty() || named.isDir()) {
            // One clear message, and nothing remembered to load at the first showing.
            Dialogs::instance().tell(ParamFileToLoad.trimmed().isEmpty()
                                         ? QStringLiteral("The command line named no file to load.")
                                         : ParamFileToLoad +
                                               QStringLiteral(" is a folder, not a G-code file."),
                                     QStringLiteral("Warning"), DialogKind::Warning);
            ParamFileToLoad.clear();
        } else if (named.exists()) {
            if (!ParamFileToLoad.isEmpty()) {
                LoadScriptPrompt = false;
                CommandStack->RunCommand([this] { LoadGCodeButtonClickTask(); });
            }
        } else {
            // A name that does not exist is reported but kept in ParamFileToLoad, unlike a blank
            // name or a folder.
            Dialogs::instance().tell(QStringLiteral("File ") + ParamFileToLoad +
                                         QStringLiteral(" not found."),
                                     QStringLiteral("Warning"), DialogKind::Warning);
        }
    }
    LoadScriptPrompt = true;
}

void TControlPanelCommands::CncStopRouter() {
    // Sets the router output pin to 0.
    DrovoLink::setDigitalOutputPins(RouterOutputPin, 0);
}

void TControlPanelCommands::LoadDiagnostics() {
    if (!hasView())
        return;
    // A modal window over a running job would keep the operator's hand from the run controls
    // for as long as it stands, and its test load could not be tried anyway.
    if (operationUnderWay()) {
        Dialogs::instance().tell(
            QStringLiteral("The diagnostic test can be run when the machine is idle: a job or "
                           "another operation is under way."),
            QStringLiteral("Diagnostic"), DialogKind::Information);
        return;
    }
    view()->showDiagnostics();
}

void TControlPanelCommands::PodLog(const QString &text) {
    ::PodLog(text);
}

int32_t TControlPanelCommands::readControllerStatus() {
    return DrovoLink::readStatus(DrovoLink::Retry::Once);
}

int32_t TControlPanelCommands::resetController() {
    return DrovoLink::reset();
}

int32_t TControlPanelCommands::startDeceleration() {
    return DrovoLink::startDeceleration(DrovoLink::Retry::Once);
}

void TControlPanelCommands::taskFailed(const QString &message) {
    Dialogs::instance().tell(message, QStringLiteral("Error"), DialogKind::Error);
}

void TControlPanelCommands::disconnectController() {
    DrovoLink::disconnect();
}

// Only sets bits. A false condition leaves flags set earlier unchanged.
void TControlPanelCommands::Enable(uint8_t flags, bool condition) {
    if (condition)
        Enables |= flags;
}

// Rounds streamed lines over all lines, capped at 99 so it never reads 100 while compiling. For
// example, 450 of 1000 gives 45, 1000 of 1000 gives 99, and zero lines gives 99.
QString TControlPanelCommands::CompilePercentage() const {
    int64_t percent = 99;
    if (NumberOfGCodeLines != 0)
        percent = static_cast<int64_t>(
            std::nearbyint(double(CommandStack->Status.MotionStreamLineNumber) / NumberOfGCodeLines * 100.0));
    percent = std::min<int64_t>(percent, 99);
    return QStringLiteral(" (%1% of %2 lines)").arg(percent).arg(NumberOfGCodeLines);
}

// The checks run in order: connection, then compiling, then SD card, then loaded. So a missing
// card is reported before the job state.
QString TControlPanelCommands::GeneralMachineStatusString() const {
    const TStatusStructure &status = CommandStack->Status;
    if (status.IsConnected == 0)
        return QStringLiteral("Please check CNC Pikora power and USB cable");
    if (status.MotionStreamIsLoadInProgress != 0) {
        QString text = QStringLiteral("Compiling ") + GCodeFileName;
        if (status.MotionStreamLineNumber != 0)
            text += QStringLiteral(" line ") + QString::number(status.MotionStreamLineNumber) +
                    CompilePercentage() + FormatDuration(status.MotionStreamJobDuration);
        return text;
    }
    if (status.MotionStreamIsSdCardPresent == 0)
        return QStringLiteral("Please insert SD card into machine");
    // The program hands its job to the controller only at Run: a job loaded here counts as loaded.
    if (status.MotionStreamIsLoaded != 0 || !RunFileWithPath.isEmpty())
        return QStringLiteral("CNC Pikora is connected and operational");
    return QStringLiteral("Please Load File");
}

void TControlPanelCommands::UpdateFirmware() {
    if (StatusTimer)
        StatusTimer->stop();
    // The program ends whatever the operator answers: it cannot drive this controller.
    quitApplication = true;
    // The updater is chosen from the minimum version the controller requires. A launcher from the
    // environment comes first, and the dialog launcher is used otherwise.
    const int required = CommandStack->Status.FirmwareVersionMinimumRequired;
    std::shared_ptr<FirmwareUpdateLaunch> launch = environment().firmwareUpdate;
    if (!launch)
        launch = FirmwareUpdateLaunch::viaDialogs();
    // A declined offer returns quietly, and the program still quits.
    if (!launch->offerUpdate(required))
        return;
    const QString updater = FirmwareUpdateLaunch::updaterPath(environment().programsFolder, required);
    // The operator asked for the update: a start that cannot happen must not pass in silence.
    if (!QFileInfo(updater).isFile()) {
        Dialogs::instance().tell(QStringLiteral("The firmware updater was not found: ") + updater,
                                 QStringLiteral("CNC Pikora Firmware Update Needed"), DialogKind::Error);
        return;
    }
    if (!launch->startUpdater(updater))
        Dialogs::instance().tell(QStringLiteral("The firmware updater could not be started: ") + updater,
                                 QStringLiteral("CNC Pikora Firmware Update Needed"), DialogKind::Error);
}

ToolpathPreview *TControlPanelCommands::preview() const {
    return view() ? view()->preview() : nullptr;
}

// The virtual and A axis hooks come from the virtual table. The machine travel and zero hooks are
// computed in the job frame at the time of each call.
void TControlPanelCommands::addPreviewHooks(ToolpathHooks &hooks) {
    virtualTableSetup().addTransformHooks(hooks);
    hooks.machineTravel = [this] { return jobLoader().travelInJobFrame(); };
    hooks.machineZero = [this] { return jobLoader().machineZeroInJobFrame(); };
}
