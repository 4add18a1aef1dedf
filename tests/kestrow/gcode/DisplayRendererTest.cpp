// The picture itself: scale and centring, what each kind of move leaves on the image, arcs by the
// angle-arc rule, and the grid.

#include "kestrow/gcode/DisplayTestSupport.h"

#include "gcode/GValue.h"
#include "gcode/ToolpathRenderer.h"

#include <QtMessageHandler>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace DisplayTest;

namespace {

const QColor LineColour{128, 0, 0};
const QColor ArcColour{128, 128, 0};
const QColor Red{255, 0, 0};
const QColor Grey{128, 128, 128};

TEST(DisplayRendererTest, nearestSendsExactHalvesToTheEvenNeighbour) {
    const struct {
        double value;
        int expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {147.6, 148}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ToolpathRenderer::nearest(c.value), c.expected);
    }
}

// 408 x 308 picture, extents 0 to 10: 29.6 pixels a unit, the square centred.
TEST(DisplayRendererTest, workedExampleScalesAndCentresTheSquare) {
    PreviewHarness h;
    h.preview->DisplayController(dataFile(QStringLiteral("square.tap")));
    const TGValue &pos = h.preview->CurPos();
    EXPECT_DOUBLE_EQ(pos.MaxZoomX, 29.6);
    EXPECT_DOUBLE_EQ(pos.MaxZoomY, 29.6);
    EXPECT_NEAR(pos.moreX, 148, 1e-9);
    EXPECT_NEAR(pos.lessY, -148, 1e-9);
    EXPECT_EQ(h.pixelOf(0, 0), QPoint(52, 298));
    EXPECT_EQ(h.pixelOf(10, 10), QPoint(348, 2));

    const QImage &image = h.image();
    ASSERT_EQ(image.size(), QSize(408, 308));
    for (QPoint edge : {QPoint(200, 298), QPoint(348, 150), QPoint(200, 2), QPoint(52, 150)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y()).toStdString());
        EXPECT_EQ(image.pixelColor(edge), LineColour);
    }
    EXPECT_EQ(image.pixelColor(200, 150), White);
    EXPECT_EQ(image.pixelColor(30, 150), White);
    // The crosshairs sit on the origin, 2 pixels in from the picture's corner.
    EXPECT_EQ(h.preview->xCrosshairLeft, 54);
    EXPECT_EQ(h.preview->yCrosshairTop, 300);
}

TEST(DisplayRendererTest, sizeOfAnAxisFollowsItsExtents) {
    const struct {
        const char *name;
        QByteArray file;
        double sizeX;
        double minX;
        double maxX;
    } cases[] = {
        // Only positive values raise the maximum: it stays unseen and becomes 1.
        {"negative only", "G0 X-10 Y1\nG1 X-4 Y2\n", 11, -10, 1},
        // One X throughout: 5 +- the larger depth 3 spans 2..8, and a range above zero counts from 0.
        {"X constant takes Z", "G0 X5 Y0 Z2\nG1 X5 Y10 Z-3\n", 8, 5, 5},
        {"X zero everywhere", "G0 X0 Y0\nG1 X0 Y10\n", 1, 0, 1},
        {"positive range includes zero", "G0 X2 Y0\nG1 X8 Y10\n", 8, 2, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        h.show(c.file);
        EXPECT_DOUBLE_EQ(h.preview->sizeX, c.sizeX);
        EXPECT_DOUBLE_EQ(h.preview->CurPos().MinTravel[0], c.minX);
        EXPECT_DOUBLE_EQ(h.preview->CurPos().MaxTravel[0], c.maxX);
    }
}

TEST(DisplayRendererTest, negativeOnlyToolpathIsShiftedIntoThePicture) {
    PreviewHarness h;
    h.show("G0 X-10 Y-10\nG1 X-1 Y-10\nG1 X-1 Y-1\n");
    // X spans -10..1, Y -10..1: both ends inside the drawable area, centred.
    const QPoint low = h.pixelOf(-10, -10);
    const QPoint high = h.pixelOf(1, 1);
    EXPECT_EQ(low.x() + high.x(), 400);
    EXPECT_EQ(low.y() + high.y(), 300);
    EXPECT_EQ(h.image().pixelColor(h.pixelOf(-5, -10)), LineColour);
}

TEST(DisplayRendererTest, rapidMovesAreDrawnOnlyBelowZeroAfterTheStartLine) {
    const struct {
        const char *file;
        QColor middle;
    } cases[] = {{"rapid_after_start.tap", Red}, {"rapid_at_zero_depth.tap", White}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        PreviewHarness h;
        h.preview->DisplayController(dataFile(QString::fromLatin1(c.file)));
        EXPECT_EQ(h.image().pixelColor(200, 150), c.middle);
        // The feed move after it is drawn either way.
        EXPECT_EQ(h.image().pixelColor(200, 2), LineColour);
    }
}

// Extents 0..10 put the centre (5, 5) on pixel (200, 150); radius 5 is 148 pixels.
QByteArray arcFile(const char *arcLine, double startDegrees) {
    const double s = startDegrees * std::numbers::pi / 180;
    return QStringLiteral("G0 X0 Y0\nG0 X10 Y10\nG0 X%1 Y%2\n%3\n")
        .arg(5 + 5 * std::cos(s), 0, 'f', 6)
        .arg(5 + 5 * std::sin(s), 0, 'f', 6)
        .arg(QString::fromLatin1(arcLine))
        .toLatin1();
}

QString arcLine(int g, double startDegrees, double endDegrees) {
    const double s = startDegrees * std::numbers::pi / 180;
    const double e = endDegrees * std::numbers::pi / 180;
    return QStringLiteral("G%1 X%2 Y%3 I%4 J%5")
        .arg(g)
        .arg(5 + 5 * std::cos(e), 0, 'f', 6)
        .arg(5 + 5 * std::sin(e), 0, 'f', 6)
        .arg(-5 * std::cos(s), 0, 'f', 6)
        .arg(-5 * std::sin(s), 0, 'f', 6);
}

TEST(DisplayRendererTest, arcsFollowTheAngleArcRule) {
    const QPoint at0(348, 150), at90(200, 2), at180(52, 150), at270(200, 298);
    const struct {
        const char *name;
        int g;
        double start;
        double end;
        std::vector<QPoint> drawn;
        std::vector<QPoint> blank;
    } cases[] = {
        // Clockwise across 0 degrees: two pieces, 10 down to 0, then 360 down to 350.
        {"G2 10 to 350 through 0", 2, 10, 350, {at0}, {at90, at180, at270}},
        {"G3 350 to 10 through 0", 3, 350, 10, {at0}, {at90, at180, at270}},
        // Clockwise from 350 to 10 is the long way round.
        {"G2 350 to 10 the long way", 2, 350, 10, {at90, at180, at270}, {at0}},
        {"G3 45 to 135 one piece", 3, 45, 135, {at90}, {at0, at180, at270}},
        {"G2 135 to 45 one piece", 2, 135, 45, {at90}, {at0, at180, at270}},
        // Equal angles are a full circle, drawn whole (it was once not drawn at all).
        {"equal angles", 2, 30, 30, {at0, at90, at180, at270}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        h.show(arcFile(arcLine(c.g, c.start, c.end).toLatin1().constData(), c.start));
        for (QPoint p : c.drawn)
            EXPECT_TRUE(colourNear(h.image(), p, ArcColour)) << p.x() << "," << p.y();
        for (QPoint p : c.blank)
            EXPECT_FALSE(colourNear(h.image(), p, ArcColour)) << p.x() << "," << p.y();
    }
}

TEST(DisplayRendererTest, arcEndPointsLieOnTheCircle) {
    PreviewHarness h;
    h.show(arcFile(arcLine(3, 0, 90).toLatin1().constData(), 0));
    EXPECT_TRUE(colourNear(h.image(), QPoint(348, 150), ArcColour));
    EXPECT_TRUE(colourNear(h.image(), QPoint(200, 2), ArcColour));
    // Midway, at 45 degrees.
    EXPECT_TRUE(colourNear(h.image(), QPoint(200 + 105, 150 - 105), ArcColour));
}

// An arc by radius is centred where the controller centres it, on the chord's perpendicular; it
// was once centred on the previous point.
TEST(DisplayRendererTest, arcByRadiusIsCentredAsTheControllerCentresIt) {
    PreviewHarness h;
    h.show("G0 X0 Y0\nG0 X10 Y10\nG0 X5 Y5\nG2 X7 Y5 R1\n");
    // Centre (6, 5), radius 1: clockwise from 180 degrees over the top to 0.
    EXPECT_TRUE(colourNear(h.image(), h.pixelOf(6, 6), ArcColour));
    EXPECT_FALSE(colourNear(h.image(), h.pixelOf(6, 4), ArcColour));
    EXPECT_FALSE(colourNear(h.image(), QPoint(200 + 42, 150 - 42), ArcColour));
}

// A missing Y keeps the machine's Y; the line was once drawn down to Y = 0.
TEST(DisplayRendererTest, lineWithoutYKeepsTheMachinesY) {
    PreviewHarness h;
    h.show("G0 X0 Y0\nG0 X10 Y10\nG0 X0 Y10\nG1 X5\n");
    // From (0, 10) to (5, 10), not to (5, 0).
    EXPECT_TRUE(colourNear(h.image(), h.pixelOf(2.5, 10), LineColour));
    EXPECT_FALSE(colourNear(h.image(), h.pixelOf(2.5, 5), LineColour));
}

class MessageCatcher {
public:
    MessageCatcher() { s_messages.clear(), m_previous = qInstallMessageHandler(&MessageCatcher::handler); }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    static QStringList s_messages;

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &text) {
        s_messages.append(text);
    }
    QtMessageHandler m_previous;
};
QStringList MessageCatcher::s_messages;

TEST(DisplayRendererTest, gridSpacingNotAboveZeroIsRefusedAndLogged) {
    for (double spacing : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(spacing);
        PreviewHarness h;
        h.preview->DisplayController(dataFile(QStringLiteral("square.tap")));
        const QImage before = h.image().copy();
        MessageCatcher catcher;
        EXPECT_FALSE(h.preview->renderer().DrawGridLines(spacing));
        EXPECT_EQ(h.image(), before);
        EXPECT_TRUE(MessageCatcher::s_messages.join(u'\n').contains(QStringLiteral("grid not drawn")));
    }
}

// One inch in the preferences over a millimetre file: lines every 25.4 units.
TEST(DisplayRendererTest, gridInInchesOverAMillimetreFile) {
    PreviewHarness h(EuMillimeter);
    ToolpathHooks hooks;
    hooks.preferences = [] {
        ToolpathPreferences p;
        p.GridLineSpacing = 1.0;
        p.DefaultUnit = UsInches;
        return p;
    };
    h.preview->setHooks(hooks);
    h.show("G0 X0 Y0\nG0 X100 Y100\n");
    ASSERT_TRUE(h.preview->DrawGridLines(true));
    const QImage &image = h.image();
    const int row = 5; // above the toolpath's area
    for (double x : {0.0, 25.4, 50.8, 76.2}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixelColor(h.pixelOf(x, 0).x(), row), Grey);
    }
    EXPECT_NE(image.pixelColor(h.pixelOf(12.7, 0).x(), row), Grey);
    EXPECT_NE(image.pixelColor(h.pixelOf(101.6, 0).x(), row), Grey);
    // Horizontal lines likewise.
    EXPECT_EQ(image.pixelColor(3, h.pixelOf(0, 50.8).y()), Grey);

    // Turning the grid off redraws the picture without it.
    EXPECT_FALSE(h.preview->DrawGridLines(false));
    EXPECT_EQ(countColour(h.image(), Grey), 0);
}

TEST(DisplayRendererTest, zoomScalesAroundTheCentre) {
    PreviewHarness h;
    h.preview->setZoomPercent(95);
    h.preview->DisplayController(dataFile(QStringLiteral("square.tap")));
    EXPECT_DOUBLE_EQ(h.preview->CurPos().MaxZoomX, 29.6 * 0.95);
    const QPoint low = h.pixelOf(0, 0), high = h.pixelOf(10, 10);
    EXPECT_EQ(low.x() + high.x(), 400);
    EXPECT_EQ(low.y() + high.y(), 300);
}

} // namespace
