#pragma once

// Lets the operator type where the job's origin lies on the machine (the run offset).

#include "machine/AxesEntryDialog.h"

class TSetOffsetForm : public AxesEntryDialog {
    Q_OBJECT
public:
    explicit TSetOffsetForm(QWidget *parent = nullptr);
};
