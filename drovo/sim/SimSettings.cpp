/*
 * Builds a SimSettings from INI text, an INI file or the environment, starting from the struct's
 * defaults and overriding only what a key supplies. fromReader reads each section, parses the bump
 * list and maps accessory and compiler-fault names to enums. It applies the fault overrides last,
 * so they win. fromEnvironment adds a time-scale override from its own variable and always ends
 * with a positive scale.
 */
#include "SimSettings.h"

#include "IniReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace drovo {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "x y radius height; x y radius height; ..."
std::vector<SurfaceBump> parseBumps(const std::string &text) {
    std::vector<SurfaceBump> bumps;
    std::istringstream groups(text);
    std::string group;
    while (std::getline(groups, group, ';')) {
        std::replace(group.begin(), group.end(), ',', ' ');
        std::istringstream fields(group);
        SurfaceBump b;
        if (fields >> b.x >> b.y >> b.radius >> b.height && b.radius > 0)
            bumps.push_back(b);
    }
    return bumps;
}

std::optional<int> firmwareFromStateFile(const std::string &path) {
    // Yields a value only when the file's first token is a positive integer; a missing path, an
    // unreadable file or other content keeps the configured value.
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path);
    int version = 0;
    if (file >> version && version > 0)
        return version;
    return std::nullopt;
}

SimSettings fromReader(const IniReader &ini) {
    SimSettings s;
    s.versionText = ini.text("Identity", "VersionText", s.versionText);
    s.serialNumber = ini.integer("Identity", "SerialNumber", s.serialNumber);
    s.modelNumber = ini.integer("Identity", "ModelNumber", s.modelNumber);
    s.firmwareInstalled = ini.integer("Identity", "FirmwareInstalled", s.firmwareInstalled);
    s.firmwareRequired = ini.integer("Identity", "FirmwareRequired", s.firmwareRequired);
    // The firmware the board runs after an update: the simulated board writes it there.
    if (const auto installed = firmwareFromStateFile(ini.text("Identity", "FirmwareStateFile", "")))
        s.firmwareInstalled = *installed;
    s.plugged = ini.integer("Machine", "Plugged", 1) != 0;
    s.sdCardPresent = ini.integer("Machine", "SdCardPresent", 1) != 0;

    s.tableX = ini.number("Machine", "TableX", s.tableX);
    s.tableY = ini.number("Machine", "TableY", s.tableY);
    // The X and Y maxima follow the table size unless SoftLimits sets them. Only X, Y and Z have
    // soft limits, while the start position also covers A.
    s.softMax[0] = s.tableX;
    s.softMax[1] = s.tableY;
    const char *axisNames[] = {"X", "Y", "Z", "A"};
    for (int i = 0; i < 3; ++i) {
        s.softMin[i] = ini.number("SoftLimits", std::string("Min") + axisNames[i], s.softMin[i]);
        s.softMax[i] = ini.number("SoftLimits", std::string("Max") + axisNames[i], s.softMax[i]);
    }
    for (int i = 0; i < 4; ++i)
        s.startPosition[i] = ini.number("Machine", std::string("Start") + axisNames[i], s.startPosition[i]);

    s.workMinX = ini.number("Workpiece", "MinX", s.workMinX);
    s.workMaxX = ini.number("Workpiece", "MaxX", s.workMaxX);
    s.workMinY = ini.number("Workpiece", "MinY", s.workMinY);
    s.workMaxY = ini.number("Workpiece", "MaxY", s.workMaxY);
    s.workTop = ini.number("Workpiece", "Top", s.workTop);
    s.tiltX = ini.number("Workpiece", "TiltX", s.tiltX);
    s.tiltY = ini.number("Workpiece", "TiltY", s.tiltY);
    s.tableTop = ini.number("Workpiece", "TableTop", s.tableTop);
    s.bumps = parseBumps(ini.text("Workpiece", "Bumps", ""));

    const std::string probe = lower(ini.text("Probe", "Accessory", "plate"));
    // Matched case-insensitively; any unrecognised name, including the default, selects the touch
    // plate.
    s.probe = probe == "none"      ? ProbeAccessory::None
              : probe == "scanner" ? ProbeAccessory::ScanProbe
                                   : ProbeAccessory::TouchPlate;
    s.plateThickness = ini.number("Probe", "PlateThickness", s.plateThickness);

    s.timeScale = ini.number("Time", "Scale", s.timeScale);

    s.unplugAfterMs = ini.number("Faults", "UnplugAfterMs", 0);
    s.refuseNextLoad = ini.integer("Faults", "RefuseNextLoad", 0) != 0;
    const std::string compiler = lower(ini.text("Faults", "Compiler", "none"));
    s.compilerFault = compiler == "crash"     ? CompilerFault::Crash
                      : compiler == "missing" ? CompilerFault::Missing
                                              : CompilerFault::None;
    // Applied after the state file, so it takes precedence: with FirmwareRequired 2071 the
    // installed firmware becomes 2070.
    if (ini.integer("Faults", "FirmwareTooOld", 0) != 0)
        s.firmwareInstalled = s.firmwareRequired - 1;
    return s;
}

} // namespace

SimSettings SimSettings::fromIniText(const std::string &text) {
    return fromReader(IniReader::fromText(text));
}

SimSettings SimSettings::fromEnvironment() {
    const char *path = std::getenv("DROVO_SIM_CONFIG");
    // An unset or empty variable gives the struct defaults.
    SimSettings s = (path && *path) ? fromReader(IniReader::fromFile(path)) : SimSettings{};
    if (const char *scale = std::getenv("DROVO_SIM_TIME_SCALE"); scale && *scale) {
        double value = 0;
        const auto [ptr, ec] = std::from_chars(scale, scale + std::char_traits<char>::length(scale), value);
        // The environment scale replaces the INI one only when it parses as a number above zero.
        if (ec == std::errc() && value > 0)
            s.timeScale = value;
    }
    // The negated test also catches NaN, so a bad scale from the INI falls back to 1.
    if (!(s.timeScale > 0))
        s.timeScale = 1.0;
    return s;
}

} // namespace drovo
