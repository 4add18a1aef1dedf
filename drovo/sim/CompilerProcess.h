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
//
// The compiled program travels through a file in a folder made for this run alone (mkdtemp,
// closed to others) and created empty before the compiler starts, so no other local user can
// put a link or a pipe where the compiler writes or the library reads.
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

    // Runs `program` with "--output FILE" in front of `arguments`, FILE being the private file.
    CompilerProcess(const std::string &program, const std::vector<std::string> &arguments);
    // As above, for callers that name an output themselves: every argument equal to
    // `requestedOutput` is replaced by the private file, and nothing is written at that name.
    CompilerProcess(const std::string &program, const std::vector<std::string> &arguments,
                    const std::string &requestedOutput);
    ~CompilerProcess(); // ends a compiler that is still working, removes the private folder
    CompilerProcess(const CompilerProcess &) = delete;
    CompilerProcess &operator=(const CompilerProcess &) = delete;

    // Where the compiler writes for this run; empty when no private folder could be made.
    const std::string &compiledPath() const { return m_compiledPath; }
    int64_t progressLine() const { return m_progress.load(); }
    Outcome outcome() const;

private:
    void start(const std::string &program, std::vector<std::string> arguments);
    bool makePrivateFile();
    void readReports(int fd);
    Outcome collect(int fd);
    void finish(Outcome outcome);

    std::string m_folder;
    std::string m_compiledPath;
    pid_t m_pid = -1;
    std::atomic<int64_t> m_progress{0};
    mutable std::mutex m_mutex;
    Outcome m_outcome;
    std::thread m_reader;
};

} // namespace drovo
