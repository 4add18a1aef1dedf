/*
 * Builds the debug panel widget with its object name and title.
 */
#include "controller/DebugPanel.h"

TDebugPanel::TDebugPanel(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TDebugPanel"));
    setWindowTitle(QStringLiteral("drovo Debug Panel"));
}
