/*
 * Reads and writes the file of five mesh points, one "X= Y= Z=" line each. load hands each raw
 * line to the caller's callback, which can turn it into a point with readPoint. write formats each
 * point with pointLine and stores all five at once through AtomicFile.
 */
#include "transforms/VirtualPointsFile.h"
#include "core/RegularFile.h"

#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "settings/AtomicFile.h"

#include "core/Exceptions.h"

#include <QFile>
#include <QStringList>

namespace {

bool isPointNumber(const QString &text, QChar separator) {
    // Only digits, '-', '.', ',' and the locale's decimal separator pass, so a word such as
    // "X=1e5" or "X=+2" is skipped.
    for (const QChar c : text)
        if (!(c == u',' || c == u'-' || c == u'.' || c.isDigit() || c == separator))
            return false;
    return true;
}

} // namespace

TAxes VirtualPointsFile::readPoint(const QString &line) {
    TAxes point{0, 0, 0, 0};
    const QChar separator(localeDecimalSeparator());
    // Words are split at single spaces. Only the first letter of a name counts, and it is
    // case-sensitive; axes without a word stay 0, and a later word for the same axis wins: "X=1.5
    // Y=-2 Q=3 Z=abc" gives (1.5, -2, 0, 0).
    const QStringList pieces = line.trimmed().split(u' ');
    for (const QString &piece : pieces) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString value = piece.mid(equals + 1).trimmed();
        if (value.isEmpty() || !isPointNumber(value, separator))
            continue;
        const QString name = piece.left(equals).trimmed();
        if (name.isEmpty())
            continue;
        const QChar letter = name.front();
        const int axis = letter == u'X'   ? 0
                         : letter == u'Y' ? 1
                         : letter == u'Z' ? 2
                         : letter == u'A' ? 3
                                          : -1;
        if (axis >= 0)
            point[static_cast<std::size_t>(axis)] = getDouble(value, QStringLiteral("0"));
    }
    return point;
}

QString VirtualPointsFile::pointLine(const TAxes &point) {
    return TKVX::ensureGlobal().FormatXyz(point, AxisText::Full);
}

void VirtualPointsFile::write(const QString &path, const TVirtualAxes &points) {
    QByteArray bytes;
    for (const TAxes &p : points)
        bytes += pointLine(p).toLatin1() + "\r\n";
    AtomicFile::write(path, bytes);
}

VirtualPointsFile::Outcome VirtualPointsFile::load(const QString &path,
                                                   const std::function<void(const QString &, int)> &take) {
    QFile file(path);
    if (!file.exists())
        return Outcome::Missing;
    if (const QString why = RegularFile::openForReading(file); !why.isEmpty())
        throw Exception(QStringLiteral("Could not read %1: %2").arg(path, why));
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    QStringList lines = text.split(QStringLiteral("\n"));
    // Stripping a trailing CR lets files with LF or CR LF line ends read alike.
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // The text's last line break leaves an empty piece that is no line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // An empty file counts as short and is deleted.
    if (lines.isEmpty() || lines.front().size() < ShortestLine) {
        QFile::remove(path);
        return Outcome::DeletedShortFirstLine;
    }
    // Only five points exist; the writer never adds more lines, and more are not read.
    const int count = static_cast<int>(std::min<qsizetype>(lines.size(), 5));
    for (int i = 0; i < count; ++i) {
        const QString &line = lines[i];
        // The lines before this one were already handed to take; an empty line in the middle also
        // ends here.
        if (!line.contains(u'=')) {
            QFile::remove(path);
            return Outcome::DeletedLineWithoutEquals;
        }
        take(line, i);
    }
    // Fewer than five lines still count as Read, and take saw only those.
    return Outcome::Read;
}
