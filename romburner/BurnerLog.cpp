/*
 * Starts the log with its first line: the library name and the current time in the locale's short
 * format.
 */
#include "BurnerLog.h"

#include <QDateTime>
#include <QLocale>

BurnerLog::BurnerLog() {
    m_lines.append(QStringLiteral("CNC.dll 0.9.0.0 at ") +
                   QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}
