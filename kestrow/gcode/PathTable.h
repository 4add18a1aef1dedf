#pragma once

// The machine's move on each line of the block just read, beside the line table: what the picture
// draws and what the transforms may read of the modal path. Fixed like the line table, so a pass
// over any file needs no more memory than one block.

#include "gcode/LineTable.h"
#include "gcode/PathInterpreter.h"

#include <array>

class PathTable {
public:
    // Entry i: the move of the block's line i (Kind::None for a line that does not move).
    std::array<PathMove, LineTable::BlockSize> moves{};
    // Millimetres per unit of the picture (1, or 25.4 while the display unit is inches), fixed for
    // a pass.
    double displayUnitMm = 1.0;
};
