/*
 * Builds a dialog with three labelled rows, each holding a line edit with a signed-number filter
 * and a hint, and an OK button that accepts it. The edits are kept in m_edits in width, length,
 * height order. setValues and values() use that same index order, so the rows table and m_edits
 * must stay in step. Callers fill the boxes, run the dialog, then read the texts back.
 */
#include "machine/MaterialSize.h"

#include "settings/SignedNumberFilter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMaterialSize::TfrmMaterialSize(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmMaterialSize"));
    setWindowTitle(QStringLiteral("Material Size"));
    // Drops only the title bar's help button and keeps every other flag the window already had.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("What is the size of the material?"), this));
    auto *form = new QFormLayout;
    struct Row {
        const char *caption;
        const char *hint;
        const char *name;
    };
    // The order of this table fixes each box's index in m_edits, and so in setValues and values():
    // 0 is X, 1 is Y, 2 is Z.
    constexpr std::array<Row, 3> rows{{
        {"Width (X)", "Left to Right", "edtWidth"},
        {"Length (Y)", "Front to Back", "edtLength"},
        {"Height (Z)", "~ Height to Top of Material\n   from bottom of bit", "edtHeight"},
    }};
    for (size_t i = 0; i < rows.size(); ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(rows[i].name));
        (new SignedNumberFilter(edit))->attach(edit);
        auto *line = new QHBoxLayout;
        line->addWidget(edit);
        line->addWidget(new QLabel(QString::fromLatin1(rows[i].hint), this));
        form->addRow(QString::fromLatin1(rows[i].caption), line);
        m_edits[i] = edit;
    }
    layout->addLayout(form);
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    m_btnOk->setDefault(true);
    layout->addWidget(m_btnOk, 0, Qt::AlignRight);
    // OK only accepts. The texts stay in the boxes for values() to read afterwards.
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmMaterialSize::setValues(const std::array<QString, 3> &texts) {
    for (size_t i = 0; i < texts.size(); ++i)
        m_edits[i]->setText(texts[i]);
}

std::array<QString, 3> TfrmMaterialSize::values() const {
    return {m_edits[0]->text(), m_edits[1]->text(), m_edits[2]->text()};
}
