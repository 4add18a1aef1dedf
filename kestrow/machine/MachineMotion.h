#pragma once

// The moves the program makes on its own: up to a clearance height, across, down; the waits on
// them; the clearance itself; the work zero and the offset of the job's start.

#include "core/GlobalObjects.h"

#include <cstdint>

class ControlPanelContext;

class MachineMotion {
public:
    explicit MachineMotion(ControlPanelContext &panel);

    enum class ClearanceCheck { Always, SkipWhenInPlace };
    enum class WorkAllowance { Without, With };

    // -- moves with safe clearance --
    // VirtualZeroOn and AAxisOn from the main window's check boxes (kept as they are without one).
    void recomputeModeFlags();
    void MoveToPosition(const TAxes &target);
    // Up to the clearance height, then over `target` at that height; never lower than it, and
    // never down to the target's own height. For the moves the program makes on its own (the start
    // of a run, the park at its end): the job's own moves take the bit down.
    void MoveAboveAtClearance(const TAxes &target);
    void MoveToPositionWithClearanceOverride(const TAxes &target);
    void MoveToPositionWithDetails(double speed, const TAxes &target, int32_t mask);
    void setClearancePosition(TAxes &rise, TAxes &travel, ClearanceCheck check, WorkAllowance allowance);
    bool samePosition(const TAxes &a, const TAxes &b, double tolerance, int lastAxis) const;
    bool sameSteps(const TAxes &a, const TAxes &b, double toleranceInSteps, int lastAxis) const;
    int getSafeAxis() const;
    bool isSidewaysRightMount() const;
    // Length preferences in millimetres.
    double getSafeHeightUp() const;
    double getAAxisSafeHeight() const;
    double getTouchPlateThickness() const;
    double getAAxisLatheRadius() const;
    double getAAxisLatheRadius2() const;
    double getProbeMaxTravel() const;
    void CheckStepJog(int axis, int direction);
    // Single-axis absolute move that does not wait: the probing move.
    void setStepCoordinates(const TAxes &target, int axis);
    void JogCNC(double speedInches, const TAxes &vector, int32_t mask, int32_t mode);
    void MoveAwayFromMaterial();
    void JogCloserToMaterial();
    void GotoAxesForVirtualRun(TAxes target);
    void MoveToZeroButtonClickTask();
    // Waits for the motion to end; a lost connection ends the wait with a message and an error.
    void waitWhileMoving();
    bool connectionLossReported = false;
    // The override the operator had chosen, put back after a probing move.
    int32_t feedRateToRestore = 100;

    // -- coordinates and offsets --
    void setPosition(const TAxes &position);
    void setOffset(const TAxes &offset);
    enum class OffsetDialog { Hidden, Shown };
    void setOffset(OffsetDialog dialog);
    void setOffset();
    void setCoordinateToZero(int32_t mask);
    void setAxisToZero(int axis, TAxes probed);
    void ZeroXButtonClickTask();
    void ZeroYButtonClickTask();
    void ZeroZButtonClickTask();
    void ZeroAButtonClickTask();
    void ZeroXYZButtonClickTask();
    void setCoordinatesButtonClickTask();

private:
    ControlPanelContext &panel;
};
