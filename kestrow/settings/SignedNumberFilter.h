#pragma once

// Swallows, as it is typed, any key that would make a line edit's text no signed decimal number
// (or, for lengths that cannot be negative, no positive one).

#include <QObject>

class QLineEdit;

class SignedNumberFilter final : public QObject {
    Q_OBJECT
public:
    enum class Sign { Signed, PositiveOnly };
    explicit SignedNumberFilter(QObject *parent = nullptr, Sign sign = Sign::Signed)
        : QObject(parent)
        , m_sign(sign) {}
    void attach(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Sign m_sign;
};
