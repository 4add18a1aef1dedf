/*
 * The constructor sets only the widget's object name and window title.
 */
#include "machine/JogPanelForm.h"

TJogPanelForm::TJogPanelForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TJogPanelForm"));
    setWindowTitle(QStringLiteral("Jog Panel"));
}
