/*
 * Builds the configuration dialog's boxes in a grid and moves a TBasicConfiguration into them
 * through ConfigurationTexts and back out again. Saving and resetting are handed to the attached
 * ConfigurationEditor. numberBoxes fixes the order the number boxes share with
 * ConfigurationTexts::numbers, and the A step size drop-down fills its null slot, so
 * setConfiguration and texts walk the same list. The values a configuration was shown from are
 * kept in m_shownValues and sent back with the texts. Save and Reset stay disabled until attach
 * gives an editor, and Save closes the dialog only when the editor takes the texts.
 */
#include "settings/EditConfigurationForm.h"

#include "settings/SignedNumberFilter.h"
#include "settings/ConfigurationEditor.h"
#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TEditConfigurationForm::TEditConfigurationForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TEditConfigurationForm"));
    setWindowTitle(QString::fromLatin1(ConfigurationEditor::Title));
    // The filter must exist before the first numberBox call, because numberBox attaches every new
    // box to it.
    m_filter = new SignedNumberFilter(this);

    auto *layout = new QVBoxLayout(this);
    auto *axes = new QGridLayout;
    // Labels are parented to the dialog so it owns them; the layouts only place them.
    const auto label = [this](const QString &text) { return new QLabel(text, this); };
    axes->addWidget(label(QStringLiteral("Steps per mm")), 0, 1);
    axes->addWidget(label(QStringLiteral("Max mm/sec")), 0, 2);
    axes->addWidget(label(QStringLiteral("Max mm/sec/sec")), 0, 3);
    XStepSizeEditBox = numberBox(QStringLiteral("XStepSizeEditBox"));
    YStepSizeEditBox = numberBox(QStringLiteral("YStepSizeEditBox"));
    ZStepSizeEditBox = numberBox(QStringLiteral("ZStepSizeEditBox"));
    XVelocityEditBox = numberBox(QStringLiteral("XVelocityEditBox"));
    YVelocityEditBox = numberBox(QStringLiteral("YVelocityEditBox"));
    ZVelocityEditBox = numberBox(QStringLiteral("ZVelocityEditBox"));
    AVelocityEditBox = numberBox(QStringLiteral("AVelocityEditBox"));
    XAccelerationEditBox = numberBox(QStringLiteral("XAccelerationEditBox"));
    YAccelerationEditBox = numberBox(QStringLiteral("YAccelerationEditBox"));
    ZAccelerationEditBox = numberBox(QStringLiteral("ZAccelerationEditBox"));
    AAccelerationEditBox = numberBox(QStringLiteral("AAccelerationEditBox"));
    const std::array<QLineEdit *, 3> steps{XStepSizeEditBox, YStepSizeEditBox, ZStepSizeEditBox};
    const std::array<QLineEdit *, 3> speeds{XVelocityEditBox, YVelocityEditBox, ZVelocityEditBox};
    const std::array<QLineEdit *, 3> accelerations{XAccelerationEditBox, YAccelerationEditBox,
                                                   ZAccelerationEditBox};
    const std::array<const char *, 3> names{"X", "Y", "Z"};
    // Rows 1 to 3 hold X, Y and Z under the headers of row 0: the axis name in column 0, then step
    // size, velocity and acceleration.
    for (int row = 0; row < 3; ++row) {
        axes->addWidget(label(QString::fromLatin1(names[std::size_t(row)])), row + 1, 0);
        axes->addWidget(steps[std::size_t(row)], row + 1, 1);
        axes->addWidget(speeds[std::size_t(row)], row + 1, 2);
        axes->addWidget(accelerations[std::size_t(row)], row + 1, 3);
    }
    axes->addWidget(label(QStringLiteral("Steps per deg")), 4, 1);
    axes->addWidget(label(QStringLiteral("Max deg/sec")), 4, 2);
    axes->addWidget(label(QStringLiteral("Max deg/sec/sec")), 4, 3);
    // An editable drop-down, so the A step size can be typed freely as well as picked from the two
    // listed values.
    cboAStepSize = new QComboBox(this);
    cboAStepSize->setObjectName(QStringLiteral("cboAStepSize"));
    cboAStepSize->setEditable(true);
    cboAStepSize->addItems({QStringLiteral("22.22222222222222"), QStringLiteral("33.334")});
    cboAStepSize->setToolTip(QStringLiteral("22.22222222222222 = Lathe on Side, 33.334 = Lathe on Deck"));
    // lineEdit() is non-null only once the combo is editable, so this call must follow
    // setEditable(true); it gives the A step size the same filter as the other boxes.
    m_filter->attach(cboAStepSize->lineEdit());
    axes->addWidget(label(QStringLiteral("A")), 5, 0);
    axes->addWidget(cboAStepSize, 5, 1);
    axes->addWidget(AVelocityEditBox, 5, 2);
    axes->addWidget(AAccelerationEditBox, 5, 3);
    layout->addLayout(axes);

    auto *machine = new QGridLayout;
    AJogDiameterEditBox = numberBox(QStringLiteral("AJogDiameterEditBox"));
    VelocityEditBox = numberBox(QStringLiteral("VelocityEditBox"));
    AccelerationEditBox = numberBox(QStringLiteral("AccelerationEditBox"));
    JogAccelerationPercentEditBox = numberBox(QStringLiteral("JogAccelerationPercentEditBox"));
    SpindleSpeedMinEditBox = numberBox(QStringLiteral("SpindleSpeedMinEditBox"));
    SpindleSpeedMaxEditBox = numberBox(QStringLiteral("SpindleSpeedMaxEditBox"));
    PwmMinEditBox = numberBox(QStringLiteral("PwmMinEditBox"));
    PwmMaxEditBox = numberBox(QStringLiteral("PwmMaxEditBox"));
    machine->addWidget(label(QStringLiteral("A Jog Diameter")), 0, 0);
    machine->addWidget(AJogDiameterEditBox, 0, 1);
    machine->addWidget(label(QStringLiteral("mm")), 0, 2);
    machine->addWidget(label(QStringLiteral("Max 3D Velocity in mm/sec")), 1, 0);
    machine->addWidget(VelocityEditBox, 1, 1);
    machine->addWidget(label(QStringLiteral("Max 3D Acceleration in mm/sec/sec")), 2, 0);
    machine->addWidget(AccelerationEditBox, 2, 1);
    // Stays empty until the acceleration box holds a positive number.
    m_pathAcceleration = label(QString());
    m_pathAcceleration->setObjectName(QStringLiteral("pathAcceleration"));
    machine->addWidget(m_pathAcceleration, 2, 2, 1, 2);
    // setText fires textChanged too, so filling the boxes in setConfiguration refreshes this label
    // without a separate call.
    connect(AccelerationEditBox, &QLineEdit::textChanged, this,
            &TEditConfigurationForm::showPathAcceleration);
    machine->addWidget(label(QStringLiteral("Jog Acceleration as Percent of Max")), 3, 0);
    machine->addWidget(JogAccelerationPercentEditBox, 3, 1);
    machine->addWidget(label(QStringLiteral("Spindle Speed RPM Min")), 4, 0);
    machine->addWidget(SpindleSpeedMinEditBox, 4, 1);
    machine->addWidget(label(QStringLiteral("Max")), 4, 2);
    machine->addWidget(SpindleSpeedMaxEditBox, 4, 3);
    machine->addWidget(label(QStringLiteral("PWM Min")), 5, 0);
    machine->addWidget(PwmMinEditBox, 5, 1);
    machine->addWidget(label(QStringLiteral("PWM Max")), 6, 0);
    machine->addWidget(PwmMaxEditBox, 6, 1);
    layout->addLayout(machine);

    auto *buttons = new QHBoxLayout;
    ResetToDefaultButton = new QPushButton(QStringLiteral("Reset to Default"), this);
    ResetToDefaultButton->setObjectName(QStringLiteral("ResetToDefaultButton"));
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ResetToDefaultButton);
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // Enter in a box saves; it must never land on the button that throws the settings away.
    SaveButton->setDefault(true);
    ResetToDefaultButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    // Save and Reset wait for attach; Cancel works from the start.
    SaveButton->setEnabled(false);
    ResetToDefaultButton->setEnabled(false);
    connect(SaveButton, &QPushButton::clicked, this, &TEditConfigurationForm::SaveClick);
    connect(ResetToDefaultButton, &QPushButton::clicked, this,
            &TEditConfigurationForm::btnResetToDefaultClick);
    // Cancel closes the dialog without asking the editor for anything.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Every line-edit box is made here, the integer boxes included: parented to the dialog, named, and
// run through the shared filter.
QLineEdit *TEditConfigurationForm::numberBox(const QString &name) {
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    m_filter->attach(box);
    return box;
}

std::array<QLineEdit *, ConfigurationTexts::NumberCount> TEditConfigurationForm::numberBoxes() const {
    return {XStepSizeEditBox,
            YStepSizeEditBox,
            ZStepSizeEditBox,
            nullptr, // the A step size is the drop-down's text
            XVelocityEditBox,
            YVelocityEditBox,
            ZVelocityEditBox,
            AVelocityEditBox,
            XAccelerationEditBox,
            YAccelerationEditBox,
            ZAccelerationEditBox,
            AAccelerationEditBox,
            AJogDiameterEditBox,
            VelocityEditBox,
            AccelerationEditBox,
            JogAccelerationPercentEditBox};
}

// Passing null disables both buttons again; the boxes keep whatever they already show.
void TEditConfigurationForm::attach(ConfigurationEditor *editor) {
    m_editor = editor;
    SaveButton->setEnabled(editor != nullptr);
    ResetToDefaultButton->setEnabled(editor != nullptr);
    if (editor)
        setConfiguration(editor->configuration());
}

// Reads the acceleration box with getDouble, and text it cannot read raises NumberFormatError,
// which counts as 0. Only a finite value above 0 fills the label, with that value times
// PathAccelerationShare and the share as a whole percent. Zero, negative, infinite, NaN or
// unreadable input clears it.
void TEditConfigurationForm::showPathAcceleration() {
    double stored = 0;
    try {
        stored = getDouble(AccelerationEditBox->text(), QStringLiteral("0"));
    } catch (const NumberFormatError &) {
        stored = 0;
    }
    m_pathAcceleration->setText(stored > 0 && std::isfinite(stored)
                                    ? QStringLiteral("cutting paths use %1 (%2 %)")
                                          .arg(ConfigurationTexts::numberText(stored * PathAccelerationShare))
                                          .arg(qRound(PathAccelerationShare * 100))
                                    : QString());
}

// The boxes get the rounded texts from ConfigurationTexts::of. The exact values go into
// m_shownValues so that read() can give back whole values for boxes left as they were.
void TEditConfigurationForm::setConfiguration(const TBasicConfiguration &configuration) {
    const ConfigurationTexts texts = ConfigurationTexts::of(configuration);
    m_shownValues = texts.shownValues;
    const auto boxes = numberBoxes();
    // Index 3 of numberBoxes is null, so its text goes into the drop-down's edit text; every other
    // index writes its own box.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i])
            boxes[i]->setText(texts.numbers[i]);
        else
            cboAStepSize->setEditText(texts.numbers[i]);
    }
    // Must list the integer boxes in the order of ConfigurationTexts::integers (spindle minimum,
    // maximum, PWM minimum, maximum); texts() repeats the same list.
    const std::array<QLineEdit *, ConfigurationTexts::IntegerCount> integers{
        SpindleSpeedMinEditBox, SpindleSpeedMaxEditBox, PwmMinEditBox, PwmMaxEditBox};
    for (std::size_t i = 0; i < integers.size(); ++i)
        integers[i]->setText(texts.integers[i]);
}

ConfigurationTexts TEditConfigurationForm::texts() const {
    ConfigurationTexts texts;
    // Handing the kept values on lets read() tell which boxes still show what they were given.
    texts.shownValues = m_shownValues;
    const auto boxes = numberBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        texts.numbers[i] = boxes[i] ? boxes[i]->text() : cboAStepSize->currentText();
    const std::array<QLineEdit *, ConfigurationTexts::IntegerCount> integers{
        SpindleSpeedMinEditBox, SpindleSpeedMaxEditBox, PwmMinEditBox, PwmMaxEditBox};
    for (std::size_t i = 0; i < integers.size(); ++i)
        texts.integers[i] = integers[i]->text();
    return texts;
}

// accept() runs only when an editor is attached and its save returns true; otherwise the dialog
// stays open with the boxes as typed.
void TEditConfigurationForm::SaveClick() {
    if (m_editor && m_editor->save(texts()))
        accept();
}

// Without an editor nothing happens. With one, the editor does the reset and the dialog then
// closes through reject, not accept.
void TEditConfigurationForm::btnResetToDefaultClick() {
    if (!m_editor)
        return;
    m_editor->resetToDefault();
    reject();
}
