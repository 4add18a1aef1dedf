#pragma once

// The toolpath preview window: the loaded job as a top view scaled to fit, a strip with the
// material size above it, and two crosshair lines at the router's position. The drawing and the
// reading passes live in ToolpathPreview; this window sizes the picture, shows it and redraws
// after a resize.
//
// The owner wires it with setHooks (colours, grid spacing, text view, checkVirtual, UpdateUnits,
// working files, transforms; see ToolpathHooks.h), then:
//   DisplayController(path)        load and draw a file (inside the load task; throws prefixed errors)
//   GCodeList()                    the file's lines, for the text view and the line count
//   showRouterLocation(x, y)       crosshairs to a machine position in millimetres (cheap)
//   setXcrosshairLeft/Top          the same in pixels, as CalcXCrosshairLeft/CalcYCrosshairTop give
//   DrawGridLines(on)              grid over the picture, or a redraw without it
//   setZoomPercent(p), FastDisplay() zoom, colour changes: a redraw
//   setWindowSize()                redraw after a resize (also run by the window itself)
// The operator's wheel, drag and double click on the picture zoom, pan and fit it; a redraw
// follows and the crosshairs stay on the router's position.

#include "gcode/ToolpathHooks.h"

#include "core/GlobalObjects.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class GCodeLines;
class TGValue;
class TKVX;
class ToolpathPreview;
class ToolpathView;

class TfrmGCodeDisplay : public QWidget {
    Q_OBJECT
public:
    // Uses the program-wide TKVX, created here when it does not exist yet.
    explicit TfrmGCodeDisplay(QWidget *parent = nullptr);
    TfrmGCodeDisplay(TKVX &kvx, QWidget *parent = nullptr);
    ~TfrmGCodeDisplay() override;

    void setHooks(ToolpathHooks hooks);

    void DisplayController(const QString &pFile);
    void FastDisplay();
    // Returns whether a grid was drawn (false when turned off or the spacing is refused).
    bool DrawGridLines(bool useGridLines);
    void setXcrosshair();
    void setYcrosshair();
    void setWindowSize();
    void setZoomPercent(int percent);

    // Live position: X and Y in millimetres, shown in the file's unit.
    void showRouterLocation(double xMillimetres, double yMillimetres);
    void setXcrosshairLeft(int left);
    void setYcrosshairTop(int top);
    int CalcXCrosshairLeft(double px) const;
    int CalcYCrosshairTop(double py) const;

    const GCodeLines &GCodeList() const;
    const GCodeLines &GCodeAAxis() const;
    TGValue &CurPos();
    ToolpathPreview &preview() { return *m_preview; }
    ToolpathView *PanelImage() const { return m_panelImage; }
    QLabel *lblMaterialSize() const { return m_lblMaterialSize; }
    TZeroLocation ZeroLocation() const;
    bool FileIsViewable() const;

    // Set by the main window when the program ends; until then the window refuses to close.
    bool AllowClose = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showPicture();
    // A new view asked for by the mouse: drawn once the events in hand are taken.
    void changeView(const std::function<void()> &change);
    void redrawView();

    TKVX &m_kvx;
    std::unique_ptr<ToolpathPreview> m_preview;
    QLabel *m_lblMaterialSize = nullptr;
    ToolpathView *m_panelImage = nullptr;
    // A drag of the window's edge sends many resizes; one redraw follows them.
    QTimer m_resizeTimer;
    // Wheel notches and drags that arrive together are drawn once.
    QTimer m_viewTimer;
    bool m_gridShown = false;
    // The router's last shown position (millimetres), so the crosshairs stay on it in a new view.
    std::optional<QPointF> m_routerLocation;
};
