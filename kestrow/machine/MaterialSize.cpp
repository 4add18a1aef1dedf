#include "machine/MaterialSize.h"

TfrmMaterialSize::TfrmMaterialSize(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMaterialSize"));
    setWindowTitle(QStringLiteral("Material Size"));
}
