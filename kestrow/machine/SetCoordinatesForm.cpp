/*
 * Sets up the coordinates entry dialog with its object name and title.
 */
#include "machine/SetCoordinatesForm.h"

TSetCoordinatesForm::TSetCoordinatesForm(QWidget *parent)
    : AxesEntryDialog(QStringLiteral("TSetCoordinatesForm"), QStringLiteral("SetCoordinates"), parent) {}
