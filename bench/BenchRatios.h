#pragma once

// Prints, after the usual table, how far each measured figure is from the least any program must
// do for the same work: "ratio <what>: <real> / <near-limit> = <n>x", from the medians when the run
// has repetitions. A pair whose benchmarks were filtered out or skipped prints nothing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RatioPair {
    std::string what;
    std::string measured;  // benchmark name as registered
    std::string nearLimit; // benchmark name as registered
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs)
        : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Figure figure{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit,
                                run.run_type == Run::RT_Aggregate};
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_figures[name] = figure;
            } else if (!m_figures[name].median) {
                // Without repetitions the single run is the figure.
                m_figures[name] = figure;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioPair &pair : m_pairs) {
            const auto a = m_figures.find(pair.measured), b = m_figures.find(pair.nearLimit);
            if (a == m_figures.end() || b == m_figures.end() || b->second.seconds <= 0)
                continue;
            // Processor time too: on a machine shared with other work it varies less than real time.
            std::printf("ratio %s: %.3f s / %.3f s near the limit = %.2fx; processor time %.3f s / %.3f s "
                        "= %.2fx%s\n",
                        pair.what.c_str(), a->second.seconds, b->second.seconds,
                        a->second.seconds / b->second.seconds, a->second.cpu, b->second.cpu,
                        b->second.cpu > 0 ? a->second.cpu / b->second.cpu : 0.0,
                        a->second.median && b->second.median ? " (medians)" : "");
        }
        std::fflush(stdout);
    }

private:
    struct Figure {
        double seconds = 0;
        double cpu = 0;
        bool median = false;
    };
    std::vector<RatioPair> m_pairs;
    std::map<std::string, Figure> m_figures;
};

// The command line with a default for each option the operator did not give: the options stay the
// operator's to change (a benchmark that fixes its repetitions in code would ignore them).
class Arguments {
public:
    Arguments(int argc, char **argv, const std::vector<std::string> &defaults) {
        for (int i = 0; i < argc; ++i)
            m_text.emplace_back(argv[i]);
        for (const std::string &option : defaults) {
            const std::string key = option.substr(0, option.find('='));
            bool given = false;
            for (int i = 1; i < argc; ++i)
                given = given || std::strncmp(argv[i], key.c_str(), key.size()) == 0;
            if (!given)
                m_text.push_back(option);
        }
        for (std::string &s : m_text)
            m_argv.push_back(s.data());
        m_argv.push_back(nullptr);
        m_argc = static_cast<int>(m_text.size());
    }
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_text;
    std::vector<char *> m_argv;
    int m_argc = 0;
};

} // namespace bench
