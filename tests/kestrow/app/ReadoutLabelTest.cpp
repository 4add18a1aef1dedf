// The readouts that change while a job runs: a new text repaints the readout alone, and the
// layout around it is asked to make room only for a text wider than any shown before.

#include "app/ReadoutLabel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

class LayoutRequests : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

TEST(ReadoutLabelTest, onlyAWiderTextAsksTheLayoutForRoom) {
    QWidget box;
    auto *layout = new QHBoxLayout(&box);
    auto *readout = new ReadoutLabel(QStringLiteral("-0000.000"), &box);
    layout->addWidget(readout);
    box.show();
    QApplication::processEvents();
    const int sampleWidth = readout->sizeHint().width();
    LayoutRequests requests;
    box.installEventFilter(&requests);

    struct Case {
        const char *text;
        bool asksForRoom;
    };
    for (const Case &c : {Case{"12.500", false}, Case{"-12.750", false}, Case{"-0000.000", false},
                          Case{"-123456789.000", true}, Case{"1.000", false}}) {
        const int before = requests.count;
        readout->setText(QString::fromLatin1(c.text));
        QApplication::processEvents();
        EXPECT_EQ(readout->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(requests.count > before, c.asksForRoom) << c.text;
    }
    EXPECT_GT(readout->sizeHint().width(), sampleWidth) << "the widest text shown sets the size";
    EXPECT_LT(readout->minimumSizeHint().width(), sampleWidth) << "a small window may squeeze it";
}

// A readout given the width it asked for paints its whole text: the elider's own measure must not
// cut the last characters ("done at 02:..." in the status bar). Compared with the same text
// painted with room to spare.
TEST(ReadoutLabelTest, AReadoutAtItsOwnSizePaintsItsWholeText) {
    for (const char *text :
         {"00:00:13 run, 00:00:12 left, done at 02:33", "X 1234.567", "Total Time: 00:00:02"}) {
        SCOPED_TRACE(text);
        ReadoutLabel exact(QString::fromLatin1(text));
        exact.resize(exact.sizeHint());
        ReadoutLabel roomy(QString::fromLatin1(text));
        roomy.resize(exact.sizeHint().width() + 40, exact.sizeHint().height());
        const QImage small = exact.grab().toImage();
        const QImage large = roomy.grab().toImage().copy(QRect(QPoint(0, 0), small.size()));
        EXPECT_EQ(small, large);
    }
}

} // namespace
