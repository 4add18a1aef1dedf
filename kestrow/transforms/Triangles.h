#pragma once

// The virtual-table mesh: four triangles fanned around the centre of five probed points, levelled
// so that the surface under the job's origin is Z 0. Answers the surface height under any X, Y.

#include "transforms/Triangle.h"

#include "core/GlobalObjects.h"

#include <array>

// Five points indexed by TAxesLocation: front left, front right, rear right, rear left, centre.
using TVirtualAxes = std::array<TAxes, 5>;

class TTriangles {
public:
    // Builds the four planes from five points, then levels them (setVirtualAxes); returns ZOffset.
    double Update(const TVirtualAxes &pVirtualAxes);
    // Stores the points and levels the mesh at the origin. Errors come out as
    // "Error in triangle locator. " + their text.
    void setVirtualAxes(const TVirtualAxes &Value);

    // The triangle of the edge nearest (x, y); remembers the four gaps.
    TTriangleLocation getTriangle(double x, double y);
    TTriangleLocation getTriangle(const TAxes &pXy) { return getTriangle(pXy[0], pXy[1]); }
    // The surface height at (x, y). Errors come out as "Error in ProcessFile. " + their text.
    double getVirtualGCode(double x, double y);
    double getVirtualGCode(const TAxes &pXy) { return getVirtualGCode(pXy[0], pXy[1]); }
    double getVirtualGCode(const TGCodeAxes &pXy) { return getVirtualGCode(pXy[0], pXy[1]); }
    double getVirtualGCode() { return getVirtualGCode(0.0, 0.0); }
    // The surface height without touching the gaps: for readers that must not change the mesh.
    double heightAt(double x, double y) const;

    // The largest Z of the five points, at least 0.
    double getHighPoint() const;
    // The point nearest the origin (later points win ties), -1 when none lies within 1000 mm.
    static int getZeroPoint(const TVirtualAxes &pVirtualAxes);
    int getZeroPoint() const { return getZeroPoint(FVirtualAxes); }
    // X, Y and Z of all five points equal the stored ones exactly.
    bool virtualAxesMatch(const TVirtualAxes &pVirtualAxes) const;
    bool virtualAxesDoNotMatch(const TVirtualAxes &pVirtualAxes) const {
        return !virtualAxesMatch(pVirtualAxes);
    }
    // Five copies of (0, 0, 0, A of `axes`).
    static TVirtualAxes getVirtualAxesOfZero(const TAxes &axes);
    static TAxes getAxesOfZero(const TAxes &axes) { return {0, 0, 0, axes[3]}; }

    const TVirtualAxes &VirtualAxes() const { return FVirtualAxes; }
    double ZOffset() const { return FZOffset; }
    const TTriangle &triangle(TTriangleLocation location) const;

    double FrontGap = 0;
    double RightGap = 0;
    double TopGap = 0;
    double LeftGap = 0;

private:
    TTriangleLocation chooseTriangle(double x, double y, double &front, double &right, double &top,
                                     double &left) const;

    double FZOffset = 0;
    TTriangle TriangleFront;
    TTriangle TriangleRight;
    TTriangle TriangleTop;
    TTriangle TriangleLeft;
    TVirtualAxes FVirtualAxes{};
    bool m_levelling = false;
};
