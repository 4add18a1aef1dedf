#pragma once

// What the later passes of a load hand each line to: the virtual-table and A-axis rewrites.
// The reader decides which line goes where: a line on which the machine moves (as the modal
// reading of the controller sees it, whatever its case, blanks or missing G word) goes to the
// rewrite with what the modal reader knows of it; every other line is copied as normalised.

#include "gcode/PathInterpreter.h"

#include <QString>

#include <array>

// One motion line as the modal reader saw it. Positions are in millimetres (A in degrees) in the
// program's frame, G92 shifts included; words are in the line's own unit.
struct MotionLine {
    using Position = std::array<double, 4>;

    // Table entry of the line within its block.
    int index = 0;
    // The line as normalised by the reader ("G0 " as "G00 ", blanks halved).
    QString text;
    // The motion code in force on the line: 0 to 3.
    int motion = 0;
    bool absolute = true;
    // Millimetres per coordinate on this line (1, or 25.4 for inches).
    double unitMm = 1.0;
    // The G92 shift: a word's absolute value is (position - offset) / unit.
    Position offset{};
    Position start{};
    Position end{};
    // An axis whose position is known: given on this line or on an earlier one of the file.
    std::array<bool, 4> known{};
    // The line's arc words I J K and R, in the line's unit.
    std::array<double, 3> ijk{};
    std::array<bool, 3> hasIjk{};
    double r = 0;
    bool hasR = false;
    // The move as the controller makes it: for an arc its plane and centre (millimetres).
    PathMove move;
    // G90.1: I J K name the centre itself rather than its offset from the start.
    bool arcCentreAbsolute = false;
};

class GCodeLineTransforms {
public:
    virtual ~GCodeLineTransforms() = default;

    // The virtual table is on and its set-up is complete.
    virtual bool virtualTableActive() const = 0;
    virtual bool aAxisActive() const = 0;
    // A line on which nothing moves: copied as normalised into the transformed view.
    virtual void appendVirtualLine(const QString &normalisedLine) = 0;
    virtual void AddVirtualLine(const MotionLine &line) = 0;
    virtual void appendAAxisLine(const QString &normalisedLine) = 0;
    virtual void AddFourthAxisLine(const MotionLine &line) = 0;
};
