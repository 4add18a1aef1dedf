#pragma once

// Sets the default locale for a scope, so a test can read and write numbers as an operator with
// a point or with a comma as decimal separator would.

#include <QLocale>

class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale &locale)
        : m_previous(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~LocaleGuard() { QLocale::setDefault(m_previous); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

    static QLocale point() { return QLocale(QLocale::English, QLocale::UnitedStates); }
    static QLocale comma() { return QLocale(QLocale::German, QLocale::Germany); }

private:
    QLocale m_previous;
};
