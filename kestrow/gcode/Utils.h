#pragma once

// Plane geometry the preview and the transforms share.

class TUtils {
public:
    // Angle in radians, in [0, 2 pi), of point P seen from centre C.
    static double CANON_ANGLE(double CX, double CY, double PX, double PY);
    static double Distance2d(double x1, double y1, double x2, double y2);
};
