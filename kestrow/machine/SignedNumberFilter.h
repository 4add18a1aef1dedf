#pragma once

// Swallows, as it is typed, any key that would make a line edit's text no signed decimal number.

#include <QObject>

class QLineEdit;

class SignedNumberFilter final : public QObject {
    Q_OBJECT
public:
    explicit SignedNumberFilter(QObject *parent = nullptr)
        : QObject(parent) {}
    void attach(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
