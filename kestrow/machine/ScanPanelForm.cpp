/*
 * Sets up the empty scan panel widget with its object name and title.
 */
#include "machine/ScanPanelForm.h"

TScanPanelForm::TScanPanelForm(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TScanPanelForm"));
    setWindowTitle(QStringLiteral("Scan Panel"));
}
