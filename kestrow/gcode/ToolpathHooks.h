#pragma once

// What the toolpath preview needs from its owner (TControlPanelCommands), injected so that the
// preview never reaches for the controller object. Every member may be left empty: a missing
// hook does nothing (preferences: the defaults).
//
//   preferences     the colours and grid spacing of TPreferencesObject, read at every display pass
//   showLines       fills the G-code text view with the file just loaded (TfrmGCode::setLines)
//   checkVirtual    TControlPanelCommands.checkVirtual, between the two drawn passes of a load
//   UpdateUnits     TControlPanelCommands.UpdateUnits, after the drawn passes and whenever a file
//                   switches the unit with G20/G21
//   writeWorkingFiles  runs after the drawn passes of every load, told whether they completed:
//                   deletes the virtual-table working file and, when the passes completed, the
//                   virtual view holds every line of the file, VirtualZeroOn and
//                   the mesh is ready, writes it anew
//   virtualMesh     the virtual table's five points (millimetres, TAxesLocation order) while its
//                   transform is on and the mesh is ready: drawn over the toolpath; none otherwise
//   passProgress    called with (0, total) as each display pass starts and (done, total) after
//                   each block of lines: the owner keeps the program answering during long passes
//                   (it may process events, show progress, or throw a stop to end the pass)
//   passEnded       called once as each display pass ends, completed or not
//   keepAnswering   called between the pieces of a file being read and indexed, with the same
//                   freedom as passProgress
//   transforms      where the later passes send each line (VirtualZeroOn / AAxisOn, AddVirtualLine,
//                   AddFourthAxisLine); not owned, may be null

#include "gcode/ToolpathPreferences.h"

#include <array>
#include <functional>
#include <optional>

class GCodeLineTransforms;
class GCodeLines;

struct ToolpathHooks {
    std::function<ToolpathPreferences()> preferences;
    std::function<void(const GCodeLines &)> showLines;
    std::function<void()> checkVirtual;
    std::function<void()> UpdateUnits;
    std::function<void(bool passesCompleted)> writeWorkingFiles;
    std::function<std::optional<std::array<std::array<double, 2>, 5>>()> virtualMesh;
    // The machine's travel in X and Y as job coordinates in millimetres (minimum X, minimum Y,
    // maximum X, maximum Y) with the current zero, when the controller reports it.
    std::function<std::optional<std::array<double, 4>>()> machineTravel;
    // Where the machine's own zero lies in job coordinates (millimetres, A in degrees) with the
    // current zero: G53, G28 and G30 move in the machine's frame. The job's zero when not known.
    std::function<std::optional<std::array<double, 4>>()> machineZero;
    std::function<void(int linesDone, int linesTotal)> passProgress;
    std::function<void()> passEnded;
    std::function<void()> keepAnswering;
    GCodeLineTransforms *transforms = nullptr;
    // While the A axis is on: the cylinder's diameter (mm) to unroll the picture on when the file's
    // header names none; 0 draws the flat top view.
    std::function<double()> unrolledDiameterMm;
};
