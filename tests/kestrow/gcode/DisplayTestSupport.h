#pragma once

// Shared by the preview tests: a preview on millimetres with a picture of the worked example's
// size, files written into a temporary folder, and pixel checks that allow the one-pixel latitude
// of a rasterised arc.

#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"

#include "core/Dialogs.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace DisplayTest {

inline QString dataFile(const QString &name) {
    return QStringLiteral(KESTROW_TEST_DATA_DIR "/display/") + name;
}

inline const QColor White{255, 255, 255};

// True when `colour` is at `p` or at one of its eight neighbours.
inline bool colourNear(const QImage &image, QPoint p, const QColor &colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixelColor(q) == colour)
                return true;
        }
    return false;
}

inline int countColour(const QImage &image, const QColor &colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// A preview on its own TKVX in millimetres, drawing into 408 x 308 pixels (drawable 400 x 300).
class PreviewHarness {
public:
    explicit PreviewHarness(TUnitSize unit = EuMillimeter) {
        kvx.UnitSize = unit;
        kvx.UnitConversion = unit == UsInches ? 25.4 : 1.0;
        preview = std::make_unique<ToolpathPreview>(kvx);
        preview->setPictureSize(QSize(408, 308));
    }

    QString write(const QByteArray &text, const QString &name = QStringLiteral("job.tap")) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            ADD_FAILURE() << "could not write " << path.toStdString();
        return path;
    }
    void show(const QByteArray &text) { preview->DisplayController(write(text)); }

    const QImage &image() const { return preview->Bitmap(); }
    QPoint pixelOf(double x, double y) const {
        const ToolpathRenderer &r = preview->renderer();
        return {ToolpathRenderer::nearest(r.CalcX(x)), ToolpathRenderer::nearest(r.CalcY(y))};
    }

    QTemporaryDir dir;
    TKVX kvx;
    std::unique_ptr<ToolpathPreview> preview;
};

// Answers every message with OK and keeps the texts; real files switch units freely.
class AcceptAllDialogs final : public Dialogs {
public:
    DialogButton ask(const QString &text, const QString &, DialogKind, DialogButtons) override {
        shown.append(text);
        return DialogButton::Ok;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QStringList shown;
};

} // namespace DisplayTest
