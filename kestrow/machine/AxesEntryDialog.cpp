/*
 * Builds four rows, X, Y, Z and A, each with a caption, a line edit and a unit label. One
 * SignedNumberFilter is attached to all four edits. The Set and Cancel buttons accept and reject
 * the dialog. Callers fill the edits with setValues, put the linear unit on the first three rows
 * with setUnitText, and hide or show the whole A row together.
 */
#include "machine/AxesEntryDialog.h"

#include "settings/SignedNumberFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AxesEntryDialog::AxesEntryDialog(const QString &objectName, const QString &caption, QWidget *parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *filter = new SignedNumberFilter(this);
    const std::array<const char *, 4> captions{"X", "Y", "Z", "A"};
    for (int i = 0; i < 4; ++i) {
        auto *caption = new QLabel(QString::fromLatin1(captions[i]), this);
        m_edits[i] = new QLineEdit(this);
        // Gives the edits the names edtX, edtY, edtZ and edtA.
        m_edits[i]->setObjectName(QStringLiteral("edt") + QString::fromLatin1(captions[i]));
        filter->attach(m_edits[i]);
        // The A unit is fixed as "degrees"; the other three stay empty until setUnitText is
        // called.
        m_units[i] = new QLabel(i == 3 ? QStringLiteral("degrees") : QString(), this);
        grid->addWidget(caption, i, 0);
        grid->addWidget(m_edits[i], i, 1);
        grid->addWidget(m_units[i], i, 2);
        if (i == 3)
            m_aCaption = caption;
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    m_btnSet = new QPushButton(QStringLiteral("Set"), this);
    // As the default button, Set takes Enter and accepts the dialog.
    m_btnSet->setDefault(true);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_btnSet);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    connect(m_btnSet, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AxesEntryDialog::setValues(const std::array<QString, 4> &texts) {
    for (int i = 0; i < 4; ++i)
        m_edits[i]->setText(texts[i]);
}

void AxesEntryDialog::setUnitText(const QString &linearUnit) {
    for (int i = 0; i < 3; ++i)
        m_units[i]->setText(linearUnit);
}

void AxesEntryDialog::setAAxisRowVisible(bool visible) {
    for (QWidget *w : {static_cast<QWidget *>(m_aCaption), static_cast<QWidget *>(m_edits[3]),
                       static_cast<QWidget *>(m_units[3])})
        w->setVisible(visible);
}

bool AxesEntryDialog::aAxisRowVisible() const {
    // isVisibleTo(this) reports the row's own hidden state even before the dialog is shown, when
    // isVisible would be false for every row.
    return m_edits[3]->isVisibleTo(this);
}
