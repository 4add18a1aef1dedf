/*
 * Splits one line's bytes into highlighter tokens. Each call to next reads one token starting at a
 * given byte, and the caller moves on by that token's length; tokenize does this until the line
 * ends. The token's kind is chosen by its first byte, and nothing is carried over from earlier
 * calls or lines.
 */
#include "gcode/GCodeTokenizer.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isNumberChar(char c) {
    return isDigit(c) || c == '.' || c == 'E' || c == 'e' || c == 'x';
}

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Control characters and the blank; a NUL inside a binary line is its own token.
bool isBlank(char c) {
    // Every byte up to 0x20 counts as blank here, including NUL, CR and LF, so next must test
    // those three first for them to get their own tokens.
    return static_cast<unsigned char>(c) <= 0x20;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

} // namespace

namespace GCodeTokenizer {

GCodeToken next(std::string_view line, int run) {
    const int size = static_cast<int>(line.size());
    // The end marker starts at the line's size, even when `run` lies past it.
    if (run >= size)
        return {size, 0, tkNull};
    // Reading past the end yields '\0', so lookaheads such as at(run + 1) need no bounds check of
    // their own.
    const auto at = [&](int i) { return i < size ? line[static_cast<std::size_t>(i)] : '\0'; };
    const int start = run;
    const char c = line[static_cast<std::size_t>(run)];
    TtkTokenKind kind = tkUnknown;

    if (c == '\0') {
        kind = tkNull;
        ++run;
    } else if (c == '\r') {
        kind = tkSpace;
        ++run;
        // "\r\n" becomes a single space token two bytes long.
        if (at(run) == '\n')
            ++run;
    } else if (c == '\n') {
        kind = tkSpace;
        ++run;
    } else if (isBlank(c)) {
        kind = tkSpace;
        ++run;
        // A run of blanks stops before a line break, so each break stays a token of its own.
        while (run < size && isBlank(at(run)) && !isLineBreak(at(run)))
            ++run;
    } else if (c == '$') {
        kind = tkNumber;
        ++run;
        while (run < size && isHexDigit(at(run)))
            ++run;
    } else if (c == '(' || c == '*' || c == '/') {
        kind = tkComment;
        ++run;
        while (run < size && at(run) != ')')
            ++run;
        if (run < size)
            ++run; // the closing parenthesis belongs to the comment
    } else if (c == ';') {
        // Everything after a semicolon is a comment to the controller and to the reader alike.
        kind = tkComment;
        ++run;
        while (run < size && !isLineBreak(at(run)))
            ++run;
    } else if (c == '+' || c == '-' || c == '.' || isDigit(c)) {
        kind = tkNumber;
        ++run;
        while (run < size && isNumberChar(at(run))) {
            // Only the first dot of a pair splits the number: "1..5" comes out as "1" and then
            // "..5".
            if (at(run) == '.' && at(run + 1) == '.')
                break; // a range "1..5" is two numbers
            // An 'x' ends the number after any hex digits that follow it: "0x1F" is one token.
            if (at(run) == 'x') {
                ++run;
                while (run < size && isHexDigit(at(run)))
                    ++run;
                break;
            }
            ++run;
        }
    } else {
        switch (upper(c)) {
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'H':
        case 'I':
        case 'J':
        case 'K':
        case 'P':
        case 'Q':
        case 'R':
        case 'W':
        case 'X':
        case 'Y':
        case 'Z':
            kind = tkAxis;
            ++run; // the letter alone: its number follows as a token of its own
            break;
        case 'F':
        case 'S':
        case 'T':
            kind = tkTSF;
            ++run;
            // A sign is not taken here: "S-100" comes out as "S" followed by the number "-100",
            // while "F1200,5" stays one token.
            while (run < size && (isDigit(at(run)) || at(run) == '.' || at(run) == ','))
                ++run;
            break;
        case 'G':
        case 'M':
        case 'N':
            kind = upper(c) == 'G' ? tkGCode : upper(c) == 'M' ? tkMCode : tkLineNo;
            ++run;
            // Only digits follow G, M and N, so "G1.5" comes out as "G1" and then ".5".
            while (run < size && isDigit(at(run)))
                ++run;
            break;
        default:
            kind = tkUnknown;
            ++run;
            // One character, also when UTF-8 spends several bytes on it.
            if (static_cast<unsigned char>(c) >= 0xC0)
                while (run < size && (static_cast<unsigned char>(at(run)) & 0xC0) == 0x80)
                    ++run;
            break;
        }
    }
    return {start, run - start, kind};
}

std::vector<GCodeToken> tokenize(std::string_view line) {
    std::vector<GCodeToken> tokens;
    const int size = static_cast<int>(line.size());
    // Each token below the line's end spans at least one byte, so this loop always moves forward.
    for (int run = 0; run < size;) {
        const GCodeToken token = next(line, run);
        tokens.push_back(token);
        run += token.length;
    }
    return tokens;
}

} // namespace GCodeTokenizer
