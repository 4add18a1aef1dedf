#pragma once

// Lets the operator type the coordinates of the present location.

#include <QDialog>

class TSetCoordinatesForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetCoordinatesForm(QWidget *parent = nullptr);
};
