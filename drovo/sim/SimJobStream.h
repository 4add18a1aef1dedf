#pragma once

#include "CompiledProgram.h"
#include "CompilerProcess.h"
#include "StreamRun.h"

#include "drovoApi.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace drovo {

class MachineLog;
class SimConnection;
class SimMotion;
struct SimSettings;

// The motion stream: loads a G-code file by running the compiler program, then runs the
// compiled program in time, carrying the machine along its path, pausing, waiting for tool
// changes and following the feed-rate override.
class SimJobStream {
public:
    using Axes = std::array<double, 4>;
    // The stream switches the router (M3/M5) on the board's output pins.
    using RouterSwitch = std::function<void(bool on)>;

    SimJobStream(const SimSettings &settings, MachineLog &log, SimConnection &connection, SimMotion &motion,
                 RouterSwitch routerSwitch);
    SimJobStream(const SimJobStream &) = delete;
    SimJobStream &operator=(const SimJobStream &) = delete;

    bool isLoading() const { return m_loadInProgress; }
    bool isRunning() const { return m_job.has_value(); }
    bool isMoving() const { return m_job && m_job->isMoving(); }
    // Waiting for a tool change (or a program stop): the machine is the operator's until Continue.
    bool isWaitingForOperator() const { return m_job && m_job->isWaiting(); }
    double feedRate() const { return m_feedOverride / 100.0; }

    int startLoad(const std::string &path, double simNowMs);
    void refuseNextLoads(int count) { m_refuseLoads = count; }
    void pollLoad(double simNowMs);
    // Ends a compiler that is still working, without a verdict on the load.
    void abandonLoad() { m_compiler.reset(); }
    double plannedDurationSeconds() const;

    int setStartingPoint(const double axes[6]);
    int startRun();
    void advance(double seconds);
    int pause(double rampSeconds);
    int continueFromPause(double rampSeconds);
    int continueFromToolChange(double rampSeconds);
    void setFeedRateOverride(int percent);
    void stopOnRequest();
    void endByReset();
    // The run ends without a word of its own; whoever ended it says why.
    void abandonRun() { m_job.reset(); }
    // The board loses its memory with the connection: a load under way and a loaded program are
    // both gone, so a program half compiled when the cable came out never runs after a replug.
    void forgetProgram();

    void fillStatus(TStatusStructure &status) const;

private:
    std::string compilerPath() const;

    const SimSettings &m_settings;
    MachineLog &m_log;
    SimConnection &m_connection;
    SimMotion &m_motion;
    RouterSwitch m_routerSwitch;

    std::unique_ptr<CompilerProcess> m_compiler;
    double m_loadStartedMs = 0;
    int m_loadTimeMs = 0;
    bool m_loadInProgress = false;
    // Load calls still to refuse (the fault settings' and the tests').
    int m_refuseLoads;
    std::shared_ptr<const CompiledProgram> m_program;
    int m_jobDuration = 0;
    int m_streamLine = 0;
    int m_toolNumber = 0;
    int m_feedOverride = 100;
    Axes m_programOrigin{};
    Axes m_runOrigin{};
    std::optional<StreamRun> m_job;
};

} // namespace drovo
