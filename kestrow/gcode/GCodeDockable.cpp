#include "gcode/GCodeDockable.h"

TfrmGCode::TfrmGCode(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmGCode"));
    setWindowTitle(QStringLiteral("GCode"));
}
