// drovogcodecompiler: compiles a G-code file into the controller's planned program.
//
//   drovogcodecompiler FILE
//       prints a summary for the operator: lines, moves, extents, expected duration, or the
//       first error with its line.
//   drovogcodecompiler --output PROGRAM [--velocity V] [--acceleration A]
//                      [--axis-velocity X,Y,Z,A] [--axis-acceleration X,Y,Z,A]
//                      [--machine-zero X,Y,Z,A] FILE
//       the library's way of calling it: writes the compiled program and reports on stdout, one
//       line each, "progress LINE", then "done LINES MOVES SECONDS" or "error LINE TEXT".
//   drovogcodecompiler --path [--machine-zero X,Y,Z,A] FILE
//       the path the machine will follow, one straight move a line, arcs as the chords the
//       controller cuts: "LINE rapid|feed X Y Z A" in millimetres (A in degrees), then
//       "done LINES MOVES", or "error LINE TEXT" and exit status 1. Lets a person, or a test,
//       set the controller's path beside any other reading of the same file.
//   drovogcodecompiler --lines FILE
//       the lines as the compiler splits them, each as "line TEXT", then "done LINES": for
//       comparing the split with any other reader's.
#include "GCodeCompiler.h"
#include "MappedFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool parseList(const char *text, std::array<double, 4> &out) {
    char *end = nullptr;
    for (int i = 0; i < 4; ++i) {
        out[size_t(i)] = std::strtod(text, &end);
        if (end == text)
            return false;
        text = end;
        if (i < 3) {
            if (*text != ',')
                return false;
            ++text;
        }
    }
    return *text == '\0';
}

int usage() {
    std::fprintf(stderr, "usage: drovogcodecompiler [--output PROGRAM] [--velocity V] [--acceleration A]\n"
                         "                          [--axis-velocity X,Y,Z,A] [--axis-acceleration X,Y,Z,A]\n"
                         "                          [--machine-zero X,Y,Z,A] FILE\n"
                         "       drovogcodecompiler --path [--machine-zero X,Y,Z,A] FILE\n"
                         "       drovogcodecompiler --lines FILE\n");
    return 2;
}

std::string clockText(double seconds) {
    const long s = long(seconds + 0.5);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return buffer;
}

int printPath(const drovo::MappedFile &file, const std::array<double, 4> &machineZero) {
    drovo::GCodeInterpreter interpreter;
    interpreter.setMachineZero(machineZero);
    std::vector<drovo::ProgramStep> steps;
    if (!interpreter.run(file.text(), steps)) {
        std::printf("error %lld %s\n", static_cast<long long>(interpreter.errorLine()),
                    interpreter.error().c_str());
        return 1;
    }
    long long moves = 0;
    for (const drovo::ProgramStep &s : steps) {
        if (s.kind != drovo::StepKind::Move)
            continue;
        ++moves;
        // Ten decimals of a millimetre: far below any comparison's tolerance, in any unit.
        std::printf("%d %s %.10f %.10f %.10f %.10f\n", s.line, s.rapid ? "rapid" : "feed", s.end[0], s.end[1],
                    s.end[2], s.end[3]);
    }
    std::printf("done %lld %lld\n", static_cast<long long>(interpreter.lineCount()), moves);
    return 0;
}

int printLines(const drovo::MappedFile &file) {
    long long count = 0;
    drovo::GCodeInterpreter::forEachLine(file.text(), [&](std::string_view line) {
        ++count;
        std::fputs("line ", stdout);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    });
    std::printf("done %lld\n", count);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    drovo::MotionLimits limits;
    // Where the machine's zero lies in the program's coordinates: G53, G28 and G30 go there.
    std::array<double, 4> machineZero{};
    std::string output, input;
    bool crash = false, pathOnly = false, linesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--output" && hasValue) {
            output = argv[++i];
        } else if (arg == "--velocity" && hasValue) {
            limits.maxVelocity = std::atof(argv[++i]);
        } else if (arg == "--acceleration" && hasValue) {
            limits.maxAcceleration = std::atof(argv[++i]);
        } else if (arg == "--axis-velocity" && hasValue) {
            if (!parseList(argv[++i], limits.axisVelocity))
                return usage();
        } else if (arg == "--axis-acceleration" && hasValue) {
            if (!parseList(argv[++i], limits.axisAcceleration))
                return usage();
        } else if (arg == "--machine-zero" && hasValue) {
            if (!parseList(argv[++i], machineZero))
                return usage();
        } else if (arg == "--path") {
            pathOnly = true;
        } else if (arg == "--lines") {
            linesOnly = true;
        } else if (arg == "--inject-crash") {
            crash = true; // fault injection of the simulated controller
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage();
        } else {
            input = arg;
        }
    }
    if (input.empty() || !(limits.maxVelocity > 0) || !(limits.maxAcceleration > 0))
        return usage();
    for (int a = 0; a < 4; ++a)
        if (!(limits.axisVelocity[a] > 0) || !(limits.axisAcceleration[a] > 0))
            return usage();

    const bool forLibrary = !output.empty();
    if ((pathOnly || linesOnly) && forLibrary)
        return usage();
    drovo::MappedFile file(input);
    if (!file.isOpen()) {
        if (forLibrary || pathOnly || linesOnly)
            std::printf("error 0 %s\n", file.error().c_str());
        else
            std::fprintf(stderr, "drovogcodecompiler: %s\n", file.error().c_str());
        return 1;
    }

    if (pathOnly)
        return printPath(file, machineZero);
    if (linesOnly)
        return printLines(file);

    drovo::GCodeCompiler compiler(limits);
    compiler.setMachineZero(machineZero);
    drovo::CompiledProgram program;
    auto progress = [&](int64_t line) {
        if (crash)
            std::abort();
        if (forLibrary) {
            std::printf("progress %lld\n", static_cast<long long>(line));
            std::fflush(stdout);
        }
    };
    if (crash)
        std::abort();
    // For the library the steps go to the program file as they are made; the operator's
    // summary keeps none of them.
    const bool compiled = forLibrary ? compiler.compile(file.text(), output, program, progress)
                                     : compiler.summarize(file.text(), program, progress);
    if (!compiled) {
        if (forLibrary)
            std::printf("error %lld %s\n", static_cast<long long>(compiler.errorLine()),
                        compiler.error().c_str());
        else
            std::printf("%s: error at line %lld: %s\n", input.c_str(),
                        static_cast<long long>(compiler.errorLine()), compiler.error().c_str());
        return 1;
    }

    if (forLibrary) {
        std::printf("done %lld %lld %.6f\n", static_cast<long long>(program.lineCount),
                    static_cast<long long>(program.moveCount), program.durationSeconds);
        return 0;
    }

    std::printf("file:              %s\n", input.c_str());
    std::printf("lines:             %lld\n", static_cast<long long>(program.lineCount));
    std::printf("moves:             %lld\n", static_cast<long long>(program.moveCount));
    const char *names[] = {"X", "Y", "Z", "A"};
    for (int a = 0; a < 4; ++a)
        std::printf("extent %s:          %.4f .. %.4f %s\n", names[a], program.minimum[a], program.maximum[a],
                    a == 3 ? "deg" : "mm");
    std::printf("expected duration: %s (%.1f s at %.0f mm/s, %.0f mm/s^2)\n",
                clockText(program.durationSeconds).c_str(), program.durationSeconds, limits.maxVelocity,
                limits.maxAcceleration);
    return 0;
}
