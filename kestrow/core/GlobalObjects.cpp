/*
 * Builds zeroed and six-entry axes arrays from four-axis positions, and compares positions entry
 * by entry within SameAxesTolerance.
 */
#include "core/GlobalObjects.h"

#include <algorithm>
#include <cmath>

TAxes getAxesOfZero() {
    return {0.0, 0.0, 0.0, 0.0};
}

TGCodeAxes padAxesWithZero(const TAxes &axes) {
    return {axes[0], axes[1], axes[2], axes[3], 0.0, 0.0};
}

TGCodeAxes getGCodeAxes(const TAxes &axes) {
    return padAxesWithZero(axes);
}

bool sameAxes(const TAxes &a, const TAxes &b, int lastIndex) {
    // For example, lastIndex 1 compares X and Y only, and -1 compares nothing and returns true.
    const int last = std::clamp(lastIndex, -1, 3);
    for (int i = 0; i <= last; ++i)
        if (std::fabs(a[i] - b[i]) > SameAxesTolerance)
            return false;
    return true;
}
