#include "settings/PasswordForm.h"

TPasswordForm::TPasswordForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPasswordForm"));
    // A bare prompt: the password box says all there is to say.
    setWindowFlag(Qt::FramelessWindowHint);
}
