#pragma once

// "Release Notes": the release notes file as read-only text, empty when there is none.

#include <QDialog>

class QPlainTextEdit;

class TReleaseNotesForm : public QDialog {
    Q_OBJECT
public:
    explicit TReleaseNotesForm(QWidget *parent = nullptr);

    void showFile(const QString &path);
    // Writes the program's own release notes to `path` when no file is there, since the window
    // reads them from the storage folder. False, with the reason in `why`, when it cannot.
    static bool provideFile(const QString &path, QString *why = nullptr);
    QString text() const;

private:
    QPlainTextEdit *m_text = nullptr;
};
