/*
 * Decodes bytes into a QString that always encodes back to the same bytes. validSequenceLength
 * checks one UTF-8 sequence strictly, and decode maps each byte it rejects to U+DC00 + byte.
 * encode and holdsRawBytes find those units again, and encode turns them back into single bytes.
 */
#include "settings/LosslessText.h"

namespace {

constexpr char16_t RawByteBase = 0xDC00;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype at, char32_t &codePoint) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    qsizetype length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // For C3 A9 the lead matches 110xxxxx, so length is 2 and value 3. The loop then gives (3 <<
    // 6) | 0x29 = 0xE9.
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data is invalid, and its bytes are then kept one by
    // one.
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, encoded surrogates and values beyond Unicode are not valid UTF-8.
    if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    codePoint = value;
    return length;
}

} // namespace

QString LosslessText::decode(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const qsizetype length = validSequenceLength(bytes, at, codePoint);
        if (length == 0) {
            // Bytes below 0x80 are always valid, so only 0x80 to 0xFF reach here; a lone 0xE9
            // becomes U+DCE9.
            text.append(QChar(char16_t(RawByteBase + static_cast<unsigned char>(bytes[at]))));
            ++at;
            continue;
        }
        if (codePoint >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 gives offset 0xF600, then
            // units D83D and DE00.
            const char32_t offset = codePoint - 0x10000;
            text.append(QChar(char16_t(0xD800 + (offset >> 10))));
            text.append(QChar(char16_t(0xDC00 + (offset & 0x3FF))));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        at += length;
    }
    return text;
}

QByteArray LosslessText::encode(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            bytes += text.mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A low surrogate right after a high one is half of a real pair. Valid UTF-8 yields no
        // lone surrogates, so any other unit from DC80 to DCFF is a raw byte.
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        if (unit >= RawByteBase + 0x80 && unit <= RawByteBase + 0xFF && !pairedLow) {
            // Ordinary text up to the raw byte goes out through toUtf8 as one run.
            flushRun(i);
            bytes += char(unit - RawByteBase);
            runStart = i + 1;
        }
    }
    flushRun(text.size());
    return bytes;
}

bool LosslessText::holdsRawBytes(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        // This is the same test encode uses, so the result is true exactly when encode would emit
        // at least one raw byte.
        if (unit >= RawByteBase + 0x80 && unit <= RawByteBase + 0xFF && !pairedLow)
            return true;
    }
    return false;
}
