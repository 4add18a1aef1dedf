#pragma once

// Text from the program's own files that must go back out byte for byte. Valid UTF-8 decodes as
// usual; each byte of an invalid sequence becomes the lone surrogate U+DC00 + byte, which no valid
// UTF-8 can produce, so encode() gives back exactly the bytes that were read. A Latin-1 path
// written by an older release thus survives a save even though it cannot be shown correctly.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class LosslessText {
public:
    static QString decode(QByteArrayView bytes);
    static QByteArray encode(QStringView text);
    // Whether decode() had to keep any byte as it was.
    static bool holdsRawBytes(QStringView text);
};
