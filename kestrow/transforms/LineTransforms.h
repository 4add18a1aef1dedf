#pragma once

// Where the display passes send each line of a job while a transform is on: the virtual table's
// depth correction into its own lines. The surface comes from the mesh; the owner says when the
// transform is on, the extra depth, and how many lines the loaded file has.

#include "gcode/GCodeLineTransforms.h"
#include "transforms/FourthAxisLines.h"
#include "transforms/MotionLineRewriter.h"

#include <functional>

class TTriangles;
class TransformedLines;

class LineTransforms final : public GCodeLineTransforms {
public:
    struct Hooks {
        // VirtualZeroOn and the mesh is ready for the job on display.
        std::function<bool()> virtualTableOn;
        // getVirtualDepthOffset: millimetres added to every corrected height.
        std::function<double()> depthOffsetMm;
        // Lines of the loaded file: the transformed view holds no more.
        std::function<int()> lineCount;
    };

    LineTransforms(TTriangles &mesh, TransformedLines &virtualLines, Hooks hooks);

    bool virtualTableActive() const override;
    bool aAxisActive() const override { return m_fourthAxis && m_fourthAxis->active(); }
    void appendVirtualLine(const QString &normalisedLine) override;
    void AddVirtualLine(const MotionLine &line) override;
    void appendAAxisLine(const QString &normalisedLine) override {
        m_fourthAxis->appendAAxisLine(normalisedLine);
    }
    void AddFourthAxisLine(const MotionLine &line) override { m_fourthAxis->AddFourthAxisLine(line); }
    // The A-axis half; without it the A axis is never active. Not owned.
    void setFourthAxis(FourthAxisLines *fourthAxis) { m_fourthAxis = fourthAxis; }

    // The virtual table's rewrite of one line (AddVirtualLine without appending it).
    QString virtualLine(const MotionLine &line) const;
    // Millimetres added to Z at (x, y): the surface there, the mesh's offset and the extra depth.
    double correctionAt(double x, double y) const;

private:
    TTriangles &m_mesh;
    TransformedLines &m_virtualLines;
    Hooks m_hooks;
    MotionLineRewriter m_virtualRewriter;
    FourthAxisLines *m_fourthAxis = nullptr;
};
