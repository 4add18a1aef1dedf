/*
 * Reads the preferences object into PreferencesEntries for the dialog, checks the seven limited
 * boxes against per-unit ranges, converts length texts when the unit is switched, lists virtual
 * readings, warns of hot keys given to two commands, and saves the entries back. The ignore marks
 * in m_ignored tie these steps together: load clears them, checkBox sets or clears one as a box is
 * left, and save recomputes all seven from the entries and keeps the stored value of each marked
 * box. Save fills a copy of the preferences, writes the hot keys file and then the preferences
 * file, and only then replaces the live object and calls the hooks.
 */
#include "settings/PreferencesEditor.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "gcode/KVX.h"
#include "gcode/NumberText.h"
#include "settings/FloatText.h"
#include "settings/HotKeysFile.h"
#include "settings/PreferencesObject.h"
#include "settings/VirtualKeys.h"

#include <QFile>

namespace {

// One inch in millimetres. Save, convertLengths and readingLine multiply or divide by it, so 1
// inch becomes 25.4 mm and 25.4 mm shows as 1 inch.
constexpr double MillimetresPerInch = 25.4;

// The allowed range of one limited box in each unit, with the warning for a value below it and
// above it. limitWarning tests with < and >, so the bounds themselves pass: a safe height of
// exactly 27 mm gives no warning.
struct Limits {
    double inchMin, inchMax, mmMin, mmMax;
    const char *below;
    const char *above;
};

constexpr const char SafeHeightSmall[] = "/!\\ Warning SafeHeight is too small. Setting will be ignored!";
constexpr const char SafeHeightLarge[] =
    "/!\\ Warning SafeHeight is too large. Gantry could hit top of machine and lose Z position during "
    "run or automated jog operation!";
constexpr const char OffsetDeep[] = "/!\\ Warning Offset is too deep. Setting will be ignored!";
constexpr const char OffsetFar[] =
    "/!\\ Warning Offset is too far away from cutting material. Setting will be ignored!";

// In the order of LimitedBox.
constexpr std::array<Limits, PreferencesEditor::LimitedBoxCount> BoxLimits{{
    {0.125, 1.06, 3, 27, SafeHeightSmall, SafeHeightLarge},
    {0.125, 1.06, 3, 27, SafeHeightSmall, SafeHeightLarge},
    {0.25, 0.4, 6.35, 10.16,
     "/!\\ Warning TouchPlate Thickness is too small. Z0.0 will be higher than material when using your "
     "touchplate!",
     "/!\\ Warning TouchPlate Thickness is too large. Z0.0 will be below your material surface when using "
     "your touchplate!"},
    {0.03937, 4, 1, 101.6, "/!\\ Warning Grid Line spacing is too small. Setting will be ignored!",
     "/!\\ Warning Grid Line spacing is too large. Setting will be ignored!"},
    {-0.25, 0.25, -6.35, 6.35, OffsetDeep, OffsetFar},
    {-0.25, 0.25, -6.35, 6.35, OffsetDeep, OffsetFar},
    {0.5, 12, 12.7, 304.8, "/!\\ Warning Probe Max Travel is too small. Setting will be ignored!",
     "/!\\ Warning Probe Max Travel is too large. The bit could be driven into the table when the plate "
     "is not touched!"},
}};

// Parses a box text for the limit checks and the unit switch. Any Exception from getDouble becomes
// "no value", so those callers skip a text that is no number and leave it for save to name.
std::optional<double> numberIn(const QString &text) {
    try {
        return getDouble(text, QStringLiteral("0"));
    } catch (const Exception &) {
        return std::nullopt;
    }
}

// Whitespace counts as empty, so a box holding only spaces takes the default at save and is left
// alone by convertLengths.
bool isEmpty(const QString &text) {
    return text.trimmed().isEmpty();
}

// The number in a box at save; a text that is none stops the save with the box named.
double numberOf(const QString &text, const char *box) {
    // The Exception thrown below carries the box caption and the quoted text, and save's catch
    // shows it as the error. It is thrown before anything is written, so the whole save is
    // dropped.
    try {
        return getDouble(text, QStringLiteral("0"));
    } catch (const Exception &) {
        throw Exception(QStringLiteral("\"%1\" is not a number: %2")
                            .arg(QString::fromLatin1(box), quotedNumberText(text)));
    }
}

// Scales the inch-based defaults in save to the entries' unit. The grid default 1.0 * r is 1.0 in
// inches and 25.4 in millimetres.
double unitFactor(TUnitSize unit) {
    return unit == EuMillimeter ? MillimetresPerInch : 1.0;
}

} // namespace

// Built once as a function-local static, so every caller shares one table. Its order sets the rows
// of the form's hot key grid and the row numbers that sharedKeyWarning tests, where 4 to 7 are Jog
// Z+, Jog Z-, Jog A+ and Jog A-. Each entry reaches its two fields through member pointers into
// THotKeysRec.
const std::array<PreferencesEditor::HotKeyRow, PreferencesEditor::HotKeyRowCount> &
PreferencesEditor::hotKeyRows() {
    using R = THotKeysRec;
    static const std::array<HotKeyRow, HotKeyRowCount> rows{{
        {"Jog X+", &R::JogXPos1, &R::JogXPos2},
        {"Jog X-", &R::JogXNeg1, &R::JogXNeg2},
        {"Jog Y+", &R::JogYPos1, &R::JogYPos2},
        {"Jog Y-", &R::JogYNeg1, &R::JogYNeg2},
        {"Jog Z+", &R::JogZPos1, &R::JogZPos2},
        {"Jog Z-", &R::JogZNeg1, &R::JogZNeg2},
        {"Jog A+", &R::JogAPos1, &R::JogAPos2},
        {"Jog A-", &R::JogANeg1, &R::JogANeg2},
        {"Jog Speed+", &R::JogSpeedPos1, &R::JogSpeedPos2},
        {"Jog Speed-", &R::JogSpeedNeg1, &R::JogSpeedNeg2},
        {"Step+", &R::StepPos1, &R::StepPos2},
        {"Step-", &R::StepNeg1, &R::StepNeg2},
        {"Move to 0,0,0", &R::MoveToZero1, &R::MoveToZero2},
        {"Load G Code", &R::LoadGCode1, &R::LoadGCode2},
        {"Detect Touch Plate", &R::DetectTouchPlate1, &R::DetectTouchPlate2},
        {"Run File", &R::RunFile1, &R::RunFile2},
        {"Pause", &R::Pause1, &R::Pause2},
        {"Continue", &R::Continue1, &R::Continue2},
        {"E-Stop", &R::EStop1, &R::EStop2},
        {"Increase FRO", &R::IncreaseFro1, &R::IncreaseFro2},
        {"Decrease FRO", &R::DecreaseFro1, &R::DecreaseFro2},
        {"Set X as 0", &R::XZero1, &R::XZero2},
        {"Set Y as 0", &R::YZero1, &R::YZero2},
        {"Set Z as 0", &R::ZZero1, &R::ZZero2},
        {"Set XYZ as 0,0,0", &R::ClearXYZ1, &R::ClearXYZ2},
    }};
    return rows;
}

// Keeps a reference to the preferences, so that object must outlive the editor. Save assigns to it
// in place.
PreferencesEditor::PreferencesEditor(TPreferencesObject &preferences, Hooks hooks)
    : m_preferences(preferences)
    , m_hooks(std::move(hooks)) {}

// Numbers go through floatText so each box shows the stored value as text. Every ignore mark is
// cleared, so a box marked during an earlier opening does not carry over into this one.
PreferencesEntries PreferencesEditor::load() {
    const TPreferencesObject &p = m_preferences;
    PreferencesEntries e;
    e.unit = p.DefaultUnit;
    e.stepInches = floatText(p.DefaultStepValueIN);
    e.stepMillimetres = floatText(p.DefaultStepValueMM);
    e.colorArc = p.ColorArc;
    e.colorLine = p.ColorLine;
    e.touchPlateThickness = floatText(p.TouchPlateThickness);
    e.safeHeightUp = floatText(p.SafeHeightUp);
    e.gridLineSpacing = floatText(p.GridLineSpacing);
    e.probeMaxTravel = floatText(p.ProbeMaxTravel);
    e.startupLastFilePrompt = p.StartupLastFilePrompt;
    e.secondClickToMaterial = p.SecondClickToMaterial;
    e.pauseCanContinue = p.PauseCanContinue;
    e.mouseMovesOn = p.MouseMovesOn;
    e.multiformDocking = p.MultiformDocking;
    e.showUpdatePromptOnStart = p.ShowUpdatePromptOnStart;
    e.hotKeys = p.HotKeysInfo;
    e.stepAAxis = floatText(p.DefaultStepValueAAxis);
    e.safeHeightAAxis = floatText(p.SafeHeightAAxis);
    e.latheChuckRadius = floatText(p.LatheChuckRadius);
    e.latheDistanceToCutPoint = floatText(p.LatheDistanceToCutPoint);
    e.latheChuckRadius2 = floatText(p.LatheChuckRadius2);
    e.latheCutDepthOffset = floatText(p.LatheCutDepthOffset);
    e.routerMountPosition = p.RouterMountPosition;
    e.latheSide = p.LatheSide;
    e.latheAlignment = p.LatheAlignment;
    e.aAxisMirrorImage = p.AAxisMirrorImage;
    e.collectionArea = p.CollectionArea;
    e.borderSize = floatText(p.BorderSize);
    e.virtualCutDepthOffset = floatText(p.VirtualCutDepthOffset);
    e.virtualPrompt = p.VirtualPrompt;
    e.virtualLimit = p.VirtualLimit;
    m_ignored.fill(false);
    return e;
}

// The box's enum value indexes BoxLimits, so that table must stay in LimitedBox order. Example:
// SafeHeightUp holding "30" in millimetres is above 27 and gets the too-large text. "0.1" in
// inches is below 0.125 and gets the too-small text. "abc" gives no warning at all.
std::optional<QString> PreferencesEditor::limitWarning(LimitedBox box, const QString &text, TUnitSize unit) {
    const std::optional<double> value = numberIn(text);
    if (!value)
        return std::nullopt;
    const Limits &limits = BoxLimits[static_cast<std::size_t>(box)];
    const double low = unit == EuMillimeter ? limits.mmMin : limits.inchMin;
    const double high = unit == EuMillimeter ? limits.mmMax : limits.inchMax;
    if (*value < low)
        return QString::fromLatin1(limits.below);
    if (*value > high)
        return QString::fromLatin1(limits.above);
    return std::nullopt;
}

// The mark always follows the latest check, so a box that is corrected and left again loses its
// mark. The warning is shown under the dialog's Title before returning.
bool PreferencesEditor::checkBox(LimitedBox box, const QString &text, TUnitSize unit) {
    const std::optional<QString> warning = limitWarning(box, text, unit);
    m_ignored[static_cast<std::size_t>(box)] = warning.has_value();
    if (warning)
        Dialogs::instance().tell(*warning, QString::fromLatin1(Title), DialogKind::Warning);
    return !warning;
}

// Shares the const overload's switch. The reference it returns points into the non-const entries
// given here, so writing through it changes that box.
QString &PreferencesEditor::boxText(PreferencesEntries &entries, LimitedBox box) {
    return const_cast<QString &>(boxText(static_cast<const PreferencesEntries &>(entries), box));
}

// The return after the switch is reached only for a value outside the enumerators.
const QString &PreferencesEditor::boxText(const PreferencesEntries &entries, LimitedBox box) {
    switch (box) {
    case LimitedBox::SafeHeightUp:
        return entries.safeHeightUp;
    case LimitedBox::SafeHeightAAxis:
        return entries.safeHeightAAxis;
    case LimitedBox::TouchPlateThickness:
        return entries.touchPlateThickness;
    case LimitedBox::GridLineSpacing:
        return entries.gridLineSpacing;
    case LimitedBox::LatheCutDepthOffset:
        return entries.latheCutDepthOffset;
    case LimitedBox::VirtualCutDepthOffset:
        return entries.virtualCutDepthOffset;
    case LimitedBox::ProbeMaxTravel:
        return entries.probeMaxTravel;
    }
    return entries.safeHeightUp;
}

// Scales by 25.4 going to millimetres and by 1/25.4 going to inches, then reformats with
// floatText. A grid spacing of "1" in inches becomes 25.4 in millimetres. Nothing changes when the
// unit stays the same.
void PreferencesEditor::convertLengths(PreferencesEntries &entries, TUnitSize from, TUnitSize to) {
    if (from == to)
        return;
    const double factor = to == EuMillimeter ? MillimetresPerInch : 1.0 / MillimetresPerInch;
    for (QString *box : {&entries.gridLineSpacing, &entries.touchPlateThickness, &entries.safeHeightUp,
                         &entries.safeHeightAAxis, &entries.latheChuckRadius, &entries.latheChuckRadius2,
                         &entries.latheDistanceToCutPoint, &entries.latheCutDepthOffset, &entries.borderSize,
                         &entries.virtualCutDepthOffset, &entries.probeMaxTravel}) {
        // An empty box keeps meaning "the default in the new unit"; a text that is no number is
        // left for the save to name.
        if (isEmpty(*box))
            continue;
        if (const std::optional<double> value = numberIn(*box))
            *box = floatText(*value * factor);
    }
}

// After a unit switch the form runs its exit check on these boxes in this order, so this is also
// the order in which any warnings appear. Each of the seven boxes is listed once.
const std::array<PreferencesEditor::LimitedBox, PreferencesEditor::LimitedBoxCount> &
PreferencesEditor::unitSwitchChecks() {
    static const std::array<LimitedBox, LimitedBoxCount> order{
        LimitedBox::GridLineSpacing,       LimitedBox::SafeHeightUp,    LimitedBox::TouchPlateThickness,
        LimitedBox::VirtualCutDepthOffset, LimitedBox::SafeHeightAAxis, LimitedBox::LatheCutDepthOffset,
        LimitedBox::ProbeMaxTravel,
    };
    return order;
}

// Any unit other than UsInches gets the millimetre texts. Each pop-up hint repeats its placeholder
// value, so the grid hint ends in "5.0 mm?" for millimetres.
PreferencesEditor::UnitHints PreferencesEditor::unitHints(TUnitSize unit) {
    const bool inches = unit == UsInches;
    UnitHints h;
    h.grid = inches ? QStringLiteral("1.0 inches") : QStringLiteral("5.0 mm");
    h.safeHeight = inches ? QStringLiteral("0.53 inches") : QStringLiteral("13.5 mm");
    h.touchPlate = inches ? QStringLiteral("0.374 inches") : QStringLiteral("9.5 mm");
    h.probeTravel = inches ? QStringLiteral("4.0 inches") : QStringLiteral("101.6 mm");
    h.gridHint = QStringLiteral("What should the distance between the grid lines represent, ") + h.grid +
                 QStringLiteral("?");
    h.safeHeightHint = QStringLiteral("How far from the material is far enough to avoid hitting clamps, ") +
                       h.safeHeight + QStringLiteral("?");
    h.touchPlateHint = QStringLiteral("How thick is the touchplate, ") + h.touchPlate + QStringLiteral("?");
    h.probeTravelHint =
        QStringLiteral("How far may a probing move go down before it stops without touching the plate, ") +
        h.probeTravel + QStringLiteral("?");
    return h;
}

// Points are held in millimetres and only divided for display: 25.4 mm shows as 1 in inches. The
// index is 0-based but shown from 1, so the first point reads "Reading 1".
QString PreferencesEditor::readingLine(int index, const TAxes &millimetres, TUnitSize unit) {
    const double divisor = unit == UsInches ? MillimetresPerInch : 1.0;
    return QStringLiteral("Reading %1 : X=%2 Y=%3 Z=%4")
        .arg(index + 1)
        .arg(TKVX::FormatAxis(millimetres[0] / divisor, AxisText::Display),
             TKVX::FormatAxis(millimetres[1] / divisor, AxisText::Display),
             TKVX::FormatAxis(millimetres[2] / divisor, AxisText::Display));
}

// Without the hook the list is empty. With it, the hook reads the saved file into the mesh as a
// side effect, and each point read gets one line however many there are.
QStringList PreferencesEditor::loadReadings(TUnitSize unit) {
    QStringList lines;
    if (!m_hooks.loadReadings)
        return lines;
    const QList<TAxes> points = m_hooks.loadReadings();
    for (int i = 0; i < points.size(); ++i)
        lines << readingLine(i, points[i], unit);
    return lines;
}

// Gives five lines whenever the hook is set, one per mesh point, and leaves the saved file alone.
QStringList PreferencesEditor::meshReadings(TUnitSize unit) const {
    QStringList lines;
    if (!m_hooks.currentMesh)
        return lines;
    const std::array<TAxes, 5> mesh = m_hooks.currentMesh();
    for (int i = 0; i < 5; ++i)
        lines << readingLine(i, mesh[static_cast<std::size_t>(i)], unit);
    return lines;
}

// Only Yes deletes. A file that does not exist counts as deleted. A failed remove is reported with
// the file's error text and returns false. The virtualOff hook then runs whether the answer was
// Yes or No and whether the removal worked.
bool PreferencesEditor::clearReadings() {
    bool deleted = false;
    if (Dialogs::instance().ask(QStringLiteral("Do you want to permanently delete this information?"),
                                QString::fromLatin1(Title), DialogKind::Confirmation,
                                DialogButton::Yes | DialogButton::No) == DialogButton::Yes) {
        QFile file(m_hooks.readingsFile);
        if (file.exists() && !file.remove())
            Dialogs::instance().tell(QStringLiteral("Could not delete the saved readings %1: %2")
                                         .arg(m_hooks.readingsFile, file.errorString()),
                                     QString::fromLatin1(Title), DialogKind::Error);
        else
            deleted = true;
    }
    if (m_hooks.virtualOff)
        m_hooks.virtualOff();
    return deleted;
}

// An out-of-range row or set, or key 0 (no key), gives no warning. The key is compared with both
// sets of every other row, skipping the row itself, so one key in both sets of one row passes.
// Example: if Jog X+ set 1 and Step+ set 2 hold the same key, setting either one warns and names
// the other row's caption.
std::optional<QString> PreferencesEditor::sharedKeyWarning(const THotKeysRec &keys, int row, int set) {
    const auto &rows = hotKeyRows();
    if (row < 0 || row >= HotKeyRowCount || (set != 1 && set != 2))
        return std::nullopt;
    const int32_t key = keys.*(set == 1 ? rows[row].set1 : rows[row].set2);
    if (key == 0)
        return std::nullopt;
    // Rows 4/6 (Jog Z+ / Jog A+) and 5/7 (Jog Z- / Jog A-) share their keys by design.
    auto onPurpose = [](int a, int b) {
        // The test is symmetric, so the pair is skipped whichever of its two rows is being
        // checked.
        return (a == 4 && b == 6) || (a == 6 && b == 4) || (a == 5 && b == 7) || (a == 7 && b == 5);
    };
    QStringList others;
    for (int other = 0; other < HotKeyRowCount; ++other) {
        if (other == row || onPurpose(row, other))
            continue;
        if (keys.*rows[other].set1 == key || keys.*rows[other].set2 == key)
            others << QStringLiteral("\"%1\"").arg(QString::fromLatin1(rows[other].caption));
    }
    if (others.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 is also the key of %2. A key given to two commands does only one of them "
                          "when it is pressed.")
        .arg(VirtualKeys::keyText(key), others.join(QStringLiteral(", ")));
}

bool PreferencesEditor::save(const PreferencesEntries &entries) {
    // The edits go into a copy that replaces the preferences only once it is written: a box that
    // holds no number, or a file that cannot be written, leaves the program as it was.
    TPreferencesObject next = m_preferences;
    const TPreferencesObject &stored = m_preferences;
    // r turns the inch-based defaults into the entries' unit. e converts a stored value into that
    // unit when its box is ignored, because the stored value is still in the stored DefaultUnit.
    // Example: stored in inches, entries in millimetres, an ignored safe height stored as 0.5 is
    // saved as 12.7. When both sides use the same unit, e stays 1.
    const double r = unitFactor(entries.unit);
    double e = 1.0;
    if (entries.unit == EuMillimeter && stored.DefaultUnit == UsInches)
        e = MillimetresPerInch;
    else if (entries.unit == UsInches && stored.DefaultUnit == EuMillimeter)
        e = 1.0 / MillimetresPerInch;
    // reload gathers every change that needs the job loaded again. hotKeysWritten tells the catch
    // whether the keys file had already been written when the failure came.
    bool reload = false;
    bool hotKeysWritten = false;
    // A value is ignored when it is outside its limits as the box now stands: a value confirmed
    // with Enter never left its box.
    for (int i = 0; i < LimitedBoxCount; ++i) {
        const auto box = static_cast<LimitedBox>(i);
        m_ignored[static_cast<std::size_t>(i)] =
            limitWarning(box, boxText(entries, box), entries.unit).has_value();
    }
    // Precedence for a limited box: an ignored box keeps its stored value converted by e, whatever
    // text it holds. Next, an empty box takes emptyValue. Only then is the text parsed, which may
    // throw and end the save.
    auto limited = [&](LimitedBox box, const QString &text, double storedValue, double emptyValue,
                       const char *name) {
        if (isIgnored(box))
            return storedValue * e;
        if (isEmpty(text))
            return emptyValue;
        return numberOf(text, name);
    };
    try {
        next.ColorArc = entries.colorArc;
        next.ColorLine = entries.colorLine;
        // The step defaults are not scaled by r, because each step box has its own unit: 0.1 for
        // inches and 5.0 for millimetres.
        next.DefaultStepValueIN =
            isEmpty(entries.stepInches) ? 0.1 : numberOf(entries.stepInches, "Default Step Value INCH");
        next.DefaultStepValueMM = isEmpty(entries.stepMillimetres)
                                      ? 5.0
                                      : numberOf(entries.stepMillimetres, "Default Step Value MM");
        next.BorderSize = isEmpty(entries.borderSize) ? 0.0 : numberOf(entries.borderSize, "Border Size");
        next.GridLineSpacing = limited(LimitedBox::GridLineSpacing, entries.gridLineSpacing,
                                       stored.GridLineSpacing, 1.0 * r, "Grid Line Spacing");
        const TVirtualZone zone = entries.collectionArea;
        // Any zone other than the image or the material becomes CollectionOff. Only a change to
        // one of the two active zones asks for a reload; a change to off does not.
        next.CollectionArea = zone == TheImage || zone == TheMaterial ? zone : CollectionOff;
        if (next.CollectionArea != stored.CollectionArea && next.CollectionArea != CollectionOff)
            reload = true;
        // Defaults follow r: an empty touch plate box saves 0.374 in inches and 0.374 × 25.4 =
        // 9.4996 in millimetres.
        next.TouchPlateThickness = limited(LimitedBox::TouchPlateThickness, entries.touchPlateThickness,
                                           stored.TouchPlateThickness, 0.374 * r, "Touch Plate Thickness");
        next.ProbeMaxTravel = limited(LimitedBox::ProbeMaxTravel, entries.probeMaxTravel,
                                      stored.ProbeMaxTravel, 4.0 * r, "Probe Max Travel");
        next.StartupLastFilePrompt = entries.startupLastFilePrompt;
        next.PauseCanContinue = entries.pauseCanContinue;
        next.MouseMovesOn = entries.mouseMovesOn;
        next.MultiformDocking = entries.multiformDocking;
        next.SafeHeightUp = limited(LimitedBox::SafeHeightUp, entries.safeHeightUp, stored.SafeHeightUp,
                                    0.125 * r, "Safe Height Up");
        next.SafeHeightAAxis = limited(LimitedBox::SafeHeightAAxis, entries.safeHeightAAxis,
                                       stored.SafeHeightAAxis, 0.125 * r, "A Axis Safe Height");
        // A lathe setting that changes moves the A-axis working file: the job is loaded again.
        auto latheValue = [&](double &field, const QString &text, double emptyValue, const char *name,
                              std::optional<LimitedBox> box = std::nullopt) {
            // Same precedence as limited. Only the cut depth offset passes a box, so the other
            // lathe lengths are never ignored.
            double value = 0;
            if (box && isIgnored(*box))
                value = field * e;
            else if (isEmpty(text))
                value = emptyValue;
            else
                value = numberOf(text, name);
            // field starts as the stored value copied into next. A changed value or any empty box
            // marks a reload, so an empty chuck radius in inches saves 0.6 and asks for a reload
            // even when 0.6 is already stored.
            if (isEmpty(text) || value != field) {
                field = value;
                reload = true;
            }
        };
        latheValue(next.LatheDistanceToCutPoint, entries.latheDistanceToCutPoint, 4.25 * r,
                   "Distance from Motor tap off to cut position");
        latheValue(next.LatheChuckRadius, entries.latheChuckRadius, 0.6 * r, "Lathe Front/Left Chuck Radius");
        latheValue(next.LatheChuckRadius2, entries.latheChuckRadius2, 1.5 * r,
                   "Lathe Rear/Right Chuck Radius");
        latheValue(next.LatheCutDepthOffset, entries.latheCutDepthOffset, 0.0, "Lathe Cut Depth Offset",
                   LimitedBox::LatheCutDepthOffset);
        next.SecondClickToMaterial = entries.secondClickToMaterial;
        next.ShowUpdatePromptOnStart = entries.showUpdatePromptOnStart;
        next.DefaultUnit = entries.unit;
        // Not scaled by r, because the A step has its own unit; an empty box saves 15.0.
        next.DefaultStepValueAAxis =
            isEmpty(entries.stepAAxis) ? 15.0 : numberOf(entries.stepAAxis, "Default Step Value A Axis");
        // The drop-down texts are copied only when they differ from the stored ones, and any such
        // change asks for a reload.
        if (entries.routerMountPosition != stored.RouterMountPosition) {
            next.RouterMountPosition = entries.routerMountPosition;
            reload = true;
        }
        if (entries.latheSide != stored.LatheSide) {
            next.LatheSide = entries.latheSide;
            reload = true;
        }
        // An empty alignment means no item is selected. It keeps the stored alignment and asks for
        // no reload.
        if (!entries.latheAlignment.isEmpty() && entries.latheAlignment != stored.LatheAlignment) {
            next.LatheAlignment = entries.latheAlignment;
            reload = true;
        }
        next.AAxisMirrorImage = entries.aAxisMirrorImage;
        next.VirtualLimit = entries.virtualLimit;
        // Unlike the lathe offset, an ignored value here asks for no reload. An empty box always
        // saves 0 and asks for a reload. A number asks for one only when it differs from the
        // stored value; an equal number leaves the stored value already in next.
        if (isIgnored(LimitedBox::VirtualCutDepthOffset)) {
            next.VirtualCutDepthOffset = stored.VirtualCutDepthOffset * e;
        } else if (isEmpty(entries.virtualCutDepthOffset)) {
            next.VirtualCutDepthOffset = 0.0;
            reload = true;
        } else {
            const double offset = numberOf(entries.virtualCutDepthOffset, "Virtual Cut Depth Offset");
            if (offset != stored.VirtualCutDepthOffset) {
                next.VirtualCutDepthOffset = offset;
                reload = true;
            }
        }
        next.VirtualPrompt = entries.virtualPrompt;

        next.HotKeysInfo = entries.hotKeys;
        // The keys go to their own file before the preferences file. hotKeysWritten is set between
        // the two writes, so a failure in SavePreferences is known to come after the keys were
        // written.
        SaveHotKeysInfo(next.HotKeysInfo, next.files().hotKeys);
        hotKeysWritten = true;
        next.SavePreferences();
    } catch (const Exception &error) {
        // The keys file that was written is what the program goes on with.
        if (hotKeysWritten)
            m_preferences.HotKeysInfo = entries.hotKeys;
        // Two messages are shown: a general one, then the exception's own text. Apart from the hot
        // keys taken over above, m_preferences is left untouched, and false keeps the form open.
        Dialogs::instance().tell(QStringLiteral("Changes Failed to save"),
                                 QStringLiteral("Warning - Save Failed!"), DialogKind::Warning);
        Dialogs::instance().tell(error.message(), QStringLiteral("Error"), DialogKind::Error);
        return false;
    }
    // Reached only when both files were written. The hooks then run in this order: the reload
    // prompt when one is needed, the jog panel's steps (the linear step in the unit just saved),
    // the success message, and the borders.
    m_preferences = next;
    if (reload && m_hooks.promptToLoadFile)
        m_hooks.promptToLoadFile();
    if (m_hooks.showJogSteps)
        m_hooks.showJogSteps(entries.unit == UsInches ? next.DefaultStepValueIN : next.DefaultStepValueMM,
                             next.DefaultStepValueAAxis);
    Dialogs::instance().tell(QStringLiteral("Changes were saved successfully"),
                             QStringLiteral("Congrats - Changes Saved!"), DialogKind::Information);
    if (m_hooks.updateBorders)
        m_hooks.updateBorders();
    return true;
}
