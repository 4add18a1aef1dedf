#pragma once

// Asks for the size of the material before the virtual points are collected.

#include <QDialog>

class TfrmMaterialSize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMaterialSize(QWidget *parent = nullptr);
};
