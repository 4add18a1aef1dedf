#pragma once

// The text of the job that runs, for what the controller's status record does not say: whether a
// stop is a tool change and for which tool, and whether the job had the spindle on before a given
// line. Read only when asked (at a stop), so a run of a large file costs nothing here.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class RunProgramText {
public:
    RunProgramText() = default;
    explicit RunProgramText(QString path)
        : m_path(std::move(path)) {}

    // The tool of an M6 on line `line` (0-based); 0 when the line changes tools without a T word;
    // std::nullopt when the line holds no M6 (a program stop, M0 or M1) or the file cannot be read.
    std::optional<int> toolChangeOn(int line) const;
    // The job's spindle state at the start of line `line` (0-based): the last M3, M4 or M5 before it.
    // `atStart` when no line before it says (or the file cannot be read).
    bool spindleOnBefore(int line, bool atStart) const;

private:
    // Calls `visit` with each line's words (comments removed) up to and including line `last`;
    // lines end at CR, CR LF or LF, as the reader splits them. False when the file cannot be read.
    bool forEachLine(int last, const std::function<void(int, const QString &)> &visit) const;

    QString m_path;
};
