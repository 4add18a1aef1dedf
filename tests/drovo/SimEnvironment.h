#pragma once

#include "drovoApi.h"

#include "support/HangGuard.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

// The configuration Kestrow builds for a model 8303 with its defaults.
inline TConfigurationStructure defaultConfiguration() {
    TConfigurationStructure c{};
    c.Max3DVelocity = 86.0;
    c.Max3DAcceleration = 250.0 * 0.9;
    c.JogAcceleration = 0.7 * 250.0;
    const double steps[4] = {-157.48031496062993, -157.48031496062993, 314.96062992125985, 33.334};
    for (int i = 0; i < 4; ++i) {
        c.StepsPerUnit[i] = steps[i];
        c.MaxVelocity[i] = 86.0;
        c.MaxAcceleration[i] = 250.0;
    }
    c.NumberOfAxes = 4;
    return c;
}

// Gives each test a machine built from its own settings text: writes the INI file, points
// DROVO_SIM_CONFIG at it, and restarts the simulated machine. The records live here, as they
// would inside the program.
class SimEnvironment {
public:
    explicit SimEnvironment(const std::string &iniText, double timeScale = 50.0) {
        m_dir = std::filesystem::temp_directory_path() /
                ("drovo-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        std::filesystem::create_directories(m_dir);
        const auto ini = m_dir / "sim.ini";
        std::ofstream(ini) << iniText;
        ::setenv("DROVO_SIM_CONFIG", ini.c_str(), 1);
        ::setenv("DROVO_SIM_TIME_SCALE", std::to_string(timeScale).c_str(), 1);
        drovoSimReset();
        char buffer[DROVO_TEXT_BUFFER_SIZE] = {};
        drovoApiInitialize(&status, &configuration, buffer);
    }
    ~SimEnvironment() {
        drovoApiDisconnect();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path dir() const { return m_dir; }

    // Connects and hands over the configuration the program would send for this model.
    void connectConfigured() {
        configuration = defaultConfiguration();
        drovoApiConnect();
        drovoApiSetConfiguration(&configuration);
        read();
    }

    std::string writeFile(const std::string &name, const std::string &text) const {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // Starts a load and waits for its end; true when the program is loaded.
    bool load(const std::string &path) {
        if (drovoApiMotionStreamStartLoad(path.c_str()) != 0)
            return false;
        waitFor([](const TStatusStructure &s) { return !s.MotionStreamIsLoadInProgress; });
        return read().MotionStreamIsLoaded != 0;
    }

    TStatusStructure &read() {
        TDrovoShortString result{};
        drovoApiReadStatus(&result);
        return status;
    }

    // Polls the status (every 2 ms real time) until the predicate holds; false only when it never
    // does (a hang: the bound is no measure of speed).
    bool waitFor(const std::function<bool(const TStatusStructure &)> &done) {
        const auto deadline = std::chrono::steady_clock::now() + HangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(read()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done(read());
    }

    TStatusStructure status{};
    TConfigurationStructure configuration{};

private:
    std::filesystem::path m_dir;
    static inline int s_counter = 0;
};
