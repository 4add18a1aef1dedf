#include "kestrow/gcode/LocaleGuard.h"
#include "support/Corpus.h"
#include "kestrow/gcode/ReaderHarness.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Real files switch units freely; the corpus run accepts every message and only counts them.
class AcceptingDialogs final : public Dialogs {
public:
    DialogButton ask(const QString &, const QString &, DialogKind, DialogButtons) override {
        ++shown;
        return DialogButton::Ok;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    int shown = 0;
};

// Every real file either reads through all three passes or is refused with the prefixed error
// that names a word of the failing line and that line's number.
TEST(CorpusTest, everyFileReadsOrIsRefusedCleanly) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    LocaleGuard locale(LocaleGuard::point());
    auto dialogs = std::make_unique<AcceptingDialogs>();
    AcceptingDialogs *accepting = dialogs.get();
    auto previous = Dialogs::install(std::move(dialogs));

    const QRegularExpression error(QStringLiteral(
        "^Error in ProcessFile\\. Error in ProcessFile\\. '(.*)' is not a number \\(line (\\d+)\\)$"));
    int files = 0, read = 0, refused = 0;
    QDirIterator it(QStringLiteral(KESTROW_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".md")))
            continue;
        SCOPED_TRACE(path.toStdString());
        ++files;
        ReaderHarness h(EuMillimeter);
        try {
            h.loadFile(path);
            h.displayPass();
            h.displayPass();
            ++read;
        } catch (const Exception &e) {
            ++refused;
            const QRegularExpressionMatch m = error.match(e.message());
            ASSERT_TRUE(m.hasMatch()) << e.what();
            const int line = m.captured(2).toInt();
            ASSERT_GE(line, 1);
            ASSERT_LE(line, h.lines.count());
            // The quoted word is on that line as the reader saw it: normalised and upper-cased.
            QString seen = h.lines.line(line - 1).toUpper();
            seen.replace(QStringLiteral("G0 "), QStringLiteral("G00 "))
                .replace(QStringLiteral("  "), QStringLiteral(" "));
            EXPECT_TRUE(seen.contains(m.captured(1))) << e.what() << " / " << seen.toStdString();
        }
    }
    const int unitMessages = accepting->shown;
    Dialogs::install(std::move(previous));
    EXPECT_GT(files, 100);
    EXPECT_GT(read, files / 2) << "most real files must read";
    RecordProperty("read", read);
    RecordProperty("refused", refused);
    RecordProperty("unitMessages", unitMessages);
}

} // namespace
