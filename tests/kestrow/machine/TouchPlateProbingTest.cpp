// Probing on the simulated machine: the touch plate zero on a tilted surface, the centre of a
// block from its four sides, and the probes that must end without touching anything.

#include "MachineFixture.h"

#include <QTest>

#include <cmath>

namespace {

class TouchPlateTest : public MachineFixture {};

struct DetectCase {
    const char *name;
    TouchPlateAnswer answer;
    double surfaceOffset; // what the probe takes as the surface, over the material's top
};

class DetectTouchPlateTest : public MachineFixture, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectTouchPlateTest, MakesTheTouchedSurfaceZ0_2999OnATiltedTop) {
    const DetectCase &c = GetParam();
    drovoSimSetSurface(-100, 0.02, -0.01);
    const TAxes start{40, -30, -20, 0};
    moveTo(start);
    const TAxes before = position();
    const TAxes phys = physical(before);
    // Material top under the bit: -100 at the block's centre (300, 200), sloped.
    const double top = -100 + 0.02 * (phys[0] - 300) - 0.01 * (phys[1] - 200) + c.surfaceOffset;

    hand->answerTouchPlate(c.answer);
    commands->PromptToDetectTouchplate = true;
    commands->DetectTouchPlateExecute(nullptr);

    const TAxes after = position();
    EXPECT_EQ(hand->pending(), 0);
    EXPECT_NEAR(after[0], before[0], 1e-6);
    EXPECT_NEAR(after[1], before[1], 1e-6);
    // The router went back to where it started; the surface below it now reads 0.2999.
    const double surfaceReads = after[2] - (phys[2] - top);
    EXPECT_NEAR(surfaceReads, 0.2999, 0.002);
    RecordProperty("surface_error_mm", QString::number(surfaceReads - 0.2999, 'g', 3).toStdString());
    EXPECT_FALSE(commands->PromptToDetectTouchplate);
    EXPECT_EQ(commands->routerTarget, MaterialOffset);
}

// "No" probes with thickness 0: the contact itself (on top of the 3 mm plate) is the surface.
INSTANTIATE_TEST_SUITE_P(Answers, DetectTouchPlateTest,
                         ::testing::Values(DetectCase{"PlateBetween", TouchPlateAnswer::Yes, 0.0},
                                           DetectCase{"NoThickness", TouchPlateAnswer::No, 3.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TouchPlateTest, ProbeDirectionAddsOrTakesThePlateThickness) {
    // Toward -Z the surface lies the plate's thickness below the contact; toward +X beyond it.
    moveTo({0, 0, -20, 0});
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    TAxes down{};
    task([&] {
        down = commands->touchPlate().getOffset(2, TouchPlateProbe::RiseFirst::No,
                                                TouchPlateProbe::ProbeDirection::Negative);
    });
    // Top of the flat block at reported -50; contact at -47.
    EXPECT_NEAR(down[2], -50.0, 0.002);
    EXPECT_NEAR(position()[2], -20.0, 1e-6) << "the probe returns to its start";

    // Beside the left face (physical X 150 = reported -150), below the top.
    moveTo({-180, 0, -60, 0});
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    TAxes right{};
    task([&] {
        right = commands->touchPlate().getOffset(0, TouchPlateProbe::RiseFirst::No,
                                                 TouchPlateProbe::ProbeDirection::Positive);
    });
    EXPECT_NEAR(right[0], -150.0, 0.002);
    EXPECT_TRUE(commands->useTouchplate);
    EXPECT_EQ(commands->dlgResult, static_cast<int32_t>(DialogButton::Ok));
}

TEST_F(TouchPlateTest, ClosedCircuitBeforeProbingRefusesWithoutMoving) {
    const TAxes before = position();
    drovoSimSetProbeTouched(1);
    dialogs->expect(QStringLiteral(
        "Can not detect Touch Plate.  Please make sure the Touch Plate is plugged into the controller."));
    commands->DetectTouchPlateExecute(nullptr);
    drovoSimSetProbeTouched(0);
    EXPECT_EQ(hand->touchPlateWindows, 0);
    EXPECT_EQ(position(), before);
}

TEST_F(TouchPlateTest, CancelInTheTestWindowProbesNothing) {
    moveTo({0, 0, -20, 0});
    const TAxes before = position();
    hand->answerTouchPlate(TouchPlateAnswer::Cancel);
    commands->PromptToDetectTouchplate = true;
    commands->DetectTouchPlateExecute(nullptr);
    EXPECT_EQ(position(), before);
    EXPECT_TRUE(commands->PromptToDetectTouchplate) << "no new coordinates were accepted";
    EXPECT_EQ(commands->dlgResult, static_cast<int32_t>(DialogButton::Cancel));
}

TEST_F(TouchPlateTest, CancelAfterRiseFirstWarnsAndReturnsToTheStart) {
    moveTo({0, 0, -20, 0});
    const TAxes before = position();
    hand->answerTouchPlate(TouchPlateAnswer::Cancel);
    dialogs->expect(QStringLiteral("About to move router back to last position. Please Remove Touchplate!"),
                    DialogButton::Ok, QStringLiteral("Remove Touchplate"));
    TAxes result{};
    task([&] {
        result = commands->touchPlate().getOffset(2, TouchPlateProbe::RiseFirst::Yes,
                                                  TouchPlateProbe::ProbeDirection::Negative);
    });
    EXPECT_EQ(result, before);
    const TAxes after = position();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6);
}

// Regression: the probing move used to aim 10 m beyond the start and rely on contact alone, so an
// unplugged plate drove the bit into the table. Now it ends at the bounded travel with a message,
// goes back, and no zero is set.
class NoAccessoryTest : public MachineFixture {
protected:
    NoAccessoryTest()
        : MachineFixture("[Probe]\nAccessory=none\n", "TouchPlateThickness=3\nProbeMaxTravel=12.5\n") {}
};

TEST_F(NoAccessoryTest, ProbeWithoutContactStopsAtTheBoundedTravelAndChangesNoZero) {
    const TAxes before = position();
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    dialogs->expect(QStringLiteral("No contact within 12.5 mm. Check the touch plate and its clip."));
    const qint64 logBefore = [] {
        int32_t n = 0;
        drovoApiLogGetCount(&n);
        return n;
    }();
    commands->PromptToDetectTouchplate = true;
    commands->DetectTouchPlateExecute(nullptr);
    const TAxes after = position();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6) << "coordinates renamed or router not back, axis " << i;
    EXPECT_TRUE(commands->PromptToDetectTouchplate);
    EXPECT_EQ(stack->Status.IsProbePinActivated, 0);
    EXPECT_GT(logBefore, 0);
}

TEST_F(NoAccessoryTest, CentreSearchEndsAtTheFirstProbeWithoutContact) {
    moveTo({0, -120, -60, 0});
    const TAxes before = position();
    commands->SizeX = 300;
    commands->SizeY = 200;
    commands->SizeZ = 20;
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    dialogs->expect(QStringLiteral("No contact within 12.5 mm."));
    commands->CenterClick(nullptr);
    EXPECT_EQ(hand->touchPlateWindows, 1) << "no further probes after nothing was probed";
    const TAxes after = position();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6);
}

struct CentreCase {
    const char *name;
    TUnitSize display;
    double plate;     // the simulated plate and the preference agree
    double sizeError; // how far the operator's size estimate is off, in millimetres
    TouchPlateAnswer answer;
};

class CentreTest : public MachineFixture, public ::testing::WithParamInterface<CentreCase> {
protected:
    CentreTest()
        : MachineFixture(QByteArray("[Probe]\nPlateThickness=") + QByteArray::number(GetParam().plate) + "\n",
                         QByteArray("TouchPlateThickness=") + QByteArray::number(GetParam().plate) +
                             "\nProbeMaxTravel=101.6\n") {}
};

TEST_P(CentreTest, FindsTheCentreOfTheBlockFromItsFourSides) {
    const CentreCase &c = GetParam();
    DisplayUnitGuard unit(c.display);
    const double u = TKVX::ensureGlobal().UnitConversion;
    // Block X 150..450, Y 100..300 physical: reported -150..150, -100..100, top -50. The operator
    // starts in front of it, off-centre, below the top, with a size estimate a little off.
    moveTo({12, -125, -60, 0});
    // A millimetre display keeps only 1 mm and 0.75 mm beside the faces: the estimate must be good.
    commands->SizeX = (300 + c.sizeError) / u;
    commands->SizeY = (200 - c.sizeError) / u;
    commands->SizeZ = 20 / u;
    for (int i = 0; i < 4; ++i)
        hand->answerTouchPlate(c.answer);
    // Confirmed as shown: the sizes typed are the sizes the search uses.
    hand->answerMaterialSize();
    commands->CenterClick(nullptr);
    EXPECT_EQ(hand->touchPlateWindows, 4);
    EXPECT_EQ(hand->materialSizeWindows, 1);
    const TAxes end = position();
    EXPECT_NEAR(end[0], 0.0, 0.05);
    EXPECT_NEAR(end[1], 0.0, 0.05);
    EXPECT_NEAR(end[2], -60.0 + 20.0, 1e-3) << "raised by the material height from the probing height";
    RecordProperty("centre_error_mm", QString::number(std::hypot(end[0], end[1]), 'g', 3).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Units, CentreTest,
    ::testing::Values(CentreCase{"millimetres, no plate", EuMillimeter, 0.0, 0.0, TouchPlateAnswer::No},
                      CentreCase{"inches, 3 mm plate", UsInches, 3.0, -4.0, TouchPlateAnswer::Yes}),
    [](const auto &info) { return std::string(info.param.display == UsInches ? "Inches" : "Millimetres"); });

} // namespace
