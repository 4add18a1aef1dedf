#pragma once

// The picture's reading of G-code is the RS274 interpreter's, the very reading the controller's
// compiler does, taken tolerantly: a code the controller would refuse leaves the path as it is,
// and an arc that cannot be one is drawn as the straight move it would at least be. So the picture
// shows the path that will be cut, and not the words as they stand.

#include "rs274/Interpreter.h"

// The words of one line that bear on the path, as the reader collects them.
struct PathWords : rs274::Words {
    // A coordinate word (X Y Z I J K R) may lie beyond any machine's reach; the line's unit,
    // known only once all its G words are read, decides.
    bool mayBeBeyondReach = false;

    void clear() {
        rs274::Words::clear();
        mayBeBeyondReach = false;
    }
};

using PathMove = rs274::Move;
using PathArc = rs274::Arc;

class PathInterpreter : public rs274::Interpreter {
public:
    using Position = rs274::Position;

    PathInterpreter()
        : rs274::Interpreter(Mode::Tolerant) {}
};
