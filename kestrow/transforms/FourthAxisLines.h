#pragma once

// The A-axis half of what the display passes hand each line to: motion lines bent onto the
// lathe's line, every other line copied, all into the A-axis viewer's lines. The owner says when
// the A axis is on, how the lathe is set up, and how many lines the loaded file has.

#include "gcode/GCodeLineTransforms.h"
#include "transforms/AAxisTransform.h"

#include <functional>

class TransformedLines;

class FourthAxisLines {
public:
    struct Hooks {
        // AAxisOn (and the virtual table off).
        std::function<bool()> aAxisOn;
        std::function<AAxisTransform::Setup()> setup;
        // The whole file's extents, found by the header pass.
        std::function<AAxisTransform::Extents()> extents;
        // Lines of the loaded file: the A-axis view holds no more.
        std::function<int()> lineCount;
    };

    FourthAxisLines(TLineAAxis &line, TransformedLines &lines, Hooks hooks);

    bool active() const { return m_hooks.aAxisOn && m_hooks.aAxisOn(); }
    void appendAAxisLine(const QString &normalisedLine);
    void AddFourthAxisLine(const MotionLine &line);
    // The rewrite of one line (AddFourthAxisLine without appending it).
    QString fourthAxisLine(const MotionLine &line) const;

private:
    int lineCount() const { return m_hooks.lineCount ? m_hooks.lineCount() : 0; }

    AAxisTransform m_transform;
    TransformedLines &m_lines;
    Hooks m_hooks;
};
