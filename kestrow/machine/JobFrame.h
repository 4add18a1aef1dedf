#pragma once

// Tracing the loaded job's cutting extents at safe height, so the operator sees where it will cut.

#include <QString>

#include <array>
#include <optional>

class ControlPanelContext;

class JobFrame {
public:
    explicit JobFrame(ControlPanelContext &panel);

    // A job's cutting moves (feeds and arcs) in the program's own coordinates, mm: x0 x1 y0 y1.
    std::optional<std::array<double, 4>> cuttingExtents();
    // Traces the cutting extents at safe height and comes back, at the jog speed.
    void FrameJobTask();
    // What the frame could not do, told once.
    QString frameStopText;

private:
    ControlPanelContext &panel;
};
