#pragma once

// Lets the operator type the coordinates of the present location.

#include "machine/AxesEntryDialog.h"

class TSetCoordinatesForm : public AxesEntryDialog {
    Q_OBJECT
public:
    explicit TSetCoordinatesForm(QWidget *parent = nullptr);
};
