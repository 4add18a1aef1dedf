// Framing a job: the router traces the rectangle the job cuts within, at safe height, so the
// operator sees that the job fits the material before anything is cut.

#include "machine/JobFrame.h"

#include "controller/ControlPanelContext.h"
#include "machine/MachineMotion.h"

#include "controller/ControlPanelView.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"

#include <QString>
#include <algorithm>

JobFrame::JobFrame(ControlPanelContext &panel)
    : panel(panel) {}

std::optional<std::array<double, 4>> JobFrame::cuttingExtents() {
    ToolpathPreview *view = panel.preview();
    if (view == nullptr || panel.GCodeFileNameWithPath.isEmpty())
        return std::nullopt;
    // The preview's path is in the displayed unit; the machine speaks millimetres.
    const double unit = TKVX::ensureGlobal().UnitSize == UsInches ? 25.4 : 1.0;
    std::optional<std::array<double, 4>> box;
    auto include = [&box](const std::array<double, 4> &p) {
        if (!box) {
            box = std::array<double, 4>{p[0], p[0], p[1], p[1]};
            return;
        }
        (*box)[0] = std::min((*box)[0], p[0]);
        (*box)[1] = std::max((*box)[1], p[0]);
        (*box)[2] = std::min((*box)[2], p[1]);
        (*box)[3] = std::max((*box)[3], p[1]);
    };
    std::array<double, 4> previous{};
    for (const PathSegment &segment : view->pathSegments()) {
        if (!segment.rapid) {
            include(previous);
            include(segment.end);
        }
        previous = segment.end;
    }
    if (box)
        for (double &v : *box)
            v *= unit;
    return box;
}

void JobFrame::FrameJobTask() {
    frameStopText.clear();
    panel.machineMotion().recomputeModeFlags();
    const std::optional<std::array<double, 4>> box = cuttingExtents();
    if (!box) {
        Dialogs::instance().tell(QStringLiteral("The job has no cutting moves to frame. Load a job first."),
                                 QStringLiteral("Frame"), DialogKind::Information);
        return;
    }
    if (panel.machineMotion().getSafeAxis() != 2 || panel.AAxisOn) {
        Dialogs::instance().tell(
            QStringLiteral("Framing traces the job in X and Y with the router raised in Z; it is not "
                           "available with the router mounted sideways or the A axis on."),
            QStringLiteral("Frame"), DialogKind::Information);
        return;
    }
    panel.CommandStack->updateStatus();
    const TAxes start = panel.CommandStack->getPosition();
    TAxes rise = start;
    TAxes travel = start;
    panel.machineMotion().setClearancePosition(rise, travel, MachineMotion::ClearanceCheck::Always,
                                               MachineMotion::WorkAllowance::With);
    // Never lower than the router already stands: the frame only ever goes up to travel.
    const double z = std::max(rise[2], start[2]);
    panel.machineMotion().CheckStepJog(0, +1);
    const double speed = panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity;
    const double x0 = panel.runOffset[0] + (*box)[0], x1 = panel.runOffset[0] + (*box)[1];
    const double y0 = panel.runOffset[1] + (*box)[2], y1 = panel.runOffset[1] + (*box)[3];
    const std::array<std::array<double, 2>, 7> route = {
        {{start[0], start[1]}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}, {start[0], start[1]}}};
    for (const auto &corner : route) {
        const TAxes target{corner[0], corner[1], z, start[3]};
        panel.machineMotion().MoveToPositionWithDetails(speed, target, AxesMaskXYZ);
        const TStatusStructure &status = panel.CommandStack->Status;
        if (status.ErrorNumber != 0) {
            // The controller would not go there (its travel ends first): nothing more moves.
            const QString reason = QString::fromLocal8Bit(
                status.ErrorMessage, qstrnlen(status.ErrorMessage, sizeof status.ErrorMessage));
            frameStopText = QStringLiteral("Frame stopped: ") +
                            (reason.isEmpty() ? QStringLiteral("the controller refused the move") : reason);
            Dialogs::instance().tell(frameStopText +
                                         QStringLiteral(". The job does not fit the machine's travel "
                                                        "where its zero is now."),
                                     QStringLiteral("Frame"), DialogKind::Warning);
            return;
        }
    }
    // Back down to where the operator left the router, no faster than any move toward the material.
    panel.machineMotion().CheckStepJog(2, -1);
    panel.machineMotion().MoveToPositionWithDetails(
        panel.JogVelocityPercentage / 100.0 * panel.drovoConfiguration.Max3DVelocity, start, AxesMaskXYZ);
}
