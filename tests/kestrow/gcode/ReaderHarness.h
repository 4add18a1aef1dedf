#pragma once

// Reads G-code the way the preview's display passes do: a load resets the parse state, runs the
// header pass (no transforms), then the later passes, each over the whole file in blocks.

#include "gcode/GCodeLines.h"
#include "gcode/GCodeReader.h"
#include "gcode/KVX.h"

#include <QByteArray>
#include <QString>

#include <functional>

class ReaderHarness {
public:
    explicit ReaderHarness(TUnitSize unit = EuMillimeter)
        : reader(kvx) {
        kvx.UnitSize = unit;
        kvx.UnitConversion = unit == UsInches ? 25.4 : 1.0;
        reader.setLines(&lines);
    }

    // The header pass of a load.
    void load(const QByteArray &text) {
        lines.setText(text);
        reader.ScanSetupComplete = false;
        reader.resetForNewFile();
        reader.readPass();
        reader.ScanSetupComplete = true;
    }
    void loadFile(const QString &path) {
        lines.loadFromFile(path);
        reader.ScanSetupComplete = false;
        reader.resetForNewFile();
        reader.readPass();
        reader.ScanSetupComplete = true;
    }
    // A later (drawn) pass; `afterBlock` sees each block's table as the drawing would.
    void displayPass(const std::function<void(int, int)> &afterBlock = {}) { reader.readPass(afterBlock); }

    TKVX kvx;
    GCodeLines lines;
    GCodeReader reader;
};
