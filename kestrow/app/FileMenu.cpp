#include "app/FileMenu.h"

#include "settings/LosslessText.h"

#include <QAction>
#include <QMenu>

namespace {
constexpr int ShortestFileName = 7;

// A line that holds a NUL cannot name a file; it stays in the list but is not offered.
bool canBeOffered(const QString &entry) {
    return !entry.contains(QChar(u'\0'));
}

// "&" would mark a shortcut letter; bytes that are not UTF-8 show as replacement characters.
QString caption(const QString &path) {
    QString shown = QString::fromUtf8(LosslessText::encode(path));
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

FileMenu::FileMenu(QStringList &list, QMenu *menu, std::function<void(const QString &)> chosen,
                   QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_menu(menu)
    , m_chosen(std::move(chosen)) {}

void FileMenu::fillMenu() {
    // Each stored entry goes in at the top, so the newest of the list end up at the bottom.
    QStringList newest;
    for (const QString &entry : m_list) {
        if (newest.size() >= MaxShown)
            break;
        if (canBeOffered(entry) && !newest.contains(entry))
            newest.append(entry);
    }
    m_shown.clear();
    for (auto it = newest.crbegin(); it != newest.crend(); ++it)
        m_shown.append(*it);
    rebuildMenu();
}

void FileMenu::add(const QString &name, bool persist) {
    if (name.size() <= ShortestFileName || !canBeOffered(name))
        return;
    if (persist && !m_list.isEmpty() && m_list.first() == name)
        return;
    if (persist) {
        m_list.removeAll(name);
        m_shown.removeAll(name);
    }
    m_shown.prepend(name);
    if (m_shown.size() > MaxShown) {
        // The entry that has gone longest without being chosen leaves the menu; it stays in the list.
        qsizetype oldest = -1;
        qsizetype oldestIndex = -1;
        for (qsizetype i = 0; i < m_shown.size(); ++i) {
            const qsizetype index = m_list.indexOf(m_shown.at(i));
            if (index > oldestIndex) {
                oldestIndex = index;
                oldest = i;
            }
        }
        m_shown.removeAt(oldest >= 0 ? oldest : m_shown.size() - 1);
    }
    if (persist)
        m_list.prepend(name);
    rebuildMenu();
}

void FileMenu::rebuildMenu() {
    for (QAction *action : std::as_const(m_actions)) {
        m_menu->removeAction(action);
        // The entry being chosen may be the one that is replaced.
        action->deleteLater();
    }
    m_actions.clear();
    for (const QString &path : std::as_const(m_shown)) {
        auto *action = new QAction(caption(path), m_menu);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { m_chosen(path); });
        m_actions.append(action);
    }
    // File entries go above the fixed entries of the menu (such as "Add To Favorites").
    const QList<QAction *> fixed = m_menu->actions();
    m_menu->insertActions(fixed.isEmpty() ? nullptr : fixed.first(), m_actions);
}

QStringList FileMenu::menuPaths() const {
    QStringList paths;
    for (QAction *action : m_menu->actions())
        if (m_actions.contains(action))
            paths.append(action->data().toString());
    return paths;
}
