#include "app/AdsForm.h"

TAdsForm::TAdsForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TAdsForm"));
    setWindowTitle(QStringLiteral("Corvane Announcements"));
}
