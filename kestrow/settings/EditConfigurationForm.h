#pragma once

// "Edit CNC Pikora Configuration": the administrator's editor of the controller's motion
// configuration. A thin window over ConfigurationEditor, which does what its buttons ask.

#include "settings/ConfigurationTexts.h"

#include <QDialog>

#include <array>
#include <optional>

class ConfigurationEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SignedNumberFilter;

class TEditConfigurationForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditConfigurationForm(QWidget *parent = nullptr);

    // The editor whose configuration the boxes show and whose work the buttons do; until one is
    // attached the buttons other than Cancel are disabled.
    void attach(ConfigurationEditor *editor);
    // Writes every value into its box.
    void setConfiguration(const TBasicConfiguration &configuration);
    // The boxes as they stand.
    ConfigurationTexts texts() const;

    QLineEdit *XStepSizeEditBox = nullptr, *YStepSizeEditBox = nullptr, *ZStepSizeEditBox = nullptr;
    QComboBox *cboAStepSize = nullptr;
    QLineEdit *XVelocityEditBox = nullptr, *YVelocityEditBox = nullptr, *ZVelocityEditBox = nullptr,
              *AVelocityEditBox = nullptr;
    QLineEdit *XAccelerationEditBox = nullptr, *YAccelerationEditBox = nullptr,
              *ZAccelerationEditBox = nullptr, *AAccelerationEditBox = nullptr;
    QLineEdit *AJogDiameterEditBox = nullptr, *VelocityEditBox = nullptr, *AccelerationEditBox = nullptr,
              *JogAccelerationPercentEditBox = nullptr;
    QLineEdit *SpindleSpeedMinEditBox = nullptr, *SpindleSpeedMaxEditBox = nullptr, *PwmMinEditBox = nullptr,
              *PwmMaxEditBox = nullptr;
    QPushButton *SaveButton = nullptr, *CancelButton = nullptr, *ResetToDefaultButton = nullptr;

private:
    void SaveClick();
    void btnResetToDefaultClick();
    QLineEdit *numberBox(const QString &name);
    // The number boxes in the order of ConfigurationTexts::numbers, the A step size left out.
    std::array<QLineEdit *, ConfigurationTexts::NumberCount> numberBoxes() const;

    // What the controller plans cuts with, beside the box it comes from.
    void showPathAcceleration();

    ConfigurationEditor *m_editor = nullptr;
    SignedNumberFilter *m_filter = nullptr;
    QLabel *m_pathAcceleration = nullptr;
    std::optional<std::array<double, ConfigurationTexts::NumberCount>> m_shownValues;
};
