#include "transforms/AAxisTransform.h"

#include "transforms/LineAAxis.h"
#include "transforms/MotionLineRewriter.h"

#include <cmath>

namespace {

// An X or Y extent the file never reached counts as a unit either side of the origin.
double lowered(double min) {
    return min > 499 ? -1.0 : min;
}
double raised(double max) {
    return max < -499 ? 1.0 : max;
}

} // namespace

MotionLine::Position AAxisTransform::map(const MotionLine::Position &p, double unitMm, const Setup &setup,
                                         const Extents &extents) const {
    const double minX = lowered(extents.minX) * unitMm, maxX = raised(extents.maxX) * unitMm;
    const double minY = lowered(extents.minY) * unitMm, maxY = raised(extents.maxY) * unitMm;
    const double maxZ = extents.maxZ * unitMm;
    const bool upright = setup.router == MountedUpright;
    const bool sidewaysRight = setup.mount == MountedSidewaysLatheOnRight;
    const bool alongX = setup.mount == MountedUprightLatheOnDeckAlongX;

    double u = p[0], v = p[1], w = p[2];
    // A file written for a flat router on the cylinder's side carries its depth in X (or in Z for
    // a sideways router): bring it into w (u for a sideways router).
    if (upright) {
        if ((maxX > 0 || minX < 0) && maxZ <= 0) {
            w = std::abs(u);
            u = p[2];
        }
    } else if (maxX <= 0 && minX >= 0 && maxZ > 0) {
        w = u;
        u = sidewaysRight ? -p[2] : p[2];
    }

    double s = 0;
    if (maxY - minY > maxX - minX) {
        if (minY < 0)
            s = -minY;
        if (alongX) {
            v = u;
            u = p[1];
        }
    } else {
        if (minX < 0)
            s = -minX;
        if (!alongX) {
            v = u;
            u = p[1];
        }
    }

    const double d = alongX ? u + s + m_line.getXfromOffsetX(setup.runOffset[0])
                            : v + s + m_line.getYfromOffsetY(setup.runOffset[1]);
    MotionLine::Position out{m_line.getX(d), m_line.getY(d), m_line.getZ(d), setup.mirror ? -p[3] : p[3]};
    const double depthOffset = setup.cutDepthOffset * unitMm;
    if (upright) {
        out[2] += w == 0 ? setup.runOffset[2] : depthOffset + w;
    } else if (u == 0) {
        out[0] += setup.runOffset[0];
    } else {
        out[0] += sidewaysRight ? u - depthOffset : depthOffset + u;
    }
    return out;
}

QString AAxisTransform::rewrite(const MotionLine &line, const Setup &setup, const Extents &extents) const {
    // The lathe's line gives every target its X, Y and Z, also where the file named one axis only,
    // so all three are written. A is written wherever the controller holds one: a line without an
    // A word keeps the A in force (mirrored like every other), never 0.
    MotionLine bent = line;
    bent.known[0] = bent.known[1] = bent.known[2] = true;
    const MotionLineRewriter rewriter({true, true, true, true}, [&](const MotionLine::Position &p) {
        return map(p, line.unitMm, setup, extents);
    });
    return rewriter.rewrite(bent);
}
