#include "app/ControlPanelForm.h"

#include "app/ApplicationWindows.h"
#include "app/FileMenu.h"
#include "app/HelpMenus.h"
#include "app/PreferencesAction.h"
#include "app/ReadoutLabel.h"
#include "app/QtConfigurationDialogs.h"
#include "app/QtFirmwareUpdateLaunch.h"
#include "app/QtMachineDialogs.h"
#include "gcode/GCodeLines.h"
#include "gcode/SynHighlighterGCode.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathView.h"
#include "job/WaitingForm.h"
#include "settings/FileList.h"
#include "controller/AxesText.h"
#include "gcode/GCodeDisplayDockable.h"
#include "gcode/GCodeDockable.h"
#include "gcode/ToolpathHooks.h"
#include "gcode/ToolpathPreferences.h"
#include "gcode/KVX.h"
#include "panel/HotKeyDispatch.h"
#include "app/JogPanelForm.h"
#include "app/ScanPanelForm.h"
#include "app/VirtualTableAutoDialog.h"
#include "transforms/GCodeVirtual.h"
#include "transforms/GCode4thAxis.h"
#include "settings/PreferencesObject.h"
#include "panel/ControlPanelCommands.h"
#include "app/DebugPanel.h"
#include "diagnostics/DiagnosticForm.h"
#include "web/WebClient.h"
#include "controller/RunningTimerObject.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QSignalBlocker>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcForm, "kestrow.form")

namespace {
// Index k names axis k in m_coordinateLabels, m_machineLabels and the grid rows; index 3, the A
// axis, stays hidden until A-axis mode is on.
constexpr std::array<const char *, 4> AxisNames{"X", "Y", "Z", "A"};

// The parent given here owns the button through Qt's parent-child deletion, so callers never
// delete it themselves.
QPushButton *makeButton(const QString &caption, const QString &hint, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    return button;
}
} // namespace

TControlPanelForm::TControlPanelForm(Options options, QWidget *parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("TControlPanelForm"));
    // A smaller window would squeeze the fixed 210-pixel left pane and the splitter's minimum
    // widths of 440 and 274 below what they need.
    setMinimumSize(940, 614);

    auto *central = new QWidget(this);
    auto *centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(4, 4, 4, 4);
    auto *left = new QGroupBox(QStringLiteral("Part Coordinates"), central);
    // This fixed width is the 210 that applyStoredGeometry subtracts from the stored window width
    // when it shares the rest between the splitter's two panes.
    left->setFixedWidth(210);
    buildLeftPane(left);
    centralLayout->addWidget(left);

    // The splitter holds the middle pane at index 0 and the right pane at index 1; middlePaneWidth
    // and applyStoredGeometry rely on that order.
    m_splitter = new QSplitter(Qt::Horizontal, central);
    auto *middle = new QWidget(m_splitter);
    middle->setMinimumWidth(440);
    buildMiddlePane(middle);
    auto *right = new QWidget(m_splitter);
    right->setMinimumWidth(274);
    buildRightPane(right);
    // Extra width on a resize is shared 3:2, so 100 more pixels give 60 to the preview pane and 40
    // to the right pane.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    centralLayout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    // The order matters. buildMenus connects m_btnLoad, which buildLeftPane made. buildJobCommands
    // looks for the Help menu that buildMenus' HelpMenus added. buildStatusBar passes the status
    // bar to m_helpMenus.
    buildMenus();
    buildJobCommands();
    buildStatusBar();
    // The readouts were created with a placeholder text; they start blank until showCoordinates
    // first fills them.
    for (ReadoutLabel *label : m_coordinateLabels)
        label->setText(QString());

    // The firmware-update and configuration dialog launchers get this window as their parent, so
    // their dialogs open over the control panel.
    TControlPanelCommands::Environment environment{options.programsFolder, options.startupFolder,
                                                   std::make_shared<QtFirmwareUpdateLaunch>(this),
                                                   std::make_shared<QtConfigurationDialogs>(this)};
    m_commands =
        std::make_unique<TControlPanelCommands>(environment, this, std::make_unique<QtMachineDialogs>(this));
    // When the commands object asks to quit during its own setup, the rest of the construction is
    // skipped; FormShow checks the same flag and then does nothing.
    if (m_commands->quitApplication) {
        IsLoading = false;
        return;
    }
    m_helpMenus->webClient().setService(
        WebClient::configuredHost(m_commands->getPreferences().WebServiceHost));

    // A chosen entry is moved within its list and saved only when loadListedFile accepted it; an
    // entry refused while the machine is busy leaves both the list and its file untouched.
    m_favoritesMenu = new FileMenu(
        m_commands->favorites, m_favoritesQMenu,
        [this](const QString &name) {
            if (loadListedFile(name))
                addFavorite(name, true);
        },
        this);
    m_recentFilesMenu = new FileMenu(
        m_commands->recentFiles, m_recentQMenu,
        [this](const QString &name) {
            if (loadListedFile(name))
                addRecentFile(name, true);
        },
        this);
    m_favoritesMenu->fillMenu();
    m_recentFilesMenu->fillMenu();

    // This reads the stored geometry from the preferences, so it can only run once m_commands
    // exists.
    applyStoredGeometry();
    setChecks();
    // Each tick of the running timer writes its text into status panel 1, the same panel that
    // resetJobStopwatch and restartJobStopwatch fill with the total.
    TimeRunning = new TRunningTimerObject([this](const QString &text) { setStatusPanel(1, text); }, this);
    TimeRunning->StopTimer();
    // The command-line arguments are checked here; ParamFileToLoad, which may be set from them, is
    // what FormShow and startupOffers later compare with the last file used.
    m_commands->ParamCheck(options.arguments);
    m_helpMenus->checkAtStart();
    // IsLoading is cleared before the first refresh so that this refresh treats the window as
    // fully built.
    IsLoading = false;
    m_commands->RefreshStatusAndControls();
}

TControlPanelForm::~TControlPanelForm() {
    // Docked tool windows belong to the program's window set, not to this window: hand them back
    // before the pane that holds them goes.
    QList<QWidget *> owned = dockedWindows();
    // The preview is docked in the middle pane rather than in m_rightDockSite, so dockedWindows
    // does not list it and it is added here.
    if (m_dockedPreview)
        owned.append(m_dockedPreview);
    for (QWidget *window : owned) {
        // Hiding the windows first keeps them off screen once they become top-level windows again.
        // Clearing their parent keeps Qt from deleting them along with this window's children.
        window->hide();
        window->setParent(nullptr);
    }
}

void TControlPanelForm::buildLeftPane(QWidget *pane) {
    auto *layout = new QVBoxLayout(pane);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSize(20);
    digits.setBold(true);

    // Axis k takes grid rows 2k and 2k+1: its name and work coordinate sit in row 2k and its
    // machine position in row 2k+1 beneath, so Z (axis 2) uses rows 4 and 5.
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    // The machine's own position, in small grey figures under each axis, when asked for.
    QFont small = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    small.setPointSize(9);
    std::array<QLabel *, 4> names{};
    for (int axis = 0; axis < 4; ++axis) {
        names[axis] = new QLabel(QString::fromLatin1(AxisNames[axis]), pane);
        names[axis]->setFont(digits);
        m_coordinateLabels[axis] = new ReadoutLabel(QStringLiteral("-0000.000"), pane);
        m_coordinateLabels[axis]->setFont(digits);
        m_coordinateLabels[axis]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_coordinateLabels[axis]->setObjectName(
            QStringLiteral("%1CoordLabel").arg(QLatin1String(AxisNames[axis])));
        m_machineLabels[axis] = new QLabel(pane);
        m_machineLabels[axis]->setFont(small);
        m_machineLabels[axis]->setAlignment(Qt::AlignRight | Qt::AlignTop);
        m_machineLabels[axis]->setStyleSheet(QStringLiteral("color: #666666;"));
        m_machineLabels[axis]->setObjectName(
            QStringLiteral("%1MachineLabel").arg(QLatin1String(AxisNames[axis])));
        // The machine lines stay hidden until the box below is ticked.
        m_machineLabels[axis]->setVisible(false);
        grid->addWidget(names[axis], 2 * axis, 0);
        grid->addWidget(m_coordinateLabels[axis], 2 * axis, 1);
        grid->addWidget(m_machineLabels[axis], 2 * axis + 1, 1);
    }
    layout->addLayout(grid);
    // The A axis is shown once it is switched on.
    m_coordinateLabels[3]->setVisible(false);
    names[3]->setVisible(false);
    m_lblAName = names[3];
    m_machinePositionBox = new QCheckBox(QStringLiteral("Show machine position"), pane);
    m_machinePositionBox->setObjectName(QStringLiteral("machinePositionBox"));
    m_machinePositionBox->setToolTip(
        QStringLiteral("Shows where the machine itself stands (its own count, which a new zero does not "
                       "change) under each work coordinate"));
    // A machine line shows only while the box is on and its own work coordinate is visible, so the
    // A machine line stays hidden while the A axis is switched off.
    connect(m_machinePositionBox, &QCheckBox::toggled, this, [this](bool shown) {
        for (int axis = 0; axis < 4; ++axis)
            m_machineLabels[axis]->setVisible(shown && m_coordinateLabels[axis]->isVisibleTo(this));
    });
    layout->addWidget(m_machinePositionBox);

    auto *zeroRow = new QGridLayout;
    const std::array<std::pair<const char *, const char *>, 6> zeroButtons{{
        {"X0", "Set X coordinate to zero"},
        {"Y0", "Set Y coordinate to zero"},
        {"Z0", "Set Z coordinate to zero"},
        {"XYZ0", "Set X, Y, Z and A coordinates to zero"},
        {"A0", "Set A coordinate to zero"},
        {"Set", "Allows current position to be assigned as any position"},
    }};
    // i / 3 and i % 3 lay the six buttons out in two rows: X0, Y0, Z0 in row 0, and XYZ0, A0, Set
    // in row 1.
    for (int i = 0; i < 6; ++i) {
        m_zeroButtons[i] = makeButton(QString::fromLatin1(zeroButtons[i].first),
                                      QString::fromLatin1(zeroButtons[i].second), pane);
        zeroRow->addWidget(m_zeroButtons[i], i / 3, i % 3);
    }
    // A0 appears only in A-axis mode; showAAxisMode shows and hides it.
    m_zeroButtons[4]->setVisible(false);
    // The five masks pair with the first five buttons in order. The sixth button, Set, has no mask
    // and gets its own handler below. Each lambda captures its mask by value, so each button
    // zeroes only its own axes.
    const std::array<int32_t, 5> zeroMasks{AxesMaskX, AxesMaskY, AxesMaskZ, AxesMaskXYZA, AxesMaskA};
    for (int i = 0; i < 5; ++i)
        connect(m_zeroButtons[i], &QPushButton::clicked, this,
                [this, mask = zeroMasks[i]] { guarded([&] { m_commands->ZeroButtonClick(mask); }); });
    connect(m_zeroButtons[5], &QPushButton::clicked, this,
            [this] { guarded([&] { m_commands->SetCoordinatesClick(); }); });
    layout->addLayout(zeroRow);

    m_btnSetOffset =
        makeButton(QStringLiteral("Set Offset"), QStringLiteral("Set start point for run"), pane);
    connect(m_btnSetOffset, &QPushButton::clicked, this,
            [this] { guarded([&] { m_commands->SetOffsetClick(m_btnSetOffset); }); });
    layout->addWidget(m_btnSetOffset);

    auto *froRow = new QHBoxLayout;
    froRow->addWidget(new QLabel(QStringLiteral("FRO"), pane));
    m_froScrollBar = new QScrollBar(Qt::Horizontal, pane);
    // Further right is faster: the slider's value is the override in percent.
    m_froScrollBar->setRange(25, 100);
    m_froScrollBar->setValue(100);
    m_froScrollBar->setPageStep(5);
    m_froScrollBar->setToolTip(QStringLiteral("Feed rate override"));
    froRow->addWidget(m_froScrollBar, 1);
    m_froLabel = new QLabel(QStringLiteral("100%"), pane);
    // valueChanged fires on drags, clicks and program calls to setValue alike; setFeedRateSetting
    // blocks it so that showing the controller's value sends nothing back.
    connect(m_froScrollBar, &QScrollBar::valueChanged, this, &TControlPanelForm::FroScrollBarChange);
    froRow->addWidget(m_froLabel);
    layout->addLayout(froRow);

    // The same unit text also goes to status panel 2; setUnitText writes both places.
    m_unitLabel = new QLabel(pane);
    m_unitLabel->setAlignment(Qt::AlignCenter);
    QFont unitFont = m_unitLabel->font();
    unitFont.setBold(true);
    m_unitLabel->setFont(unitFont);
    layout->addWidget(m_unitLabel);

    m_btnLoad = makeButton(QStringLiteral("Load G Code"), QStringLiteral("Load a G-code file"), pane);
    m_btnMoveToZero = makeButton(QStringLiteral("Move to 0,0,0"),
                                 QStringLiteral("Move router to start-run position"), pane);
    m_btnDetectTouchPlate =
        makeButton(QStringLiteral("Detect Touch Plate"),
                   QStringLiteral("Guides user to set zero or starting point at top of material"), pane);
    m_btnCenter = makeButton(QStringLiteral("Center"),
                             QStringLiteral("Find center of material by tapping off four sides"), pane);
    m_btnVirtualSetup = makeButton(QStringLiteral("Virtual Setup"),
                                   QStringLiteral("Automated virtual point collection"), pane);
    for (QPushButton *button :
         {m_btnLoad, m_btnMoveToZero, m_btnDetectTouchPlate, m_btnCenter, m_btnVirtualSetup})
        layout->addWidget(button);
    // The same handler serves the File menu's Run Virtual Setup entry, connected in buildMenus.
    connect(m_btnVirtualSetup, &QPushButton::clicked, this, &TControlPanelForm::actRunVirtualSetupExecute);
    connect(m_btnMoveToZero, &QPushButton::clicked, this,
            [this] { guarded([&] { m_commands->MoveToZeroExecute(m_btnMoveToZero); }); });
    connect(m_btnDetectTouchPlate, &QPushButton::clicked, this,
            [this] { guarded([&] { m_commands->DetectTouchPlateExecute(m_btnDetectTouchPlate); }); });
    connect(m_btnCenter, &QPushButton::clicked, this,
            [this] { guarded([&] { m_commands->CenterClick(m_btnCenter); }); });
    // FormShow shows the Center button only when the preferences' new-feature switch is on.
    m_btnCenter->setVisible(false);

    m_ckAAxis = new QCheckBox(QStringLiteral("A Axis"), pane);
    // The positioning code finds the two mode boxes by these names.
    m_ckAAxis->setObjectName(QStringLiteral("ckEnable4Axis"));
    m_ckAAxis->setToolTip(QStringLiteral("AAxis offset is being used, view altered GCode through menu"));
    m_ckVirtual = new QCheckBox(QStringLiteral("Virtual"), pane);
    m_ckVirtual->setObjectName(QStringLiteral("ckVirtualView"));
    m_ckVirtual->setToolTip(QStringLiteral("Virtual offset is being used, view altered GCode through menu"));
    // Only the operator's click runs the boxes' handling; the program ticks them with setChecked.
    connect(m_ckVirtual, &QCheckBox::clicked, this, &TControlPanelForm::ckVirtualViewClick);
    connect(m_ckAAxis, &QCheckBox::clicked, this, &TControlPanelForm::ckEnable4AxisClick);
    layout->addWidget(m_ckAAxis);
    layout->addWidget(m_ckVirtual);
    layout->addStretch(1);
}

void TControlPanelForm::buildMiddlePane(QWidget *pane) {
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    // The preview site stays an empty white area until attachWindows adds the toolpath display to
    // its layout.
    m_previewSite = new QWidget(pane);
    m_previewSite->setObjectName(QStringLiteral("previewDockSite"));
    m_previewSite->setAutoFillBackground(true);
    QPalette palette = m_previewSite->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_previewSite->setPalette(palette);
    auto *previewLayout = new QVBoxLayout(m_previewSite);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_previewSite, 1);

    auto *runRow = new QHBoxLayout;
    m_btnRun = makeButton(QStringLiteral("Run File"), QStringLiteral("Run the loaded file"), pane);
    m_btnContinue = makeButton(QStringLiteral("Continue"),
                               QStringLiteral("Continue after a pause or a tool change"), pane);
    m_btnPause = makeButton(QStringLiteral("Pause"), QStringLiteral("Pause the running file"), pane);
    m_btnEStop = makeButton(QStringLiteral("STOP"), QStringLiteral("Emergency stop"), pane);
    m_btnFrame = makeButton(QStringLiteral("Frame"),
                            QStringLiteral("Trace the job's outline at safe height, to see that it fits the "
                                           "material (Ctrl+F)"),
                            pane);
    m_btnEStop->setStyleSheet(
        QStringLiteral("QPushButton { background: #c62828; color: white; font-weight: bold; }"));
    // One row holds the five run buttons at a shared minimum height of 44, with the red STOP
    // button last.
    for (QPushButton *button : {m_btnRun, m_btnFrame, m_btnContinue, m_btnPause, m_btnEStop}) {
        button->setMinimumHeight(44);
        runRow->addWidget(button);
    }
    m_btnFrame->setMinimumWidth(0);
    connect(m_btnFrame, &QPushButton::clicked, this, &TControlPanelForm::actFrameExecute);
    connect(m_btnRun, &QPushButton::clicked, this, &TControlPanelForm::actRunFileExecute);
    // Pause and Continue start disabled; applyEnables and setPauseContinueEnabled turn them on as
    // the run state allows.
    m_btnContinue->setEnabled(false);
    m_btnPause->setEnabled(false);
    // The emergency stop is never disabled: it must work whatever the program thinks is going on.
    connect(m_btnEStop, &QPushButton::pressed, this, &TControlPanelForm::actEStopExecute);
    connect(m_btnPause, &QPushButton::clicked, this, &TControlPanelForm::actPauseExecute);
    connect(m_btnContinue, &QPushButton::clicked, this, &TControlPanelForm::actContinueExecute);
    layout->addLayout(runRow);
}

void TControlPanelForm::buildRightPane(QWidget *pane) {
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *fileRow = new QHBoxLayout;
    m_fileNameLabel = new QLabel(QStringLiteral("<File Name>"), pane);
    m_fileNameLabel->setFrameShape(QFrame::StyledPanel);
    fileRow->addWidget(m_fileNameLabel, 1);
    auto *preferences =
        makeButton(QStringLiteral("Preferences"), QStringLiteral("Open the preferences"), pane);
    connect(preferences, &QPushButton::clicked, this,
            [this] { guarded([this] { showPreferences(*this); }); });
    fileRow->addWidget(preferences);
    layout->addLayout(fileRow);

    auto *tabRow = new QHBoxLayout;
    m_tabs = new QTabBar(pane);
    m_tabs->setExpanding(false);
    // The tab order fixes the indices used in the switch below, in showAAxisMode (2 and 3 hidden
    // over the lathe) and in showVirtualTab and showGCodeTab.
    for (const char *tab : {"GCode", "Jog", "Virtual", "Scan"})
        m_tabs->addTab(QString::fromLatin1(tab));
    m_tabs->setTabToolTip(3, QStringLiteral("Allows copy of material to GCode file using scan probe"));
    // tabBarClicked fires only on the operator's clicks, and also on the tab that is already
    // current, so clicking that tab again brings its window back if it was hidden. Program calls
    // to setCurrentIndex do not reach this handler.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        switch (index) {
        case 0:
            tabGCodeClick();
            break;
        case 1:
            tabJogClick();
            break;
        case 2:
            tabVirtualClick();
            break;
        case 3:
            tabScanClick();
            break;
        default:
            break;
        }
    });
    tabRow->addWidget(m_tabs, 1);
    layout->addLayout(tabRow);

    // The windows that showInRightPane docks stack up in this splitter in the order they were
    // first shown. Because children cannot collapse, a shown window never shrinks to nothing.
    m_rightDockSite = new QSplitter(Qt::Vertical, pane);
    m_rightDockSite->setChildrenCollapsible(false);
    m_rightDockSite->setObjectName(QStringLiteral("rightDockSite"));
    layout->addWidget(m_rightDockSite, 1);
}

void TControlPanelForm::buildMenus() {
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    m_actLoadGCode = file->addAction(QStringLiteral("Load G Code"));
    connect(m_actLoadGCode, &QAction::triggered, this, &TControlPanelForm::actLoadGCodeExecute);
    // The Load button was built in buildLeftPane; button and menu entry share one handler and are
    // enabled together by applyEnables.
    connect(m_btnLoad, &QPushButton::clicked, this, &TControlPanelForm::actLoadGCodeExecute);
    m_actRunVirtualSetup = file->addAction(QStringLiteral("Run Virtual Setup"));
    m_favoritesQMenu = file->addMenu(QStringLiteral("Favorites"));
    // The separator and the Add To Favorites entry are marked with the fixedEntry property, which
    // sets them apart from the list's file entries.
    m_favoritesQMenu->addSeparator()->setProperty("fixedEntry", true);
    QAction *addToFavorites = m_favoritesQMenu->addAction(QStringLiteral("Add To Favorites"));
    addToFavorites->setProperty("fixedEntry", true);
    connect(addToFavorites, &QAction::triggered, this, &TControlPanelForm::addFavoritesClick);
    m_recentQMenu = file->addMenu(QStringLiteral("Recent Files"));
    m_actPreferences = file->addAction(QStringLiteral("Preferences"));
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("Exit"));
    // Exit closes the window like any other close, so closeEvent's questions and the shutdown in
    // FormClose still run.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    connect(m_actPreferences, &QAction::triggered, this,
            [this] { guarded([this] { showPreferences(*this); }); });
    connect(m_actRunVirtualSetup, &QAction::triggered, this, &TControlPanelForm::actRunVirtualSetupExecute);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    m_actGridLines = view->addAction(QStringLiteral("Grid Lines"));
    m_actGridLines->setCheckable(true);
    // Before attachWindows there is no display to draw on and the toggle is ignored;
    // actLoadGCodeExecute draws the grid again after each load while the entry is checked.
    connect(m_actGridLines, &QAction::toggled, this, [this](bool shown) {
        if (m_windows)
            m_windows->GCodeDisplay->DrawGridLines(shown);
    });
    connect(view->addAction(QStringLiteral("View Virtual GCode")), &QAction::triggered, this,
            &TControlPanelForm::actViewVirtualGCodeExecute);
    connect(view->addAction(QStringLiteral("View AAxis GCode")), &QAction::triggered, this,
            &TControlPanelForm::actViewAAxisGCodeExecute);

    // HelpMenus adds its own menus to the bar here; buildJobCommands later inserts the Job menu in
    // front of the one titled "&Help".
    m_helpMenus = new HelpMenus(*this);
    m_helpMenus->buildMenus(menuBar());

    // This action sits in no menu. Adding it to the window makes Ctrl+M work while the window has
    // focus. The action does nothing unless the Move button is enabled, so the shortcut obeys the
    // same enables as the button.
    m_actMoveToZero = new QAction(QStringLiteral("Move to 0,0,0"), this);
    m_actMoveToZero->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(m_actMoveToZero, &QAction::triggered, this, [this] {
        if (m_btnMoveToZero->isEnabled())
            guarded([&] { m_commands->MoveToZeroExecute(m_actMoveToZero); });
    });
    addAction(m_actMoveToZero);
}

void TControlPanelForm::buildStatusBar() {
    // Panel 0, the running-line panel, takes the stretch with a minimum of 200. Panels 1 (time), 2
    // (units) and 3 keep minimum widths of 150, 75 and 150.
    const std::array<int, 4> widths{480, 150, 75, 150};
    for (int i = 0; i < 4; ++i) {
        m_statusPanels[i] = new ReadoutLabel(QString(), this);
        m_statusPanels[i]->setMinimumWidth(i == 0 ? 200 : widths[i]);
        if (i == 2)
            m_statusPanels[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(m_statusPanels[i], i == 0 ? 1 : 0);
        // The time-left field and the load bar come right after panel 0, so they appear between it
        // and panels 1 to 3, and both start hidden.
        if (i == 0) {
            m_timeLeft = new ReadoutLabel(QString(), this);
            m_timeLeft->setObjectName(QStringLiteral("timeLeft"));
            m_timeLeft->setVisible(false);
            statusBar()->addWidget(m_timeLeft);
            m_loadProgress = new QProgressBar(this);
            m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
            m_loadProgress->setRange(0, 100);
            m_loadProgress->setFormat(QStringLiteral("Loading %p%"));
            m_loadProgress->setMaximumWidth(180);
            m_loadProgress->setVisible(false);
            statusBar()->addWidget(m_loadProgress);
        }
    }
    m_helpMenus->buildStatusLinks(statusBar());
}

void TControlPanelForm::setChecks() {
    setWindowTitle(QStringLiteral("CNC Pikora Control Panel v2.1 Build 25 f"));
}

// An empty text hides the field. The minimum width only ever grows, so when the text shrinks, from
// "1:05:00" to "59:59" say, the field keeps its width and the panels beside it do not jump.
void TControlPanelForm::showTimeLeft(const QString &text) {
    if (m_timeLeft->text() != text)
        m_timeLeft->setText(text);
    m_timeLeft->setVisible(!text.isEmpty());
    // The finishing time is what the operator plans by: the field keeps room for its whole text
    // and the running-line panel beside it gives way instead.
    const int needed = m_timeLeft->sizeHint().width();
    if (needed > m_timeLeft->minimumWidth())
        m_timeLeft->setMinimumWidth(needed);
}

// A negative value such as -1 hides the bar. Any value of 0 or more shows it and sets it, and the
// bar's format shows that value as "Loading n%".
void TControlPanelForm::showLoadProgress(int percent) {
    m_loadProgress->setVisible(percent >= 0);
    if (percent >= 0 && m_loadProgress->value() != percent)
        m_loadProgress->setValue(percent);
}

// Indices outside 0..3 are ignored. Text is set only when it changes, to spare repaints on
// frequent status updates.
void TControlPanelForm::setStatusPanel(int index, const QString &text) {
    if (index >= 0 && index < 4 && m_statusPanels[index]->text() != text)
        m_statusPanels[index]->setText(text);
}

QString TControlPanelForm::statusPanel(int index) const {
    return index >= 0 && index < 4 ? m_statusPanels[index]->text() : QString();
}

// The unit shows twice: in status panel 2 and in the bold label under the feed override.
void TControlPanelForm::setUnitText(const QString &text) {
    setStatusPanel(2, text);
    m_unitLabel->setText(text);
}

// While the box is unticked the machine lines are not updated at all. They keep their last text,
// hidden, until the box is ticked and the next position arrives.
void TControlPanelForm::showMachinePosition(const std::array<QString, 4> &texts) {
    if (!m_machinePositionBox->isChecked())
        return;
    for (int axis = 0; axis < 4; ++axis) {
        const QString text = QStringLiteral("machine ") + texts[axis];
        if (m_machineLabels[axis]->text() != text)
            m_machineLabels[axis]->setText(text);
    }
}

void TControlPanelForm::showCoordinates(const std::array<QString, 4> &texts) {
    for (int axis = 0; axis < 4; ++axis)
        if (m_coordinateLabels[axis]->text() != texts[axis])
            m_coordinateLabels[axis]->setText(texts[axis]);
}

// Each control takes its state from the bits of enables. Some need two bits: with Run set and Jog
// clear, Run File is enabled but Frame is not. The jog and scan panels are updated only while they
// are showing.
void TControlPanelForm::applyEnables(uint8_t enables) {
    auto apply = [](QWidget *control, bool enabled) { control->setEnabled(enabled); };
    apply(m_froScrollBar, enables & Connected);
    apply(m_btnRun, enables & Run);
    // Framing moves the router like a jog: only when a job is loaded and the machine is free.
    apply(m_btnFrame, (enables & Run) && (enables & Jog));
    // The Frame menu entry and its Ctrl+F shortcut follow the same two bits as the Frame button.
    m_actFrame->setEnabled((enables & Run) && (enables & Jog));
    m_actRunFromLine->setEnabled(enables & Run);
    apply(m_btnPause, enables & Pause);
    apply(m_btnContinue, enables & Continue);
    apply(m_btnLoad, enables & Load);
    m_actLoadGCode->setEnabled(enables & Load);
    apply(m_btnMoveToZero, (enables & Load) && (enables & MoveToZero));
    for (QPushButton *button : m_zeroButtons)
        apply(button, enables & SetZero);
    apply(m_btnDetectTouchPlate, enables & Load);
    apply(m_btnCenter, enables & Load);
    apply(m_ckVirtual, enables & Load);
    apply(m_btnVirtualSetup, enables & Load);
    // The menu entry for the virtual setup needs Run as well as Load, while the Virtual Setup
    // button needs only Load.
    m_actRunVirtualSetup->setEnabled((enables & Load) && (enables & Run));
    apply(m_btnSetOffset, enables & SetZero);
    apply(m_ckAAxis, enables & Load);
    if (m_windows && m_windows->JogPanelForm->isVisible())
        m_windows->JogPanelForm->applyJogEnable(enables & Jog);
    if (m_windows && m_windows->ScanPanelForm->scanPanelShown())
        m_windows->ScanPanelForm->applyScanEnable(enables & Load);
}

void TControlPanelForm::setPauseContinueEnabled(bool pause, bool resume) {
    m_btnPause->setEnabled(pause);
    m_btnContinue->setEnabled(resume);
}

// Does nothing before attachWindows. The main G-code view always follows the run, and the virtual
// and A-axis views follow it only while their mode is on.
void TControlPanelForm::highlightGCodeLine(int line) {
    if (!m_windows)
        return;
    m_windows->GCode->HighlightGCodeLine(line);
    // The virtual viewer follows the run too: its lines are the ones the controller runs.
    if (m_commands->VirtualZeroOn)
        m_windows->GCodeVirtual->HighlightGCodeLine(line);
    // The A-axis viewer follows the run too: its lines are the ones the controller runs.
    if (m_commands->AAxisOn)
        m_windows->GCode4thAxis->HighlightGCodeLine(line);
}

void TControlPanelForm::showRouterLocation(double xMillimetres, double yMillimetres) {
    if (m_windows)
        m_windows->GCodeDisplay->showRouterLocation(xMillimetres, yMillimetres);
}

// Stops and zeroes the run timer and shows the zeroed total in panel 1. restartJobStopwatch zeroes
// it too but starts it again straight away.
void TControlPanelForm::resetJobStopwatch() {
    if (!TimeRunning)
        return;
    TimeRunning->StopTimer();
    TimeRunning->ResetTimer();
    setStatusPanel(1, QStringLiteral("Total Time: ") + TimeRunning->GetTotalTime());
}

// attachWindows may be called with null, which only clears m_windows. Otherwise the display, which
// may have been a window of its own, becomes a plain child of the preview site and is shown there.
void TControlPanelForm::attachWindows(ApplicationWindows *windows) {
    m_windows = windows;
    if (!m_windows)
        return;
    TfrmGCodeDisplay *display = m_windows->GCodeDisplay.get();
    m_dockedPreview = display;
    display->setWindowFlags(Qt::Widget);
    m_previewSite->layout()->addWidget(display);
    display->show();
    ToolpathHooks hooks;
    // The preferences are read at each call, so a colour or grid change made in the preferences
    // applies the next time the preview asks.
    hooks.preferences = [this] {
        const TPreferencesObject &p = m_commands->getPreferences();
        ToolpathPreferences shown;
        shown.ColorLine = ToolpathPreferences::fromStoredColor(p.ColorLine);
        shown.ColorArc = ToolpathPreferences::fromStoredColor(p.ColorArc);
        shown.GridLineSpacing = p.GridLineSpacing;
        shown.DefaultUnit = p.DefaultUnit;
        return shown;
    };
    // The callback given with the lines lets the G-code view keep the job loader answering events
    // while it fills, so the window does not freeze during a long load.
    hooks.showLines = [this](const GCodeLines &lines) {
        m_windows->GCode->setLines(lines, [this] { m_commands->jobLoader().keepAnsweringDuringLoad(); });
    };
    hooks.UpdateUnits = [this] { m_commands->UpdateUnits(); };
    // The commands object receives the hooks first, as an lvalue; only then does the display take
    // them over by move, after which hooks must not be used.
    m_commands->addPreviewHooks(hooks);
    display->setHooks(std::move(hooks));
}

void TControlPanelForm::stopJobStopwatch() {
    if (TimeRunning)
        TimeRunning->StopTimer();
}

void TControlPanelForm::restartJobStopwatch() {
    if (!TimeRunning)
        return;
    TimeRunning->ResetTimer();
    setStatusPanel(1, QStringLiteral("Total Time: ") + TimeRunning->GetTotalTime());
    TimeRunning->StartTimer();
}

void TControlPanelForm::startJobStopwatch() {
    if (TimeRunning)
        TimeRunning->StartTimer();
}

// The cursor moves only to a visible control, and only while the MouseMovesOn preference is on. It
// is placed at the control's centre, mapped to screen coordinates.
void TControlPanelForm::MoveCursorOverControl(QWidget *control) {
    if (control == nullptr || !control->isVisible() || !m_commands->getPreferences().MouseMovesOn)
        return;
    QCursor::setPos(control->mapToGlobal(control->rect().center()));
}

void TControlPanelForm::moveCursorToPause() {
    MoveCursorOverControl(m_btnPause);
}

void TControlPanelForm::moveCursorToContinue() {
    MoveCursorOverControl(m_btnContinue);
}

int TControlPanelForm::feedRateSetting() const {
    return m_froScrollBar->value();
}

// Blocking the slider's signals lets the program show a value without FroScrollBarChange sending
// that value back to the controller.
void TControlPanelForm::setFeedRateSetting(int percent) {
    const QSignalBlocker quiet(m_froScrollBar);
    m_froScrollBar->setValue(percent);
}

void TControlPanelForm::setFeedRateLabel(const QString &text) {
    // Called at every status read of a run: repaint only when the override changed.
    if (m_froLabel->text() != text)
        m_froLabel->setText(text);
}

void TControlPanelForm::setFileName(const QString &text) {
    m_fileNameLabel->setText(text);
}

QString TControlPanelForm::fileName() const {
    return m_fileNameLabel->text();
}

// axis must be 0..3, since std::array's operator[] does no bounds check. The text is trimmed so
// that alignment padding is not returned with it.
QString TControlPanelForm::coordinateText(int axis) const {
    return m_coordinateLabels[static_cast<size_t>(axis)]->text().trimmed();
}

namespace {
// Visible as far as its window goes, and ticked.
bool boxOn(const QCheckBox *box) {
    // A ticked box that is hidden within its window counts as off. After showAAxisMode hides the
    // Virtual box, virtualViewOn returns false even if the box is still ticked.
    return box && box->isVisibleTo(box->window()) && box->isChecked();
}
} // namespace

bool TControlPanelForm::virtualViewOn() const {
    return boxOn(m_ckVirtual);
}

bool TControlPanelForm::aAxisSwitchShown() const {
    // isHidden looks only at the box's own hidden flag, so this is true for a box shown in a
    // window that is itself not on screen yet.
    return m_ckAAxis != nullptr && !m_ckAAxis->isHidden();
}

bool TControlPanelForm::fourthAxisOn() const {
    return boxOn(m_ckAAxis);
}

void TControlPanelForm::clearVirtualView() {
    // setChecked emits toggled but not clicked, so unticking here does not run ckVirtualViewClick.
    if (m_ckVirtual->isChecked())
        m_ckVirtual->setChecked(false);
}

ToolpathPreview *TControlPanelForm::preview() {
    if (m_windows == nullptr || !m_windows->GCodeDisplay)
        return nullptr;
    return &m_windows->GCodeDisplay->preview();
}

void TControlPanelForm::displayJob(const QString &path) {
    if (m_windows == nullptr)
        return;
    // The highlighter's colours are set before the display controller draws the new job.
    m_windows->GCode->SynGCodeSyn()->setDisplayColors();
    m_windows->GCodeDisplay->DisplayController(path);
}

int TControlPanelForm::textLineCount() const {
    return m_windows ? m_windows->GCode->fileLineCount() : 0;
}

void TControlPanelForm::setTextLines(const GCodeLines &lines) {
    if (m_windows)
        m_windows->GCode->setLines(lines);
}

void TControlPanelForm::showWaiting(const QString &fileName) {
    // The file name must be on the screen before a long load keeps the event loop busy.
    repaint();
    if (m_windows && m_windows->WaitingForm) {
        m_windows->WaitingForm->setFileName(fileName);
        m_windows->WaitingForm->show();
    }
}

void TControlPanelForm::showLoadFailure(const QString &message) {
    if (m_windows == nullptr || !m_windows->GCodeDisplay)
        return;
    // The picture of the job that did not load gives way to the reason, in its place.
    ToolpathView *panel = m_windows->GCodeDisplay->PanelImage();
    // The picture is at least 200 by 100, so a panel of 150 by 80 still gets a 200 by 100 image.
    // The message is word-wrapped inside a 16-pixel margin.
    QImage picture(panel->size().expandedTo(QSize(200, 100)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(160, 0, 0));
    QFont font = painter.font();
    font.setPointSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Not loaded: ") + message);
    painter.end();
    panel->setPicture(picture);
    // The material size label reads "NA", since no job was measured.
    m_windows->GCodeDisplay->lblMaterialSize()->setText(QStringLiteral("NA"));
}

void TControlPanelForm::showOperatorPrompt(const QString &text) {
    // The prompt is built once and reused; later calls only change its text and the touch-off
    // button's visibility.
    if (!m_operatorPrompt) {
        m_operatorPrompt = new QMessageBox(QMessageBox::Information, QStringLiteral("Job waiting"), QString(),
                                           QMessageBox::NoButton, this);
        // Being non-modal, the prompt leaves the main window usable, STOP included, while it
        // waits.
        m_operatorPrompt->setModal(false);
        m_operatorPrompt->setWindowModality(Qt::NonModal);
        QFont font(QStringLiteral("Sans Serif"), 13);
        font.setBold(true);
        m_operatorPrompt->setFont(font);
        m_promptTouchOff =
            m_operatorPrompt->addButton(QStringLiteral("Touch off new tool"), QMessageBox::ActionRole);
        m_promptContinue = m_operatorPrompt->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        // A message box closes itself on any button. Continue therefore only has to continue the
        // run, while touch-off has to bring the prompt back.
        connect(m_operatorPrompt, &QMessageBox::buttonClicked, this, [this](QAbstractButton *button) {
            if (button == m_promptTouchOff) {
                guarded([this] { m_commands->ToolChangeTouchOffClick(); });
                // Still waiting for the operator: the prompt comes back with its choices, once the
                // box has finished closing itself on the click.
                QTimer::singleShot(0, this, [this] {
                    if (m_commands->RunState == RunPhase::ToolChange && m_operatorPrompt)
                        m_operatorPrompt->show();
                });
            } else if (button == m_promptContinue) {
                actContinueExecute();
            }
        });
    }
    // Only a tool change has a new tool to touch off; a program stop only goes on.
    m_promptTouchOff->setVisible(m_commands->RunState == RunPhase::ToolChange);
    m_operatorPrompt->setText(text);
    m_operatorPrompt->show();
    m_operatorPrompt->raise();
}

void TControlPanelForm::hideOperatorPrompt() {
    if (m_operatorPrompt)
        m_operatorPrompt->hide();
}

// Any application-modal widget counts, not only the dialogs this window opened.
bool TControlPanelForm::modalQuestionOpen() const {
    return QApplication::activeModalWidget() != nullptr;
}

void TControlPanelForm::hideWaiting() {
    if (m_windows && m_windows->WaitingForm)
        m_windows->WaitingForm->hide();
}

void TControlPanelForm::CheckMsg(const QString &text) {
    // Blanks and control characters around the hand-off text are the sender's joining, not the name.
    QString name = text;
    // Unlike QString::trimmed, this strips every character up to 0x20, control characters and NUL
    // included, from both ends, so " part.tap\r\n" becomes "part.tap".
    while (!name.isEmpty() && name.front().unicode() <= 0x20)
        name.remove(0, 1);
    while (!name.isEmpty() && name.back().unicode() <= 0x20)
        name.chop(1);
    guarded([&] { m_commands->HandOff(name); });
}

// Only Exception and std::exception are caught; anything else thrown by the action leaves this
// method.
void TControlPanelForm::guarded(const std::function<void()> &action) {
    // What an operator action leaves unhandled ends here, shown once, with the program still usable.
    try {
        action();
    } catch (const Exception &e) {
        Dialogs::instance().tell(e.message(), QStringLiteral("Error"), DialogKind::Error);
    } catch (const std::exception &e) {
        Dialogs::instance().tell(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"),
                                 DialogKind::Error);
    }
}

bool TControlPanelForm::FormCloseQuery() {
    const QString title = QStringLiteral("Close Control Panel?");
    // With motion in progress there are two questions. Answering anything but Yes to the abort
    // question keeps the window open without asking the second.
    if (m_commands && m_commands->CommandStack->Status.IsMotionInProgress != 0 &&
        Dialogs::instance().ask(
            QStringLiteral(
                "Terminating the application will abort the current program running.  Do you wish to Abort?"),
            title, DialogKind::Warning, DialogButton::Yes | DialogButton::No) != DialogButton::Yes)
        return false;
    return Dialogs::instance().ask(
               QStringLiteral("Are you sure you want to close the CNC Pikora Control Panel?"), title,
               DialogKind::Warning, DialogButton::Yes | DialogButton::No) == DialogButton::Yes;
}

void TControlPanelForm::FormClose() {
    if (!m_commands)
        return;
    TCommandStack &stack = *m_commands->CommandStack;
    // A load under way ends at its next answer to events instead of running on behind a closed window.
    m_commands->ClosingDown = true;
    // The soft stop runs through the command stack; the router stop, the timer stop and the event
    // pass follow it in that order.
    stack.RunCommand([&stack] { stack.HandleSoftStop(); });
    m_commands->CncStopRouter();
    stopJobStopwatch();
    // Pending events run here, before the position and settings are read for saving.
    handleEvents(333);
    FileIsLoaded = false;

    TPreferencesObject &preferences = m_commands->getPreferences();
    // The position from the command stack is saved as full XYZA text, which FormShow parses at the
    // next start to restore the controller.
    preferences.CurrentPosition = TKVX::ensureGlobal().FormatXyza(stack.getPosition(), AxisText::Full);
    // normalGeometry is the size the window has when it is not maximized, so a maximized window is
    // restored at its normal size and then maximized again.
    const QRect frame = normalGeometry();
    // The state is 2 for maximized, 1 for minimized and 0 otherwise; applyStoredGeometry turns
    // only 2 back into a maximized window.
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    // A save that fails (a full disk, a folder gone) is told once and the close goes on: the old
    // files stay whole, and the machine must still come to rest.
    QStringList failures;
    // The lathe ends are stored before SaveSettings runs, so that the save includes them.
    m_commands->rotaryAxis().storeLatheEnds();
    try {
        preferences.SaveSettings(frame.top(), frame.left(), frame.height(), frame.width(), middlePaneWidth(),
                                 state);
    } catch (const Exception &e) {
        failures << e.message();
    }
    failures << saveFileLists();
    if (!failures.isEmpty())
        Dialogs::instance().tell(failures.join(u'\n'), QStringLiteral("/!\\ Warning"), DialogKind::Warning);
    // The quit request is queued last, after every save has been attempted and any failures shown.
    stack.RunCommand([&stack] { stack.RequestQuitApplication(); });
}

QStringList TControlPanelForm::saveFileLists() {
    QStringList failures;
    const QString folder = m_commands->environment().startupFolder;
    const std::array<std::pair<const QStringList *, QString>, 2> lists{{
        {&m_commands->favorites, QStringLiteral("favorites.kvx")},
        {&m_commands->recentFiles, QStringLiteral("recentFiles.kvx")},
    }};
    for (const auto &[list, name] : lists) {
        QString error;
        // An empty list is not written, so its file on disk is left as it was.
        if (!list->isEmpty() && !FileList::write(folder + name, *list, &error))
            failures << QStringLiteral("Could not save ") + folder + name + QStringLiteral(": ") + error;
    }
    return failures;
}

// With persist true the list file is rewritten at once; with false only the menu's list changes.
void TControlPanelForm::addFavorite(const QString &name, bool persist) {
    m_favoritesMenu->add(name, persist);
    if (persist)
        saveFileListNow(m_commands->favorites, QStringLiteral("favorites.kvx"));
}

void TControlPanelForm::addRecentFile(const QString &name, bool persist) {
    m_recentFilesMenu->add(name, persist);
    if (persist)
        saveFileListNow(m_commands->recentFiles, QStringLiteral("recentFiles.kvx"));
}

void TControlPanelForm::saveFileListNow(const QStringList &list, const QString &name) {
    // Written as it changes, whole or not at all: a crash or a power cut keeps the last file loaded.
    // A failure is told once more when the window closes and tries again.
    QString error;
    const QString path = m_commands->environment().startupFolder + name;
    if (!FileList::write(path, list, &error))
        qCWarning(lcForm) << "could not save" << path << ":" << error;
}

void TControlPanelForm::addFavoritesClick() {
    // The file added is the full path of the job currently loaded.
    addFavorite(m_commands->GCodeFileNameWithPath, true);
}

// A refused close leaves the window open and running; only an accepted close runs FormClose.
void TControlPanelForm::closeEvent(QCloseEvent *event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

int TControlPanelForm::middlePaneWidth() const {
    const QList<int> sizes = m_splitter->sizes();
    // Index 0 is the middle pane, as set up in the constructor; an empty list gives 0.
    return sizes.isEmpty() ? 0 : sizes.first();
}

void TControlPanelForm::applyStoredGeometry() {
    const TPreferencesObject &preferences = m_commands->getPreferences();
    setGeometry(preferences.MainFormLeft, preferences.MainFormTop, preferences.MainFormWidth,
                preferences.MainFormHeight);
    const int middle = preferences.MainFormMiddle;
    // The right pane gets what is left of the width after the 210-pixel left pane and the middle
    // pane, but never less than 274. With a width of 1200 and a middle of 700 it gets 290; with
    // 940 and 600, the remainder of 130 is raised to 274.
    m_splitter->setSizes({middle, std::max(274, preferences.MainFormWidth - 210 - middle)});
    setWindowState(preferences.MainFormWindowState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TControlPanelForm::resetCPPosition() {
    m_commands->getPreferences().resetPosition();
    applyStoredGeometry();
}

void TControlPanelForm::setValues() {
    m_commands->setJogSpeed(JogSpeed::Slow);
    // Unlike setFeedRateSetting, this does emit valueChanged, so FroScrollBarChange queues the
    // 100% override for the controller.
    m_froScrollBar->setValue(100);
}

void TControlPanelForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Shows the window system sends on its own, such as a restore from minimized, are skipped;
    // only shows the program asks for run FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TControlPanelForm::FormShow() {
    if (!m_commands || m_commands->quitApplication)
        return;
    // The splash appears only on the first showing; finishFirstShowing closes it.
    if (!m_initialSetupComplete)
        m_helpMenus->showSplash();
    m_commands->UpdateUnits();
    TCommandStack &stack = *m_commands->CommandStack;
    // After the first showing, a show only refreshes the controls and reloads the announcements.
    if (m_initialSetupComplete) {
        stack.RunCommand([this] { m_commands->RefreshStatusAndControls(); });
        m_helpMenus->loadAnnouncements();
        return;
    }

    if (m_windows)
        showInRightPane(m_windows->GCode.get());
    TPreferencesObject &preferences = m_commands->getPreferences();
    // The A-axis box is ticked from the preferences before the mode flags are recomputed and
    // showAAxisMode lays the panel out for that mode.
    m_ckAAxis->setChecked(preferences.AAxisChecked);
    m_commands->machineMotion().recomputeModeFlags();
    showAAxisMode();
    setValues();
    stack.RunCommand([this] { m_commands->RefreshStatusAndControls(); });

    // The controller forgets where it stood when it was switched off; the program does not.
    if (const auto position = parseAxesText(preferences.CurrentPosition))
        stack.RunCommand([this, p = *position] { m_commands->setPosition(p); });
    m_commands->startKeepingPosition();
    m_btnCenter->setVisible(preferences.useNewFeatures());

    // The start's offers may load a large job: they wait until the window is on screen, so that
    // the operator sees it answer while the job is read and drawn.
    const QString &lastFile = preferences.CurrentFileTap;
    // The last file is offered when it was named on the command line or the start-up prompt is on,
    // and only if its path is longer than 7 characters, no file is loaded yet and it exists.
    // startupOffers checks the same conditions again when it runs.
    const bool lastFileOffered =
        (m_commands->ParamFileToLoad == lastFile || preferences.StartupLastFilePrompt) &&
        lastFile.size() > 7 && !FileIsLoaded && QFileInfo::exists(lastFile);
    if (lastFileOffered || m_commands->jobResume().jobJournal().read().has_value()) {
        QTimer::singleShot(0, this, [this] {
            if (m_commands && !m_commands->ClosingDown)
                startupOffers();
            finishFirstShowing();
        });
        return;
    }
    // Nothing to offer: a torn journal is cleared without a question.
    startupOffers();
    finishFirstShowing();
}

void TControlPanelForm::startupOffers() {
    TPreferencesObject &preferences = m_commands->getPreferences();
    // A job that did not end is offered first; taking it answers the last-file question too.
    bool resumed = false;
    // Resuming is offered through guarded, so a failing resume is shown and the last-file question
    // still follows.
    guarded([&] { resumed = m_commands->jobResume().offerResume(); });
    const QString &last = preferences.CurrentFileTap;
    if (!resumed && (m_commands->ParamFileToLoad == last || preferences.StartupLastFilePrompt) &&
        last.size() > 7 && !FileIsLoaded && QFileInfo::exists(last)) {
        // A last file that was also named on the command line loads without a question; any other
        // needs the operator's Yes.
        if (last == m_commands->ParamFileToLoad ||
            Dialogs::instance().ask(QStringLiteral("Would you like to load the last file used? (") + last +
                                        QStringLiteral(")"),
                                    QStringLiteral("Load File?"), DialogKind::Confirmation,
                                    DialogButton::Yes | DialogButton::No) == DialogButton::Yes)
            guarded([&] { m_commands->LoadGCodeFile(last); });
    }
}

void TControlPanelForm::finishFirstShowing() {
    // A second call, such as the deferred one after an early one, does nothing, so only one
    // hot-key dispatcher is ever created.
    if (m_initialSetupComplete)
        return;
    // From here on the keyboard jogs and runs the hot keys, and a jog never outlives its key.
    new HotKeyDispatch(*m_commands, this, this);
    m_initialSetupComplete = true;
    m_helpMenus->loadAnnouncements();
    m_helpMenus->closeSplash();
}

void TControlPanelForm::showDebugPanel() {
    if (!m_windows)
        return;
    TDebugPanel *panel = m_windows->DebugPanel.get();
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void TControlPanelForm::refreshDebugPanel() {
    // The controls are refreshed only while the debug panel reports itself shown.
    if (m_windows && m_windows->DebugPanel->IsShown)
        m_windows->DebugPanel->RefreshControls();
}

void TControlPanelForm::showDiagnostics() {
    if (m_windows)
        m_windows->DiagnosticForm->showCentredOn(this);
}

QList<QWidget *> TControlPanelForm::dockedWindows() const {
    QList<QWidget *> docked;
    // The splitter's order is the order the windows were first docked, so index 0 is the first
    // one, the G-code view when FormShow docks it.
    for (int i = 0; i < m_rightDockSite->count(); ++i)
        docked.append(m_rightDockSite->widget(i));
    return docked;
}

void TControlPanelForm::paneFormsHide() {
    const QList<QWidget *> docked = dockedWindows();
    // With fewer than two windows docked, nothing is hidden.
    if (docked.size() < 2)
        return;
    const bool multiform = m_commands->getPreferences().MultiformDocking;
    const auto visible = std::count_if(docked.begin(), docked.end(),
                                       [](QWidget *w) { return w->isVisibleTo(w->parentWidget()); });
    // In multiform docking, one window is hidden only if more than one is showing: the last
    // visible one from index 1 up, so with G-code, Jog and Scan all shown only Scan goes. Without
    // multiform, every window from index 1 up is hidden, and index 0 below.
    if (visible > 1 || !multiform) {
        for (qsizetype i = docked.size() - 1; i >= 1; --i) {
            if (!docked[i]->isVisibleTo(m_rightDockSite))
                continue;
            docked[i]->hide();
            if (multiform)
                break;
        }
    }
    if (!multiform && docked[0]->isVisibleTo(m_rightDockSite))
        docked[0]->hide();
}

void TControlPanelForm::showInRightPane(QWidget *window) {
    if (window == nullptr)
        return;
    // A window that is already docked and showing is left alone, so clicking its tab again hides
    // nothing.
    if (window->parentWidget() == m_rightDockSite && window->isVisibleTo(m_rightDockSite))
        return;
    paneFormsHide();
    if (window->parentWidget() != m_rightDockSite) {
        // Docking a top-level window makes it a plain child of the pane.
        window->setWindowFlags(Qt::Widget);
        m_rightDockSite->addWidget(window);
    }
    window->show();
}

void TControlPanelForm::tabGCodeClick() {
    if (m_windows)
        showInRightPane(m_windows->GCode.get());
}

void TControlPanelForm::tabJogClick() {
    if (m_windows)
        showInRightPane(m_windows->JogPanelForm.get());
}

void TControlPanelForm::tabScanClick() {
    if (m_windows)
        showInRightPane(m_windows->ScanPanelForm.get());
}

void TControlPanelForm::tabVirtualClick() {
    if (m_windows)
        showInRightPane(m_windows->VirtualTableAutoDialog.get());
}

bool TControlPanelForm::loadListedFile(const QString &name) {
    // The lists stay open while a job runs or another operation is under way; the job on display
    // must not change under it.
    if (m_commands->operationUnderWay()) {
        Dialogs::instance().tell(name + QStringLiteral(" was not loaded: a job or another operation is "
                                                       "under way. Load it when the machine is idle."),
                                 QStringLiteral("Load G Code"), DialogKind::Information);
        return false;
    }
    // The result is true once a load has been tried, whether or not it succeeded; errors are shown
    // by guarded.
    guarded([&] { m_commands->LoadGCodeFile(name); });
    return true;
}

void TControlPanelForm::actLoadGCodeExecute() {
    // The Load controls are disabled at once, so a second click cannot start a second load while
    // this one runs.
    m_btnLoad->setEnabled(false);
    m_actLoadGCode->setEnabled(false);
    // The controls are recomputed with EnableRun false while the load runs, and again once it is
    // set back.
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    guarded([this] { m_commands->LoadGCodeButtonClickTask(); });
    if (m_actGridLines->isChecked() && m_windows)
        m_windows->GCodeDisplay->DrawGridLines(true);
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
    // Afterwards the Load button and entry follow the Load bit the commands object computed,
    // rather than simply being turned back on.
    m_btnLoad->setEnabled(m_commands->Enables & Load);
    m_actLoadGCode->setEnabled(m_commands->Enables & Load);
}

void TControlPanelForm::FroScrollBarChange() {
    // The override is sent through the command stack, like the other controller commands in this
    // window.
    m_commands->CommandStack->RunCommand([this] { m_commands->setFeedRateOverride(); });
}

void TControlPanelForm::actPauseExecute() {
    // Pause is disabled at once so that a second click cannot send a second pause.
    m_btnPause->setEnabled(false);
    m_commands->CommandStack->RunCommand([this] { m_commands->PerformPause(); });
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::actContinueExecute() {
    m_btnContinue->setEnabled(false);
    EnableRun = false;
    m_commands->CommandStack->RunCommand([this] { m_commands->ContinueButtonClickTask(); });
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::actEStopExecute() {
    // The stop is called directly, not queued through RunCommand as pause and continue are.
    m_commands->CncEStop();
}

void TControlPanelForm::actRunFileExecute() {
    m_btnRun->setEnabled(false);
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    guarded([this] { m_commands->actRunFileExecute(); });
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::buildJobCommands() {
    auto *job = new QMenu(QStringLiteral("&Job"), this);
    m_actFrame = job->addAction(QStringLiteral("Frame"));
    m_actFrame->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_actFrame, &QAction::triggered, this, &TControlPanelForm::actFrameExecute);
    m_actRunFromLine = job->addAction(QStringLiteral("Run from line..."));
    connect(m_actRunFromLine, &QAction::triggered, this, &TControlPanelForm::actRunFromLineExecute);
    m_actFrame->setEnabled(false);
    m_actRunFromLine->setEnabled(false);
    // Beside the file commands, before Help.
    QAction *before = nullptr;
    // If no Help menu is found, before stays null and insertMenu adds the Job menu at the end of
    // the bar.
    for (QAction *entry : menuBar()->actions())
        if (entry->text() == QStringLiteral("&Help"))
            before = entry;
    menuBar()->insertMenu(before, job);
    // Adding Frame to the window as well keeps its Ctrl+F shortcut active while the Job menu is
    // closed.
    addAction(m_actFrame);
}

void TControlPanelForm::actFrameExecute() {
    // The shortcut and the menu entry reach here too; they do nothing while the Frame button is
    // disabled.
    if (!m_btnFrame->isEnabled())
        return;
    guarded([this] { m_commands->FrameClick(m_btnFrame); });
}

void TControlPanelForm::actRunFromLineExecute() {
    m_btnRun->setEnabled(false);
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    guarded([this] { m_commands->RunFromLineClick(); });
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::tickVirtualViewQuietly() {
    // setChecked sends no click: the box's handling does not run for the program's own tick.
    m_ckVirtual->setChecked(true);
    // VirtualZeroOn takes the box's effective state, which stays false while A-axis mode hides the
    // box, even with the tick set.
    m_commands->VirtualZeroOn = virtualViewOn();
}

void TControlPanelForm::ckVirtualViewClick() {
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    guarded([this] { m_commands->VirtualViewClick(); });
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::ckEnable4AxisClick() {
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    // Errors from the A-axis handling are shown by guarded, and the layout below is updated from
    // AAxisOn either way.
    guarded([this] {
        // The virtual table and the A axis exclude each other: the A axis wins its own click.
        if (m_ckAAxis->isChecked())
            clearVirtualView();
        m_commands->AAxisClick();
    });
    showAAxisMode();
    // Turning the A axis on brings the Jog tab's window forward in the right pane.
    if (m_commands->AAxisOn)
        tabJogClick();
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

void TControlPanelForm::actRunVirtualSetupExecute() {
    m_btnVirtualSetup->setEnabled(false);
    m_actRunVirtualSetup->setEnabled(false);
    EnableRun = false;
    m_commands->RefreshStatusAndControls();
    guarded([this] { m_commands->virtualTableSetup().RunVirtualSetupExecute(); });
    EnableRun = true;
    m_commands->RefreshStatusAndControls();
}

// The viewer opens centred on this window as a separate window, not docked in the right pane.
void TControlPanelForm::actViewVirtualGCodeExecute() {
    if (!m_windows)
        return;
    QWidget *viewer = m_windows->GCodeVirtual.get();
    // Moving by the window's centre minus the viewer's own centre puts the two centres together.
    viewer->move(geometry().center() - viewer->rect().center());
    viewer->show();
    viewer->raise();
}

void TControlPanelForm::showAAxisMode() {
    // The A coordinate, its name and A0 show only in A-axis mode, while the touch-plate button
    // shows only outside it.
    const bool on = m_commands->AAxisOn;
    m_coordinateLabels[3]->setVisible(on);
    m_lblAName->setVisible(on);
    m_zeroButtons[4]->setVisible(on);
    m_btnDetectTouchPlate->setVisible(!on);
    if (!on) {
        // The button's text and tooltip are reset only when it shows again, while the A axis is
        // off.
        m_btnDetectTouchPlate->setText(QStringLiteral("Detect Touch Plate"));
        m_btnDetectTouchPlate->setToolTip(
            QStringLiteral("Guides user to set zero or starting point at top of material"));
    }
    m_btnMoveToZero->setText(on ? QStringLiteral("Move to Offset") : QStringLiteral("Move to 0, 0, 0"));
    // Scanning and the virtual table work on a flat table, never over the lathe.
    m_tabs->setTabVisible(2, !on);
    m_tabs->setTabVisible(3, !on);
    m_ckVirtual->setVisible(!on);
    m_btnVirtualSetup->setVisible(!on);
    // Entering A-axis mode unticks the virtual table, as the two modes exclude each other.
    if (on)
        clearVirtualView();
    if (m_windows) {
        m_windows->JogPanelForm->showLathePanel();
        m_windows->JogPanelForm->showLatheEnds(!on);
    }
}

void TControlPanelForm::actViewAAxisGCodeExecute() {
    if (!m_windows)
        return;
    QWidget *viewer = m_windows->GCode4thAxis.get();
    viewer->move(geometry().center() - viewer->rect().center());
    viewer->show();
    viewer->raise();
}

void TControlPanelForm::showVirtualTab() {
    // setCurrentIndex does not emit tabBarClicked, so the tab's window is docked and shown by
    // calling its handler directly.
    m_tabs->setCurrentIndex(2);
    tabVirtualClick();
}

void TControlPanelForm::showGCodeTab() {
    m_tabs->setCurrentIndex(0);
    tabGCodeClick();
}
