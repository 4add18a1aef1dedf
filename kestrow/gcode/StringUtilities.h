#pragma once

// Key filters for number fields (a key that would make the text no number is swallowed as it is
// typed) and the substring routine the controller log cuts its texts with.

#include <QChar>
#include <QString>

// Signed decimal fields. Sets `key` to NUL to swallow it.
void KeyPressForFloatNeg(const QString &Text, const QString &SelText, int SelStart, QChar &Key);
// Positive decimal fields: as above without the minus sign.
void KeyPressForFloatPos(const QString &Text, const QString &SelText, int SelStart, QChar &Key);
// Characters start to start + count - 1 (1-based; to the end when count <= 0), clipped to the
// text, then trimmed.
QString subStr(const QString &s, int start, int count);
