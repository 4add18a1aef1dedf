#pragma once

// Where the display passes send each line of a job while a transform is on: the virtual table's
// depth correction into its own lines. The surface comes from the mesh; the owner says when the
// transform is on, the extra depth, and how many lines the loaded file has.

#include "gcode/GCodeLineTransforms.h"
#include "transforms/MotionLineRewriter.h"

#include <functional>

class TTriangles;
class TransformedLines;

class LineTransforms final : public GCodeLineTransforms {
public:
    struct Hooks {
        // VirtualZeroOn and the mesh is ready (VirtualSetupComplete).
        std::function<bool()> virtualTableOn;
        // getVirtualDepthOffset: millimetres added to every corrected height.
        std::function<double()> depthOffsetMm;
        // Lines of the loaded file: the transformed view holds no more.
        std::function<int()> lineCount;
    };

    LineTransforms(TTriangles &mesh, TransformedLines &virtualLines, Hooks hooks);

    bool virtualTableActive() const override;
    // The A-axis rewrite is not part of this program yet: its box stays disabled.
    bool aAxisActive() const override { return false; }
    void appendVirtualLine(const QString &normalisedLine) override;
    void AddVirtualLine(const MotionLine &line) override;
    void appendAAxisLine(const QString &) override {}
    void AddFourthAxisLine(const MotionLine &) override {}

    // The virtual table's rewrite of one line (AddVirtualLine without appending it).
    QString virtualLine(const MotionLine &line) const;
    // Millimetres added to Z at (x, y): the surface there, the mesh's offset and the extra depth.
    double correctionAt(double x, double y) const;

private:
    TTriangles &m_mesh;
    TransformedLines &m_virtualLines;
    Hooks m_hooks;
    MotionLineRewriter m_virtualRewriter;
};
