#pragma once

// The main window's periphery on the maker's web service: the Help and Info menus, the
// status-area links (a newer version, the rotating announcement) and the About box, which is also
// the splash at start. The behaviour is in WebExtras and Announcements; this wires them to the
// window.

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class TAboutBox;
class TControlPanelForm;
class WebClient;
class WebExtras;
class Announcements;

class HelpMenus : public QObject {
    Q_OBJECT
public:
    // `form` must outlive this object (it is its parent).
    explicit HelpMenus(TControlPanelForm &form);
    ~HelpMenus() override;

    void buildMenus(QMenuBar *menuBar);
    void buildStatusLinks(QStatusBar *statusBar);

    // The update check of the program's start, when the operator wants it.
    void checkAtStart();
    void showSplash();
    void closeSplash();
    // Fetches (or reads the stored) announcements and starts their rotation.
    void loadAnnouncements();
    void stopAnnouncements();

    void actAboutExecute();
    void actReleaseNotesExecute();
    void actAnnouncementsExecute();

    WebClient &webClient() const { return *m_client; }
    WebExtras &extras() const { return *m_extras; }
    Announcements &announcements() const { return *m_announcements; }
    TAboutBox *aboutBox();
    QLabel *newVersionLink() const { return m_newVersionLink; }
    QLabel *announcementLink() const { return m_announcementLink; }
    QAction *betaAction() const { return m_actBeta; }
    // What opens addresses and files; the system's default handler unless replaced (tests).
    void setOpener(std::function<void(const QUrl &)> opener) { m_opener = std::move(opener); }

private:
    void open(const QUrl &address);
    void refreshAboutBox();

    TControlPanelForm &m_form;
    std::unique_ptr<WebClient> m_client;
    std::unique_ptr<WebExtras> m_extras;
    std::unique_ptr<Announcements> m_announcements;
    // Owned by the main window, created on first use.
    QPointer<TAboutBox> m_aboutBox;
    QLabel *m_newVersionLink = nullptr;
    QLabel *m_announcementLink = nullptr;
    QUrl m_announcementAddress;
    QAction *m_actBeta = nullptr;
    std::function<void(const QUrl &)> m_opener;
};
