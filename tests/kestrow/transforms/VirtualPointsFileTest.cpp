// The stored virtual-table points: the line format, the round trip, and the files that are not
// ours (a short first line, a line without "=") being deleted.

#include "transforms/VirtualPointsFile.h"

#include "core/Exceptions.h"
#include "kestrow/gcode/LocaleGuard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class VirtualPointsFileTest : public ::testing::Test {
protected:
    LocaleGuard m_locale{LocaleGuard::point()};
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("vtc.kvx")); }
    // On a failed open, ASSERT_TRUE returns only from this helper, not from the test, so the
    // calling test goes on to load whatever is at path().
    void writeText(const QByteArray &text) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    QByteArray readText() {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Loads into `points`; returns the outcome.
    VirtualPointsFile::Outcome load(TVirtualAxes &points) {
        // The callback parses each line handed over with readPoint and stores the point in the
        // slot given by the line's index n.
        return VirtualPointsFile::load(path(), [&](const QString &line, int n) {
            points[static_cast<std::size_t>(n)] = VirtualPointsFile::readPoint(line);
        });
    }
};

// Each test gets a new QTemporaryDir, so every test starts with no points file at path().
TEST_F(VirtualPointsFileTest, WritesFiveLinesInMillimetresAndReadsThemBack) {
    const TVirtualAxes points{TAxes{0, 0, 0, 0}, TAxes{600.5, -0.25, 1.125, 30},
                              TAxes{600.5, 400, -2.000000015, 0}, TAxes{0, 400, 0.3, 0},
                              TAxes{300.25, 200, 0.5, 0}};
    VirtualPointsFile::write(path(), points);
    const QByteArray text = readText();
    // Each point is written as X, Y and Z with eight decimals and a CR LF ending; the A value of
    // point 1 (30) does not appear.
    EXPECT_TRUE(text.startsWith("X=0.00000000 Y=0.00000000 Z=0.00000000\r\n"));
    EXPECT_TRUE(text.contains("X=600.50000000 Y=-0.25000000 Z=1.12500000\r\n")) << "no A stored";
    // Five line endings: one for each of the five points, the last included.
    EXPECT_EQ(text.count("\r\n"), 5);

    // Zero-initialised, so the A slot of point 1 stays 0 unless the file supplied one.
    TVirtualAxes back{};
    EXPECT_EQ(load(back), VirtualPointsFile::Outcome::Read);
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t a = 0; a < 3; ++a)
            EXPECT_NEAR(back[i][a], points[i][a], 5e-9) << i << " " << a;
    EXPECT_EQ(back[1][3], 0) << "A is not stored";
}

TEST_F(VirtualPointsFileTest, FilesThatAreNotOursAreDeleted) {
    const QByteArray good = "X=1.00000000 Y=2.00000000 Z=3.00000000\r\n";
    const struct {
        const char *name;
        QByteArray text;
        VirtualPointsFile::Outcome outcome;
        int pointsRead;
    } cases[] = {
        // 37 characters: one short of the shortest line the writer makes.
        {"first line too short", "X=0 Y=0 Z=0\r\n" + good + good + good + good,
         VirtualPointsFile::Outcome::DeletedShortFirstLine, 0},
        {"first line of 37", "X=0.0000000 Y=0.00000000 Z=0.00000000\r\n",
         VirtualPointsFile::Outcome::DeletedShortFirstLine, 0},
        {"empty file", "", VirtualPointsFile::Outcome::DeletedShortFirstLine, 0},
        // The lines before the bad one have been read already.
        {"third line without =", good + good + "garbage line without the sign\r\n" + good,
         VirtualPointsFile::Outcome::DeletedLineWithoutEquals, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeText(c.text);
        TVirtualAxes points{};
        // Every slot starts with X 9, while each good line carries X 1, so the X of each slot
        // shows whether that line was read before the file was rejected.
        points.fill({9, 9, 9, 0});
        EXPECT_EQ(load(points), c.outcome);
        // Whatever the reason for rejecting it, the file is gone after the load.
        EXPECT_FALSE(QFile::exists(path()));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(points[static_cast<std::size_t>(i)][0], i < c.pointsRead ? 1.0 : 9.0) << i;
    }
    TVirtualAxes untouched{};
    // The last case deleted the file, so this load finds nothing and reports Missing.
    EXPECT_EQ(load(untouched), VirtualPointsFile::Outcome::Missing);
}

TEST_F(VirtualPointsFileTest, ReadsOnlyWellFormedAxisWords) {
    const struct {
        const char *name;
        const char *line;
        TAxes expected;
    } cases[] = {
        {"plain", "X=1.5 Y=-2 Z=0.25", {1.5, -2, 0.25, 0}},
        {"leading blanks and A", "   X=1 Y=2 Z=3 A=45", {1, 2, 3, 45}},
        {"lower case letters are ignored", "x=1 Y=2 z=3", {0, 2, 0, 0}},
        {"a value with letters is ignored", "X=1e3 Y=2", {0, 2, 0, 0}},
        {"empty value", "X= Y=2", {0, 2, 0, 0}},
        {"unknown letter", "B=4 X=1", {1, 0, 0, 0}},
        {"comma as decimal mark", "X=1,5 Y=2", {1.5, 2, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualPointsFile::readPoint(QString::fromLatin1(c.line)), c.expected);
    }
}

// Regression: a pipe in the points file's place held the program in its read for ever.
TEST_F(VirtualPointsFileTest, APipeInItsPlaceIsRefusedWithoutWaiting) {
    // A named pipe opened for reading blocks until a writer appears, so a load that opened it
    // without first checking the file type would never return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    TVirtualAxes points{};
    try {
        // The load must throw an Exception; returning normally, with any outcome, fails the test.
        load(points);
        ADD_FAILURE() << "a pipe was read as points";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("it is not a regular file")))
            << e.message().toStdString();
    }
}

} // namespace
