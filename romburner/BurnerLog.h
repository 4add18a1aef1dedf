#pragma once

// The updater's own list of text lines, kept for the life of the program: it starts with the
// line naming the library and the time, and the USB link adds its error lines. It is neither
// shown nor written; it is there for whoever looks at the program in a debugger or a test.

#include <QStringList>

class BurnerLog {
public:
    BurnerLog();

    void add(const QString &line) { m_lines.append(line); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};
