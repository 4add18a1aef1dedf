#pragma once

// Splits G-code text into words; the text-level face of the rules the reader applies per line.

#include "gcode/GValue.h"

#include <QString>

class TParser {
public:
    // Length of the first word of the trimmed text.
    int getEndPoint(const QString &gCode) const;
    // The text after its first `idx` characters; empty when nothing remains.
    QString MoveToNextGcode(const QString &ss, int idx) const;

    TGValue GValue;
};
