// The preview's own line raster against the toolkit's painter: real files and a generated CAM file
// are drawn by the preview, then drawn again from the same moves with QPainter's lines and arcs (the
// way the preview drew before it set its own pixels), and every drawn pixel of either picture must
// have its colour within one pixel in the other.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "support/Corpus.h"

#include "gcode/GValue.h"
#include "gcode/PathTable.h"
#include "gcode/PenCanvas.h"
#include "gcode/ToolpathRenderer.h"
#include "gcode/Utils.h"

#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

using namespace DisplayTest;

namespace {

QPoint pixel(double x, double y) {
    return {ToolpathRenderer::nearest(x), ToolpathRenderer::nearest(y)};
}

// The preview's last pass drawn again, move by move, with the painter's own primitives: a line
// per straight move and QPainter::drawArc per arc in the XY plane.
QImage paintedByThePainter(ToolpathPreview &preview) {
    const ToolpathRenderer &r = preview.renderer();
    QImage image(preview.Bitmap().size(), QImage::Format_RGB32);
    image.fill(ToolpathRenderer::BackgroundColor);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto pen = [&](const QColor &c) { painter.setPen(QPen(c, 0)); };
    QPoint cur;
    const auto lineTo = [&](QPoint p) {
        if (p != cur)
            painter.drawLine(cur, p);
        cur = p;
    };
    PathInterpreter::Position at{};
    double xImage = 0, yImage = 0;
    const TGValue &pos = preview.CurPos();
    const PathTable &path = preview.reader().path();
    preview.reader().readPass([&](int first, int last) {
        if (last <= first)
            return;
        if (first == 0) {
            at = {};
            xImage = r.CalcX(0);
            yImage = r.CalcY(0);
            cur = pixel(xImage, yImage);
        }
        const bool drawRapids = pos.Z != 0;
        const double unit = path.displayUnitMm;
        for (int i = 0; i <= last - first; ++i) {
            const PathMove &move = path.moves[static_cast<std::size_t>(i)];
            if (move.kind == PathMove::Kind::None)
                continue;
            const double px = r.CalcX(move.end[0] / unit), py = r.CalcY(move.end[1] / unit);
            const QPoint p = pixel(px, py);
            if (move.kind == PathMove::Kind::Rapid) {
                pen(ToolpathRenderer::RapidColor);
                if (drawRapids && pos.startline < first + i)
                    lineTo(p);
                cur = p;
            } else if (move.kind == PathMove::Kind::Feed) {
                pen(r.lineColor());
                lineTo(p);
            } else {
                const PathArc arc = PathInterpreter::arcOf(at, move);
                cur = pixel(xImage, yImage);
                pen(r.arcColor());
                if (move.plane == 17) {
                    const double cx = r.CalcX(arc.cu / unit), cy = r.CalcY(arc.cv / unit);
                    const double radius =
                        ToolpathRenderer::nearest(TUtils::Distance2d(cx, cy, xImage, yImage));
                    const QPoint centre = pixel(cx, cy);
                    lineTo({static_cast<int>(std::lround(centre.x() + radius * std::cos(arc.a0))),
                            static_cast<int>(std::lround(centre.y() - radius * std::sin(arc.a0)))});
                    constexpr double toSixteenths = 16 * 180.0 / std::numbers::pi;
                    if (radius > 0 && arc.sweep != 0)
                        painter.drawArc(
                            QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                            static_cast<int>(std::lround(arc.a0 * toSixteenths)),
                            static_cast<int>(std::lround(arc.sweep * toSixteenths)));
                } else {
                    const double radiusPixels = std::max(arc.r0, arc.r1) / unit * pos.MaxZoomX * r.viewZoom();
                    const int pieces = PenCanvas::chordsFor(radiusPixels, arc.sweep);
                    const auto U = static_cast<std::size_t>(arc.u), V = static_cast<std::size_t>(arc.v),
                               N = static_cast<std::size_t>(arc.n);
                    for (int k = 1; k < pieces; ++k) {
                        const double f = double(k) / pieces;
                        const double radius = arc.r0 + (arc.r1 - arc.r0) * f;
                        PathInterpreter::Position q = at;
                        q[U] = arc.cu + radius * std::cos(arc.a0 + arc.sweep * f);
                        q[V] = arc.cv + radius * std::sin(arc.a0 + arc.sweep * f);
                        q[N] = at[N] + (move.end[N] - at[N]) * f;
                        lineTo(pixel(r.CalcX(q[0] / unit), r.CalcY(q[1] / unit)));
                    }
                    lineTo(p);
                }
                cur = p;
            }
            at = move.end;
            xImage = px;
            yImage = py;
        }
    });
    return image;
}

// Drawn pixels of `a` with no drawn pixel within one pixel in `b` (`anyColour`), or none of their
// own colour. The two outermost rings of pixels are left out: there each draws a move that leaves
// the picture from its own cut at the edge.
int strays(const QImage &a, const QImage &b, bool anyColour) {
    const QRgb background = ToolpathRenderer::BackgroundColor.rgb();
    int n = 0;
    for (int y = 2; y + 2 < a.height(); ++y)
        for (int x = 2; x + 2 < a.width(); ++x) {
            const QRgb c = a.pixel(x, y);
            if (c == background)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    if (b.rect().contains(q)) {
                        const QRgb d = b.pixel(q);
                        near = anyColour ? d != background : d == c;
                    }
                }
            n += !near;
        }
    return n;
}

int drawn(const QImage &image) {
    return image.width() * image.height() - countColour(image, ToolpathRenderer::BackgroundColor);
}

void expectSamePicture(ToolpathPreview &preview, const QString &what) {
    SCOPED_TRACE(what.toStdString());
    const QImage own = preview.Bitmap().convertToFormat(QImage::Format_RGB32);
    const QImage painted = paintedByThePainter(preview);
    const int ownDrawn = drawn(own), paintedDrawn = drawn(painted);
    ASSERT_GT(paintedDrawn, 100) << "the file draws next to nothing; it shows no difference";
    // The path: not a pixel off by more than one.
    EXPECT_EQ(strays(own, painted, true), 0) << "of " << ownDrawn << " drawn pixels";
    EXPECT_EQ(strays(painted, own, true), 0) << "of " << paintedDrawn << " painted pixels";
    // The colours: the painter strokes an arc up to half a pixel beside where its own lines would
    // run, so where an arc and a straight move share pixels the later one covers different pixels
    // in the two pictures; elsewhere every pixel's colour is within one pixel.
    EXPECT_LE(strays(own, painted, false), ownDrawn * 3 / 100) << "of " << ownDrawn << " drawn pixels";
    EXPECT_LE(strays(painted, own, false), paintedDrawn * 3 / 100)
        << "of " << paintedDrawn << " painted pixels";
}

TEST(DisplayPictureTest, realFilesLookAsThePainterDrewThem) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    auto previous = Dialogs::install(std::make_unique<AcceptAllDialogs>());
    // Arcs in every plane, pockets of full circles, gears and long mixed CAM output.
    for (const char *name :
         {"ugs/Gates_combined_R12.nc", "ugs/ordbot_handle.nc", "sergeypopov-cnc/External_gear_pin.nc",
          "linuxcnc/tort.ngc", "gsender/demo.gcode"}) {
        PreviewHarness h;
        h.preview->DisplayController(QStringLiteral(KESTROW_CORPUS_DIR "/") + QLatin1String(name));
        expectSamePicture(*h.preview, QLatin1String(name));
    }
    Dialogs::install(std::move(previous));
}

TEST(DisplayPictureTest, generatedCamFileLooksAsThePainterDrewIt) {
    const QString generator = QStringLiteral(KESTROW_CORPUS_DIR "/../../bench/gen_gcode.py");
    if (!std::filesystem::is_regular_file(generator.toStdString()))
        GTEST_SKIP() << "the benchmark files' generator is not here (" << generator.toStdString() << ")";
    auto previous = Dialogs::install(std::make_unique<AcceptAllDialogs>());
    for (const char *mix : {"mixed", "2d"}) {
        PreviewHarness h;
        const QString path = h.dir.filePath(QStringLiteral("generated.tap"));
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {generator, QStringLiteral("--lines"), QStringLiteral("30000"), QStringLiteral("--seed"),
                      QStringLiteral("1"), QStringLiteral("--mix"), QLatin1String(mix),
                      QStringLiteral("--out"), path});
        ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
            << python.readAllStandardError().toStdString();
        h.preview->DisplayController(path);
        expectSamePicture(*h.preview, QLatin1String(mix));
        // Zoomed in, most arcs lie off the picture and their circles reach far past it.
        h.preview->renderer().zoomView(QPointF(200, 150), 40);
        h.preview->FastDisplay();
        expectSamePicture(*h.preview, QLatin1String(mix) + QStringLiteral(" zoomed in"));
    }
    Dialogs::install(std::move(previous));
}

} // namespace
