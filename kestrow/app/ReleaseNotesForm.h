#pragma once

// "Release Notes": the release notes file as read-only text, empty when there is none.

#include <QDialog>

class QPlainTextEdit;

class TReleaseNotesForm : public QDialog {
    Q_OBJECT
public:
    explicit TReleaseNotesForm(QWidget *parent = nullptr);

    void showFile(const QString &path);
    QString text() const;

private:
    QPlainTextEdit *m_text = nullptr;
};
