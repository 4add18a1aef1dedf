/*
 * Normalises each diagnostic value and turns the ten fields into the results file text or the
 * upload query; both walk inFileOrder, so their key order matches.
 */
#include "diagnostics/DiagnosticResults.h"

#include <QUrl>

QString TDiagnosticResults::item(const QString &value) {
    QString line = value;
    for (QChar &c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    // Tabs and line breaks become spaces before the trim, so "a\tb\n" yields "a b"; the cut to
    // MaxItemLength comes after the trim.
    return line.trimmed().left(MaxItemLength);
}

QList<QPair<QString, QString>> TDiagnosticResults::inFileOrder() const {
    return {
        {QStringLiteral("controllerid"), controllerid},
        {QStringLiteral("softwareversion"), softwareversion},
        {QStringLiteral("modelnum"), modelnum},
        {QStringLiteral("firmware"), firmware},
        {QStringLiteral("isconnected"), isconnected},
        {QStringLiteral("isprobepinactive"), isprobepinactive},
        {QStringLiteral("isprobepinopen"), isprobepinopen},
        {QStringLiteral("osname"), osname},
        {QStringLiteral("loadfileresults"), loadfileresults},
        {QStringLiteral("datesent"), datesent},
    };
}

QByteArray TDiagnosticResults::fileText() const {
    QByteArray text;
    for (const auto &[key, value] : inFileOrder())
        if (!value.isEmpty())
            text += (key + u'=' + value).toUtf8() + "\r\n";
    return text;
}

// Unlike fileText, an empty value still gives "&key=", so the query always holds all ten keys.
QString TDiagnosticResults::queryText() const {
    QString query;
    for (const auto &[key, value] : inFileOrder())
        query += u'&' + key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return query;
}
