/*
 * Sets the virtual-table viewer widget's object name and window title.
 */
#include "transforms/GCodeVirtual.h"

TfrmGCodeVirtual::TfrmGCodeVirtual(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmGCodeVirtual"));
    setWindowTitle(QStringLiteral("Virtual GCode Viewer"));
}
