// Every real file of the corpus goes through the preview and the text view as a load does: drawn,
// or refused with the display's chain of prefixes, and nothing hangs or breaks.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "support/Corpus.h"

#include "gcode/GCodeDisplayDockable.h"
#include "gcode/GCodeDockable.h"
#include "gcode/GCodeLines.h"
#include "gcode/ToolpathPreview.h"
#include "gcode/ToolpathView.h"

#include "core/Exceptions.h"

#include <Qsci/qsciscintilla.h>

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace DisplayTest;

namespace {

TEST(DisplayCorpusTest, everyFileIsDrawnOrRefusedWithThePrefixedError) {
    KESTROW_SKIP_WITHOUT_CORPUS();
    auto dialogs = std::make_unique<AcceptAllDialogs>();
    auto previous = Dialogs::install(std::move(dialogs));

    TKVX kvx;
    kvx.UnitSize = EuMillimeter;
    kvx.UnitConversion = 1.0;
    TfrmGCodeDisplay display(kvx);
    TfrmGCode text;
    ToolpathHooks hooks;
    hooks.showLines = [&text](const GCodeLines &lines) { text.setLines(lines); };
    display.setHooks(hooks);
    display.resize(476, 415);
    display.show();
    text.resize(400, 300);
    text.show();

    int files = 0, drawn = 0, refused = 0;
    QDirIterator it(QStringLiteral(KESTROW_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        ++files;
        try {
            display.DisplayController(path);
            ++drawn;
            EXPECT_TRUE(display.FileIsViewable());
            EXPECT_EQ(display.preview().Bitmap().size(), display.PanelImage()->size() - QSize(4, 4));
        } catch (const Exception &e) {
            ++refused;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Error in FastDisplay. ")))
                << e.message().toStdString();
        }
        // The text view holds the file either way and follows its last line.
        EXPECT_GE(text.lineCount(), display.GCodeList().count());
        text.HighlightGCodeLine(display.GCodeList().count());
        text.GCodeSynEdit()->viewport()->repaint();
    }
    Dialogs::install(std::move(previous));
    EXPECT_GT(files, 50);
    EXPECT_GT(drawn, 0);
    RecordProperty("files", files);
    RecordProperty("refused", refused);
}

} // namespace
