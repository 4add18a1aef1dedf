#pragma once

// Shows the release notes of this version.

#include <QDialog>

class TReleaseNotesForm : public QDialog {
    Q_OBJECT
public:
    explicit TReleaseNotesForm(QWidget *parent = nullptr);
};
