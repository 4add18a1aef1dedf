/*
 * Builds the four-tab modal preferences dialog, fills it from PreferencesEditor::load each time it
 * is shown, and hands its controls back as PreferencesEntries for the editor to save when it
 * closes. Several pieces of state are shared across methods. m_lastUnit is the unit the box texts
 * are in. m_hotKeys is the key record that the HotKeyFields edit. m_filling silences the colour
 * reactions while controls are filled. m_checking and m_dlgResult decide when leaving a limited
 * box runs its limit check. Every way out sets m_dlgResult, or leaves it unset, and calls close().
 * closeEvent then asks whether to save if needed, saves, and either keeps the dialog open after a
 * failure or ends it with done(). attach must supply an editor before OK and the reading buttons
 * work.
 */
#include "settings/PreferencesForm.h"

#include "core/Dialogs.h"
#include "gcode/ToolpathPreferences.h"
#include "settings/SignedNumberFilter.h"
#include "settings/HotKeyField.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using LimitedBox = PreferencesEditor::LimitedBox;

struct NamedColor {
    const char *name;
    int32_t stored; // blue, green, red from high to low
};

// Sixteen named colours, which colorBox adds in this order ahead of the last item, Custom.... The
// stored values use the layout that storedColor packs, so Red is 0x0000FF.
constexpr std::array<NamedColor, 16> StandardColors{{
    {"Black", 0x000000},
    {"Maroon", 0x000080},
    {"Green", 0x008000},
    {"Olive", 0x008080},
    {"Navy", 0x800000},
    {"Purple", 0x800080},
    {"Teal", 0x808000},
    {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},
    {"Red", 0x0000FF},
    {"Lime", 0x00FF00},
    {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},
    {"Fuchsia", 0xFF00FF},
    {"Aqua", 0xFFFF00},
    {"White", 0xFFFFFF},
}};

// The only item added without data. colorChanged recognises it by this text together with null
// data.
constexpr char CustomEntry[] = "Custom...";

// Packs red into the low byte, green into the next byte and blue above them. Pure red (255, 0, 0)
// gives 0x0000FF, the value stored for "Red".
int32_t storedColor(const QColor &color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// A solid square of the stored colour, turned back into a QColor by fromStoredColor. It is used
// both for the drop-down icons and for the swatch labels.
QPixmap swatchOf(int32_t stored, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(ToolpathPreferences::fromStoredColor(stored));
    return pixmap;
}

// findData looks for the stored value among the items' data. A value that is not found is inserted
// at count() - 1, just ahead of Custom..., so that entry stays last, and the new item stays in the
// box for later openings. The "stored" property is what entries() reads; it is kept apart from the
// current item because Custom... carries no data.
void selectColor(QComboBox *box, int32_t stored) {
    int index = box->findData(stored);
    if (index < 0) {
        // A colour picked before, or written into the file by hand: shown under its number.
        index = box->count() - 1;
        box->insertItem(
            index, QIcon(swatchOf(stored, QSize(16, 16))),
            QStringLiteral("#%1").arg(ToolpathPreferences::fromStoredColor(stored).name().mid(1).toUpper()),
            stored);
    }
    box->setCurrentIndex(index);
    box->setProperty("stored", stored);
}

// Each standard colour carries its stored value as item data. Custom... is appended last with
// none.
QComboBox *colorBox(QWidget *parent) {
    auto *box = new QComboBox(parent);
    for (const NamedColor &c : StandardColors)
        box->addItem(QIcon(swatchOf(c.stored, QSize(16, 16))), QString::fromLatin1(c.name), c.stored);
    box->addItem(QString::fromLatin1(CustomEntry));
    return box;
}

// setEntries and colorChanged size the swatch pixmap from this fixed 40 × 20 label.
QLabel *swatchLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(40, 20);
    label->setFrameShape(QFrame::Box);
    return label;
}

// Returns the raw, untrimmed text. The editor decides what counts as empty or as a number.
QString textOf(const QLineEdit *edit) {
    return edit->text();
}

} // namespace

// The two filters are shared by all number boxes. The tabs are built before the buttons and in
// this order because buildVirtualTab creates the reading buttons disabled below and installs the
// focus filter on boxes of the General and A tabs, so those boxes must already exist. OK and the
// reading buttons stay off until attach supplies an editor.
TPreferencesForm::TPreferencesForm(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPreferencesForm"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
    // A fixed dialog border: no maximise, no resize grip.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMaximizeButtonHint);
    m_positive = new SignedNumberFilter(this, SignedNumberFilter::Sign::PositiveOnly);
    m_signed = new SignedNumberFilter(this, SignedNumberFilter::Sign::Signed);

    auto *layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);
    buildGeneralTab();
    buildHotKeysTab();
    buildAAxisTab();
    buildVirtualTab();

    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnClose = new QPushButton(QStringLiteral("&Cancel"), this);
    btnReset = new QPushButton(QStringLiteral("&Reset Display"), this);
    btnReset->setToolTip(QStringLiteral("Puts the control panel window back to its first size and place"));
    btnOk->setDefault(true);
    buttons->addWidget(btnReset);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TPreferencesForm::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &TPreferencesForm::btnCloseClick);
    connect(btnReset, &QPushButton::clicked, this, &TPreferencesForm::btnResetClick);
    // SetFixedSize makes the dialog take the size its contents ask for and keeps the operator from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    btnOk->setEnabled(false);
    btnLoadReadings->setEnabled(false);
    btnClearReadings->setEnabled(false);
}

// A null filter leaves the box open to any text, as for the A step. Every number box is capped at
// 110 pixels wide.
QLineEdit *TPreferencesForm::numberBox(const QString &name, SignedNumberFilter *filter) {
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaximumWidth(110);
    if (filter)
        filter->attach(edit);
    return edit;
}

void TPreferencesForm::buildGeneralTab() {
    TabGeneral = new QWidget;
    auto *grid = new QGridLayout(TabGeneral);

    auto *unitGroup = new QGroupBox(QStringLiteral("Default Unit Size"), TabGeneral);
    auto *unitLayout = new QVBoxLayout(unitGroup);
    rbInches = new QRadioButton(QStringLiteral("Inches"), unitGroup);
    rbMillimeters = new QRadioButton(QStringLiteral("Millimeters"), unitGroup);
    unitLayout->addWidget(rbInches);
    unitLayout->addWidget(rbMillimeters);
    // clicked is emitted only for the operator's clicks, not for setChecked, so filling the
    // controls in setEntries converts nothing.
    connect(rbInches, &QRadioButton::clicked, this, [this] { rgDefaultSizeClick(UsInches); });
    connect(rbMillimeters, &QRadioButton::clicked, this, [this] { rgDefaultSizeClick(EuMillimeter); });
    grid->addWidget(unitGroup, 0, 0, 2, 1);

    auto *stepGroup = new QGroupBox(QStringLiteral("Default Step Value"), TabGeneral);
    auto *stepLayout = new QFormLayout(stepGroup);
    edtStepInches = numberBox(QStringLiteral("edtStepInches"), m_positive);
    edtStepInches->setToolTip(QStringLiteral("default distance step jogging will move in U.S. inches"));
    edtStepMillimetres = numberBox(QStringLiteral("edtStepMillimetres"), m_positive);
    edtStepMillimetres->setToolTip(QStringLiteral("default distance step jogging will move in millimeters"));
    stepLayout->addRow(QStringLiteral("INCH"), edtStepInches);
    stepLayout->addRow(QStringLiteral("MM"), edtStepMillimetres);
    grid->addWidget(stepGroup, 0, 1, 2, 1);

    auto *form = new QFormLayout;
    ColorBoxArc = colorBox(TabGeneral);
    ColorBoxArc->setToolTip(QStringLiteral("set display color for curved lines / cuts"));
    swatchArc = swatchLabel(TabGeneral);
    auto *arcRow = new QHBoxLayout;
    arcRow->addWidget(ColorBoxArc);
    arcRow->addWidget(swatchArc);
    form->addRow(QStringLiteral("Arc Color"), arcRow);
    ColorBoxLine = colorBox(TabGeneral);
    ColorBoxLine->setToolTip(QStringLiteral("set display color for straight lines / cuts"));
    swatchLine = swatchLabel(TabGeneral);
    auto *lineRow = new QHBoxLayout;
    lineRow->addWidget(ColorBoxLine);
    lineRow->addWidget(swatchLine);
    form->addRow(QStringLiteral("Line Color"), lineRow);
    // currentIndexChanged also fires while setEntries and selectColor change the index.
    // colorChanged returns at once while m_filling is set.
    connect(ColorBoxArc, &QComboBox::currentIndexChanged, this,
            [this] { colorChanged(ColorBoxArc, swatchArc); });
    connect(ColorBoxLine, &QComboBox::currentIndexChanged, this,
            [this] { colorChanged(ColorBoxLine, swatchLine); });

    // These four boxes take the unit-dependent placeholders and hints from changeUnits, and all
    // four are also limited boxes checked when left.
    edtTouchPlate = numberBox(QStringLiteral("edtTouchPlate"), m_positive);
    edtSafeHeight = numberBox(QStringLiteral("edtSafeHeight"), m_positive);
    edtGridSpacing = numberBox(QStringLiteral("edtGridSpacing"), m_positive);
    edtProbeMaxTravel = numberBox(QStringLiteral("edtProbeMaxTravel"), m_positive);
    form->addRow(QStringLiteral("Touch Plate Thickness"), edtTouchPlate);
    form->addRow(QStringLiteral("Safe Height Up"), edtSafeHeight);
    form->addRow(QStringLiteral("Grid Line Spacing"), edtGridSpacing);
    form->addRow(QStringLiteral("Probe Max Travel"), edtProbeMaxTravel);
    grid->addLayout(form, 2, 0, 1, 2);

    auto *checks = new QVBoxLayout;
    ckStartupLastFile = new QCheckBox(QStringLiteral("Prompt to load last file on startup"), TabGeneral);
    ckSecondClick =
        new QCheckBox(QStringLiteral("Second Click to material [Move To (0,0,0)/Offset]"), TabGeneral);
    ckSecondClick->setToolTip(QStringLiteral(
        "Stops at safeheight on 1st click. Unchecked: move to (0,0,0) or Offset with one click"));
    ckPauseCanContinue =
        new QCheckBox(QStringLiteral("Allow Hot Keys for Pause to Continue Paused Run"), TabGeneral);
    ckMouseMoves = new QCheckBox(QStringLiteral("Mouse Moves On"), TabGeneral);
    ckMultiformDocking = new QCheckBox(QStringLiteral("Multiform Docking"), TabGeneral);
    ckMultiformDocking->setToolTip(QStringLiteral(
        "Allows 2 forms in right pane of control panel. Unchecked: closes form when a new one opens"));
    ckUpdatePrompt = new QCheckBox(QStringLiteral("Check for control panel updates on startup"), TabGeneral);
    for (QCheckBox *box : {ckStartupLastFile, ckSecondClick, ckPauseCanContinue, ckMouseMoves,
                           ckMultiformDocking, ckUpdatePrompt})
        checks->addWidget(box);
    grid->addLayout(checks, 3, 0, 1, 2);
    Tabs->addTab(TabGeneral, QStringLiteral("General"));
}

// Grid row 0 holds the two headings, so table row r sits in grid row r + 1, with set 1 and set 2
// in columns 1 and 2. Each field is kept at m_keyFields[r][set - 1] for hotKeyField. The lambda
// captures row and set by value, so each field reports its own place.
void TPreferencesForm::buildHotKeysTab() {
    TabHotKeys = new QWidget;
    auto *outer = new QVBoxLayout(TabHotKeys);
    auto *scroll = new QScrollArea(TabHotKeys);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *grid = new QGridLayout(inner);
    grid->addWidget(new QLabel(QStringLiteral("<b>Key Set 1</b>"), inner), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Key Set 2</b>"), inner), 0, 2);
    const auto &rows = PreferencesEditor::hotKeyRows();
    for (int row = 0; row < PreferencesEditor::HotKeyRowCount; ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[row].caption), inner), row + 1, 0);
        for (int set = 1; set <= 2; ++set) {
            auto *field = new HotKeyField(inner);
            field->setObjectName(QStringLiteral("hotKey%1_%2").arg(row).arg(set));
            m_keyFields[row][set - 1] = field;
            grid->addWidget(field, row + 1, set);
            connect(field, &HotKeyField::keyCaptured, this,
                    [this, row, set](int32_t key) { keyCaptured(row, set, key); });
        }
    }
    scroll->setWidget(inner);
    scroll->setMinimumHeight(360);
    // The scroll area is made 30 pixels wider than the grid's own width hint.
    scroll->setMinimumWidth(inner->sizeHint().width() + 30);
    outer->addWidget(new QLabel(
        QStringLiteral("Click a box and press the key; Backspace or Delete clears it."), TabHotKeys));
    outer->addWidget(scroll);
    Tabs->addTab(TabHotKeys, QStringLiteral("Hot Keys"));
}

void TPreferencesForm::buildAAxisTab() {
    TabAAxis = new QWidget;
    auto *form = new QFormLayout(TabAAxis);
    // No filter on the A step: any text can be typed, and save names one that is no number.
    edtAStep = numberBox(QStringLiteral("edtAStep"), nullptr);
    edtAStep->setToolTip(QStringLiteral("Default step jog degrees for A in jog panel"));
    form->addRow(QStringLiteral("Default Step Value A Axis"), edtAStep);
    edtASafeHeight = numberBox(QStringLiteral("edtASafeHeight"), m_positive);
    edtASafeHeight->setToolTip(QStringLiteral("AAxis Safe Height, often lower than standard safe height"));
    form->addRow(QStringLiteral("A Axis Safe Height"), edtASafeHeight);
    edtChuckRadius = numberBox(QStringLiteral("edtChuckRadius"), m_positive);
    edtChuckRadius->setToolTip(QStringLiteral("radius = center to outer limit"));
    form->addRow(QStringLiteral("Lathe Front/Left (Motor End) Chuck Radius"), edtChuckRadius);
    edtDistanceToCut = numberBox(QStringLiteral("edtDistanceToCut"), m_positive);
    form->addRow(QStringLiteral("Distance from Motor tap off to cut position"), edtDistanceToCut);
    edtChuckRadius2 = numberBox(QStringLiteral("edtChuckRadius2"), m_positive);
    form->addRow(QStringLiteral("Lathe Rear/Right (Tailstock) Chuck Radius"), edtChuckRadius2);
    // The lathe and virtual offsets take the signed filter because a negative value cuts deeper.
    // The other lengths are positive only.
    edtLatheOffset = numberBox(QStringLiteral("edtLatheOffset"), m_signed);
    edtLatheOffset->setToolTip(QStringLiteral(
        "modify AAxis cut depth: cut deeper with negative sign (-) prefix, raise Z when positive"));
    form->addRow(QStringLiteral("Lathe Cut Depth Offset"), edtLatheOffset);
    ComboRouterMountPosition = new QComboBox(TabAAxis);
    ComboRouterMountPosition->addItems(
        {QStringLiteral("Vertical (Top-Down)"), QStringLiteral("Horizontal (Sideways)")});
    form->addRow(QStringLiteral("Router Mount Position"), ComboRouterMountPosition);
    ComboLatheSide = new QComboBox(TabAAxis);
    ComboLatheSide->addItems({QStringLiteral("Left"), QStringLiteral("Right")});
    lblLatheSide = new QLabel(QStringLiteral("Which side is lathe on?"), TabAAxis);
    form->addRow(lblLatheSide, ComboLatheSide);
    ComboLatheAlignment = new QComboBox(TabAAxis);
    ComboLatheAlignment->addItems(
        {QStringLiteral("Front to Back (along Y)"), QStringLiteral("Left to Right (along X)")});
    lblLatheAlignment = new QLabel(QStringLiteral("Lathe alignment?"), TabAAxis);
    form->addRow(lblLatheAlignment, ComboLatheAlignment);
    ckMirror = new QCheckBox(QStringLiteral("Mirror Image (Reverse Cut A)"), TabAAxis);
    form->addRow(ckMirror);
    // Changing the mount position shows the lathe side for a sideways router and the alignment
    // otherwise. FormShow also calls setRouterAndLathe after filling.
    connect(ComboRouterMountPosition, &QComboBox::currentTextChanged, this, [this] { setRouterAndLathe(); });
    Tabs->addTab(TabAAxis, QStringLiteral("A|4th Axis"));
}

void TPreferencesForm::buildVirtualTab() {
    TabVirtual = new QWidget;
    auto *layout = new QVBoxLayout(TabVirtual);
    layout->addWidget(new QLabel(QStringLiteral("Saved Virtual Readings"), TabVirtual));
    lstReadings = new QListWidget(TabVirtual);
    lstReadings->setMinimumHeight(110);
    layout->addWidget(lstReadings);
    auto *readingButtons = new QHBoxLayout;
    btnLoadReadings = new QPushButton(QStringLiteral("Load Readings"), TabVirtual);
    btnClearReadings = new QPushButton(QStringLiteral("Clear Readings"), TabVirtual);
    readingButtons->addWidget(btnLoadReadings);
    readingButtons->addWidget(btnClearReadings);
    readingButtons->addStretch(1);
    layout->addLayout(readingButtons);
    connect(btnLoadReadings, &QPushButton::clicked, this, &TPreferencesForm::btnLoadReadingsClick);
    connect(btnClearReadings, &QPushButton::clicked, this, &TPreferencesForm::btnClearReadingsClick);

    auto *collection = new QGroupBox(QStringLiteral("Collection Points"), TabVirtual);
    auto *collectionLayout = new QVBoxLayout(collection);
    rbMaterialEdge = new QRadioButton(QStringLiteral("Material Edge"), collection);
    rbImageArea = new QRadioButton(QStringLiteral("Image Cutting Area"), collection);
    collectionLayout->addWidget(rbMaterialEdge);
    collectionLayout->addWidget(rbImageArea);
    layout->addWidget(collection);

    auto *form = new QFormLayout;
    edtBorderSize = numberBox(QStringLiteral("edtBorderSize"), m_positive);
    form->addRow(QStringLiteral("Border Size from material edge"), edtBorderSize);
    edtVirtualOffset = numberBox(QStringLiteral("edtVirtualOffset"), m_signed);
    form->addRow(QStringLiteral("Virtual Cut Depth Offset"), edtVirtualOffset);
    layout->addLayout(form);
    ckVirtualPrompt = new QCheckBox(QStringLiteral("Prompt to use virtual when loading a file"), TabVirtual);
    layout->addWidget(ckVirtualPrompt);
    layout->addStretch(1);
    Tabs->addTab(TabVirtual, QStringLiteral("Virtual"));

    // The filter goes on exactly the seven limited boxes, the ones eventFilter can map back
    // through limitedBox.
    for (QLineEdit *box : {edtSafeHeight, edtASafeHeight, edtTouchPlate, edtGridSpacing, edtLatheOffset,
                           edtVirtualOffset, edtProbeMaxTravel})
        box->installEventFilter(this);
}

// A null editor leaves OK and the reading buttons off. The hooks are moved in either way.
void TPreferencesForm::attach(PreferencesEditor *editor, WindowHooks hooks) {
    m_editor = editor;
    m_hooks = std::move(hooks);
    const bool attached = m_editor != nullptr;
    btnOk->setEnabled(attached);
    btnLoadReadings->setEnabled(attached);
    btnClearReadings->setEnabled(attached);
}

// Returns nullptr only for a value outside the enumerators.
QLineEdit *TPreferencesForm::limitedBox(LimitedBox box) const {
    switch (box) {
    case LimitedBox::SafeHeightUp:
        return edtSafeHeight;
    case LimitedBox::SafeHeightAAxis:
        return edtASafeHeight;
    case LimitedBox::TouchPlateThickness:
        return edtTouchPlate;
    case LimitedBox::GridLineSpacing:
        return edtGridSpacing;
    case LimitedBox::LatheCutDepthOffset:
        return edtLatheOffset;
    case LimitedBox::VirtualCutDepthOffset:
        return edtVirtualOffset;
    case LimitedBox::ProbeMaxTravel:
        return edtProbeMaxTravel;
    }
    return nullptr;
}

// at() throws std::out_of_range for a row or set outside the array, rather than reading past it.
HotKeyField *TPreferencesForm::hotKeyField(int row, int set) const {
    return m_keyFields.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(set - 1));
}

// FormShow fills the controls before the base class shows them. The dialog is then sized to the
// filled tabs and centred on the owner's window, or on the active window when there is no owner.
// It is not moved when that window is the dialog itself or when there is none.
void TPreferencesForm::showEvent(QShowEvent *event) {
    FormShow();
    QDialog::showEvent(event);
    // Centred on the main window, at the size the filled tabs need.
    adjustSize();
    const QWidget *owner = m_hooks.owner ? m_hooks.owner->window() : QApplication::activeWindow();
    if (owner != nullptr && owner != this)
        move(owner->frameGeometry().center() - rect().center());
}

// The result is reset so that a close with no button pressed asks about saving. The A tab is shown
// unless the hook says otherwise. Without an editor the controls stay as they were. Otherwise the
// order matters: load clears the ignore marks, m_lastUnit records the texts' unit before
// changeUnits uses it, and the readings are read from the saved file.
void TPreferencesForm::FormShow() {
    m_dlgResult = ResultNone;
    Tabs->setCurrentIndex(0);
    Tabs->setTabVisible(Tabs->indexOf(TabAAxis), m_hooks.aAxisShown ? m_hooks.aAxisShown() : true);
    btnOk->setEnabled(m_editor != nullptr);
    btnClose->setEnabled(true);
    btnReset->setEnabled(true);
    if (m_editor == nullptr)
        return;
    const PreferencesEntries entries = m_editor->load();
    m_lastUnit = entries.unit;
    setEntries(entries);
    changeUnits();
    setRouterAndLathe();
    lstReadings->clear();
    lstReadings->addItems(m_editor->loadReadings(m_lastUnit));
}

void TPreferencesForm::setEntries(const PreferencesEntries &e) {
    // Filling the controls is not the operator changing them.
    m_filling = true;
    (e.unit == EuMillimeter ? rbMillimeters : rbInches)->setChecked(true);
    edtStepInches->setText(e.stepInches);
    edtStepMillimetres->setText(e.stepMillimetres);
    selectColor(ColorBoxArc, e.colorArc);
    selectColor(ColorBoxLine, e.colorLine);
    swatchArc->setPixmap(swatchOf(e.colorArc, swatchArc->size()));
    swatchLine->setPixmap(swatchOf(e.colorLine, swatchLine->size()));
    edtTouchPlate->setText(e.touchPlateThickness);
    edtSafeHeight->setText(e.safeHeightUp);
    edtGridSpacing->setText(e.gridLineSpacing);
    edtProbeMaxTravel->setText(e.probeMaxTravel);
    ckStartupLastFile->setChecked(e.startupLastFilePrompt);
    ckSecondClick->setChecked(e.secondClickToMaterial);
    ckPauseCanContinue->setChecked(e.pauseCanContinue);
    ckMouseMoves->setChecked(e.mouseMovesOn);
    ckMultiformDocking->setChecked(e.multiformDocking);
    ckUpdatePrompt->setChecked(e.showUpdatePromptOnStart);
    // The whole record is kept so that fields without a row in the grid reach save unchanged.
    // keyCaptured writes into this copy.
    m_hotKeys = e.hotKeys;
    const auto &rows = PreferencesEditor::hotKeyRows();
    for (int row = 0; row < PreferencesEditor::HotKeyRowCount; ++row) {
        hotKeyField(row, 1)->setKeyCode(m_hotKeys.*rows[row].set1);
        hotKeyField(row, 2)->setKeyCode(m_hotKeys.*rows[row].set2);
    }
    edtAStep->setText(e.stepAAxis);
    edtASafeHeight->setText(e.safeHeightAAxis);
    edtChuckRadius->setText(e.latheChuckRadius);
    edtDistanceToCut->setText(e.latheDistanceToCutPoint);
    edtChuckRadius2->setText(e.latheChuckRadius2);
    edtLatheOffset->setText(e.latheCutDepthOffset);
    // A stored text that is none of the items leaves the drop-down without a choice, as it reads.
    ComboRouterMountPosition->setCurrentIndex(ComboRouterMountPosition->findText(e.routerMountPosition));
    ComboLatheSide->setCurrentIndex(ComboLatheSide->findText(e.latheSide));
    ComboLatheAlignment->setCurrentIndex(ComboLatheAlignment->findText(e.latheAlignment));
    ckMirror->setChecked(e.aAxisMirrorImage);
    // Auto-exclusivity is lifted while setting because an exclusive radio button cannot be
    // unchecked by setChecked(false). Lifting it lets CollectionOff leave both buttons unchecked.
    rbMaterialEdge->setAutoExclusive(false);
    rbImageArea->setAutoExclusive(false);
    rbMaterialEdge->setChecked(e.collectionArea == TheMaterial);
    rbImageArea->setChecked(e.collectionArea == TheImage);
    rbMaterialEdge->setAutoExclusive(true);
    rbImageArea->setAutoExclusive(true);
    edtBorderSize->setText(e.borderSize);
    edtVirtualOffset->setText(e.virtualCutDepthOffset);
    ckVirtualPrompt->setChecked(e.virtualPrompt);
    // No control shows the virtual limit. It is kept here and handed back by entries().
    m_virtualLimit = e.virtualLimit;
    m_filling = false;
}

// The texts are handed over as typed. The unit is m_lastUnit, the unit the boxes hold now, and the
// colours come from each box's "stored" property. A drop-down with no selection gives empty text.
// For the collection area, a checked image button wins, then the material button, and otherwise
// the area is CollectionOff.
PreferencesEntries TPreferencesForm::entries() const {
    PreferencesEntries e;
    e.unit = m_lastUnit;
    e.stepInches = textOf(edtStepInches);
    e.stepMillimetres = textOf(edtStepMillimetres);
    e.colorArc = ColorBoxArc->property("stored").toInt();
    e.colorLine = ColorBoxLine->property("stored").toInt();
    e.touchPlateThickness = textOf(edtTouchPlate);
    e.safeHeightUp = textOf(edtSafeHeight);
    e.gridLineSpacing = textOf(edtGridSpacing);
    e.probeMaxTravel = textOf(edtProbeMaxTravel);
    e.startupLastFilePrompt = ckStartupLastFile->isChecked();
    e.secondClickToMaterial = ckSecondClick->isChecked();
    e.pauseCanContinue = ckPauseCanContinue->isChecked();
    e.mouseMovesOn = ckMouseMoves->isChecked();
    e.multiformDocking = ckMultiformDocking->isChecked();
    e.showUpdatePromptOnStart = ckUpdatePrompt->isChecked();
    e.hotKeys = m_hotKeys;
    e.stepAAxis = textOf(edtAStep);
    e.safeHeightAAxis = textOf(edtASafeHeight);
    e.latheChuckRadius = textOf(edtChuckRadius);
    e.latheDistanceToCutPoint = textOf(edtDistanceToCut);
    e.latheChuckRadius2 = textOf(edtChuckRadius2);
    e.latheCutDepthOffset = textOf(edtLatheOffset);
    e.routerMountPosition = ComboRouterMountPosition->currentText();
    e.latheSide = ComboLatheSide->currentText();
    e.latheAlignment =
        ComboLatheAlignment->currentIndex() >= 0 ? ComboLatheAlignment->currentText() : QString();
    e.aAxisMirrorImage = ckMirror->isChecked();
    if (rbImageArea->isChecked())
        e.collectionArea = TheImage;
    else if (rbMaterialEdge->isChecked())
        e.collectionArea = TheMaterial;
    else
        e.collectionArea = CollectionOff;
    e.borderSize = textOf(edtBorderSize);
    e.virtualCutDepthOffset = textOf(edtVirtualOffset);
    e.virtualPrompt = ckVirtualPrompt->isChecked();
    e.virtualLimit = m_virtualLimit;
    return e;
}

// The A safe height gets the safe height placeholder but keeps its own tooltip from buildAAxisTab.
void TPreferencesForm::changeUnits() {
    const PreferencesEditor::UnitHints hints = PreferencesEditor::unitHints(m_lastUnit);
    edtGridSpacing->setPlaceholderText(hints.grid);
    edtGridSpacing->setToolTip(hints.gridHint);
    edtSafeHeight->setPlaceholderText(hints.safeHeight);
    edtSafeHeight->setToolTip(hints.safeHeightHint);
    edtASafeHeight->setPlaceholderText(hints.safeHeight);
    edtTouchPlate->setPlaceholderText(hints.touchPlate);
    edtTouchPlate->setToolTip(hints.touchPlateHint);
    edtProbeMaxTravel->setPlaceholderText(hints.probeTravel);
    edtProbeMaxTravel->setToolTip(hints.probeTravelHint);
}

// Compares against the exact item text. No selection counts as not sideways, so the alignment row
// shows.
void TPreferencesForm::setRouterAndLathe() {
    const bool sideways = ComboRouterMountPosition->currentText() == QStringLiteral("Horizontal (Sideways)");
    ComboLatheSide->setVisible(sideways);
    lblLatheSide->setVisible(sideways);
    ComboLatheAlignment->setVisible(!sideways);
    lblLatheAlignment->setVisible(!sideways);
}

// A click on the current unit, or a click without an editor, changes nothing. The texts are read
// back in the old unit and converted, and only the length boxes are rewritten; the steps stay as
// they are. Each limited box is then checked against the new unit's limits in unitSwitchChecks
// order. Example: a safe height of 1 inch becomes 25.4 mm, still inside 3 to 27. The readings list
// is redrawn from the mesh as it stands.
void TPreferencesForm::rgDefaultSizeClick(TUnitSize unit) {
    if (unit == m_lastUnit || m_editor == nullptr)
        return;
    PreferencesEntries e = entries();
    PreferencesEditor::convertLengths(e, m_lastUnit, unit);
    m_lastUnit = unit;
    e.unit = unit;
    changeUnits();
    edtGridSpacing->setText(e.gridLineSpacing);
    edtTouchPlate->setText(e.touchPlateThickness);
    edtSafeHeight->setText(e.safeHeightUp);
    edtASafeHeight->setText(e.safeHeightAAxis);
    edtChuckRadius->setText(e.latheChuckRadius);
    edtChuckRadius2->setText(e.latheChuckRadius2);
    edtDistanceToCut->setText(e.latheDistanceToCutPoint);
    edtLatheOffset->setText(e.latheCutDepthOffset);
    edtBorderSize->setText(e.borderSize);
    edtVirtualOffset->setText(e.virtualCutDepthOffset);
    edtProbeMaxTravel->setText(e.probeMaxTravel);
    for (LimitedBox box : PreferencesEditor::unitSwitchChecks())
        exitCheck(box);
    lstReadings->clear();
    lstReadings->addItems(m_editor->meshReadings(unit));
}

bool TPreferencesForm::exitCheck(LimitedBox box) {
    if (m_editor == nullptr)
        return true;
    QLineEdit *edit = limitedBox(box);
    // m_checking stops eventFilter from checking again while the warning dialog takes the focus
    // away from the box.
    m_checking = true;
    const bool inside = m_editor->checkBox(box, edit->text(), m_lastUnit);
    m_checking = false;
    if (!inside) {
        // Back into the box once the warning's own focus changes are over.
        QPointer<QLineEdit> guard(edit);
        // The refocus waits for the event loop's next turn, after the focus changes caused by the
        // warning and by whatever left the box. The QPointer skips it if the box is gone by then.
        // The text is selected so the operator can retype it.
        QTimer::singleShot(0, this, [guard] {
            if (guard) {
                guard->setFocus(Qt::OtherFocusReason);
                guard->selectAll();
            }
        });
    }
    return inside;
}

bool TPreferencesForm::eventFilter(QObject *watched, QEvent *event) {
    // Only a real focus loss is checked: not during a check, not once a close has set a result,
    // and not while the dialog is hidden.
    if (event->type() == QEvent::FocusOut && !m_checking && m_dlgResult == ResultNone && isVisible()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The dialog losing the focus to another window (or the warning itself) is not leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (int i = 0; i < PreferencesEditor::LimitedBoxCount; ++i) {
                const auto box = static_cast<LimitedBox>(i);
                if (limitedBox(box) == watched) {
                    exitCheck(box);
                    break;
                }
            }
        }
    }
    // The event always goes on to the base filter, so the check never swallows the focus change.
    return QDialog::eventFilter(watched, event);
}

// Ignored while filling. Choosing Custom... opens the colour picker at the current stored colour,
// and a cancelled picker keeps that colour. selectColor runs under m_filling, so the matching item
// replaces Custom... without re-entering here. The hook is then told a display colour changed;
// Cancel later tells it false.
void TPreferencesForm::colorChanged(QComboBox *box, QLabel *swatch) {
    if (m_filling)
        return;
    int32_t stored = box->property("stored").toInt();
    if (box->currentText() == QString::fromLatin1(CustomEntry) && box->currentData().isNull()) {
        const QColor picked = QColorDialog::getColor(ToolpathPreferences::fromStoredColor(stored), this,
                                                     box == ColorBoxArc ? QStringLiteral("Arc Color")
                                                                        : QStringLiteral("Line Color"));
        if (picked.isValid())
            stored = storedColor(picked);
        m_filling = true;
        selectColor(box, stored);
        m_filling = false;
    } else {
        stored = box->currentData().toInt();
        box->setProperty("stored", stored);
    }
    swatch->setPixmap(swatchOf(stored, swatch->size()));
    if (m_hooks.markDisplayColorChanged)
        m_hooks.markDisplayColorChanged(true);
}

// The key is kept even when the warning shows, and the operator decides whether to change one of
// the two.
void TPreferencesForm::keyCaptured(int row, int set, int32_t key) {
    const auto &r = PreferencesEditor::hotKeyRows()[static_cast<std::size_t>(row)];
    m_hotKeys.*(set == 1 ? r.set1 : r.set2) = key;
    if (const std::optional<QString> warning = PreferencesEditor::sharedKeyWarning(m_hotKeys, row, set))
        Dialogs::instance().tell(*warning, QString::fromLatin1(PreferencesEditor::Title),
                                 DialogKind::Warning);
}

// OK is turned off so a second click cannot start another save. closeEvent turns it on again when
// the save fails.
void TPreferencesForm::btnOkClick() {
    btnOk->setEnabled(false);
    m_dlgResult = ResultSave;
    close();
}

// Cancel clears the display-colour mark that colorChanged set, then closes without saving.
void TPreferencesForm::btnCloseClick() {
    if (m_hooks.markDisplayColorChanged)
        m_hooks.markDisplayColorChanged(false);
    m_dlgResult = ResultDiscard;
    close();
}

// Reset Display closes without saving. closeEvent then calls the resetLayout hook.
void TPreferencesForm::btnResetClick() {
    btnReset->setEnabled(false);
    m_dlgResult = ResultResetDisplay;
    close();
}

// Escape and the window's own close both go through closeEvent, so they too ask whether to save.
void TPreferencesForm::reject() {
    close();
}

// With no button pressed, the operator is asked whether to save. The result is cleared before
// saving, so after a failed save the next close asks again. A failed save ignores the event, keeps
// the dialog and its texts, and turns OK back on. Only a save ends as Accepted.
void TPreferencesForm::closeEvent(QCloseEvent *event) {
    if (m_dlgResult == ResultNone)
        m_dlgResult =
            Dialogs::instance().ask(QStringLiteral("Would you like to save your changes?"),
                                    QStringLiteral("Warning - Close without save!"), DialogKind::Warning,
                                    DialogButton::Yes | DialogButton::No) == DialogButton::Yes
                ? ResultSave
                : ResultDiscard;
    const int result = m_dlgResult;
    m_dlgResult = ResultNone;
    if (result == ResultSave && m_editor != nullptr && !m_editor->save(entries())) {
        // What the operator typed stays on screen to be put right, not thrown away.
        event->ignore();
        btnOk->setEnabled(true);
        return;
    }
    if (result == ResultResetDisplay && m_hooks.resetLayout)
        m_hooks.resetLayout();
    event->accept();
    done(result == ResultSave ? QDialog::Accepted : QDialog::Rejected);
}

// Reads the saved file again through the editor, which loads it into the mesh, and lists the
// points in the unit shown now.
void TPreferencesForm::btnLoadReadingsClick() {
    if (m_editor == nullptr)
        return;
    lstReadings->clear();
    lstReadings->addItems(m_editor->loadReadings(m_lastUnit));
}

// The button is off while the question and the removal run. The list is cleared only when the
// points were deleted.
void TPreferencesForm::btnClearReadingsClick() {
    if (m_editor == nullptr)
        return;
    btnClearReadings->setEnabled(false);
    if (m_editor->clearReadings())
        lstReadings->clear();
    btnClearReadings->setEnabled(true);
}
