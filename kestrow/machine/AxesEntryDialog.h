#pragma once

// A small dialog of four signed numbers, X, Y, Z and A, with Set and Cancel: what the coordinate
// and the offset dialogs share.

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class AxesEntryDialog : public QDialog {
    Q_OBJECT
public:
    AxesEntryDialog(const QString &objectName, const QString &caption, QWidget *parent = nullptr);

    // X, Y, Z, A in the display unit (A in degrees), as the operator typed them.
    QLineEdit *edit(int axis) const { return m_edits[axis]; }
    void setValues(const std::array<QString, 4> &texts);
    void setUnitText(const QString &linearUnit);
    void setAAxisRowVisible(bool visible);
    bool aAxisRowVisible() const;
    QPushButton *setButton() const { return m_btnSet; }
    QPushButton *cancelButton() const { return m_btnCancel; }

private:
    std::array<QLineEdit *, 4> m_edits{};
    std::array<QLabel *, 4> m_units{};
    QLabel *m_aCaption = nullptr;
    QPushButton *m_btnSet = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
