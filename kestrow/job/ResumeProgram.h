#pragma once

// A job run again from one of its lines. The controller starts such a run with none of the modal
// state the skipped lines set (unit, distance mode, plane, feed, spindle, coolant), so the working
// file carries that state on one line of its own, just before the resume line. The lines before
// it are left blank, so the line numbers the controller reports are the job's own and the text
// view, the tool changes and the journal all keep their meaning.

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class ResumeProgram {
public:
    struct State {
        bool inches = false;
        bool absolute = true;
        bool arcCentresAbsolute = false;
        int plane = 17;
        // 0 or 1 (G0/G1); 2 or 3 for an arc; -1 before any.
        int motion = -1;
        std::optional<double> feed;
        std::optional<double> speed;
        // 3, 4 or 5.
        int spindle = 5;
        bool mist = false;
        bool flood = false;
        // The first line (from 0) that shifts the coordinates with G92, or -1.
        int offsetLine = -1;
        // The line (from 0) that began the canned drilling cycles still in force, or -1.
        int cycleLine = -1;
        // G99: a cycle retracts to its R plane (G98, to where it began, when false).
        bool retractToR = false;
        // The first line (from 0) that ends the program, or -1.
        int endLine = -1;
    };

    // The modal state after lines 0 .. line-1.
    static State stateBefore(const QList<QByteArray> &lines, int line);
    // Where the resume line starts, in the job's own coordinates and unit (A in degrees).
    using Point = std::array<double, 4>;
    // The lines that set `state` on a controller that starts afresh. The controller compiles a
    // program from its origin, so a known `start` is named in them (a move of no length, as the
    // router already stands there); a relative job names it in absolute terms first.
    static QList<QByteArray> preamble(const State &state, const std::optional<Point> &start = {});
    // The text the controller runs to resume at `line` (from 0). Throws an Exception with the
    // reason when the job cannot be resumed there.
    static QByteArray workingFile(const QList<QByteArray> &lines, int line,
                                  const std::optional<Point> &start = {});
    // The lines of a job file, without their line ends. Throws an Exception naming the file.
    static QList<QByteArray> readLines(const QString &path);
};
