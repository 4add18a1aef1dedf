#pragma once

// The About box: the program's version and what the controller reported (its id, model and
// firmware), with links to the maker's shop and online help. At start it stands as the splash
// until the main window has shown.

#include <QDialog>
#include <QUrl>

class QLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    struct Details {
        QString mainCaption;
        QString controllerId;
        QString model;
        QString firmware;
        QString bootloader; // the program has no source for it: shown as "Unknown"
        QUrl shop;          // empty: no link (no web service configured)
        QUrl onlineHelp;
    };

    explicit TAboutBox(QWidget *parent = nullptr);

    void setDetails(const Details &details);

    // The lines as shown, for the record and tests.
    QString controllerLine() const;
    QString firmwareLine() const;
    static QString controllerText(const Details &details);
    static QString firmwareText(const Details &details);

Q_SIGNALS:
    void linkOpened(const QUrl &address);

private:
    QLabel *m_version = nullptr;
    QLabel *m_controller = nullptr;
    QLabel *m_firmware = nullptr;
    QLabel *m_links = nullptr;
};
