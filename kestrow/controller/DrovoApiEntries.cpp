/*
 * Converts the program's text into the controller library's forms: log text cut into pieces that
 * each fit a short text, zero-terminated path buffers in the file system's encoding, and
 * length-prefixed UTF-8 short texts in both directions. PodLog cuts with podLogPieces and hands
 * each piece to DrovoLink::logAdd, which turns it into a short text with toShortString.
 */
#include "controller/DrovoApiEntries.h"

#include "controller/DrovoLink.h"
#include "core/Exceptions.h"

#include <QFile>

#include <cstring>

namespace {
// Every code unit up to and including space (the C0 controls and blank), and DEL, counts as blank.
bool isBlankOrControl(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7f;
}

QString trimBlanksAndControls(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // A text made only of blanks ends with first equal to last, giving an empty string.
    while (first < last && isBlankOrControl(text.at(first)))
        ++first;
    while (last > first && isBlankOrControl(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}
} // namespace

QStringList podLogPieces(const QString &text) {
    QStringList pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        // A piece starts as up to DROVO_SHORT_TEXT_MAX UTF-16 units and shrinks one unit at a
        // time. With 200 'é' (two bytes each) it starts at 200 units (400 bytes) and shrinks to
        // 127 units (254 bytes), so the pieces are 127 and 73 units long. A lone unit is always
        // taken, so the loop always advances.
        qsizetype length = std::min<qsizetype>(DROVO_SHORT_TEXT_MAX, text.size() - start);
        // Keep surrogate pairs whole and the encoded piece within the short text's 255 bytes.
        while (length > 1 && (text.at(start + length - 1).isHighSurrogate() ||
                              text.mid(start, length).toUtf8().size() > DROVO_SHORT_TEXT_MAX))
            --length;
        // Piece boundaries come from the untrimmed lengths. A piece that is all blanks is still
        // appended, as an empty string, and an empty text yields no pieces.
        pieces.append(trimBlanksAndControls(text.mid(start, length)));
        start += length;
    }
    return pieces;
}

void PodLog(const QString &text) {
    for (const QString &piece : podLogPieces(text)) {
        DrovoLink::logAdd(piece);
    }
}

void StringToStringStructure(const QString &text, DrovoPathBuffer &buffer) {
    const QByteArray encoded = QFile::encodeName(text);
    // One byte is kept back for the terminating zero, so the largest accepted path is
    // DROVO_TEXT_BUFFER_SIZE - 1 bytes. The message shows only the first 120 characters.
    if (encoded.size() > DROVO_TEXT_BUFFER_SIZE - 1)
        throw Exception(QStringLiteral("The path is too long for the controller (%1 bytes, at most %2): %3")
                            .arg(encoded.size())
                            .arg(DROVO_TEXT_BUFFER_SIZE - 1)
                            .arg(text.left(120) + QStringLiteral("...")));
    // Zeroing the whole buffer first puts a terminator right after the copied bytes.
    buffer.fill(0);
    std::memcpy(buffer.data(), encoded.constData(), static_cast<size_t>(encoded.size()));
}

TDrovoShortString toShortString(const QString &text) {
    TDrovoShortString result{};
    QByteArray bytes = text.toUtf8();
    // A text longer than DROVO_SHORT_TEXT_MAX bytes keeps only its first that many bytes.
    if (bytes.size() > DROVO_SHORT_TEXT_MAX)
        bytes.truncate(DROVO_SHORT_TEXT_MAX);
    result.length = static_cast<uint8_t>(bytes.size());
    std::memcpy(result.text, bytes.constData(), static_cast<size_t>(bytes.size()));
    return result;
}

QString fromShortString(const TDrovoShortString &text) {
    // Exactly `length` bytes are read, so no terminator is needed.
    return QString::fromUtf8(text.text, text.length);
}
