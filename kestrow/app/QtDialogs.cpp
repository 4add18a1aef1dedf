#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<DialogButton, QMessageBox::StandardButton>, 7> buttonMap{{
    {DialogButton::Ok, QMessageBox::Ok},
    {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Yes, QMessageBox::Yes},
    {DialogButton::No, QMessageBox::No},
    {DialogButton::Abort, QMessageBox::Abort},
    {DialogButton::Retry, QMessageBox::Retry},
    {DialogButton::Ignore, QMessageBox::Ignore},
}};

QMessageBox::Icon iconFor(DialogKind kind) {
    switch (kind) {
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QWidget *dialogParent() {
    return QApplication::activeWindow();
}
} // namespace

DialogButton QtDialogs::ask(const QString &text, const QString &title, DialogKind kind,
                            DialogButtons buttons) {
    return askWithLabels(text, title, kind, buttons, {});
}

DialogButton QtDialogs::askWithLabels(const QString &text, const QString &title, DialogKind kind,
                                      DialogButtons buttons, const ButtonLabels &labels) {
    QMessageBox box(iconFor(kind), title, text, QMessageBox::NoButton, dialogParent());
    QFont font(QStringLiteral("Sans Serif"), 13);
    font.setBold(true);
    box.setFont(font);
    QMessageBox::StandardButtons standard;
    for (const auto &[ours, theirs] : buttonMap)
        if (buttons.testFlag(ours))
            standard |= theirs;
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    // Enter must never say yes to a question that starts something (a probing sequence, a move):
    // the cautious answer is the one a stray key press gives. Where Cancel is offered beside them,
    // No may itself act (a new zero "here"): Cancel is the answer that changes nothing.
    if (standard.testFlag(QMessageBox::Yes) && standard.testFlag(QMessageBox::No))
        box.setDefaultButton(standard.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No);
    for (const auto &[ours, label] : labels)
        for (const auto &[mapped, theirs] : buttonMap)
            if (mapped == ours && box.button(theirs))
                box.button(theirs)->setText(label);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto &[ours, theirs] : buttonMap)
        if (theirs == chosen)
            return ours;
    // Closed with the window's close button: the safe answer.
    return buttons.testFlag(DialogButton::Cancel)  ? DialogButton::Cancel
           : buttons.testFlag(DialogButton::No)    ? DialogButton::No
           : buttons.testFlag(DialogButton::Abort) ? DialogButton::Abort
                                                   : DialogButton::Ok;
}

QString QtDialogs::openFile(const QString &title, const QString &directory, const QString &filter) {
    return QFileDialog::getOpenFileName(dialogParent(), title, directory, filter);
}

QString QtDialogs::saveFile(const QString &title, const QString &directory, const QString &filter) {
    // The caller asks before an existing file is replaced, in its own words: not twice.
    return QFileDialog::getSaveFileName(dialogParent(), title, directory, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
