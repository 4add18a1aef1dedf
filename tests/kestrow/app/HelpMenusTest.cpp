/*
 * Checks the control panel's Help side. At start the form asks the local HTTP server for the
 * version and the announcements, closes its splash and shows an announcement link. The About box
 * lines are built from the controller's details. The release notes form shows a file or nothing,
 * and writes the program's own notes only where no file exists yet. The fixture points storage at
 * a temporary folder and the web client at the local server before each test and restores both
 * afterwards.
 */
#include "app/AboutBox.h"
#include "app/ApplicationWindows.h"
#include "app/ControlPanelForm.h"
#include "app/HelpMenus.h"
#include "app/ReleaseNotesForm.h"
#include "panel/ControlPanelCommands.h"
#include "app/DebugPanel.h"
#include "settings/Files.h"
#include "settings/StorageRoots.h"
#include "web/WebClient.h"

#include "support/MainWindowOptions.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/SimSettingsFile.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HelpMenusTest : public ::testing::Test {
protected:
    // The constructor body runs after every member is built, so documents.path() and server.base()
    // already name a real folder and a listening server. Every request the form makes then goes to
    // that server.
    HelpMenusTest() {
        StorageRoots::configure(documents.path(), QString());
        qputenv(WebClient::HostVariable, server.base().toLatin1());
    }
    // Undoes both settings of the constructor, so a later test starts from the system roots and no
    // host variable.
    ~HelpMenusTest() override {
        qunsetenv(WebClient::HostVariable);
        StorageRoots::useSystemRoots();
    }
    TControlPanelForm::Options options() const { return mainWindowOptions(startup); }
    // Searches each top-level menu's entries for an exact caption match and returns the first one
    // found, or nullptr when no menu has it.
    QAction *menuEntry(TControlPanelForm &form, const QString &caption) const {
        for (QAction *menu : form.menuBar()->actions())
            for (QAction *entry : menu->menu()->actions())
                if (entry->text() == caption)
                    return entry;
        return nullptr;
    }

    SimSettingsFile sim{""};
    ScriptedDialogsGuard dialogs;
    QTemporaryDir documents;
    QTemporaryDir startup;
    // Declared last, so it is built after the folders and torn down before them.
    LocalHttpServer server;
};

TEST_F(HelpMenusTest, TheStartChecksTheVersionShowsTheSplashAndRotatesTheAnnouncements) {
    // The server offers Build 20 while the program reports Build 25 f, so start-up finds nothing
    // newer to offer.
    server.answer(QStringLiteral("/Help/getKestrow_Version"), QByteArray("v2.1 Build 20"));
    server.answer(QStringLiteral("/Announcements.htm"),
                  QByteArray("Spring class=https://example.com/class\n"));
    // Creates the folder that AdsFileWithPath names, so the start-up code has somewhere to write
    // under the shared documents root.
    QDir().mkpath(QFileInfo(AdsFileWithPath(TPaths::App, DocumentsRoot::Shared)).absolutePath());
    auto form = std::make_unique<TControlPanelForm>(options());
    EXPECT_TRUE(dialogs->shown().isEmpty()) << "an older version is not offered at start";
    ApplicationWindows windows(form.get());
    form->attachWindows(&windows);
    QList<QUrl> opened;
    form->helpMenus()->setOpener([&opened](const QUrl &address) { opened.append(address); });
    form->show();
    // The splash is hidden once show() returns.
    EXPECT_FALSE(form->helpMenus()->aboutBox()->isVisible()) << "the splash closes after the first showing";
    EXPECT_FALSE(form->helpMenus()->newVersionLink()->isVisible());
    EXPECT_TRUE(form->helpMenus()->announcementLink()->text().contains(QStringLiteral("Spring class")));
    // The announcement line reads "caption=address". The text before "=" is shown, and activating
    // the link hands the address after it to the opener set above.
    Q_EMIT form->helpMenus()->announcementLink()->linkActivated(QStringLiteral("announcement"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/class"))});
    // Exactly these two requests were made at start, in this order.
    EXPECT_EQ(server.paths(), (QStringList{QStringLiteral("/Help/getKestrow_Version"),
                                           QStringLiteral("/Announcements.htm")}));

    // Help and Info entries are all there and usable; the beta check only for a beta program.
    for (const char *caption :
         {"About", "Control Panel Help", "CNC Pikora 4th Axis Quick Start", "CNC Pikora 4th Axis Help",
          "Check for Software Updates", "View Release Notes", "Corvane Announcements"}) {
        SCOPED_TRACE(caption);
        QAction *entry = menuEntry(*form, QString::fromLatin1(caption));
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->isEnabled());
    }
    EXPECT_FALSE(form->helpMenus()->betaAction()->isVisible());

    TAboutBox *about = form->helpMenus()->aboutBox();
    // The title carries the program's own version, not the Build 20 the server returned.
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About CNC Pikora Control Panel v2.1 Build 25 f"));
    const TControlPanelCommands &commands = *form->commands();
    EXPECT_EQ(about->controllerLine(), QStringLiteral("Controller ID: ") + commands.ControllerID +
                                           QStringLiteral("  Model: ") + commands.Model +
                                           QStringLiteral("  Bootloader: Unknown"));
    EXPECT_EQ(about->firmwareLine(), QStringLiteral("Controller Firmware: ") + commands.Firmware);

    form->showDebugPanel();
    EXPECT_TRUE(windows.DebugPanel->IsShown);
    EXPECT_GT(windows.DebugPanel->LogListBox()->count(), 0) << "the controller's log so far";

    // Closing asks for confirmation; the scripted Yes lets the close go through.
    dialogs->expect(QStringLiteral("Are you sure you want to close"), DialogButton::Yes);
    form->close();
}

TEST_F(HelpMenusTest, AboutLinesShowNotFoundForMissingValuesAndKeepAFirmwareTextThatNamesTheController) {
    TAboutBox::Details details;
    // A default Details has no ID, model or firmware, so each is shown as "Not Found".
    EXPECT_EQ(TAboutBox::controllerText(details),
              QStringLiteral("Controller ID: Not Found  Model: Not Found  Bootloader: Unknown"));
    EXPECT_EQ(TAboutBox::firmwareText(details), QStringLiteral("Controller Firmware: Not Found"));
    details.firmware = QStringLiteral("Pikora controller 2065");
    // A firmware text that already names the controller is returned as it is, without the
    // "Controller Firmware: " prefix.
    EXPECT_EQ(TAboutBox::firmwareText(details), QStringLiteral("Pikora controller 2065"));
}

TEST_F(HelpMenusTest, ReleaseNotesShowTheFileOrNothing) {
    TReleaseNotesForm notes;
    // A missing file leaves the form empty rather than failing.
    notes.showFile(documents.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(notes.text().isEmpty());
    QFile file(documents.filePath(QStringLiteral("ReleaseNotes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v2.1 Build 25 f\nFaster loading.\n");
    file.close();
    notes.showFile(file.fileName());
    EXPECT_EQ(notes.text(), QStringLiteral("v2.1 Build 25 f\nFaster loading.\n"));
}

TEST_F(HelpMenusTest, AFreshInstallGetsTheProgramsReleaseNotesAndAnOperatorsCopyIsKept) {
    // A fresh storage folder: the notes are written, folders and all.
    const QString fresh = documents.filePath(QStringLiteral("fresh/Documents/ReleaseNotes.txt"));
    QString why;
    // The path's parent folders do not exist yet; provideFile creates them before it writes the
    // notes.
    ASSERT_TRUE(TReleaseNotesForm::provideFile(fresh, &why)) << why.toStdString();
    TReleaseNotesForm notes;
    notes.showFile(fresh);
    EXPECT_TRUE(notes.text().startsWith(QStringLiteral("Kestrow control panel v2.1 Build 25 f")));
    // A file already there is never replaced.
    QFile kept(documents.filePath(QStringLiteral("ReleaseNotes.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("kept\n");
    kept.close();
    // The file already holds "kept\n", and provideFile still reports success without rewriting it.
    ASSERT_TRUE(TReleaseNotesForm::provideFile(kept.fileName()));
    notes.showFile(kept.fileName());
    EXPECT_EQ(notes.text(), QStringLiteral("kept\n"));
    // A folder that cannot be made says why.
    QFile blocker(documents.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocker" is a plain file, so a folder cannot be created beneath it. provideFile returns
    // false and puts the reason in why.
    EXPECT_FALSE(TReleaseNotesForm::provideFile(
        blocker.fileName() + QStringLiteral("/Documents/ReleaseNotes.txt"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("cannot create the folder"))) << why.toStdString();
}

} // namespace
