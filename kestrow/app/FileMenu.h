#pragma once

// A list of file paths shown as a menu, newest first: the favourites and the recent files.
// The list itself belongs to the controller object; this keeps the menu and the file in step with it.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

class FileMenu final : public QObject {
    Q_OBJECT
public:
    // `chosen` runs when the operator picks an entry, with the entry's path.
    FileMenu(QStringList &list, QMenu *menu, std::function<void(const QString &)> chosen,
             QObject *parent = nullptr);

    // Puts every stored entry in the menu, as the list was read, without changing the list.
    void fillMenu();
    // Makes `name` the newest entry; with persist false only the menu changes.
    void add(const QString &name, bool persist);
    QStringList menuCaptions() const;

private:
    void insertMenuItem(const QString &name);

    QStringList &m_list;
    QMenu *m_menu;
    QAction *m_firstFileAction = nullptr;
    std::function<void(const QString &)> m_chosen;
};
