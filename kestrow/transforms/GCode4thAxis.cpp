/*
 * Sets the A-axis viewer widget's object name and window title.
 */
#include "transforms/GCode4thAxis.h"

TfrmGCode4thAxis::TfrmGCode4thAxis(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmGCode4thAxis"));
    setWindowTitle(QStringLiteral("4th/A Axis GCode Viewer"));
}
