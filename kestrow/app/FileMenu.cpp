#include "app/FileMenu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
constexpr int ShortestFileName = 7;

QString captionToName(QString caption) {
    return caption.remove(QLatin1Char('&'));
}
} // namespace

FileMenu::FileMenu(QStringList &list, QMenu *menu, std::function<void(const QString &)> chosen,
                   QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_menu(menu)
    , m_chosen(std::move(chosen)) {}

void FileMenu::fillMenu() {
    for (const QString &entry : m_list)
        insertMenuItem(entry);
}

void FileMenu::insertMenuItem(const QString &name) {
    auto *action = new QAction(name, m_menu);
    connect(action, &QAction::triggered, this, [this, action] { m_chosen(captionToName(action->text())); });
    const QList<QAction *> actions = m_menu->actions();
    // File entries go above the fixed entries of the menu (such as "Add To Favorites").
    QAction *before = m_firstFileAction ? m_firstFileAction : (actions.isEmpty() ? nullptr : actions.first());
    m_menu->insertAction(before, action);
    m_firstFileAction = action;
}

void FileMenu::add(const QString &name, bool persist) {
    if (name.size() <= ShortestFileName)
        return;
    if (persist && !m_list.isEmpty() && m_list.first() == name)
        return;
    if (persist) {
        for (qsizetype index = m_list.size() - 1; index >= 1; --index)
            if (m_list.at(index) == name)
                m_list.removeAt(index);
        const QList<QAction *> actions = m_menu->actions();
        for (QAction *action : actions) {
            if (action->property("fixedEntry").toBool() || captionToName(action->text()) != name)
                continue;
            if (action == m_firstFileAction) {
                const qsizetype at = actions.indexOf(action);
                m_firstFileAction =
                    at + 1 < actions.size() && !actions.at(at + 1)->property("fixedEntry").toBool()
                        ? actions.at(at + 1)
                        : nullptr;
            }
            m_menu->removeAction(action);
            action->deleteLater();
        }
    }
    insertMenuItem(name);
    if (persist)
        m_list.insert(0, name);
}

QStringList FileMenu::menuCaptions() const {
    QStringList captions;
    for (QAction *action : m_menu->actions())
        if (!action->property("fixedEntry").toBool() && !action->isSeparator())
            captions.append(captionToName(action->text()));
    return captions;
}
