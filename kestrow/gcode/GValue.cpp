/*
 * Resets positions, offsets and zoom limits to zero, every extent to its no-extent marker, and
 * clears Text.
 */
#include "gcode/GValue.h"

void TGValue::setDefaults() {
    G = X = x1 = xImage = MaxZoomX = axOffset = 0;
    Y = y1 = yImage = MaxZoomY = ayOffset = 0;
    Z = F = A = I = iImage = 0;
    J = jImage = 0;
    Aflag = 0;
    MinTravel.fill(NoExtentMin);
    MinCut.fill(NoExtentMin);
    MaxTravel.fill(NoExtentMax);
    MaxCut.fill(NoExtentMax);
    startline = 26;
    Text.clear();
}
