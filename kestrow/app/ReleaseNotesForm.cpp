/*
 * Shows a release notes file in a read-only text box. When no file is at the path, it can first
 * copy the program's built-in notes there.
 */
#include "app/ReleaseNotesForm.h"

#include "core/RegularFile.h"
#include "settings/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TReleaseNotesForm::TReleaseNotesForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TReleaseNotesForm"));
    setWindowTitle(QStringLiteral("Release Notes"));
    resize(600, 480);
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    layout->addWidget(m_text);
}

void TReleaseNotesForm::showFile(const QString &path) {
    QFile file(path);
    // The file is read only when openForReading returns an empty message, and any message leaves
    // the box empty.
    m_text->setPlainText(RegularFile::openForReading(file).isEmpty() ? QString::fromUtf8(file.readAll())
                                                                     : QString());
}

bool TReleaseNotesForm::provideFile(const QString &path, QString *why) {
    // An existing file is left as it is, even if it differs from the built-in notes.
    if (QFileInfo::exists(path))
        return true;
    QFile own(QStringLiteral(":/app/ReleaseNotes.txt"));
    if (!own.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("the program carries no release notes");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("cannot create the folder ") + folder;
        return false;
    }
    // The folder is created first, and the write goes through AtomicFile, whose non-empty message
    // is both the failure and its reason.
    const QString failure = AtomicFile::tryWrite(path, own.readAll());
    if (!failure.isEmpty() && why)
        *why = failure;
    return failure.isEmpty();
}

QString TReleaseNotesForm::text() const {
    return m_text->toPlainText();
}
