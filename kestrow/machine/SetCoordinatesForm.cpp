#include "machine/SetCoordinatesForm.h"

TSetCoordinatesForm::TSetCoordinatesForm(QWidget *parent)
    : TAxesEntryDialog(QStringLiteral("TSetCoordinatesForm"), QStringLiteral("SetCoordinates"), parent) {}
