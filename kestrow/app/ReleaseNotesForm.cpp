#include "app/ReleaseNotesForm.h"

#include <QFile>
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
    m_text->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

QString TReleaseNotesForm::text() const {
    return m_text->toPlainText();
}
