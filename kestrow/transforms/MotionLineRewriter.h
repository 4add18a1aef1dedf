#pragma once

// Rewrites one motion line of a job so that it reaches a transformed target: the shared half of
// the virtual-table depth correction and the A-axis bending. A transform says which axes it
// changes and maps a point of the path to where the machine must go instead; the rewriter writes
// the line anew around it and keeps everything else the line says.
//
// The new line is: block-delete mark, N word, the line's other G words (G90, G21, G17, ...), the
// motion as G00 to G03, the axis words, the arc's I J K or R, then the line's other words in their
// order (F, S, M, T, ...) and its comments. An axis word is written when the line has it, or when
// the transform changes that axis and its position is known (a line given before any Z knows no
// height to correct, and must not move to one). Absolute lines get absolute words, incremental
// lines the corrected difference; numbers in the line's own unit with four decimals.

#include "gcode/GCodeLineTransforms.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class MotionLineRewriter {
public:
    using Position = MotionLine::Position;
    // Where the machine must go instead of `point` (millimetres in the program's frame).
    using PointMap = std::function<Position(const Position &point)>;

    // An arc turning in a plane that holds a changed axis (a G18 or G19 arc under a depth
    // correction): its ends move by different amounts, so the centre read from the file no longer
    // lies as far from both and the controller would refuse or bend it.
    enum class ArcsAcrossChanges {
        Kept,     // written with the file's centre words
        Refitted, // written with a centre as far from both new ends, as near the moved centre as that allows
    };

    MotionLineRewriter(std::array<bool, 4> changedAxes, PointMap map,
                       ArcsAcrossChanges arcs = ArcsAcrossChanges::Kept);

    QString rewrite(const MotionLine &line) const;

private:
    bool refitsArc(const MotionLine &line) const;
    // The refitted arc's centre words, I J K as the line's centre mode and unit say.
    QStringList refittedCentre(const MotionLine &line) const;

    std::array<bool, 4> m_changed;
    PointMap m_map;
    ArcsAcrossChanges m_arcs;
};
