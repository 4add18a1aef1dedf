// The preview while the A axis is on: the job unrolled off the cylinder, its length axis along and
// A turned into millimetres around the diameter across, so a rotary job looks like the part.

#include "kestrow/gcode/DisplayTestSupport.h"
#include "kestrow/gcode/LocaleGuard.h"

#include "gcode/GValue.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace DisplayTest;

namespace {

// Along X from 0 to 40 while A makes one whole turn, and back.
const QByteArray Spiral = "G21\nG0 Z5\nG0 X0 A0\nG1 Z-1 F300\nG1 X40 A360\nG1 X0 A0\nG0 Z5\n";

void unrollOn(PreviewHarness &h, double diameterMm) {
    ToolpathHooks hooks;
    hooks.unrolledDiameterMm = [diameterMm] { return diameterMm; };
    h.preview->setHooks(std::move(hooks));
}

TEST(UnrolledPreviewTest, ExtentsAreTheLengthAlongAndTheCircumferenceAcross) {
    LocaleGuard locale{LocaleGuard::point()};
    const struct {
        const char *name;
        QByteArray file;
        double lathe;
        int lengthAxis;
        double along, across;
    } cases[] = {
        {"lathe diameter", Spiral, 20, 0, 40, std::numbers::pi * 20},
        {"the header's diameter wins", "(Cylinder Dia = 10)\n" + Spiral, 20, 0, 40, std::numbers::pi * 10},
        {"length along Y", "G21\nG0 Z5\nG0 Y0 A0\nG1 Z-1 F300\nG1 Y60 A180\n", 20, 1, 60,
         std::numbers::pi * 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewHarness h;
        unrollOn(h, c.lathe);
        h.show(c.file);
        ASSERT_TRUE(h.preview->renderer().unroll().has_value());
        EXPECT_EQ(h.preview->renderer().unroll()->lengthAxis, c.lengthAxis);
        const TGValue &pos = h.preview->CurPos();
        EXPECT_NEAR(pos.MinTravel[0], 0, 1e-9);
        EXPECT_NEAR(pos.MaxTravel[0], c.along, 1e-9);
        EXPECT_NEAR(pos.MinTravel[1], 0, 1e-9);
        EXPECT_NEAR(pos.MaxTravel[1], c.across, 1e-9);
        // The file's own extents stay as they were read, for the A-axis rewrite.
        EXPECT_NEAR(h.preview->fileTravel().max[c.lengthAxis], c.along, 1e-9);
    }
}

TEST(UnrolledPreviewTest, ARotaryJobCoversThePictureInsteadOfALine) {
    LocaleGuard locale{LocaleGuard::point()};
    const auto rowsDrawn = [](const QImage &image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != White &&
                    image.pixelColor(x, y) != ToolpathRenderer::RapidColor) {
                    ++rows;
                    break;
                }
        return rows;
    };
    PreviewHarness flat;
    flat.show(Spiral);
    PreviewHarness unrolled;
    unrollOn(unrolled, 20);
    unrolled.show(Spiral);
    EXPECT_LE(rowsDrawn(flat.image()), 3) << "flat, the turn is a line along X";
    EXPECT_GT(rowsDrawn(unrolled.image()), 150) << "unrolled, the turn climbs across the picture";
    // The feed's end, a whole turn around, lies at the top of the unrolled picture.
    EXPECT_TRUE(colourNear(unrolled.image(), unrolled.pixelOf(40, std::numbers::pi * 20), QColor(128, 0, 0)));
}

TEST(UnrolledPreviewTest, WithoutTheAAxisThePictureIsTheTopView) {
    PreviewHarness h;
    unrollOn(h, 0);
    h.show(Spiral);
    EXPECT_FALSE(h.preview->renderer().unroll().has_value());
}

} // namespace
