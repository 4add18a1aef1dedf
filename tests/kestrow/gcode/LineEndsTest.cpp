// The machine runs the lines the operator saw. The controller's compiler once ended lines only at
// LF, so a file saved with CR ends was drawn as seven lines with a plunge and compiled as one rapid
// move; it also refused a leading byte-order mark and a comment left open, which the preview reads.
// Both readers are set side by side here: the same lines, the same texts, and where both accept,
// the same path.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "kestrow/gcode/PathSupport.h"
#include "support/Corpus.h"

#include "gcode/GCodeLines.h"

#include "core/Exceptions.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DisplayTest;
using namespace PathTest;

namespace {

struct CompiledLines {
    bool ok = false;
    QStringList texts;
    int count = -1;
};

// The lines as the compiler splits them (`drovogcodecompiler --lines`).
CompiledLines compiledLines(const QString &file) {
    CompiledLines result;
    QProcess compiler;
    compiler.start(QStringLiteral(KESTROW_BIN_DIR "/drovogcodecompiler"), {QStringLiteral("--lines"), file});
    if (!compiler.waitForFinished(120000))
        return result;
    const QByteArray out = compiler.readAllStandardOutput();
    QList<QByteArray> rows = out.split('\n');
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.pop_back();
    if (rows.isEmpty() || !rows.back().startsWith("done "))
        return result;
    result.count = rows.back().mid(5).toInt();
    rows.pop_back();
    for (const QByteArray &row : rows) {
        if (!row.startsWith("line "))
            return result;
        result.texts.append(QString::fromUtf8(row.mid(5)));
    }
    result.ok = compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0;
    return result;
}

// The lines as the preview splits them.
QStringList readerLines(const QString &file) {
    GCodeLines lines;
    lines.loadFromFile(file);
    QStringList texts;
    for (int n = 0; n < lines.count(); ++n)
        texts.append(lines.line(n));
    return texts;
}

// The same lines with every line end made `end`.
QByteArray withLineEnds(const QByteArray &text, const QByteArray &end) {
    GCodeLines lines;
    lines.setText(text);
    QByteArray out;
    out.reserve(text.size() + lines.count());
    if (text.startsWith("\xEF\xBB\xBF"))
        out += "\xEF\xBB\xBF";
    for (int n = 0; n < lines.count(); ++n) {
        const std::string_view bytes = lines.lineBytes(n);
        out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        out += end;
    }
    return out;
}

const struct {
    const char *name;
    QByteArray end;
} LineEnds[] = {{"CR", "\r"}, {"CRLF", "\r\n"}, {"LF", "\n"}};

class LineEndsTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Dialogs::install(std::make_unique<AcceptAllDialogs>()); }
    void TearDown() override { Dialogs::install(std::move(m_previous)); }

    // Lines, texts and, where both accept, the path of one file; false when anything differs.
    bool compareReaders(const QString &path, bool &pathCompared) {
        pathCompared = false;
        const CompiledLines compiled = compiledLines(path);
        const QStringList read = readerLines(path);
        EXPECT_TRUE(compiled.ok) << "the compiler could not list the lines";
        EXPECT_EQ(compiled.count, read.size());
        EXPECT_EQ(compiled.texts, read);
        if (compiled.texts != read || compiled.count != read.size())
            return false;
        const CompiledPath path2 = compiledPath(path);
        if (!path2.accepted)
            return true;
        PreviewHarness h(EuMillimeter);
        std::vector<PathSegment> segments;
        try {
            h.preview->DisplayController(path);
            segments = h.preview->pathSegments();
        } catch (const Exception &) {
            return true; // the preview refuses it: nothing to set beside the compiled path
        }
        pathCompared = true;
        const QStringList differences =
            pathDifferences(segments, path2.segments, h.preview->reader().path().displayUnitMm);
        EXPECT_EQ(differences.join(u'\n').toStdString(), "");
        return differences.isEmpty();
    }

    std::unique_ptr<Dialogs> m_previous;
};

TEST_F(LineEndsTest, smallFilesSplitAndRunAlike) {
    const struct {
        const char *name;
        QByteArray text;
        int moves; // the path both readers find
    } cases[] = {
        // Before: one line to the compiler, a rapid move to X10 Y10 with no plunge.
        {"CR ends with a plunge", "G21\rG0 X0 Y0\rG0 Z5\rG1 Z-1 F100\rG1 X10\rG1 Y10\rG0 Z5\r", 5},
        {"CR LF ends", "G21\r\nG0 X1\r\nG1 Y2 F100\r\n", 2},
        {"mixed ends and empty lines", "G0 X1\r\n\rG0 Y2\n\nG0 Z3", 3},
        // Before: the compiler refused the mark at line 1.
        {"leading byte-order mark", "\xEF\xBB\xBFG21\nG0 X1 Y1\n", 1},
        {"a line of only a byte-order mark", "G21\nG0 X1 Y1\n\xEF\xBB\xBF\nG1 X2 Y2 F100", 2},
        // Before: the compiler refused the open comment.
        {"comment left open", "G0 X1 (rough pass\nG0 Y2\n", 2},
        {"lines after the program end", "G0 X1\nM30\r\nG0 Y2\rG0 Z3\r\n", 1},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("job.tap"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        bool pathCompared = false;
        EXPECT_TRUE(compareReaders(path, pathCompared));
        EXPECT_TRUE(pathCompared) << "both readers should accept this file";
        EXPECT_EQ(compiledPath(path).segments.size(), static_cast<std::size_t>(c.moves));
    }
}

// Every corpus file as it is and as CR-only, CR LF and LF copies.
TEST_F(LineEndsTest, everyCorpusFileSplitsAlikeWithEveryLineEnd) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    QTemporaryDir dir;
    int files = 0, differing = 0, pathsCompared = 0;
    QDirIterator it(QStringLiteral(KESTROW_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString original = it.next();
        if (original.endsWith(QStringLiteral("SOURCES.md")))
            continue;
        SCOPED_TRACE(original.toStdString());
        ++files;
        bool pathCompared = false;
        // The original's path is set beside the compiled one by the path test; here its lines.
        const CompiledLines compiled = compiledLines(original);
        if (compiled.texts != readerLines(original)) {
            ++differing;
            ADD_FAILURE() << "the readers split the original differently";
        }
        QFile in(original);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        for (const auto &end : LineEnds) {
            SCOPED_TRACE(end.name);
            const QString copy = dir.filePath(QStringLiteral("copy.tap"));
            QFile out(copy);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(withLineEnds(text, end.end));
            out.close();
            if (!compareReaders(copy, pathCompared))
                ++differing;
            pathsCompared += pathCompared ? 1 : 0;
        }
    }
    EXPECT_GT(files, 20);
    EXPECT_GT(pathsCompared, 3 * 20);
    EXPECT_EQ(differing, 0);
    RecordProperty("files", files);
    RecordProperty("pathsCompared", pathsCompared);
}

} // namespace
