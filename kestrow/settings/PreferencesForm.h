#pragma once

// "Preferences": the operator's dialog over the preferences, the hot keys and the saved virtual
// readings. A thin window over PreferencesEditor, which checks, converts and saves. Created once
// and shown again each time; every showing starts from what is stored.

#include "settings/PreferencesEditor.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class HotKeyField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SignedNumberFilter;

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    // What the dialog changes in the main window.
    struct WindowHooks {
        // Whether the main window shows its A-axis switch: the A|4th Axis tab is shown with it.
        std::function<bool()> aAxisShown;
        // The preview's colours changed (true) or the change was abandoned (false).
        std::function<void(bool)> markDisplayColorChanged;
        // "Reset Display": the main window's layout back to its first-run geometry.
        std::function<void()> resetLayout;
        // The window the dialog is centred on.
        QPointer<QWidget> owner;
    };

    // Results of a showing, as the dialog keeps them.
    enum Result { ResultNone = 4, ResultSave = 6, ResultDiscard = 7, ResultResetDisplay = 3 };

    explicit TPreferencesForm(QWidget *parent = nullptr);

    // Until an editor is attached, OK and the reading buttons are disabled.
    void attach(PreferencesEditor *editor, WindowHooks hooks);

    // The controls as they stand.
    PreferencesEntries entries() const;
    TUnitSize lastUnit() const { return m_lastUnit; }
    int dlgResult() const { return m_dlgResult; }
    // The check run when the operator leaves one of the limited boxes.
    bool exitCheck(PreferencesEditor::LimitedBox box);
    QLineEdit *limitedBox(PreferencesEditor::LimitedBox box) const;
    HotKeyField *hotKeyField(int row, int set) const;

    QTabWidget *Tabs = nullptr;
    QWidget *TabGeneral = nullptr, *TabHotKeys = nullptr, *TabAAxis = nullptr, *TabVirtual = nullptr;
    QPushButton *btnOk = nullptr, *btnClose = nullptr, *btnReset = nullptr;
    // General
    QRadioButton *rbInches = nullptr, *rbMillimeters = nullptr;
    QLineEdit *edtStepInches = nullptr, *edtStepMillimetres = nullptr;
    QComboBox *ColorBoxArc = nullptr, *ColorBoxLine = nullptr;
    QLabel *swatchArc = nullptr, *swatchLine = nullptr;
    QLineEdit *edtTouchPlate = nullptr, *edtSafeHeight = nullptr, *edtGridSpacing = nullptr,
              *edtProbeMaxTravel = nullptr;
    QCheckBox *ckStartupLastFile = nullptr, *ckSecondClick = nullptr, *ckPauseCanContinue = nullptr,
              *ckMouseMoves = nullptr, *ckMultiformDocking = nullptr, *ckUpdatePrompt = nullptr;
    // A|4th Axis
    QLineEdit *edtAStep = nullptr, *edtASafeHeight = nullptr, *edtChuckRadius = nullptr,
              *edtDistanceToCut = nullptr, *edtChuckRadius2 = nullptr, *edtLatheOffset = nullptr;
    QComboBox *ComboRouterMountPosition = nullptr, *ComboLatheSide = nullptr, *ComboLatheAlignment = nullptr;
    QLabel *lblLatheSide = nullptr, *lblLatheAlignment = nullptr;
    QCheckBox *ckMirror = nullptr;
    // Virtual
    QListWidget *lstReadings = nullptr;
    QPushButton *btnLoadReadings = nullptr, *btnClearReadings = nullptr;
    QRadioButton *rbMaterialEdge = nullptr, *rbImageArea = nullptr;
    QLineEdit *edtBorderSize = nullptr, *edtVirtualOffset = nullptr;
    QCheckBox *ckVirtualPrompt = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Escape and the window system's close come here too, so every way out asks the same question.
    void reject() override;

private:
    void buildGeneralTab();
    void buildHotKeysTab();
    void buildAAxisTab();
    void buildVirtualTab();
    void FormShow();
    void setEntries(const PreferencesEntries &entries);
    void changeUnits();
    void setRouterAndLathe();
    void rgDefaultSizeClick(TUnitSize unit);
    void colorChanged(QComboBox *box, QLabel *swatch);
    void keyCaptured(int row, int set, int32_t key);
    void btnOkClick();
    void btnCloseClick();
    void btnResetClick();
    void btnLoadReadingsClick();
    void btnClearReadingsClick();
    QLineEdit *numberBox(const QString &name, SignedNumberFilter *filter);

    PreferencesEditor *m_editor = nullptr;
    WindowHooks m_hooks;
    int m_dlgResult = ResultNone;
    TUnitSize m_lastUnit = UsInches;
    int32_t m_virtualLimit = 0;
    THotKeysRec m_hotKeys;
    std::array<std::array<HotKeyField *, 2>, PreferencesEditor::HotKeyRowCount> m_keyFields{};
    SignedNumberFilter *m_positive = nullptr;
    SignedNumberFilter *m_signed = nullptr;
    // The warning of one box is on screen: the focus it moves must not check another box.
    bool m_checking = false;
    bool m_filling = false;
};
