#include "machine/TouchPlateTest.h"

TfrmTouchPlateTest::TfrmTouchPlateTest(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmTouchPlateTest"));
    setWindowTitle(QStringLiteral("Point Collector"));
}
