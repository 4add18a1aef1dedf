#pragma once

// The machine's move on each line of the block just read, beside the line table: what the picture
// draws and what the transforms may read of the modal path. Fixed like the line table, so a pass
// over any file needs no more memory than one block.

#include "gcode/LineTable.h"
#include "gcode/PathInterpreter.h"

#include <algorithm>
#include <array>
#include <vector>

class PathTable {
public:
    // Entry i: the move of the block's line i (Kind::None for a line that does not move), the
    // first of them for a line that makes several (a canned cycle).
    std::array<PathMove, LineTable::BlockSize> moves{};
    // The others of such lines, in order: line i's end at moreEnd[i].
    std::vector<PathMove> more;
    std::array<uint32_t, LineTable::BlockSize> moreEnd{};

    // Calls `f` with each move of the block's line i, in order.
    template <class F> void forEachMove(int i, F &&f) const {
        const auto index = static_cast<std::size_t>(i);
        const PathMove &first = moves[index];
        if (first.kind == PathMove::Kind::None)
            return;
        f(first);
        const std::size_t end = std::min<std::size_t>(moreEnd[index], more.size());
        for (std::size_t k = index == 0 ? 0 : moreEnd[index - 1]; k < end; ++k)
            f(more[k]);
    }
    // Millimetres per unit of the picture (1, or 25.4 while the display unit is inches), fixed for
    // a pass.
    double displayUnitMm = 1.0;
};
