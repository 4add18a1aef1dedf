#pragma once

// The word scanner behind the G-code highlighter: one token at a time from a line's bytes, with
// no state carried from one line to the next. Kept apart from the editor so the colouring rules
// can be checked line by line without a widget.

#include <cstdint>
#include <string_view>
#include <vector>

enum TtkTokenKind : uint8_t {
    tkAxis,
    tkComment,
    tkGCode,
    tkLineNo,
    tkMCode,
    tkNull,
    tkNumber,
    tkSpace,
    tkTSF,
    tkUnknown,
};

// The highlighter never carries a range over a line end; the states exist for the editor's protocol.
enum TRangeState : uint8_t {
    rsANil,
    rsAnsi,
    rsPasStyle,
    rsCStyle,
    rsUnKnown,
};

struct GCodeToken {
    int start = 0;
    int length = 0;
    TtkTokenKind kind = tkNull;

    friend bool operator==(const GCodeToken &, const GCodeToken &) = default;
};

namespace GCodeTokenizer {

// The token that starts at byte `run` of `line` (UTF-8). At or past the line's end it is the
// zero-length tkNull that marks the end.
GCodeToken next(std::string_view line, int run);
// Every token of the line, in order; the end marker is not included.
std::vector<GCodeToken> tokenize(std::string_view line);

} // namespace GCodeTokenizer
