// The preview window: crosshairs laid over the picture without redrawing it, a redraw after a
// resize, the material strip, zoom and pan by the mouse, and closing.

#include "kestrow/gcode/DisplayTestSupport.h"

#include "gcode/GCodeDisplayDockable.h"
#include "gcode/ToolpathView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace {

struct WindowHarness {
    WindowHarness()
        : display(kvx) {
        kvx.UnitSize = EuMillimeter;
        kvx.UnitConversion = 1.0;
        // Both sizes are settled in the constructor, so every test starts from the same window
        // size, in millimetres, with a conversion of 1.
        display.resize(476, 415);
        display.show();
    }
    // Members are built in declaration order, so kvx exists before display is handed it. Tests
    // later change kvx and expect the display to follow.
    TKVX kvx;
    TfrmGCodeDisplay display;
};

TEST(DisplayWindowTest, crosshairMoveLeavesThePictureAlone) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    // The bitmap's cache key is kept so that an unchanged key later proves the picture was not
    // drawn anew.
    const qint64 picture = h.display.preview().Bitmap().cacheKey();
    ToolpathView *pane = h.display.PanelImage();
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(0));

    h.display.showRouterLocation(5, 5);
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(5));
    EXPECT_EQ(pane->ycrosshairTop(), h.display.CalcYCrosshairTop(5));
    // Moving the crosshairs changes only the pane's line positions. The preview bitmap keeps its
    // key, so it was not repainted.
    EXPECT_EQ(h.display.preview().Bitmap().cacheKey(), picture);

    // On screen the lime lines cross at the router's position.
    const QImage shown = pane->grab().toImage();
    const QColor lime(0, 255, 0);
    // The vertical line is sampled at row 40 and the horizontal one at column 40, away from where
    // they cross.
    EXPECT_EQ(shown.pixelColor(pane->xcrosshairLeft(), 40), lime);
    EXPECT_EQ(shown.pixelColor(40, pane->ycrosshairTop()), lime);

    // In inches the same millimetres are a smaller number on the picture.
    h.kvx.UnitConversion = 25.4;
    // With a conversion of 25.4, the value 25.4 divides down to 1 on the picture, so the column
    // must be that of position 1.
    h.display.showRouterLocation(25.4, 0);
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(1));
}

TEST(DisplayWindowTest, resizeRedrawsToTheNewSize) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    h.display.resize(600, 500);
    // The redrawn bitmap is expected to be 4 pixels narrower and 4 pixels shorter than the resized
    // pane.
    const QSize wanted = h.display.PanelImage()->size() - QSize(4, 4);
    // The redraw after a resize need not be immediate. qWaitFor polls, processing events, until
    // the size matches or its default timeout ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.display.preview().Bitmap().size() == wanted; }));
    // The material strip still reads the size of square.tap after the redraw.
    EXPECT_EQ(h.display.lblMaterialSize()->text(), QStringLiteral("X=10 Y=10"));
}

TEST(DisplayWindowTest, gridStaysAcrossAResize) {
    WindowHarness h;
    ToolpathHooks hooks;
    hooks.preferences = [] {
        ToolpathPreferences p;
        p.GridLineSpacing = 2;
        p.DefaultUnit = EuMillimeter;
        return p;
    };
    h.display.setHooks(hooks);
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    ASSERT_TRUE(h.display.DrawGridLines(true));
    const QColor grey(128, 128, 128);
    // Grey pixels in the bitmap show that the grid was drawn.
    EXPECT_GT(countColour(h.display.preview().Bitmap(), grey), 0);
    h.display.resize(560, 470);
    const QSize wanted = h.display.PanelImage()->size() - QSize(4, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.display.preview().Bitmap().size() == wanted; }));
    EXPECT_GT(countColour(h.display.preview().Bitmap(), grey), 0);
    h.display.DrawGridLines(false);
    // Switching the grid off removes the grey pixels at once, with no wait for a redraw.
    EXPECT_EQ(countColour(h.display.preview().Bitmap(), grey), 0);
}

// One notch of the wheel over the pane at `panePoint`; negative notches zoom out.
void wheel(ToolpathView *pane, QPoint panePoint, int notches) {
    // angleDelta counts eighths of a degree, so 120 is one notch. For example, notches = 2 gives a
    // delta of 240.
    QWheelEvent event(panePoint, pane->mapToGlobal(panePoint), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously to the pane's handler.
    QCoreApplication::sendEvent(pane, &event);
}

// The picture drawn anew after the mouse asked for another view.
bool redrawn(WindowHarness &h, qint64 before) {
    // A new cache key shows that a new bitmap was drawn. A false result means the timeout ran out
    // first.
    return QTest::qWaitFor([&] { return h.display.preview().Bitmap().cacheKey() != before; });
}

TEST(DisplayWindowTest, wheelZoomsAboutThePointerAndDoubleClickFits) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    ToolpathView *pane = h.display.PanelImage();
    const ToolpathRenderer &renderer = h.display.preview().renderer();
    // The fitted scale is kept so the test can check that wheel zooming leaves it alone.
    const double fitted = h.display.CurPos().MaxZoomX;
    const QPointF before(renderer.CalcX(0), renderer.CalcY(0));
    const QPointF square(renderer.CalcX(10), renderer.CalcY(10));

    // The pointer on the square's corner (10, 10): it stays under the pointer, the rest grows.
    const QPoint pointer =
        QPoint(qRound(square.x()), qRound(square.y())) + QPoint(ToolpathView::Inset, ToolpathView::Inset);
    qint64 key = h.display.preview().Bitmap().cacheKey();
    wheel(pane, pointer, 2);
    ASSERT_TRUE(redrawn(h, key));
    // Each notch multiplies the view zoom by WheelStep, so two notches give its square.
    const double zoom = ToolpathView::WheelStep * ToolpathView::WheelStep;
    EXPECT_NEAR(renderer.viewZoom(), zoom, 1e-12);
    // The corner lands on the rounded pointer pixel, not its exact position, since the zoom is
    // anchored at the integer point the event carried.
    EXPECT_NEAR(renderer.CalcX(10), qRound(square.x()), 1e-9);
    EXPECT_NEAR(renderer.CalcY(10), qRound(square.y()), 1e-9);
    // Distances from the anchor grow by the zoom factor: the square's width on screen becomes its
    // old width times zoom.
    EXPECT_NEAR(renderer.CalcX(10) - renderer.CalcX(0), (square.x() - before.x()) * zoom, 1e-9);
    // The fitted scale and the zoom percent stay the window's fit.
    EXPECT_DOUBLE_EQ(h.display.CurPos().MaxZoomX, fitted);
    EXPECT_EQ(h.display.CurPos().ZoomPercent, 100);
    // The square's right side is drawn where the new view puts it.
    const QPoint side(ToolpathRenderer::nearest(renderer.CalcX(10)),
                      ToolpathRenderer::nearest(renderer.CalcY(9)));
    EXPECT_TRUE(colourNear(h.display.preview().Bitmap(), side, QColor(128, 0, 0)));

    key = h.display.preview().Bitmap().cacheKey();
    // A double-click anywhere returns to the fitted view, with a zoom of 1 and the origin back
    // where it was.
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_TRUE(redrawn(h, key));
    EXPECT_DOUBLE_EQ(renderer.viewZoom(), 1);
    EXPECT_DOUBLE_EQ(renderer.CalcX(0), before.x());
    EXPECT_DOUBLE_EQ(renderer.CalcY(0), before.y());
}

TEST(DisplayWindowTest, dragPansAndTheCrosshairsAndGridFollow) {
    WindowHarness h;
    ToolpathHooks hooks;
    hooks.preferences = [] {
        ToolpathPreferences p;
        p.GridLineSpacing = 5;
        p.DefaultUnit = EuMillimeter;
        return p;
    };
    h.display.setHooks(hooks);
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    ASSERT_TRUE(h.display.DrawGridLines(true));
    h.display.showRouterLocation(5, 5);
    ToolpathView *pane = h.display.PanelImage();
    const ToolpathRenderer &renderer = h.display.preview().renderer();
    const QPointF before(renderer.CalcX(5), renderer.CalcY(5));

    const qint64 key = h.display.preview().Bitmap().cacheKey();
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The move event is built by hand so that it carries LeftButton as a held button while having
    // no button of its own, as a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 80), pane->mapToGlobal(QPointF(130, 80)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(130, 80));
    ASSERT_TRUE(redrawn(h, key));

    // Dragging from (100,100) to (130,80) shifts every point by +30 in x and -20 in y.
    EXPECT_DOUBLE_EQ(renderer.CalcX(5), before.x() + 30);
    EXPECT_DOUBLE_EQ(renderer.CalcY(5), before.y() - 20);
    // The crosshairs stay on the router, the grid on its G-code lines.
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(5));
    EXPECT_EQ(pane->ycrosshairTop(), h.display.CalcYCrosshairTop(5));
    const QColor grey(128, 128, 128);
    const int column = ToolpathRenderer::nearest(renderer.CalcX(5));
    // Row 3 of the grid line's new column is grey. The column 30 pixels to the left, where the
    // line stood before the pan, is not.
    EXPECT_EQ(h.display.preview().Bitmap().pixelColor(column, 3), grey);
    EXPECT_NE(h.display.preview().Bitmap().pixelColor(column - 30, 3), grey);
}

TEST(DisplayWindowTest, aNewFileIsSeenWhole) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    ToolpathView *pane = h.display.PanelImage();
    const qint64 key = h.display.preview().Bitmap().cacheKey();
    // Negative notches zoom out, and three of them leave a zoom below 1.
    wheel(pane, QPoint(60, 60), -3);
    ASSERT_TRUE(redrawn(h, key));
    EXPECT_LT(h.display.preview().renderer().viewZoom(), 1);
    // Loading the file again resets the zoom to 1 and clears the pan offset, without waiting for a
    // redraw.
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    EXPECT_DOUBLE_EQ(h.display.preview().renderer().viewZoom(), 1);
    EXPECT_TRUE(h.display.preview().renderer().viewOffset().isNull());
}

TEST(DisplayWindowTest, closingIsRefusedUntilAllowed) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    QCloseEvent refused;
    // While AllowClose is false, the close event comes back unaccepted and the file stays
    // viewable.
    QCoreApplication::sendEvent(&h.display, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(h.display.FileIsViewable());

    // Once AllowClose is set, the close is accepted and the file is no longer viewable.
    h.display.AllowClose = true;
    QCloseEvent allowed;
    QCoreApplication::sendEvent(&h.display, &allowed);
    EXPECT_TRUE(allowed.isAccepted());
    EXPECT_FALSE(h.display.FileIsViewable());
}

} // namespace
