#pragma once

#include "CompiledProgram.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace drovo {

// One run of the drovogcodecompiler program: started with its arguments, its reports read
// from a pipe on a thread of its own, and the compiled program it wrote read back on that
// thread too, so a big program never stalls the machine. The owner polls; nothing calls back,
// so the owner may hold its own lock while asking or while ending the run.
class CompilerProcess {
public:
    struct Outcome {
        bool finished = false;
        bool ok = false;
        std::string error; // names the line when the G-code is at fault
        int64_t lines = 0;
        double durationSeconds = 0;
        std::shared_ptr<const CompiledProgram> program;
    };

    // `compiledPath` is where the arguments tell the compiler to write; it is removed after reading.
    CompilerProcess(const std::string &program, const std::vector<std::string> &arguments,
                    std::string compiledPath);
    ~CompilerProcess(); // ends a compiler that is still working
    CompilerProcess(const CompilerProcess &) = delete;
    CompilerProcess &operator=(const CompilerProcess &) = delete;

    int64_t progressLine() const { return m_progress.load(); }
    Outcome outcome() const;

private:
    void readReports(int fd);
    void finish(Outcome outcome);

    std::string m_compiledPath;
    pid_t m_pid = -1;
    std::atomic<int64_t> m_progress{0};
    mutable std::mutex m_mutex;
    Outcome m_outcome;
    std::thread m_reader;
};

} // namespace drovo
