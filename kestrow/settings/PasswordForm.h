#pragma once

// The administrator's password prompt in front of the configuration editor: a bare box that shows
// a "*" for each character, OK and Cancel.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);

    // True unless OK (or Enter in the box) closed the prompt.
    bool Cancelled = true;
    QString password() const;

    QLineEdit *PasswordEditBox = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void OKButtonClick();
    void CancelButtonClick();
};
