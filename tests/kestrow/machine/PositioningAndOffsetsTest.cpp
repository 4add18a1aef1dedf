// Moves with clearance, the move to the job start, the zero buttons and the two dialogs, on the
// simulated machine.

#include "MachineFixture.h"

#include "gcode/NumberText.h"

#include <QLineEdit>
#include <QTest>

namespace {

class PositioningTest : public MachineFixture {};

// Compares all four axes, naming the failing axis index in the message.
void expectAt(const TAxes &actual, const TAxes &expected, double tolerance = 1e-6) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "axis " << i;
}

// Each case starts with a zeroed `rise` and `travel` set to the target. setClearancePosition fills
// `rise` with the height to go up to first and `travel` with the point to cross at.
TEST_F(PositioningTest, ClearancePositionsFromTheSafeHeight) {
    struct Case {
        const char *name;
        double safeHeight; // millimetres (the preferences are in millimetres here)
        TAxes target;
        MachineMotion::ClearanceCheck check;
        TAxes rise;
        TAxes travel;
    };
    const Case cases[] = {
        {"rises to the safe height above machine zero",
         10,
         {50, 40, -30, 0},
         MachineMotion::ClearanceCheck::SkipWhenInPlace,
         {0, 0, 10, 0},
         {50, 40, 10, 0}},
        // The plate is 3 mm: 3 + 1.27 wins over a 2 mm safe height.
        {"safe height below the plate clearance is raised",
         2,
         {50, 40, -30, 0},
         MachineMotion::ClearanceCheck::SkipWhenInPlace,
         {0, 0, 4.27, 0},
         {50, 40, 4.27, 0}},
        {"never below the target",
         10,
         {50, 40, 25, 0},
         MachineMotion::ClearanceCheck::SkipWhenInPlace,
         {0, 0, 25, 0},
         {50, 40, 25, 0}},
        {"in place: straight to the target's height",
         10,
         {0, 0, -30, 0},
         MachineMotion::ClearanceCheck::SkipWhenInPlace,
         {0, 0, -30, 0},
         {0, 0, -30, 0}},
        {"in place but checked anyway",
         10,
         {0, 0, -30, 0},
         MachineMotion::ClearanceCheck::Always,
         {0, 0, 10, 0},
         {0, 0, 10, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        commands->Preferences->SafeHeightUp = c.safeHeight;
        // Zeroed X and Y, with the target at 0, 0 as the current position, make the "in place"
        // cases.
        TAxes rise{};
        TAxes travel = c.target;
        commands->machineMotion().setClearancePosition(rise, travel, c.check,
                                                       MachineMotion::WorkAllowance::With);
        expectAt(rise, c.rise);
        expectAt(travel, c.travel);
    }
}

TEST_F(PositioningTest, SidewaysRightMountClearsInTheNegativeDirectionOfX) {
    commands->AAxisOn = true;
    commands->Preferences->RouterMountPosition = QStringLiteral("Horizontal (Sideways)");
    commands->Preferences->LatheSide = QStringLiteral("Right");
    commands->Preferences->SafeHeightAAxis = 10;
    // These preconditions are checked first, so a failure shows the mount was not taken as a
    // sideways right mount, rather than a wrong clearance.
    ASSERT_EQ(commands->machineMotion().getSafeAxis(), 0);
    ASSERT_TRUE(commands->machineMotion().isSidewaysRightMount());
    TAxes rise{};
    TAxes travel{20, 40, -30, 0};
    commands->machineMotion().setClearancePosition(
        rise, travel, MachineMotion::ClearanceCheck::SkipWhenInPlace, MachineMotion::WorkAllowance::With);
    // Here the clearance is along X: SafeHeightAAxis 10 becomes −10, away from the lathe on the
    // right.
    EXPECT_DOUBLE_EQ(rise[0], -10);
    EXPECT_DOUBLE_EQ(travel[0], -10);
}

TEST_F(PositioningTest, MoveRisesTravelsAndDescends) {
    moveTo({50, 40, -30, 0});
    expectAt(position(), {50, 40, -30, 0});
    // The path went over the clearance height: it is recorded in the controller log by the
    // pass-2 lines of each verified move, one per move.
    int32_t count = 0;
    drovoApiLogGetCount(&count);
    int passTwo = 0;
    // The count covers the controller log from its first entry. Each verified move writes a line
    // containing "move 2 ".
    for (int32_t i = 0; i < count; ++i) {
        char buffer[DROVO_TEXT_BUFFER_SIZE] = {};
        drovoApiLogGetEntry(i, buffer);
        if (QString::fromLatin1(buffer).contains(QStringLiteral("move 2 ")))
            ++passTwo;
    }
    EXPECT_EQ(passTwo, 3) << "rise, travel and final descent, each verified";
}

// Only the log entries written by this call, from `before` up to `after`, are searched.
TEST_F(PositioningTest, TargetEqualToThePositionStillSendsBothPasses) {
    const TAxes here = position();
    int32_t before = 0;
    drovoApiLogGetCount(&before);
    task([&] { commands->machineMotion().MoveToPositionWithDetails(10, here, AxesMaskXYZ); });
    int32_t after = 0;
    drovoApiLogGetCount(&after);
    bool found = false;
    for (int32_t i = before; i < after; ++i) {
        char buffer[DROVO_TEXT_BUFFER_SIZE] = {};
        drovoApiLogGetEntry(i, buffer);
        // The test passes if any new entry is the pass-2 line with X, Y and Z at zero, so a move
        // to the current position still reaches the controller.
        found = found || QString::fromLatin1(buffer).contains(QStringLiteral(
                             "move 2 0.000000000000000 0.000000000000000 0.000000000000000 ****"));
    }
    EXPECT_TRUE(found);
}

TEST_F(PositioningTest, MoveWhileJoggingDoesNothing) {
    const TAxes before = position();
    // The flag is put back before asserting, so a failure here does not leave the controller
    // jogging for teardown.
    commands->IsJogging = true;
    moveTo({50, 40, -30, 0});
    commands->IsJogging = false;
    expectAt(position(), before);
}

TEST_F(PositioningTest, RetractMovesThicknessPlusClearanceOnce) {
    moveTo({0, 0, -20, 0});
    task([&] { commands->machineMotion().MoveAwayFromMaterial(); });
    // −20 + 3 (plate) + 1.27 (clearance) = −15.73, reached with one call.
    EXPECT_NEAR(position()[2], -20 + 3 + 1.27, 1e-6);
}

TEST_F(PositioningTest, LostConnectionDuringAMoveEndsTheWaitWithAMessage) {
    dialogs->expect(QStringLiteral("The connection to the controller was lost"));
    QTimer unplug;
    // Polls every 5 ms and unplugs the simulator at the first poll that sees motion, then stops
    // polling.
    QObject::connect(&unplug, &QTimer::timeout, &unplug, [&] {
        if (stack->Status.IsMotionInProgress) {
            drovoSimSetPlugged(0);
            unplug.stop();
        }
    });
    unplug.start(5);
    bool returned = false;
    task([&] {
        commands->MoveToPosition({250, 150, -30, 0});
        returned = true;
    });
    // `returned` staying false shows that the lost connection left the task without returning into
    // the lambda.
    EXPECT_FALSE(returned) << "the operation must not carry on as if it had arrived";
    EXPECT_EQ(stack->CommandStateStackPointer, 0);
    EXPECT_EQ(drovoSimOutputPins(), 0) << "nothing switched on";
    // The simulator is plugged back in so the fixture's teardown and later tests find it
    // connected.
    drovoSimSetPlugged(1);
}

class MoveToZeroTest : public MachineFixture {
protected:
    // Moves, then zeroes X, Y, Z and A there, so that spot reads as 0, 0, 0, 0 and becomes the job
    // start.
    void zeroHere(const TAxes &at) {
        moveTo(at);
        commands->ZeroButtonClick(AxesMaskXYZA);
        expectAt(position(), {0, 0, 0, 0});
    }
};

TEST_F(MoveToZeroTest, SecondClickToMaterialStopsAboveTheStartThenDescends) {
    commands->Preferences->SecondClickToMaterial = true;
    zeroHere({50, 40, -30, 0});
    moveTo({100, 80, -40, 0});
    commands->MoveToZeroExecute(nullptr);
    // The first click stops at the fixture's SafeHeightUp of 10 above the start, and the second
    // one descends to it.
    expectAt(position(), {0, 0, 10, 0});
    commands->MoveToZeroExecute(nullptr);
    expectAt(position(), {0, 0, 0, 0});
    EXPECT_EQ(commands->runOffset, getAxesOfZero());
}

TEST_F(MoveToZeroTest, WithoutSecondClickOneCommandReachesTheStart) {
    commands->Preferences->SecondClickToMaterial = false;
    zeroHere({50, 40, -30, 0});
    moveTo({100, 80, -40, 0});
    commands->MoveToZeroExecute(nullptr);
    expectAt(position(), {0, 0, 0, 0});
}

TEST_F(MoveToZeroTest, AAxisWithoutItsLineShowsTheMessageAndDoesNotMove) {
    const TAxes before = position();
    commands->AAxisOn = true;
    dialogs->expect(QStringLiteral("Offset for AAxis must be set using [set buttons] in Jog Panel"));
    commands->MoveToZeroExecute(nullptr);
    expectAt(position(), before);
}

TEST_F(PositioningTest, VirtualRunStartAsksAboutANegativeHeight) {
    struct Case {
        const char *name;
        DialogButton answer;
        double endZ;
    };
    const Case cases[] = {{"yes keeps the height", DialogButton::Yes, -12.5},
                          {"no sets it to 0", DialogButton::No, 0.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The question text shows the target as given, and the answer decides whether Z ends at
        // −12.5 or at 0.
        dialogs->expect(
            QStringLiteral(
                "Moving to new height: @x=[20] y=[10] z=[-12.5].\nDo you want the height set for you now?"),
            c.answer);
        task([&] { commands->machineMotion().GotoAxesForVirtualRun({20, 10, -12.5, 0}); });
        expectAt(position(), {20, 10, c.endZ, 0});
    }
}

class ZeroButtonsTest : public MachineFixture {};

TEST_F(ZeroButtonsTest, EachButtonZeroesItsAxes) {
    struct Case {
        const char *name;
        int32_t mask;
        bool aAxisOn;
        TAxes expected;
    };
    const TAxes at{10, 20, -5, 30};
    const Case cases[] = {
        {"X0", AxesMaskX, false, {0, 20, -5, 30}},
        {"Y0", AxesMaskY, false, {10, 0, -5, 30}},
        {"Z0", AxesMaskZ, false, {10, 20, 0, 30}},
        {"XYZ0 zeroes A as well", AxesMaskXYZA, false, {0, 0, 0, 0}},
        // With the A axis off a difference in A alone is nothing to send.
        {"A0 with the A axis off", AxesMaskA, false, {10, 20, -5, 30}},
        {"A0 with the A axis on keeps X, Y, Z", AxesMaskA, true, {10, 20, -5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A is switched on for setPosition so that it writes all four axes, A = 30 included. Only
        // after that does each case set its own AAxisOn.
        commands->AAxisOn = true;
        task([&] { commands->setPosition(at); });
        ASSERT_NO_FATAL_FAILURE(expectAt(position(), at));
        commands->AAxisOn = c.aAxisOn;
        commands->ZeroButtonClick(c.mask);
        expectAt(position(), c.expected);
    }
}

TEST_F(ZeroButtonsTest, ProbedSurfaceBecomesZ0_2999) {
    moveTo({0, 0, -20, 0});
    // The surface is at reported −50 and the router at −20, so the router ends 30 mm above a
    // surface that reads 0.2999.
    task([&] { commands->machineMotion().setAxisToZero(2, {0, 0, -50, 0}); });
    // The router stands 30 mm above the surface.
    EXPECT_NEAR(position()[2], 30.2999, 1e-6);
}

TEST_F(ZeroButtonsTest, StartingPointSentOnlyWhenItChanges) {
    commands->PromptToLoadFile = false;
    // Setting an offset equal to the present starting point leaves PromptToLoadFile false. A
    // different offset sets the flag and copies the offset into both runOffset and
    // gCodeStartingPoint.
    task([&] { commands->setOffset(commands->gCodeStartingPoint); });
    EXPECT_FALSE(commands->PromptToLoadFile);
    task([&] { commands->setOffset(TAxes{5, 6, 7, 0}); });
    EXPECT_TRUE(commands->PromptToLoadFile);
    EXPECT_EQ(commands->runOffset, (TAxes{5, 6, 7, 0}));
    EXPECT_EQ(commands->gCodeStartingPoint, commands->runOffset);
}

TEST_F(ZeroButtonsTest, CurrentOffsetKeptOnlyWithTheAAxisAndNoZeroAxis) {
    commands->AAxisOn = true;
    commands->Preferences->CurrentOffset.clear();
    // Y is 0 here, which counts as a zero axis, so nothing is stored. With Y = 6 the offset is
    // stored.
    task([&] { commands->setOffset(TAxes{5, 0, 7, 10}); });
    EXPECT_TRUE(commands->Preferences->CurrentOffset.isEmpty());
    task([&] { commands->setOffset(TAxes{5, 6, 7, 10}); });
    EXPECT_FALSE(commands->Preferences->CurrentOffset.isEmpty());
}

class DialogsTest : public MachineFixture {};

TEST_F(DialogsTest, SetOffsetDialogSetsTheTypedOffsetAndCancelChangesNothing) {
    DisplayUnitGuard unit(UsInches);
    moveTo({10, 10, -10, 0});
    task([&] { commands->setOffset(TAxes{25.4, 50.8, -12.7, 0}); });
    hand->answerOffset([](const MachineDialogs::AxesQuestion &q) -> MachineDialogs::AxesAnswer {
        EXPECT_EQ(q.values[0], QStringLiteral("1")) << "the offset in the display unit";
        // The expected text takes the locale's decimal separator, so −12.7 mm shows as −0.5 in
        // inches under any locale.
        EXPECT_EQ(q.values[2], QStringLiteral("-0") + QChar(localeDecimalSeparator()) + QStringLiteral("5"));
        EXPECT_EQ(q.linearUnit, QStringLiteral("inches"));
        EXPECT_FALSE(q.aAxisRow);
        // Cancel is an empty answer, and it must leave the offset set above unchanged.
        return std::nullopt; // Cancel
    });
    commands->SetOffsetClick(nullptr);
    EXPECT_EQ(commands->runOffset, (TAxes{25.4, 50.8, -12.7, 0}));

    hand->answerOffset([](const MachineDialogs::AxesQuestion &q) -> MachineDialogs::AxesAnswer {
        return std::array<QString, 4>{QStringLiteral("-2"), q.values[1], q.values[2], q.values[3]};
    });
    commands->SetOffsetClick(nullptr);
    // The typed −2 in is read in the display unit: −2 × 25.4 = −50.8 mm. The boxes left as shown
    // keep their values.
    EXPECT_NEAR(commands->runOffset[0], -50.8, 1e-9);
    EXPECT_NEAR(commands->runOffset[1], 50.8, 1e-9);
    EXPECT_NEAR(commands->runOffset[2], -12.7, 1e-9);
}

TEST_F(DialogsTest, SetCoordinatesGivesThePresentLocationTypedCoordinates) {
    moveTo({10, 20, -5, 0});
    hand->answerCoordinates([](const MachineDialogs::AxesQuestion &q) -> MachineDialogs::AxesAnswer {
        EXPECT_FALSE(q.aAxisRow);
        return std::array<QString, 4>{QStringLiteral("100"), QStringLiteral("-7"), q.values[2], q.values[3]};
    });
    commands->SetCoordinatesClick();
    expectAt(position(), {100, -7, -5, 0}, 1e-3);
}

// A box left empty is no coordinate: the operator's other numbers must not be applied with a zero.
TEST_F(DialogsTest, SetCoordinatesRefusesAnEmptyBox) {
    // An empty X box brings up the "'' is not a number" message and leaves every axis where it
    // was, including the −7 typed for Y.
    moveTo({10, 20, -5, 0});
    hand->answerCoordinates([](const MachineDialogs::AxesQuestion &q) -> MachineDialogs::AxesAnswer {
        return std::array<QString, 4>{QString(), QStringLiteral("-7"), q.values[2], q.values[3]};
    });
    dialogs->expect(QStringLiteral("'' is not a number"), DialogButton::Ok);
    commands->SetCoordinatesClick();
    expectAt(position(), {10, 20, -5, 0}, 1e-3);
}

} // namespace
