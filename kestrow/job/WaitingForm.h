#pragma once

// Shown while a load keeps the operator waiting: it shows activity, not progress, so the operator
// can tell a long load from a stuck program.

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

class TWaitingForm : public QDialog {
    Q_OBJECT
public:
    explicit TWaitingForm(QWidget *parent = nullptr);

    void setFileName(const QString &name);
    QString fileName() const;
    int progress() const;
    // One step of the activity bar; wraps to 0 after 100.
    void advance();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_fileName;
    QProgressBar *m_bar;
    QTimer *m_timer;
};
