// The preview window: crosshairs laid over the picture without redrawing it, a redraw after a
// resize, the material strip, and closing.

#include "kestrow/gcode/DisplayTestSupport.h"

#include "gcode/GCodeDisplayDockable.h"
#include "gcode/ToolpathView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace {

struct WindowHarness {
    WindowHarness()
        : display(kvx) {
        kvx.UnitSize = EuMillimeter;
        kvx.UnitConversion = 1.0;
        display.resize(476, 415);
        display.show();
    }
    TKVX kvx;
    TfrmGCodeDisplay display;
};

TEST(DisplayWindowTest, crosshairMoveLeavesThePictureAlone) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    const qint64 picture = h.display.preview().Bitmap().cacheKey();
    ToolpathView *pane = h.display.PanelImage();
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(0));

    h.display.showRouterLocation(5, 5);
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(5));
    EXPECT_EQ(pane->ycrosshairTop(), h.display.CalcYCrosshairTop(5));
    EXPECT_EQ(h.display.preview().Bitmap().cacheKey(), picture);

    // On screen the lime lines cross at the router's position.
    const QImage shown = pane->grab().toImage();
    const QColor lime(0, 255, 0);
    EXPECT_EQ(shown.pixelColor(pane->xcrosshairLeft(), 40), lime);
    EXPECT_EQ(shown.pixelColor(40, pane->ycrosshairTop()), lime);

    // In inches the same millimetres are a smaller number on the picture.
    h.kvx.UnitConversion = 25.4;
    h.display.showRouterLocation(25.4, 0);
    EXPECT_EQ(pane->xcrosshairLeft(), h.display.CalcXCrosshairLeft(1));
}

TEST(DisplayWindowTest, resizeRedrawsToTheNewSize) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    h.display.resize(600, 500);
    const QSize wanted = h.display.PanelImage()->size() - QSize(4, 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.display.preview().Bitmap().size() == wanted; }));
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
    EXPECT_GT(countColour(h.display.preview().Bitmap(), grey), 0);
    h.display.resize(560, 470);
    const QSize wanted = h.display.PanelImage()->size() - QSize(4, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.display.preview().Bitmap().size() == wanted; }));
    EXPECT_GT(countColour(h.display.preview().Bitmap(), grey), 0);
    h.display.DrawGridLines(false);
    EXPECT_EQ(countColour(h.display.preview().Bitmap(), grey), 0);
}

TEST(DisplayWindowTest, closingIsRefusedUntilAllowed) {
    WindowHarness h;
    h.display.DisplayController(dataFile(QStringLiteral("square.tap")));
    QCloseEvent refused;
    QCoreApplication::sendEvent(&h.display, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(h.display.FileIsViewable());

    h.display.AllowClose = true;
    QCloseEvent allowed;
    QCoreApplication::sendEvent(&h.display, &allowed);
    EXPECT_TRUE(allowed.isAccepted());
    EXPECT_FALSE(h.display.FileIsViewable());
}

} // namespace
