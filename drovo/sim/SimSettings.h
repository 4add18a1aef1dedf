#pragma once

#include <array>
#include <string>
#include <vector>

namespace drovo {

// A raised (or, with a negative height, sunken) round patch on the workpiece's top surface.
struct SurfaceBump {
    double x = 0, y = 0, radius = 1, height = 0;
};

// What is wired to the probe input. A touch plate is normally open (contact closes the
// circuit); a scan probe is normally closed (deflection opens it).
enum class ProbeAccessory { None, TouchPlate, ScanProbe };

enum class CompilerFault { None, Crash, Missing };

// Every knob of the simulated machine, read from the INI file named by DROVO_SIM_CONFIG.
// Coordinates of the table, workpiece and soft limits are physical machine coordinates in mm.
struct SimSettings {
    // Identity
    std::string versionText = "drovoApi.dll 0.9.2065.0";
    int serialNumber = 4127;
    int modelNumber = 8303;
    int firmwareInstalled = 2071;
    int firmwareRequired = 2071;
    bool plugged = true;
    bool sdCardPresent = true;

    // Machine and table
    double tableX = 600, tableY = 400;
    std::array<double, 3> softMin{0, 0, -150};
    std::array<double, 3> softMax{600, 400, 0};
    std::array<double, 4> startPosition{300, 200, -50, 0}; // physical; reported as 0,0,0,0

    // Workpiece: a box whose top is a tilted plane with bumps; the table below it is solid too.
    double workMinX = 150, workMaxX = 450, workMinY = 100, workMaxY = 300;
    double workTop = -100;       // top height at the workpiece centre
    double tiltX = 0, tiltY = 0; // slope in mm per mm
    double tableTop = -130;
    std::vector<SurfaceBump> bumps;

    ProbeAccessory probe = ProbeAccessory::TouchPlate;
    double plateThickness = 3.0;

    double timeScale = 1.0;

    // Fault injection
    double unplugAfterMs = 0; // simulated milliseconds after start; 0 = never
    bool refuseNextLoad = false;
    CompilerFault compilerFault = CompilerFault::None;

    // Reads DROVO_SIM_CONFIG (defaults when unset or unreadable) and DROVO_SIM_TIME_SCALE.
    static SimSettings fromEnvironment();
    static SimSettings fromIniText(const std::string &text);
};

} // namespace drovo
