/*
 * Resets the block arrays: clear zeroes all nine, clearBlock only feeds and G numbers.
 */
#include "gcode/LineTable.h"

void LineTable::clear() {
    aX.fill(0);
    aY.fill(0);
    aZ.fill(0);
    aI.fill(0);
    aJ.fill(0);
    aA.fill(0);
    aF.fill(0);
    aG.fill(0);
    aGType.fill(0);
}

void LineTable::clearBlock() {
    aF.fill(0);
    aG.fill(-1);
}
