#pragma once

// "4th/A Axis GCode Viewer": the G-code as bent onto the lathe for the A axis.

#include "transforms/TransformedGCodeViewer.h"

class TfrmGCode4thAxis : public TransformedGCodeViewer {
    Q_OBJECT
public:
    explicit TfrmGCode4thAxis(QWidget *parent = nullptr)
        : TransformedGCodeViewer(QStringLiteral("TfrmGCode4thAxis"),
                                 QStringLiteral("4th/A Axis GCode Viewer"), parent) {}
};
