// The lathe's two ends probed with the touch plate on the simulated machine: a lathe laid along X
// whose axis rises 2 mm over 200 mm (the workpiece top tilted under both chucks), the pivot made
// the origin, the other end kept relative to it, and the start placed on the line.

#include "MachineFixture.h"

#include <cmath>

namespace {

class LatheProbingTest : public MachineFixture {
protected:
    LatheProbingTest()
        : MachineFixture({}, "TouchPlateThickness=3\nProbeMaxTravel=101.6\n"
                             "RouterMountPosition=Vertical (Top-Down)\n"
                             "LatheAlignment=Left to Right (along X)\n"
                             "LatheChuckRadius=10\nLatheChuckRadius2=10\n") {}

    void SetUp() override {
        MachineFixture::SetUp();
        // Top of both chucks: -101 at the pivot (physical X 200), -99 at the other end (X 400).
        drovoSimSetSurface(-100, 0.01, 0);
        commands->AAxisOn = true;
        // Read from the file only beside a stored position: set as the preferences dialog does.
        commands->getPreferences().LatheDistanceToCutPoint = 50;
    }

    QString setEnd(_EndPoint end) {
        commands->routerTarget = end == PivotEnd ? LathePivot : LatheOther;
        hand->answerTouchPlate(TouchPlateAnswer::Yes);
        QString text;
        task([&] { text = commands->rotaryAxis().setLatheOffset(end); });
        return text;
    }
};

TEST_F(LatheProbingTest, BothEndsMakeTheLineAndTheStartLiesOnIt) {
    ASSERT_EQ(commands->getPreferences().getMountPosition(), MountedUprightLatheOnDeckAlongX);
    // Above the pivot chuck: reported X -100 is physical 200.
    moveTo({-100, 0, -20, 0});
    const QString pivotText = setEnd(PivotEnd);
    const TKVX &kvx = TKVX::ensureGlobal();
    EXPECT_EQ(pivotText, kvx.FormatXyz({0, 0, 0, 0}, AxisText::Display));
    EXPECT_TRUE(commands->LineAAxis.PivotPointIsSet);
    EXPECT_FALSE(commands->LineAAxis.ReadyToRun);
    // The pivot's axis is the origin: the router stands above it by the chuck's radius (10) and
    // the way back from the touch (31).
    TAxes p = position();
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], 0, 1e-6);
    EXPECT_NEAR(p[2], 41, 0.002);

    // Above the other chuck, 200 mm along X.
    moveTo({200, 0, 30, 0});
    const QString endText = setEnd(OtherEnd);
    ASSERT_TRUE(commands->LineAAxis.ReadyToRun);
    const TAxes end = commands->LineAAxis.EndPoint();
    EXPECT_NEAR(end[0], 200, 1e-6);
    EXPECT_NEAR(end[1], 0, 1e-6);
    EXPECT_NEAR(end[2], 2, 0.003) << "the axis rises with the chucks' tops";
    EXPECT_EQ(endText, kvx.FormatXyz(end, AxisText::Display));
    p = position();
    EXPECT_NEAR(p[0], 200, 1e-6);
    EXPECT_NEAR(p[2], 30, 0.003) << "the router's position is unchanged by the end's probe";

    // The start: 50 mm along the line, above the axis by the larger radius and the plate.
    const double along = 50 * 200 / std::hypot(200.0, end[2]);
    EXPECT_NEAR(commands->runOffset[0], along, 0.01);
    EXPECT_NEAR(commands->runOffset[2], 50 * std::sin(std::atan(end[2] / 200)) + 13, 0.01);

    // Probing the pivot again resets the zero there and goes to the start.
    moveTo({0, 0, 30, 0});
    hand->answerTouchPlate(TouchPlateAnswer::Yes);
    QString zeroText;
    task([&] { zeroText = commands->rotaryAxis().setLatheZero(); });
    EXPECT_EQ(zeroText, pivotText);
    p = position();
    EXPECT_NEAR(p[0], commands->runOffset[0], 0.01);
    EXPECT_NEAR(p[2], commands->runOffset[2], 0.01);
    EXPECT_TRUE(commands->PromptToLoadFile);

    // Both ends are kept for the next start.
    const TPreferencesObject &prefs = commands->getPreferences();
    const TAxes storedEnd = VirtualTableSetup::getGCode(prefs.AAxisRearEnd);
    EXPECT_NEAR(storedEnd[0], 200, 1e-6);
    EXPECT_NEAR(storedEnd[2], end[2], 1e-6);
    TLineAAxis restored;
    restored.setPivotPoint(VirtualTableSetup::getGCode(prefs.AAxisFrontEnd));
    restored.setEndPoint(storedEnd);
    EXPECT_TRUE(restored.ReadyToRun);
}

TEST_F(LatheProbingTest, AProbeThatTouchesNothingChangesNeitherEnd) {
    moveTo({-100, 0, -20, 0});
    setEnd(PivotEnd);
    // Far above the other chuck: the probe's travel ends before the plate.
    moveTo({200, 0, 45, 0});
    commands->getPreferences().ProbeMaxTravel = 10;
    dialogs->expect(QStringLiteral("No contact within"));
    EXPECT_EQ(setEnd(OtherEnd), QStringLiteral("!No Data"));
    EXPECT_FALSE(commands->LineAAxis.EndPointIsSet);
    dialogs->expect(QStringLiteral("No contact within"));
    moveTo({-100, 0, 45, 0});
    EXPECT_EQ(setEnd(PivotEnd), TKVX::ensureGlobal().FormatXyz({0, 0, 0, 0}, AxisText::Display))
        << "the pivot's earlier text";
    EXPECT_NEAR(position()[2], 45, 1e-6) << "no zero moved";
}

TEST_F(LatheProbingTest, ResettingTheZeroNeedsBothEnds) {
    dialogs->expect(QStringLiteral("You must setup Lathe Ends before you can reset the zero position"));
    QString text;
    task([&] { text = commands->rotaryAxis().setLatheZero(); });
    EXPECT_EQ(text, QStringLiteral("!No Data"));
}

} // namespace
