#pragma once

// The diagnostic results: one short text per item, as "Run Test" gathered them, and the two forms
// they leave the program in: the results file and the query of the upload.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct TDiagnosticResults {
    static constexpr int MaxItemLength = 255;

    QString isconnected;
    QString controllerid;
    QString softwareversion;
    QString modelnum;
    QString firmware;
    QString isprobepinactive;
    QString isprobepinopen;
    QString osname;
    QString loadfileresults;
    QString datesent;

    // A value as stored: on one line (a line break would split the file's key=value line) and
    // cut to 255 characters.
    static QString item(const QString &value);
    // key and value in the results file's order.
    QList<QPair<QString, QString>> inFileOrder() const;
    // key=value lines ending in CR LF; an item without a value has no line.
    QByteArray fileText() const;
    // "&key=value" for every item in the file's order, the values URL-encoded.
    QString queryText() const;
};
