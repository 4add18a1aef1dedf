#pragma once

// "Virtual GCode Viewer": the G-code as rewritten for the virtual table.

#include "transforms/TransformedGCodeViewer.h"

class TfrmGCodeVirtual : public TransformedGCodeViewer {
    Q_OBJECT
public:
    explicit TfrmGCodeVirtual(QWidget *parent = nullptr)
        : TransformedGCodeViewer(QStringLiteral("TfrmGCodeVirtual"), QStringLiteral("Virtual GCode Viewer"),
                                 parent) {}
};
