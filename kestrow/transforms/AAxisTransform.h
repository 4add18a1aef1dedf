#pragma once

// The A-axis rewrite of one motion line: the file's length axis is laid along the lathe's probed
// line, the depth is measured from the lathe's axis along the router's tool axis, and A is
// carried over (mirrored when asked). Which file axis is the length and which the depth follows
// from the file's extents and the way the lathe and the router are mounted.

#include "core/GlobalObjects.h"
#include "gcode/GCodeLineTransforms.h"
#include "settings/PreferencesTypes.h"

#include <QString>

class TLineAAxis;

class AAxisTransform {
public:
    struct Setup {
        TMountPosition mount = UnMounted;
        TRouterPosition router = NoRouter;
        bool mirror = false;
        // LatheCutDepthOffset, read in the file's unit.
        double cutDepthOffset = 0;
        // The job's start point (machine coordinates, mm).
        TAxes runOffset{};
    };
    // The travel extents of the whole file as the header pass found them, in the file's unit, with
    // the marks of an axis never seen (500 / -500).
    struct Extents {
        double minX = 500, maxX = -500;
        double minY = 500, maxY = -500;
        double maxZ = -500;
    };

    explicit AAxisTransform(TLineAAxis &line)
        : m_line(line) {}

    // Where the machine must go for the file's point `p` (mm, A in degrees) on a line whose words
    // are in `unitMm` millimetres.
    MotionLine::Position map(const MotionLine::Position &p, double unitMm, const Setup &setup,
                             const Extents &extents) const;
    // The rewritten line: the shared motion-line form, every axis whose position is known written.
    QString rewrite(const MotionLine &line, const Setup &setup, const Extents &extents) const;

private:
    TLineAAxis &m_line;
};
