#include "gcode/GCodeDisplayDockable.h"

TfrmGCodeDisplay::TfrmGCodeDisplay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmGCodeDisplay"));
    setWindowTitle(QStringLiteral("GCode Image Viewer"));
}
