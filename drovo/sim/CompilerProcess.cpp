/*
 * Runs an external compiler as a child process that writes the compiled program into a fresh
 * private temporary folder and reports on its standard output. A reader thread parses the report
 * lines, waits for the child, loads and checks the file, and records the Outcome under m_mutex;
 * outcome() can be polled meanwhile. A failure while setting up records a finished Outcome at once
 * instead. The destructor kills a child still running, joins the thread and removes the file and
 * folder.
 */
#include "CompilerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// Passed to the child so it inherits this process's environment.
extern char **environ;

namespace drovo {

namespace {
// The most text kept while no newline has arrived.
constexpr size_t kMaxReportLine = 64 * 1024;
} // namespace

CompilerProcess::CompilerProcess(const std::string &program, const std::vector<std::string> &arguments) {
    if (!makePrivateFile())
        return;
    // The private output path goes in front of the caller's arguments.
    std::vector<std::string> args = {"--output", m_compiledPath};
    args.insert(args.end(), arguments.begin(), arguments.end());
    start(program, std::move(args));
}

CompilerProcess::CompilerProcess(const std::string &program, const std::vector<std::string> &arguments,
                                 const std::string &requestedOutput) {
    if (!makePrivateFile())
        return;
    // Each argument equal to requestedOutput is replaced, so the child writes into the private
    // file.
    std::vector<std::string> args = arguments;
    for (std::string &argument : args)
        if (argument == requestedOutput)
            argument = m_compiledPath;
    start(program, std::move(args));
}

bool CompilerProcess::makePrivateFile() {
    const char *tmp = std::getenv("TMPDIR");
    // TMPDIR when set and not empty; mkdtemp replaces the X's and makes a folder only its owner
    // can enter.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/drovo-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        finish({true, false,
                "cannot make a private folder for the compiled program in " + pattern + ": " +
                    std::strerror(errno),
                0, 0, nullptr});
        return false;
    }
    m_folder = pattern;
    const std::string file = m_folder + "/compiled.program";
    // O_EXCL makes the file fresh; it is closed at once and the child opens it by path.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        finish({true, false, "cannot create the compiled program " + file + ": " + std::strerror(errno), 0, 0,
                nullptr});
        return false;
    }
    ::close(fd);
    m_compiledPath = file;
    return true;
}

void CompilerProcess::start(const std::string &program, std::vector<std::string> arguments) {
    int fds[2];
    // Both ends are close-on-exec; the child gets only the write end, duplicated onto its standard
    // output, where dup2 clears that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        finish({true, false, "cannot start drovogcodecompiler: " + std::string(std::strerror(errno)), 0, 0,
                nullptr});
        return;
    }
    std::vector<char *> argv;
    // argv points into these strings, so they must live until posix_spawn returns.
    std::string name = program;
    argv.push_back(name.data());
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // posix_spawn does not search PATH, so program must be a path to the executable.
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
    try {
        // The thread owns the read end; if it cannot be made, the child is killed and reaped so
        // none is left behind.
        m_reader = std::thread([this, fd = fds[0]] { readReports(fd); });
    } catch (const std::system_error &e) {
        ::close(fds[0]);
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        finish({true, false, std::string("cannot start drovogcodecompiler: ") + e.what(), 0, 0, nullptr});
    }
}

CompilerProcess::~CompilerProcess() {
    // Killed only while no Outcome is recorded; the reader then sees end of file and reaps it
    // before the join returns.
    if (m_pid > 0 && !outcome().finished)
        ::kill(m_pid, SIGKILL);
    if (m_reader.joinable())
        m_reader.join();
    if (!m_compiledPath.empty())
        ::unlink(m_compiledPath.c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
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

// Parses the reports, then removes the compiled file, already loaded into memory on success,
// before publishing the Outcome.
void CompilerProcess::readReports(int fd) {
    // Nothing may leave this thread: an exception here would end the whole program.
    Outcome result;
    try {
        result = collect(fd);
    } catch (const std::exception &e) {
        result = {};
        result.error = std::string("the compiled program could not be read: ") + e.what();
    } catch (...) {
        result = {};
        result.error = "the compiled program could not be read";
    }
    ::unlink(m_compiledPath.c_str());
    finish(std::move(result));
}

CompilerProcess::Outcome CompilerProcess::collect(int fd) {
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
        // A report is one short line; a compiler that writes endless text without one is cut off.
        if (pending.size() > kMaxReportLine)
            pending.clear();
        pending.append(buffer, size_t(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            // Each line is told by its prefix; a later error or done line replaces an earlier one.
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
    // Precedence: a signal, then any error report even on exit 0, then success, which needs exit 0
    // and a done report; anything else fails with the exit status, or -1 when there is none.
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
        // The done report holds lines, moves and seconds, such as "1200 800 35.5"; moves is parsed
        // but not kept.
        if (std::sscanf(doneReport.c_str(), "%lld %lld %lf", &lines, &moves, &seconds) == 3) {
            auto compiled = std::make_shared<CompiledProgram>();
            std::string error;
            // The file the child wrote is checked in full before it is handed out.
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
    return result;
}

} // namespace drovo
