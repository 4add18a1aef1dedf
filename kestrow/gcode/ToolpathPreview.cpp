/*
 * Loads a G-code file into m_lines and shows it by running passes of m_reader over those lines,
 * each calling back once per block so that m_renderer can draw it into the bitmap. A load first
 * runs a pass that does not draw, with ScanSetupComplete false, to measure travel and path
 * extents. It may then run one more pass for the unrolled view, then runs the drawn passes.
 * m_inPass marks a pass under way: while it is set, redraw and grid requests only set
 * m_redrawWanted, and a new load or pathSegments throws. Each hook is optional and is tested
 * before every call.
 */
#include "gcode/ToolpathPreview.h"

#include "gcode/GCodeLog.h"
#include "gcode/KVX.h"
#include "gcode/PrefixedError.h"

#include <QScopeGuard>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <exception>

// m_reader is declared, and so built, before m_renderer, so the reader's CurPos and path table
// already exist when the renderer binds references to them.
ToolpathPreview::ToolpathPreview(TKVX &kvx)
    : m_kvx(kvx)
    , m_reader(kvx)
    , m_renderer(m_reader.CurPos, m_reader.path()) {
    m_reader.setLines(&m_lines);
}

ToolpathPreview::~ToolpathPreview() = default;

void ToolpathPreview::setHooks(ToolpathHooks hooks) {
    m_hooks = std::move(hooks);
    // Passes that must not feed the transforms swap them out and restore m_hooks.transforms
    // afterwards, so this is the value they return to.
    m_reader.setTransforms(m_hooks.transforms);
    m_reader.setUpdateUnits(m_hooks.UpdateUnits);
}

ToolpathPreferences ToolpathPreview::preferences() const {
    // Without the hook: line and arc colours from fromStoredColor, and a spacing of 1.0 in inches.
    return m_hooks.preferences ? m_hooks.preferences() : ToolpathPreferences{};
}

void ToolpathPreview::DisplayController(const QString &pFile) {
    // A load would clear m_lines while the running pass still reads them.
    if (m_inPass)
        throw Exception(QStringLiteral("Another job is still being read: ") + pFile +
                        QStringLiteral(" was not loaded."));
    // Errors here skip the working files.
    DisplayController1(pFile);
    std::exception_ptr failure;
    try {
        // Any error from either drawn pass, checkVirtual or UpdateUnits is held in failure so that
        // the working files are still written before it comes out.
        DisplayController2();
        if (m_hooks.checkVirtual)
            m_hooks.checkVirtual();
        DisplayController2();
        if (m_hooks.UpdateUnits)
            m_hooks.UpdateUnits();
    } catch (...) {
        failure = std::current_exception();
    }
    // The working files follow the file just read, whether or not its drawing got through.
    try {
        if (m_hooks.writeWorkingFiles)
            m_hooks.writeWorkingFiles(!failure);
    } catch (...) {
        // When the display already failed, its error wins and this one is only logged.
        if (!failure)
            throw;
        qCWarning(lcGCode) << "writing the working files failed after a display error";
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ToolpathPreview::DisplayController1(const QString &pFile) {
    // False makes the next FastDisplay the measuring pass that does not draw.
    m_reader.ScanSetupComplete = false;
    ResetForNewFile();
    m_lines.clear();
    m_lines.loadFromFile(pFile, m_hooks.keepAnswering);
    qCDebug(lcGCode) << "loaded" << m_lines.count() << "lines from" << pFile;
    if (m_hooks.showLines)
        m_hooks.showLines(m_lines);
    FastDisplay();
    // Saved before applyUnroll can overwrite CurPos's X and Y extents with the unrolled ones.
    m_fileTravel.min = CurPos().MinTravel;
    m_fileTravel.max = CurPos().MaxTravel;
    applyUnroll();
    m_reader.ScanSetupComplete = true;
    // Called after applyUnroll, so an unrolled picture reports its unrolled size.
    setMaxValues();
}

void ToolpathPreview::DisplayController2() {
    FileIsViewable = true;
    FastDisplay();
}

void ToolpathPreview::ResetForNewFile() {
    // A new job is first seen whole.
    m_renderer.fitView();
    m_materialSize = QStringLiteral("NA");
    ZeroLocation = NoZero;
    scrcX = scrcY = 0;
    m_reader.resetForNewFile();
}

void ToolpathPreview::FastDisplay() {
    if (m_inPass) {
        m_redrawWanted = true;
        return;
    }
    // The loop repeats only for drawn passes; a request made during the measuring pass is left to
    // the drawn passes that follow.
    do {
        m_redrawWanted = false;
        drawPass();
    } while (m_redrawWanted && m_reader.ScanSetupComplete);
}

void ToolpathPreview::drawPass() {
    // Read once, so the pass keeps its kind even if ScanSetupComplete changes during it.
    const bool drawing = m_reader.ScanSetupComplete;
    if (m_hooks.machineZero)
        m_reader.setMachineZero(m_hooks.machineZero().value_or(PathInterpreter::Position{}));
    m_inPass = true;
    const auto passOver = qScopeGuard([this] { m_inPass = false; });
    const int total = m_lines.count();
    // Guards run in reverse order, so this one runs first: the tick is cleared and passEnded is
    // called while m_inPass is still true.
    const auto tickOver = qScopeGuard([this] {
        m_reader.setLineTick({});
        if (m_hooks.passEnded)
            m_hooks.passEnded();
    });
    if (m_hooks.passProgress) {
        m_hooks.passProgress(0, total);
        m_reader.setLineTick([this, total](int read) { m_hooks.passProgress(read, total); });
    }
    try {
        if (drawing) {
            const ToolpathPreferences prefs = preferences();
            m_renderer.setColors(prefs.ColorLine, prefs.ColorArc);
            // A fresh bitmap on every drawn pass, which is why setPictureSize waits for the next
            // one.
            m_renderer.resetBitmap(m_pictureSize);
        }
        // Restored before and after readPass: the renderer sizes the picture at the first block,
        // and reading widens CurPos again.
        if (drawing)
            useUnrolledTravel();
        // The load's first pass (the one that does not draw) finds where the moves go; the drawn
        // passes and every redraw after it read the same file and need not walk them again.
        const bool measuring = !drawing;
        // Reset first, so that a failed pass or a job without moves leaves none.
        if (measuring)
            m_pathExtents.reset();
        std::optional<PathExtents> extents;
        PathInterpreter::Position at{};
        // The first point sets both corners; later ones widen each axis. For example, (1,2,0) then
        // (-3,5,1) give min (-3,2,0) and max (1,5,1).
        const auto include = [&extents](const PathInterpreter::Position &p) {
            if (!extents) {
                extents = PathExtents{{p[0], p[1], p[2]}, {p[0], p[1], p[2]}};
                return;
            }
            for (std::size_t a = 0; a < 3; ++a) {
                extents->min[a] = std::min(extents->min[a], p[a]);
                extents->max[a] = std::max(extents->max[a], p[a]);
            }
        };
        // The path table holds only this block's moves, indexed 0 to last-first. at carries the
        // position across blocks.
        m_reader.readPass([this, drawing, measuring, total, &at, &include](int first, int last) {
            const PathTable &path = m_reader.path();
            for (int i = 0; measuring && i <= last - first; ++i) {
                path.forEachMove(i, [&](const PathMove &move) {
                    if (move.kind != PathMove::Kind::Arc)
                        include(move.end);
                    else
                        PathInterpreter::cut(at, move, include);
                    at = move.end;
                });
            }
            if (drawing)
                m_renderer.DisplayCutImage(first, last);
            if (m_hooks.passProgress)
                m_hooks.passProgress(last + 1, total);
        });
        if (drawing)
            useUnrolledTravel();
        if (measuring)
            m_pathExtents = extents;
    } catch (...) {
        // The canvas is released before the crosshairs are set. Their failure is only logged, so
        // the pass's own error is the one passed to PrefixedError::rethrow.
        m_renderer.finishDrawing();
        try {
            if (drawing) {
                setXcrosshair();
                setYcrosshair();
            }
        } catch (const std::exception &e) {
            qCWarning(lcGCode) << "crosshairs not placed after a display error:" << e.what();
        }
        PrefixedError::rethrow(QStringLiteral("Error in FastDisplay. "));
    }
    m_renderer.finishDrawing();
    if (drawing && m_hooks.virtualMesh) {
        if (const auto mesh = m_hooks.virtualMesh()) {
            const double unit = m_reader.path().displayUnitMm;
            std::array<QPointF, 5> points;
            for (std::size_t i = 0; i < 5; ++i)
                points[i] = QPointF((*mesh)[i][0] / unit, (*mesh)[i][1] / unit);
            m_renderer.drawMesh(points);
        }
    }
    // Where the machine can reach: a job drawn across the line does not fit with this zero.
    if (drawing && m_hooks.machineTravel) {
        if (const auto travel = m_hooks.machineTravel()) {
            const double unit = m_reader.path().displayUnitMm;
            // travel holds low X, low Y, high X and high Y in millimetres.
            m_renderer.drawTravel(QPointF((*travel)[0] / unit, (*travel)[1] / unit),
                                  QPointF((*travel)[2] / unit, (*travel)[3] / unit));
        }
    }
    scrcX = m_renderer.scrcX;
    scrcY = m_renderer.scrcY;
    try {
        if (drawing) {
            setXcrosshair();
            setYcrosshair();
        }
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in FastDisplay. "));
    }
}

std::vector<PathSegment> ToolpathPreview::pathSegments() {
    if (m_inPass)
        throw Exception(
            QStringLiteral("The job is still being read; try again when its picture is complete."));
    std::vector<PathSegment> segments;
    GCodeLineTransforms *const transforms = m_hooks.transforms;
    // Transforms are off for this pass and restored on both exits.
    m_reader.setTransforms(nullptr);
    try {
        PathInterpreter::Position at{};
        m_reader.readPass([&](int first, int last) {
            const PathTable &path = m_reader.path();
            const double unit = path.displayUnitMm;
            for (int i = 0; i <= last - first; ++i) {
                path.forEachMove(i, [&](const PathMove &move) {
                    PathInterpreter::cut(at, move, [&](const PathInterpreter::Position &end) {
                        // The 1-based file line is first + i + 1. X, Y and Z are divided into the
                        // picture's unit, and A is kept.
                        segments.push_back({first + i + 1,
                                            move.kind == PathMove::Kind::Rapid,
                                            {end[0] / unit, end[1] / unit, end[2] / unit, end[3]}});
                    });
                    at = move.end;
                });
            }
        });
    } catch (...) {
        m_reader.setTransforms(transforms);
        throw;
    }
    m_reader.setTransforms(transforms);
    return segments;
}

void ToolpathPreview::setXcrosshair() {
    try {
        xCrosshairLeft = m_renderer.CalcXCrosshairLeft(0);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in DisplayYLine. "));
    }
}

void ToolpathPreview::setYcrosshair() {
    try {
        yCrosshairTop = m_renderer.CalcYCrosshairTop(0);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in DisplayXLine. "));
    }
}

namespace {

// A size measured from the toolpath carries the binary noise of its sums (16.509999999999998):
// four decimals are finer than any router cuts, and a group separator reads like a second number
// in "X=1,234.5".
QString materialSizeNumber(double value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Rounds 16.509999999999998 to 16.51. Also, -0.00001 rounds to -0.0, which compares equal to 0
    // and prints as 0 rather than -0.
    const double rounded = std::round(value * 1e4) / 1e4;
    return locale.toString(rounded == 0 ? 0.0 : rounded, 'f', QLocale::FloatingPointShortest);
}

} // namespace

void ToolpathPreview::setMaxValues() {
    try {
        // CalcSize also replaces unseen extents and sets zeroOffset in CurPos.
        sizeX = m_renderer.CalcSize(0);
        sizeY = m_renderer.CalcSize(1);
        const QString &origin = m_reader.Origin;
        // Any other Origin text, empty included, gives ZeroCenter.
        if (origin == QLatin1String("Bottom Left Corner"))
            ZeroLocation = ZeroFrontLeft;
        else if (origin == QLatin1String("Bottom Right Corner"))
            ZeroLocation = ZeroFrontRight;
        else if (origin == QLatin1String("Top Left Corner"))
            ZeroLocation = ZeroTopLeft;
        else if (origin == QLatin1String("Top Right Corner"))
            ZeroLocation = ZeroTopRight;
        else
            ZeroLocation = ZeroCenter;
        // The header's size wins if either value is positive: OriginX 0 and OriginY 12 give "X=0
        // Y=12".
        const bool fromHeader = m_reader.OriginX > 0 || m_reader.OriginY > 0;
        const double a = fromHeader ? m_reader.OriginX : sizeX;
        const double b = fromHeader ? m_reader.OriginY : sizeY;
        m_materialSize =
            QStringLiteral("X=") + materialSizeNumber(a) + QStringLiteral(" Y=") + materialSizeNumber(b);
    } catch (...) {
        PrefixedError::rethrow(QStringLiteral("Error in ProcessFile. "));
    }
}

double ToolpathPreview::gridSpacing() const {
    const ToolpathPreferences prefs = preferences();
    double d = prefs.GridLineSpacing;
    // The spacing is stored in the preferences' unit; the picture is in the file's display unit.
    if (m_kvx.UnitSize == EuMillimeter && prefs.DefaultUnit == UsInches)
        d *= 25.4;
    else if (m_kvx.UnitSize == UsInches && prefs.DefaultUnit == EuMillimeter)
        d /= 25.4;
    return d;
}

bool ToolpathPreview::DrawGridLines(bool useGridLines) {
    if (m_inPass) {
        // Drawn with the picture once the pass under way is done.
        m_redrawWanted = true;
        return false;
    }
    // The grid is drawn over the bitmap, so turning it off takes a fresh picture.
    if (!useGridLines) {
        FastDisplay();
        return false;
    }
    // False when the renderer refuses the spacing: not positive, or over 100000 lines on an axis.
    return m_renderer.DrawGridLines(gridSpacing());
}

void ToolpathPreview::applyUnroll() {
    // Cleared first, so a load without a lathe diameter draws flat with no unrolled extents.
    m_renderer.setUnroll(std::nullopt);
    m_unrolledTravel.reset();
    const double lathe = m_hooks.unrolledDiameterMm ? m_hooks.unrolledDiameterMm() : 0.0;
    // Also returns on NaN.
    if (!(lathe > 0))
        return;
    // The diameter named by the file's header wins over the lathe's.
    const double diameter = m_reader.Dia > 0 ? m_reader.Dia * m_reader.path().displayUnitMm : lathe;
    // The length axis as the A-axis rewrite picks it: the file's longer one of X and Y.
    const auto lowered = [](double v) { return v > 499 ? -1.0 : v; };
    const auto raised = [](double v) { return v < -499 ? 1.0 : v; };
    const FileTravel &t = m_fileTravel;
    const bool alongY = raised(t.max[1]) - lowered(t.min[1]) > raised(t.max[0]) - lowered(t.min[0]);
    // π·d/360 is the arc length of one degree of A: about 0.443 mm for 50.8 mm.
    const ToolpathRenderer::Unroll unroll{alongY ? 1 : 0, std::numbers::pi * diameter / 360.0};

    // The picture's extents are the unrolled path's: one more pass over the file finds them.
    std::array<double, 2> low{TGValue::NoExtentMin, TGValue::NoExtentMin};
    std::array<double, 2> high{TGValue::NoExtentMax, TGValue::NoExtentMax};
    GCodeLineTransforms *const transforms = m_hooks.transforms;
    m_reader.setTransforms(nullptr);
    try {
        m_reader.readPass([&](int first, int last) {
            const PathTable &path = m_reader.path();
            for (int i = 0; i <= last - first; ++i) {
                path.forEachMove(i, [&](const PathMove &move) {
                    const std::array<double, 2> p = ToolpathRenderer::unrolled(unroll, move.end);
                    for (std::size_t a = 0; a < 2; ++a) {
                        // Back to file units, like CurPos's extents.
                        low[a] = std::min(low[a], p[a] / path.displayUnitMm);
                        high[a] = std::max(high[a], p[a] / path.displayUnitMm);
                    }
                });
            }
        });
    } catch (...) {
        m_reader.setTransforms(transforms);
        throw;
    }
    m_reader.setTransforms(transforms);
    m_unrolledTravel = {low[0], high[0], low[1], high[1]};
    // The renderer unrolls only once the unrolled extents are known.
    m_renderer.setUnroll(unroll);
    useUnrolledTravel();
}

void ToolpathPreview::useUnrolledTravel() {
    // Every pass widens the extents by the file's own X and Y again: the picture keeps the unrolled ones.
    if (!m_unrolledTravel)
        return;
    const std::array<double, 4> &t = *m_unrolledTravel;
    // Only X and Y are replaced; Z keeps the file's own extents.
    CurPos().MinTravel[0] = t[0];
    CurPos().MaxTravel[0] = t[1];
    CurPos().MinTravel[1] = t[2];
    CurPos().MaxTravel[1] = t[3];
}
