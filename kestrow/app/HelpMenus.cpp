/*
 * Builds the Help and Info menus, the two status-bar links and the About box, and sends their
 * actions to a WebExtras, an Announcements object and the main form's windows. The constructor
 * creates the WebClient, WebExtras and Announcements and gives WebExtras hooks that call back into
 * this object. Announcements are listened for before any label exists, so the label pointers are
 * checked for null wherever they are used. The About box is made on first use, and its details are
 * read again from the form's controller object each time it is asked for.
 */
#include "app/HelpMenus.h"

#include "app/AboutBox.h"
#include "app/AdsForm.h"
#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "app/ReleaseNotesForm.h"
#include "panel/ControlPanelCommands.h"
#include "settings/Files.h"
#include "settings/PreferencesObject.h"
#include "web/Announcements.h"
#include "web/VersionText.h"
#include "web/WebClient.h"
#include "web/WebExtras.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

HelpMenus::HelpMenus(TControlPanelForm &form)
    : QObject(&form)
    , m_form(form)
    , m_client(std::make_unique<WebClient>())
    , m_opener([](const QUrl &address) { QDesktopServices::openUrl(address); }) {
    // The service is named once the preferences are read (setService).
    WebExtras::Hooks hooks;
    // WebExtras opens addresses through open(), so a replaced opener from setOpener takes effect
    // for every link it opens, not just ones opened here.
    hooks.open = [this](const QUrl &address) { open(address); };
    // Through the window's close: it asks first, and brings the machine to rest.
    hooks.endProgram = [this] { m_form.close(); };
    // WebExtras may report a newer version before buildStatusLinks has made the label; the report
    // is then dropped.
    hooks.showNewVersionLink = [this](bool shown) {
        if (m_newVersionLink)
            m_newVersionLink->setVisible(shown);
    };
    m_extras = std::make_unique<WebExtras>(
        *m_client, ApplicationStoragePath(TPaths::App, DocumentsRoot::User, QString()), std::move(hooks));
    // Two announcement files, the shared documents root first and the user's second.
    m_announcements = std::make_unique<Announcements>(AdsFileWithPath(TPaths::App, DocumentsRoot::Shared),
                                                      AdsFileWithPath(TPaths::App, DocumentsRoot::User));
    connect(m_announcements.get(), &Announcements::entryShown, this,
            [this](const QString &title, const QUrl &address) {
                // The address is kept even without a label, so a label built later opens the
                // latest entry. The title is HTML-escaped, so a title holding "<" or "&" shows as
                // text in the rich-text label.
                m_announcementAddress = address;
                if (m_announcementLink)
                    m_announcementLink->setText(QStringLiteral("<a href=\"announcement\">") +
                                                title.toHtmlEscaped() + QStringLiteral("</a>"));
            });
}

HelpMenus::~HelpMenus() = default;

void HelpMenus::open(const QUrl &address) {
    if (m_opener)
        m_opener(address);
}

void HelpMenus::buildMenus(QMenuBar *menuBar) {
    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("About")), &QAction::triggered, this, &HelpMenus::actAboutExecute);
    const std::array<std::pair<const char *, WebExtras::Document>, 3> documents{{
        {"Control Panel Help", WebExtras::Document::UserGuide},
        {"CNC Pikora 4th Axis Quick Start", WebExtras::Document::FourthAxisQuickStart},
        {"CNC Pikora 4th Axis Help", WebExtras::Document::FourthAxisUserGuide},
    }};
    // Each document value is copied into its lambda by init-capture, because a structured binding
    // cannot be captured directly before C++20.
    for (const auto &[caption, document] : documents)
        connect(help->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, document = document] { m_extras->openDocument(document); });
    connect(help->addAction(QStringLiteral("Check for Software Updates")), &QAction::triggered, this,
            [this] { m_extras->getSoftware(QString(), WebExtras::StartedBy::Operator); });
    m_actBeta = help->addAction(QStringLiteral("Check for Beta Software"));
    // Shown only when the program's version text contains "Beta", so release builds never offer
    // the beta check.
    m_actBeta->setVisible(QString::fromLatin1(VersionText::ProgramVersion).contains(QStringLiteral("Beta")));
    connect(m_actBeta, &QAction::triggered, this,
            [this] { m_extras->getSoftware(QStringLiteral("Beta"), WebExtras::StartedBy::Operator); });

    QMenu *info = menuBar->addMenu(QStringLiteral("&Info"));
    connect(info->addAction(QStringLiteral("View Release Notes")), &QAction::triggered, this,
            &HelpMenus::actReleaseNotesExecute);
    connect(info->addAction(QStringLiteral("Corvane Announcements")), &QAction::triggered, this,
            &HelpMenus::actAnnouncementsExecute);
}

void HelpMenus::buildStatusLinks(QStatusBar *statusBar) {
    m_newVersionLink =
        new QLabel(QStringLiteral("<a href=\"update\">A newer version is available</a>"), statusBar);
    m_newVersionLink->setObjectName(QStringLiteral("lblNewVersion"));
    m_newVersionLink->setVisible(false);
    // The link's href text is ignored; any activation starts the same operator update check as the
    // Help menu entry.
    connect(m_newVersionLink, &QLabel::linkActivated, this,
            [this] { m_extras->getSoftware(QString(), WebExtras::StartedBy::Operator); });
    statusBar->addPermanentWidget(m_newVersionLink);
    m_announcementLink = new QLabel(statusBar);
    m_announcementLink->setObjectName(QStringLiteral("lblAnnouncement"));
    m_announcementLink->setTextFormat(Qt::RichText);
    // The label's href is always "announcement"; the address used is the one stored by the last
    // entryShown, not anything in the label.
    connect(m_announcementLink, &QLabel::linkActivated, this,
            [this] { m_extras->openAddress(m_announcementAddress); });
    statusBar->addPermanentWidget(m_announcementLink);
}

void HelpMenus::checkAtStart() {
    TControlPanelCommands *commands = m_form.commands();
    // With no controller object yet, the start-up check is skipped.
    if (commands && commands->getPreferences().ShowUpdatePromptOnStart)
        m_extras->getSoftware(QString(), WebExtras::StartedBy::ProgramStart);
}

TAboutBox *HelpMenus::aboutBox() {
    // m_aboutBox is a QPointer, so if the form deletes the box it reads as null and a new one is
    // made. The linkOpened connection is made only at creation, so it never doubles.
    if (!m_aboutBox) {
        m_aboutBox = new TAboutBox(&m_form);
        connect(m_aboutBox, &TAboutBox::linkOpened, this,
                [this](const QUrl &address) { m_extras->openAddress(address); });
    }
    // Runs on every request, so the caption, controller ID, model and firmware match the form at
    // that moment, not at creation.
    refreshAboutBox();
    return m_aboutBox;
}

void HelpMenus::refreshAboutBox() {
    TAboutBox::Details details;
    details.mainCaption = m_form.windowTitle();
    if (const TControlPanelCommands *commands = m_form.commands()) {
        details.controllerId = commands->ControllerID;
        details.model = commands->Model;
        details.firmware = commands->Firmware;
    }
    details.shop = m_client->serviceUrl(QStringLiteral("/Shop"));
    details.onlineHelp = m_client->serviceUrl(QStringLiteral("/OnlineHelp"));
    m_aboutBox->setDetails(details);
}

void HelpMenus::showSplash() {
    TAboutBox *box = aboutBox();
    // Non-modal, so the start-up sequence goes on behind the splash; actAboutExecute shows the
    // same box through exec() instead.
    box->setModal(false);
    box->show();
    box->raise();
}

void HelpMenus::closeSplash() {
    if (m_aboutBox)
        m_aboutBox->hide();
}

void HelpMenus::actAboutExecute() {
    aboutBox()->exec();
}

void HelpMenus::loadAnnouncements() {
    m_announcements->load(*m_client);
}

void HelpMenus::stopAnnouncements() {
    m_announcements->stop();
}

void HelpMenus::actReleaseNotesExecute() {
    if (ApplicationWindows *windows = m_form.windows()) {
        TReleaseNotesForm *notes = windows->ReleaseNotesForm.get();
        notes->showFile(ReleaseNotesFileWithPath(TPaths::App, DocumentsRoot::Shared));
        notes->show();
        notes->raise();
    }
}

void HelpMenus::actAnnouncementsExecute() {
    if (ApplicationWindows *windows = m_form.windows()) {
        TAdsForm *ads = windows->AdsForm.get();
        // The ads form outlives repeated calls. The dynamic "wired" property makes sure
        // addressChosen is connected only once; otherwise each opening would add one more
        // connection, and one choice would open the address several times.
        if (!ads->property("wired").toBool()) {
            connect(ads, &TAdsForm::addressChosen, this,
                    [this](const QUrl &address) { m_extras->openAddress(address); });
            ads->setProperty("wired", true);
        }
        ads->setEntries(m_announcements->stored());
        ads->show();
        ads->raise();
    }
}
