#include "CompilerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace drovo {

CompilerProcess::CompilerProcess(const std::string &program, const std::vector<std::string> &arguments,
                                 std::string compiledPath)
    : m_compiledPath(std::move(compiledPath)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        finish({true, false, "cannot start drovogcodecompiler: " + std::string(std::strerror(errno)), 0, 0,
                nullptr});
        return;
    }
    std::vector<char *> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> args = arguments;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        m_pid = -1;
        finish({true, false, "cannot start drovogcodecompiler (" + program + "): " + std::strerror(rc), 0, 0,
                nullptr});
        return;
    }
    m_reader = std::thread([this, fd = fds[0]] { readReports(fd); });
}

CompilerProcess::~CompilerProcess() {
    if (m_pid > 0 && !outcome().finished)
        ::kill(m_pid, SIGKILL);
    if (m_reader.joinable())
        m_reader.join();
    ::unlink(m_compiledPath.c_str());
}

CompilerProcess::Outcome CompilerProcess::outcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

void CompilerProcess::finish(Outcome outcome) {
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
    m_outcome.finished = true;
}

void CompilerProcess::readReports(int fd) {
    Outcome result;
    std::string pending;
    std::string errorReport, doneReport;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, size_t(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            if (line.rfind("progress ", 0) == 0)
                m_progress = std::atoll(line.c_str() + 9);
            else if (line.rfind("error ", 0) == 0)
                errorReport = line.substr(6);
            else if (line.rfind("done ", 0) == 0)
                doneReport = line.substr(5);
        }
    }
    ::close(fd);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        result.error =
            "drovogcodecompiler ended abnormally (signal " + std::to_string(WTERMSIG(status)) + ")";
    } else if (!errorReport.empty()) {
        // "LINE TEXT": line 0 means the file itself could not be used.
        char *rest = nullptr;
        const long long line = std::strtoll(errorReport.c_str(), &rest, 10);
        const std::string text = rest && *rest == ' ' ? std::string(rest + 1) : errorReport;
        result.lines = line;
        result.error = line > 0 ? "Error on line " + std::to_string(line) + ": " + text : text;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !doneReport.empty()) {
        long long lines = 0, moves = 0;
        double seconds = 0;
        if (std::sscanf(doneReport.c_str(), "%lld %lld %lf", &lines, &moves, &seconds) == 3) {
            auto compiled = std::make_shared<CompiledProgram>();
            std::string error;
            if (CompiledProgram::load(m_compiledPath, *compiled, error)) {
                result.ok = true;
                result.lines = lines;
                result.durationSeconds = seconds;
                result.program = std::move(compiled);
            } else {
                result.error = error;
            }
        } else {
            result.error = "drovogcodecompiler gave an unreadable report";
        }
    } else {
        result.error = "drovogcodecompiler failed (exit status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    }
    ::unlink(m_compiledPath.c_str());
    finish(std::move(result));
}

} // namespace drovo
