#include "settings/FileList.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

QStringList FileList::read(const QString &path) {
    QStringList entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QByteArray content = file.readAll();
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.contains('\0'))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(line);
        if (decoder.hasError())
            continue;
        entries.append(text);
    }
    return entries;
}

bool FileList::write(const QString &path, const QStringList &list, QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (const QString &entry : list)
        file.write(entry.toUtf8() + "\r\n");
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
