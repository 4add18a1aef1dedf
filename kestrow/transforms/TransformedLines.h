#pragma once

// The lines of a transformed job, as its viewer shows them and its working file holds them: one
// line for each line of the loaded file, filled by the display passes. The viewer window only
// shows this; the working file is written from it.

#include <QObject>
#include <QString>
#include <QStringList>

class TransformedLines : public QObject {
    Q_OBJECT
public:
    // Appends `ps` while fewer than `pcount` lines are held: a redraw's passes never add a line
    // twice, and the view never grows beyond the loaded file.
    void AddLine(const QString &ps, int pcount);
    void ClearText();
    int count() const { return static_cast<int>(m_lines.size()); }
    const QStringList &lines() const { return m_lines; }

    // Deletes the working file when it exists.
    static void deleteFile(const QString &path);
    // Replaces the working file with every line (CR LF) when at least one is held; throws
    // Exception naming the file when it cannot be written whole.
    void writeFile(const QString &path) const;
    // Tells the viewers that a pass has finished changing the lines.
    void announce() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    QStringList m_lines;
};
