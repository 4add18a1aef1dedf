#pragma once

// A list of file paths shown as a menu, newest first: the favourites and the recent files.
// The list itself belongs to the controller object; this keeps the menu in step with it. Each
// menu entry carries its path in its data, so a path with "&" in it opens as it is, and the menu
// shows at most the newest MaxShown entries however long the list has grown.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

class FileMenu final : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxShown = 50;

    // `chosen` runs when the operator picks an entry, with the entry's path.
    FileMenu(QStringList &list, QMenu *menu, std::function<void(const QString &)> chosen,
             QObject *parent = nullptr);

    // Shows the newest stored entries, last to first as the list was read, without changing it.
    void fillMenu();
    // Makes `name` the newest entry; with persist false only the menu changes.
    void add(const QString &name, bool persist);
    // The paths of the menu's entries, top to bottom.
    QStringList menuPaths() const;

private:
    // Replaces the file entries of the menu in one step.
    void rebuildMenu();

    QStringList &m_list;
    QMenu *m_menu;
    QStringList m_shown; // top to bottom
    QList<QAction *> m_actions;
    std::function<void(const QString &)> m_chosen;
};
