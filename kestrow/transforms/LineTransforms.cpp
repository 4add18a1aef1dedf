/*
 * Sends each job line into the virtual table's TransformedLines. Plain lines go in as they stand.
 * Motion lines go through a MotionLineRewriter that changes only Z: each point gets the mesh
 * correction at its X and Y, and arcs whose plane holds Z get a refitted centre.
 */
#include "transforms/LineTransforms.h"

#include "transforms/TransformedLines.h"
#include "transforms/Triangles.h"

LineTransforms::LineTransforms(TTriangles &mesh, TransformedLines &virtualLines, Hooks hooks)
    : m_mesh(mesh)
    , m_virtualLines(virtualLines)
    , m_hooks(std::move(hooks))
    , m_virtualRewriter(
          {false, false, true, false},
          [this](const MotionLine::Position &p) {
              MotionLine::Position q = p;
              q[2] += correctionAt(p[0], p[1]);
              return q;
          },
          MotionLineRewriter::ArcsAcrossChanges::Refitted) {}

bool LineTransforms::virtualTableActive() const {
    return m_hooks.virtualTableOn && m_hooks.virtualTableOn();
}

double LineTransforms::correctionAt(double x, double y) const {
    const double depth = m_hooks.depthOffsetMm ? m_hooks.depthOffsetMm() : 0.0;
    // For example, a surface of 0.12, a mesh offset of −0.05 and a depth of 0.5 add 0.57 mm.
    return m_mesh.getVirtualGCode(x, y) + m_mesh.ZOffset() + depth;
}

void LineTransforms::appendVirtualLine(const QString &normalisedLine) {
    // Without a lineCount hook the cap is 0, so nothing is appended.
    m_virtualLines.AddLine(normalisedLine, m_hooks.lineCount ? m_hooks.lineCount() : 0);
}

QString LineTransforms::virtualLine(const MotionLine &line) const {
    return m_virtualRewriter.rewrite(line);
}

void LineTransforms::AddVirtualLine(const MotionLine &line) {
    const QString rewritten = virtualLine(line);
    // An empty rewrite adds no line.
    if (!rewritten.isEmpty())
        m_virtualLines.AddLine(rewritten, m_hooks.lineCount ? m_hooks.lineCount() : 0);
}
