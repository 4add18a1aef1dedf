#pragma once

// Asks for the size of the material before its centre is found: width, length and height in the
// display unit. OK keeps the boxes; closing the window leaves the sizes as they were.

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

class TfrmMaterialSize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMaterialSize(QWidget *parent = nullptr);

    // Width (X), length (Y), height (Z), as texts.
    void setValues(const std::array<QString, 3> &texts);
    std::array<QString, 3> values() const;
    QLineEdit *edit(int index) const { return m_edits[static_cast<size_t>(index)]; }
    QPushButton *okButton() const { return m_btnOk; }

private:
    std::array<QLineEdit *, 3> m_edits{};
    QPushButton *m_btnOk = nullptr;
};
