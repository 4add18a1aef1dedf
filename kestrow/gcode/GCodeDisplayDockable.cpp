/*
 * Hosts a ToolpathPreview and shows its bitmap, crosshairs and material size in a ToolpathView
 * under a one-line strip. Each load or redraw first passes the view's picture size to the preview,
 * lets it draw, then copies the result into the view, also when the draw throws. Resizes and mouse
 * zoom, pan and fit are gathered by two zero-interval single-shot timers, so each burst ends in
 * one redraw. That redraw restores the grid and the router crosshairs.
 */
#include "gcode/GCodeDisplayDockable.h"

#include "gcode/GCodeLog.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace {

// Fixed height in pixels of the material size strip above the picture.
constexpr int StripHeight = 19;

} // namespace

TfrmGCodeDisplay::TfrmGCodeDisplay(QWidget *parent)
    : TfrmGCodeDisplay(TKVX::ensureGlobal(), parent) {}

TfrmGCodeDisplay::TfrmGCodeDisplay(TKVX &kvx, QWidget *parent)
    : QWidget(parent)
    , m_kvx(kvx)
    , m_preview(std::make_unique<ToolpathPreview>(kvx)) {
    setObjectName(QStringLiteral("TfrmGCodeDisplay"));
    setWindowTitle(QStringLiteral("GCode Image Viewer"));
    resize(476, 415);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *panelSize = new QWidget(this);
    panelSize->setObjectName(QStringLiteral("PanelSize"));
    panelSize->setFixedHeight(StripHeight);
    auto *strip = new QHBoxLayout(panelSize);
    strip->setContentsMargins(4, 0, 4, 0);
    QFont stripFont = font();
    stripFont.setPixelSize(16);
    auto *label3 = new QLabel(QStringLiteral("Material Size:"), panelSize);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setFont(stripFont);
    m_lblMaterialSize = new QLabel(QStringLiteral("X =   Y ="), panelSize);
    m_lblMaterialSize->setObjectName(QStringLiteral("lblMaterialSize"));
    m_lblMaterialSize->setFont(stripFont);
    strip->addWidget(label3);
    strip->addWidget(m_lblMaterialSize, 1);
    layout->addWidget(panelSize);

    m_panelImage = new ToolpathView(this);
    layout->addWidget(m_panelImage, 1);

    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(0);
    connect(&m_resizeTimer, &QTimer::timeout, this, &TfrmGCodeDisplay::setWindowSize);
    // qOverload<> selects start() without arguments, so each resize restarts the timer with its
    // zero interval.
    connect(m_panelImage, &ToolpathView::resized, &m_resizeTimer, qOverload<>(&QTimer::start));

    m_viewTimer.setSingleShot(true);
    m_viewTimer.setInterval(0);
    connect(&m_viewTimer, &QTimer::timeout, this, &TfrmGCodeDisplay::redrawView);
    // The zoom, pan or fit is applied to the renderer at once, possibly several times before the
    // timer fires; only the drawing waits.
    connect(m_panelImage, &ToolpathView::zoomRequested, this, [this](QPointF about, double factor) {
        changeView([this, about, factor] { m_preview->renderer().zoomView(about, factor); });
    });
    connect(m_panelImage, &ToolpathView::panRequested, this,
            [this](QPointF delta) { changeView([this, delta] { m_preview->renderer().panView(delta); }); });
    connect(m_panelImage, &ToolpathView::fitRequested, this,
            [this] { changeView([this] { m_preview->renderer().fitView(); }); });
}

TfrmGCodeDisplay::~TfrmGCodeDisplay() = default;

void TfrmGCodeDisplay::setHooks(ToolpathHooks hooks) {
    m_preview->setHooks(std::move(hooks));
}

void TfrmGCodeDisplay::showPicture() {
    m_panelImage->setPicture(m_preview->Bitmap());
    m_panelImage->setXcrosshairLeft(m_preview->xCrosshairLeft);
    m_panelImage->setYcrosshairTop(m_preview->yCrosshairTop);
    m_lblMaterialSize->setText(m_preview->materialSizeText());
}

void TfrmGCodeDisplay::DisplayController(const QString &pFile) {
    // The view's current picture size goes to the preview before each draw, so the bitmap matches
    // the panel after a resize.
    m_preview->setPictureSize(m_panelImage->pictureSize());
    try {
        m_preview->DisplayController(pFile);
    } catch (...) {
        // Whatever the preview holds is shown before the error goes on to the caller.
        showPicture();
        throw;
    }
    showPicture();
}

void TfrmGCodeDisplay::FastDisplay() {
    m_preview->setPictureSize(m_panelImage->pictureSize());
    // Asked for while a pass is drawing: drawn after it, and the half-drawn picture is not shown.
    if (m_preview->passUnderWay()) {
        m_preview->FastDisplay();
        return;
    }
    try {
        m_preview->FastDisplay();
    } catch (...) {
        showPicture();
        throw;
    }
    showPicture();
}

bool TfrmGCodeDisplay::DrawGridLines(bool useGridLines) {
    // The grid choice is remembered first, so a later resize redraws with or without it.
    m_gridShown = useGridLines;
    if (!useGridLines) {
        FastDisplay();
        return false;
    }
    const bool drawn = m_preview->DrawGridLines(true);
    // The grid bitmap is copied only when no pass is drawing; the crosshairs and the material
    // label are left as they are.
    if (!m_preview->passUnderWay())
        m_panelImage->setPicture(m_preview->Bitmap());
    return drawn;
}

void TfrmGCodeDisplay::setXcrosshair() {
    m_preview->setXcrosshair();
    m_panelImage->setXcrosshairLeft(m_preview->xCrosshairLeft);
}

void TfrmGCodeDisplay::setYcrosshair() {
    m_preview->setYcrosshair();
    m_panelImage->setYcrosshairTop(m_preview->yCrosshairTop);
}

void TfrmGCodeDisplay::setWindowSize() {
    // Nothing is redrawn without a viewable file, or once closing is allowed at program end.
    if (!m_preview->FileIsViewable || AllowClose)
        return;
    try {
        FastDisplay();
        // A grid the operator turned on stays on across a resize.
        if (m_gridShown)
            DrawGridLines(true);
    } catch (const std::exception &e) {
        // The load already reported this file's error; a resize has no one to tell it to.
        qCWarning(lcGCode) << "redraw after resize failed:" << e.what();
    }
}

void TfrmGCodeDisplay::changeView(const std::function<void()> &change) {
    // Without a drawn job there is nothing to look at closer.
    if (!m_preview->FileIsViewable)
        return;
    change();
    m_viewTimer.start();
}

void TfrmGCodeDisplay::redrawView() {
    setWindowSize();
    // After a zoom or pan the crosshair pixels are computed again from the stored millimetre
    // position, which now lies elsewhere in the picture.
    if (m_routerLocation)
        showRouterLocation(m_routerLocation->x(), m_routerLocation->y());
}

void TfrmGCodeDisplay::setZoomPercent(int percent) {
    m_preview->setZoomPercent(percent);
}

void TfrmGCodeDisplay::showRouterLocation(double xMillimetres, double yMillimetres) {
    m_routerLocation = QPointF(xMillimetres, yMillimetres);
    // Millimetres are divided by UnitConversion to get the file's unit before the renderer maps
    // them to pixels; with a conversion of 25.4, for example, 254 mm becomes 10.
    setXcrosshairLeft(CalcXCrosshairLeft(xMillimetres / m_kvx.UnitConversion));
    setYcrosshairTop(CalcYCrosshairTop(yMillimetres / m_kvx.UnitConversion));
}

void TfrmGCodeDisplay::setXcrosshairLeft(int left) {
    m_panelImage->setXcrosshairLeft(left);
}

void TfrmGCodeDisplay::setYcrosshairTop(int top) {
    m_panelImage->setYcrosshairTop(top);
}

int TfrmGCodeDisplay::CalcXCrosshairLeft(double px) const {
    return m_preview->renderer().CalcXCrosshairLeft(px);
}

int TfrmGCodeDisplay::CalcYCrosshairTop(double py) const {
    return m_preview->renderer().CalcYCrosshairTop(py);
}

const GCodeLines &TfrmGCodeDisplay::GCodeList() const {
    return m_preview->GCodeList();
}

const GCodeLines &TfrmGCodeDisplay::GCodeAAxis() const {
    return m_preview->GCodeAAxis();
}

TGValue &TfrmGCodeDisplay::CurPos() {
    return m_preview->CurPos();
}

TZeroLocation TfrmGCodeDisplay::ZeroLocation() const {
    return m_preview->ZeroLocation;
}

bool TfrmGCodeDisplay::FileIsViewable() const {
    return m_preview->FileIsViewable;
}

void TfrmGCodeDisplay::closeEvent(QCloseEvent *event) {
    if (!AllowClose) {
        event->ignore();
        return;
    }
    // Clearing FileIsViewable stops setWindowSize and changeView from drawing once the window is
    // closing.
    m_preview->FileIsViewable = false;
    event->accept();
}
