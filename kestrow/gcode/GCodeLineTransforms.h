#pragma once

// What the later passes of a load hand each line to: the virtual-table and A-axis rewrites.
// The reader decides which line goes where; the transforms read the table and CurPos as they
// stand right after that line.

#include <QString>

class GCodeLineTransforms {
public:
    virtual ~GCodeLineTransforms() = default;

    // The virtual table is on and its set-up is complete.
    virtual bool virtualTableActive() const = 0;
    virtual bool aAxisActive() const = 0;
    // A line that is no move: copied as normalised into the transformed view.
    virtual void appendVirtualLine(const QString &normalisedLine) = 0;
    virtual void AddVirtualLine(int index) = 0;
    virtual void appendAAxisLine(const QString &normalisedLine) = 0;
    virtual void AddFourthAxisLine(int index) = 0;
};
