/*
 * Builds the scan panel and registers it with the controller's surface-scan object. The panel
 * unregisters on destruction, but only if it is still the registered panel. The boxes start from
 * the stored preferences, and each field is reached by its ScanField index through parallel arrays
 * of edit boxes, lists and unit labels. The scan object drives the panel back through the
 * ScanPanelView calls: enabling, progress text and the path of a saved STL. That file is read into
 * a surface kept in the panel and drawn to fit the picture label, again at every resize. The close
 * button only hides the panel unless AllowClose is set.
 */
#include "app/ScanPanelForm.h"

#include "machine/MachineHelpers.h"
#include "machine/ScanSurface.h"
#include "settings/SignedNumberFilter.h"

#include "panel/ControlPanelCommands.h"
#include "gcode/KVX.h"
#include "settings/PreferencesObject.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

std::size_t at(ScanField field) {
    return static_cast<std::size_t>(field);
}

// These are offered choices only: the lists are editable, so any number the filter admits can also
// be typed.
const QStringList StepSizes{QStringLiteral("0.025"),  QStringLiteral("0.0275"), QStringLiteral("0.03"),
                            QStringLiteral("0.0325"), QStringLiteral("0.035"),  QStringLiteral("0.0375")};
const QStringList Velocities{QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"),
                             QStringLiteral("100")};

// Lengths in the display unit with up to four decimals, as the coordinates are shown.
QString shownLength(double millimetres) {
    // Divides by the global conversion factor: 12.5 with a factor of 1 shows as 12.5000.
    const TKVX &kvx = TKVX::ensureGlobal();
    return QString::number(millimetres / kvx.UnitConversion, 'f', 4);
}

} // namespace

TScanPanelForm::TScanPanelForm(TControlPanelCommands &commands, QWidget *parent)
    : QWidget(parent)
    , m_commands(&commands) {
    setObjectName(QStringLiteral("TScanPanelForm"));
    setWindowTitle(QStringLiteral("Scan Panel"));
    build();
    const TPreferencesObject &p = commands.getPreferences();
    setScanText(ScanField::LimitX, machine::shortestText(p.ScanLimitX));
    setScanText(ScanField::LimitY, machine::shortestText(p.ScanLimitY));
    setScanText(ScanField::LimitZ, machine::shortestText(p.ScanLimitZ));
    setScanText(ScanField::StepX, machine::shortestText(p.ScanStepSizeX));
    setScanText(ScanField::StepY, machine::shortestText(p.ScanStepSizeY));
    setScanText(ScanField::Velocity, machine::shortestText(p.ScanVelocity));
    setScanUnits(commands.DisplayUnits, commands.DisplayUnits + QStringLiteral("/min"));
    // Registered last, once every box exists and holds its stored value.
    commands.surfaceScan().setScanPanel(this);
}

TScanPanelForm::~TScanPanelForm() {
    // Checked first so that a panel registered later keeps its registration, and QPointer turns a
    // destroyed controller into null.
    if (m_commands && m_commands->surfaceScan().scanPanel() == this)
        m_commands->surfaceScan().setScanPanel(nullptr);
}

void TScanPanelForm::build() {
    // In a narrow or low pane the panel scrolls rather than squeezing its boxes.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    // One filter serves every box and is parented to the panel, so it lives as long as they do.
    auto *filter = new SignedNumberFilter(this);
    // Each row stores its unit label by field, so setScanUnits can reach every label.
    auto addRow = [&](QGridLayout *grid, int row, const QString &caption, ScanField field, QWidget *box) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(box, row, 1);
        m_unitLabels[at(field)] = new QLabel(this);
        grid->addWidget(m_unitLabels[at(field)], row, 2);
    };

    auto *limits = new QGroupBox(QStringLiteral("Scan Limits"), this);
    auto *limitsGrid = new QGridLayout(limits);
    const std::array<std::pair<ScanField, const char *>, 3> limitRows{
        {{ScanField::LimitX, "X"}, {ScanField::LimitY, "Y"}, {ScanField::LimitZ, "Z"}}};
    int row = 0;
    for (const auto &[field, caption] : limitRows) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtScanLimit") + QLatin1String(caption));
        filter->attach(edit);
        m_edits[at(field)] = edit;
        addRow(limitsGrid, row++, QLatin1String(caption), field, edit);
    }
    layout->addWidget(limits);

    // NoInsert keeps typed values out of the choices. m_edits points at the list's own line edit,
    // so scanText and setScanText treat lists and plain boxes alike.
    auto makeList = [&](ScanField field, const QStringList &items, const QString &name) {
        auto *list = new QComboBox(this);
        list->setObjectName(name);
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems(items);
        filter->attach(list->lineEdit());
        m_lists[at(field)] = list;
        m_edits[at(field)] = list->lineEdit();
        return list;
    };
    auto *steps = new QGroupBox(QStringLiteral("Step Sizes"), this);
    auto *stepsGrid = new QGridLayout(steps);
    addRow(stepsGrid, 0, QStringLiteral("X"), ScanField::StepX,
           makeList(ScanField::StepX, StepSizes, QStringLiteral("cbScanStepX")));
    addRow(stepsGrid, 1, QStringLiteral("Y"), ScanField::StepY,
           makeList(ScanField::StepY, StepSizes, QStringLiteral("cbScanStepY")));
    layout->addWidget(steps);

    auto *speed = new QGroupBox(QStringLiteral("Scan Velocity"), this);
    auto *speedGrid = new QGridLayout(speed);
    addRow(speedGrid, 0, QString(), ScanField::Velocity,
           makeList(ScanField::Velocity, Velocities, QStringLiteral("cbScanVelocity")));
    layout->addWidget(speed);

    m_btnStart = new QPushButton(QStringLiteral("Start Scan"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStartScan"));
    connect(m_btnStart, &QPushButton::clicked, this, &TScanPanelForm::StartScanClick);
    layout->addWidget(m_btnStart);

    m_lblProgress = new QLabel(this);
    m_lblProgress->setWordWrap(true);
    layout->addWidget(m_lblProgress);
    m_picture = new QLabel(this);
    m_picture->setMinimumSize(MinimumPictureSize);
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed at 1.5 times the minimum height, 180 pixels for 120, while the width follows the pane.
    m_picture->setFixedHeight(MinimumPictureSize.height() * 3 / 2);
    m_picture->setAlignment(Qt::AlignCenter);
    // Resizes of the picture come through eventFilter, which redraws the surface at the new size.
    m_picture->installEventFilter(this);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setToolTip(QStringLiteral("The last scan seen from above: blue is low, red is high"));
    layout->addWidget(m_picture);
    m_lblHeights = new QLabel(this);
    m_lblHeights->setWordWrap(true);
    layout->addWidget(m_lblHeights);
    layout->addStretch(1);
}

QLineEdit *TScanPanelForm::edit(ScanField field) const {
    return m_edits[at(field)];
}

QComboBox *TScanPanelForm::list(ScanField field) const {
    return m_lists[at(field)];
}

QString TScanPanelForm::scanText(ScanField field) const {
    return m_edits[at(field)]->text();
}

void TScanPanelForm::setScanText(ScanField field, const QString &text) {
    m_edits[at(field)]->setText(text);
}

void TScanPanelForm::setScanUnits(const QString &lengthUnit, const QString &velocityUnit) {
    // Every label shows the trimmed length unit, except the Velocity label, which shows the
    // velocity unit.
    for (std::size_t i = 0; i < m_unitLabels.size(); ++i)
        m_unitLabels[i]->setText(i == at(ScanField::Velocity) ? velocityUnit.trimmed()
                                                              : lengthUnit.trimmed());
}

void TScanPanelForm::applyScanEnable(bool enabled) {
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        // Where a field has a list, the list itself is enabled or disabled, so its arrow follows;
        // otherwise the plain edit box is.
        QWidget *box = m_lists[i] ? static_cast<QWidget *>(m_lists[i]) : m_edits[i];
        box->setEnabled(enabled);
    }
    m_btnStart->setEnabled(enabled);
}

void TScanPanelForm::showScanProgress(const QString &text) {
    // The text is set only when it differs from what is shown.
    if (m_lblProgress->text() != text)
        m_lblProgress->setText(text);
}

void TScanPanelForm::showScanResult(const QString &stlPath) {
    // An empty path clears the stored surface, the picture and the height text.
    if (stlPath.isEmpty()) {
        m_surface.reset();
        m_picture->clear();
        m_lblHeights->clear();
        return;
    }
    const auto read = ScanSurface::readStl(stlPath);
    // readStl gives either a surface or a reason, and the reason takes the place of the heights.
    if (const QString *reason = std::get_if<QString>(&read)) {
        m_surface.reset();
        m_picture->clear();
        m_lblHeights->setText(*reason);
        return;
    }
    m_surface = std::get<ScanSurface>(read);
    const ScanSurface &surface = *m_surface;
    drawSurface();
    // The unit falls back to "mm" once the controller is gone. A line then reads "scan.stl:
    // 100.0000 × 50.0000 mm, Z from -0.2000 to 0.3000 mm (range 0.5000 mm), 840 triangles".
    const QString unit = m_commands ? m_commands->DisplayUnits.trimmed() : QStringLiteral("mm");
    m_lblHeights->setText(
        QStringLiteral("%1: %2 × %3 %4, Z from %5 to %6 %4 (range %7 %4), %8 triangles")
            .arg(QFileInfo(stlPath).fileName(), shownLength(surface.maxX() - surface.minX()),
                 shownLength(surface.maxY() - surface.minY()), unit, shownLength(surface.minZ()),
                 shownLength(surface.maxZ()), shownLength(surface.maxZ() - surface.minZ()))
            .arg(surface.triangleCount()));
}

void TScanPanelForm::drawSurface() {
    if (!m_surface)
        return;
    // Inside the frame, so the picture never pushes the label wider.
    const QSize room = m_picture->contentsRect().size() - QSize(2, 2);
    // The size is at least 1×1, so a label that has not been laid out yet still gets a valid size.
    m_picture->setPixmap(QPixmap::fromImage(m_surface->picture(room.expandedTo(QSize(1, 1)))));
}

bool TScanPanelForm::eventFilter(QObject *watched, QEvent *event) {
    // Only resizes of the picture label redraw, and every event then goes on to the base filter.
    if (watched == m_picture && event->type() == QEvent::Resize)
        drawSurface();
    return QWidget::eventFilter(watched, event);
}

void TScanPanelForm::StartScanClick() {
    if (m_commands)
        m_commands->StartScanClick(m_btnStart);
}

void TScanPanelForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Each time the panel is shown, the controller refreshes its status and controls.
    if (m_commands)
        m_commands->RefreshStatusAndControls();
}

void TScanPanelForm::closeEvent(QCloseEvent *event) {
    // Without AllowClose, closing only hides the panel, so the window and its typed settings stay
    // for the next time it is shown.
    if (!AllowClose) {
        hide();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
