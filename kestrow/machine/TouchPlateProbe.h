#pragma once

// The touch plate: its circuit test, the armed probing move and the zero or centre it gives.

#include "core/GlobalObjects.h"

class ControlPanelContext;

class TouchPlateProbe {
public:
    explicit TouchPlateProbe(ControlPanelContext &panel);

    enum class RiseFirst { No, Yes };
    enum class ProbeDirection { Negative = -1, Positive = 1 };

    TAxes getOffset(int axis, RiseFirst rise, ProbeDirection direction);
    double getTapOffPoint(int axis, RiseFirst rise, ProbeDirection direction);
    TAxes getTapOffPointAxes(int axis, RiseFirst rise, ProbeDirection direction);
    // The armed move from `from` and the way back; `nothingProbed` when it made no contact.
    TAxes probeFrom(const TAxes &from, int axis, ProbeDirection direction, bool plateUsed,
                    const TAxes &nothingProbed);
    void setTapOffPointToZero(int axis, ProbeDirection direction);
    void setTapOffPointToZero();
    void setMaterialCenter();
    // At a tool change: over the job's zero at the clearance height, probe the surface the zero was
    // taken on with the new tool, set Z as the touch-plate zero does, and back up to the clearance
    // height. The job's zero and its stop point keep their numbers, so the rest of the job follows
    // the new tool's length.
    void touchOffNewTool();
    bool touchplateCircuitComplete();
    bool TouchPlateTestFailed();
    void ResetProbePolarity();

private:
    ControlPanelContext &panel;
};
