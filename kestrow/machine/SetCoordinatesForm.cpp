#include "machine/SetCoordinatesForm.h"

TSetCoordinatesForm::TSetCoordinatesForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TSetCoordinatesForm"));
    setWindowTitle(QStringLiteral("SetCoordinates"));
}
