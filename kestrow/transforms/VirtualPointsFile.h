#pragma once

// The stored virtual-table points ("vtc.kvx" and its presets): five lines "X=x Y=y Z=z" in
// millimetres with eight decimals, in the order of TAxesLocation, ending with CR LF.

#include "transforms/Triangles.h"

#include <QString>

#include <functional>

class VirtualPointsFile {
public:
    // The shortest line the writer produces ("X=0.00000000 Y=0.00000000 Z=0.00000000"): a first
    // line shorter than this is no file of ours.
    static constexpr int ShortestLine = 38;

    enum class Outcome {
        Missing,                  // no file: nothing changed
        DeletedShortFirstLine,    // deleted, nothing read
        DeletedLineWithoutEquals, // deleted; the lines before it were read
        Read,
    };

    // One line as a point (getGCode): X, Y, Z and A words "L=value"; anything else is ignored.
    static TAxes readPoint(const QString &line);
    // One point as a line of the file (A is not stored).
    static QString pointLine(const TAxes &point);
    // Replaces the file with the five points; throws Exception naming the file on failure.
    static void write(const QString &path, const TVirtualAxes &points);
    // Hands each line to `take(line, index)` from the first; deletes a file that is not ours.
    static Outcome load(const QString &path, const std::function<void(const QString &, int)> &take);
};
