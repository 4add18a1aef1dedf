/*
 * Builds a modal, frameless password prompt whose box hides what is typed. OK and Return in the
 * box go to OKButtonClick, and Cancel goes to CancelButtonClick. Each sets Cancelled before
 * closing the dialog with accept or reject. password() reads the box, which the form owns, so it
 * still answers after exec returns.
 */
#include "settings/PasswordForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordForm::TPasswordForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPasswordForm"));
    // A bare prompt: the password box says all there is to say.
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Password"), this));
    PasswordEditBox = new QLineEdit(this);
    PasswordEditBox->setObjectName(QStringLiteral("PasswordEditBox"));
    PasswordEditBox->setEchoMode(QLineEdit::Password);
    PasswordEditBox->setMinimumWidth(220);
    layout->addWidget(PasswordEditBox);
    auto *buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK answers Return on the dialog, and Return typed in the box also
    // reaches OKButtonClick through returnPressed.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &TPasswordForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TPasswordForm::CancelButtonClick);
    connect(PasswordEditBox, &QLineEdit::returnPressed, this, &TPasswordForm::OKButtonClick);
}

QString TPasswordForm::password() const {
    return PasswordEditBox->text();
}

void TPasswordForm::OKButtonClick() {
    // Cancelled is set only here and in CancelButtonClick, before the dialog closes, so it holds
    // the answer by the time exec returns.
    Cancelled = false;
    accept();
}

void TPasswordForm::CancelButtonClick() {
    Cancelled = true;
    reject();
}
