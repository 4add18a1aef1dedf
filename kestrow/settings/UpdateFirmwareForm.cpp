/*
 * Builds the firmware update dialog in code: a bold word-wrapped message label above a row holding
 * the start and cancel buttons, at a fixed size. Each button ends the dialog through done() with
 * ResultYes or ResultCancel, and exec() hands that code to the caller. setRequiredVersion fills
 * the label through FirmwareUpdateLaunch::message.
 */
#include "settings/UpdateFirmwareForm.h"

#include "settings/FirmwareUpdateLaunch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUpdateFirmwareForm::TUpdateFirmwareForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TUpdateFirmwareForm"));
    setWindowTitle(QStringLiteral("CNC Pikora Firmware Update Needed"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(13);
    // The font is set on the dialog itself, so the label and both buttons inherit the bold
    // 13-point face.
    setFont(bold);

    auto *layout = new QVBoxLayout(this);
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    layout->addWidget(MessageLabel);
    auto *buttons = new QHBoxLayout;
    StartUpdateButton = new QPushButton(QStringLiteral("Click here to start update"), this);
    StartUpdateButton->setObjectName(QStringLiteral("StartUpdateButton"));
    // As the default button, the start button is the one Enter presses.
    StartUpdateButton->setDefault(true);
    CancelUpdateButton = new QPushButton(QStringLiteral("Cancel update"), this);
    CancelUpdateButton->setObjectName(QStringLiteral("CancelUpdateButton"));
    buttons->addWidget(StartUpdateButton);
    buttons->addWidget(CancelUpdateButton);
    layout->addLayout(buttons);
    // done() closes the dialog and makes exec() return the given code.
    connect(StartUpdateButton, &QPushButton::clicked, this, [this] { done(ResultYes); });
    connect(CancelUpdateButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    // The size is fixed, so a long message wraps inside 640 pixels instead of widening the dialog.
    setFixedSize(640, 150);
}

void TUpdateFirmwareForm::setRequiredVersion(int version) {
    MessageLabel->setText(FirmwareUpdateLaunch::message(version));
}
