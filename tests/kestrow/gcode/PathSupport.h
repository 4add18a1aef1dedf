/*
 * Runs the controller's compiler on a G-code file with `--path`, parses what it prints into a list
 * of path segments, and compares a preview's segments with that list, move by move. `compiledPath`
 * reads standard output line by line and only counts the file as accepted when every line parsed
 * and the process exited normally with code 0. `pathDifferences` brings the compiled ends into the
 * preview's unit by dividing X, Y and Z by `unitMm`, leaves A alone, and allows each end a
 * millionth of that unit.
 */
#pragma once

// The controller's compiled path of a file, as `drovogcodecompiler --path FILE` prints it, and the
// comparison of a preview's path with it.

#include "gcode/ToolpathPreview.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace PathTest {

// `accepted` stays false on every early return, so a timeout, an error line or an unreadable line
// all count as a refusal.
struct CompiledPath {
    bool accepted = false;
    // The compiler's word when it refused the file.
    QString error;
    // Ends in millimetres (A in degrees).
    std::vector<PathSegment> segments;
};

inline CompiledPath compiledPath(const QString &file) {
    CompiledPath result;
    QProcess compiler;
    compiler.start(QStringLiteral(KESTROW_BIN_DIR "/drovogcodecompiler"), {QStringLiteral("--path"), file});
    // Waits up to 120000 ms, two minutes; on a timeout nothing printed so far is parsed.
    if (!compiler.waitForFinished(120000)) {
        result.error = QStringLiteral("the compiler did not finish");
        return result;
    }
    const QByteArray out = compiler.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        // An error line ends the parse at once, whatever the exit code would have been.
        if (line.startsWith("error ")) {
            result.error = QString::fromUtf8(line);
            return result;
        }
        if (line.isEmpty() || line.startsWith("done "))
            continue;
        const QList<QByteArray> words = line.split(' ');
        // Each move line holds six words: source line, kind, then the four ends, copied into
        // `end[0..3]`.
        if (words.size() != 6) {
            result.error = QStringLiteral("unreadable line: ") + QString::fromUtf8(line);
            return result;
        }
        PathSegment s;
        s.line = words[0].toInt();
        // Any kind word other than "rapid" counts as a feed move.
        s.rapid = words[1] == "rapid";
        for (int a = 0; a < 4; ++a)
            s.end[static_cast<std::size_t>(a)] = words[a + 2].toDouble();
        result.segments.push_back(s);
    }
    result.accepted = compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0;
    return result;
}

// Every difference between the preview's path (in the picture's unit) and the compiler's (in
// millimetres, converted with `unitMm`), described; at most `limit` of them.
inline QStringList pathDifferences(const std::vector<PathSegment> &preview,
                                   const std::vector<PathSegment> &compiled, double unitMm, int limit = 5) {
    QStringList differences;
    // A count mismatch is reported first and uses up one of the `limit` entries; only the common
    // leading moves are compared after it.
    if (preview.size() != compiled.size())
        differences.append(
            QStringLiteral("%1 moves in the preview, %2 compiled").arg(preview.size()).arg(compiled.size()));
    const std::size_t n = std::min(preview.size(), compiled.size());
    for (std::size_t i = 0; i < n && differences.size() < limit; ++i) {
        const PathSegment &p = preview[i];
        const PathSegment &c = compiled[i];
        bool same = p.line == c.line && p.rapid == c.rapid;
        for (std::size_t a = 0; a < 4; ++a) {
            // Axis 3 is A in degrees and is not converted; for example, a compiled X of 25.4 mm
            // with `unitMm` 25.4 expects 1.0 in the preview.
            const double expected = a == 3 ? c.end[a] : c.end[a] / unitMm;
            same = same && std::fabs(p.end[a] - expected) <= 1e-6;
        }
        if (!same)
            differences.append(
                QStringLiteral("move %1: preview line %2 %3 (%4, %5, %6, %7), compiled line %8 %9 "
                               "(%10, %11, %12, %13) mm")
                    .arg(i)
                    .arg(p.line)
                    .arg(p.rapid ? "rapid" : "feed")
                    .arg(p.end[0], 0, 'f', 7)
                    .arg(p.end[1], 0, 'f', 7)
                    .arg(p.end[2], 0, 'f', 7)
                    .arg(p.end[3], 0, 'f', 7)
                    .arg(c.line)
                    .arg(c.rapid ? "rapid" : "feed")
                    .arg(c.end[0], 0, 'f', 7)
                    .arg(c.end[1], 0, 'f', 7)
                    .arg(c.end[2], 0, 'f', 7)
                    .arg(c.end[3], 0, 'f', 7));
    }
    return differences;
}

} // namespace PathTest
