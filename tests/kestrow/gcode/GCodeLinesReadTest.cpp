// A large file is read and indexed in pieces, with the caller answering between them: the lines
// come out as if read in one go, and a stop thrown between two pieces leaves no half file behind.

#include "gcode/GCodeLines.h"

#include "core/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GCodeLinesReadTest : public ::testing::Test {
protected:
    // Past two read pieces and many index pieces; the last line has no end.
    static QByteArray largeText() {
        QByteArray text;
        const int lines = 2 * GCodeLines::IndexPieceLines + 123;
        text.reserve(GCodeLines::ReadPieceBytes + lines * 40);
        for (int i = 0; i < lines; ++i)
            text += "G1 X" + QByteArray::number(i) + " Y" + QByteArray::number(i % 97) +
                    (i % 3 == 0 ? "\r\n" : "\n");
        while (text.size() < GCodeLines::ReadPieceBytes + 1000)
            text += "(padding comment line to pass the size of one read piece)\n";
        text += "M30";
        return text;
    }
    QString write(const QByteArray &text) {
        const QString path = m_dir.filePath(QStringLiteral("large.tap"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(text), text.size());
        return path;
    }
    QTemporaryDir m_dir;
};

TEST_F(GCodeLinesReadTest, piecesReadAsOneAndAnswerBetween) {
    const QByteArray text = largeText();
    GCodeLines whole;
    whole.setText(text);

    int answers = 0;
    GCodeLines pieces;
    pieces.loadFromFile(write(text), [&] { ++answers; });
    // Two read pieces, and one answer per index piece.
    EXPECT_GE(answers, 2 + whole.count() / GCodeLines::IndexPieceLines);
    ASSERT_EQ(pieces.count(), whole.count());
    EXPECT_EQ(pieces.text(), whole.text());
    for (int n : {0, 1, GCodeLines::IndexPieceLines, whole.count() / 2, whole.count() - 1})
        EXPECT_EQ(pieces.lineBytes(n), whole.lineBytes(n)) << "line " << n;
    EXPECT_EQ(pieces.line(pieces.count() - 1), QStringLiteral("M30"));
}

TEST_F(GCodeLinesReadTest, aStopBetweenPiecesLeavesNoHalfFile) {
    const QString path = write(largeText());
    // Stopped while reading, and stopped while indexing.
    for (const int stopAt : {1, 4}) {
        GCodeLines lines;
        lines.setText("G0 X1\nG0 X2\n");
        int answers = 0;
        EXPECT_THROW(lines.loadFromFile(path,
                                        [&] {
                                            if (++answers == stopAt)
                                                throw HardStopException(QStringLiteral("stopped"));
                                        }),
                     HardStopException)
            << "stopped at answer " << stopAt;
        EXPECT_TRUE(lines.isEmpty()) << "stopped at answer " << stopAt;
        EXPECT_TRUE(lines.text().isEmpty()) << "stopped at answer " << stopAt;
    }
}

} // namespace
