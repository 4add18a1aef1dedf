#pragma once

// The text of the job that runs, read once when the run starts, for what the controller's status
// record does not say: whether a stop is a tool change and for which tool, and whether the job had
// the spindle on before a given line.

#include <QString>
#include <QStringList>

#include <optional>

class RunProgramText {
public:
    RunProgramText() = default;
    // Reads `path`; a file that cannot be read gives an empty text (every answer then falls back).
    explicit RunProgramText(const QString &path);

    // The tool of an M6 on line `line` (0-based); 0 when the line changes tools without a T word;
    // std::nullopt when the line holds no M6 (a program stop, M0 or M1).
    std::optional<int> toolChangeOn(int line) const;
    // The job's spindle state at the start of line `line` (0-based): the last M3, M4 or M5 before it.
    // `atStart` when no line before it says.
    bool spindleOnBefore(int line, bool atStart) const;

private:
    QStringList m_lines;
};
