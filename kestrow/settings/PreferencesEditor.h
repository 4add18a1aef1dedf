#pragma once

// What the preferences dialog does, apart from the window: the boxes' limits and the warnings
// when a value is outside them, the conversion of the lengths when the operator switches the unit,
// the hot key rows and the warning for a key given to two commands, the saved virtual readings,
// and the save itself. Messages go through Dialogs; what the save changes elsewhere in the program
// goes through Hooks.

#include "settings/HotKeysRec.h"
#include "settings/PreferencesEntries.h"

#include "core/GlobalObjects.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class TPreferencesObject;

class PreferencesEditor {
public:
    struct Hooks {
        // The next run reloads the job first: a lathe, collection or offset setting changed how
        // the working file is written.
        std::function<void()> promptToLoadFile;
        // The jog panel's step boxes take the new defaults (linear step in the dialog's unit).
        std::function<void(double linearStep, double aStep)> showJogSteps;
        // The virtual collection window's borders follow the border size.
        std::function<void()> updateBorders;
        // Reads the saved virtual points file into the mesh; the points read, in millimetres.
        std::function<QList<TAxes>()> loadReadings;
        // The five points of the mesh as it stands, in millimetres.
        std::function<std::array<TAxes, 5>()> currentMesh;
        // Switches the main window's "Virtual" box off.
        std::function<void()> virtualOff;
        // The saved virtual points file ("vtc.kvx" in the startup folder).
        QString readingsFile;
    };

    // The boxes whose value is checked against limits when the operator leaves them.
    enum class LimitedBox {
        SafeHeightUp,
        SafeHeightAAxis,
        TouchPlateThickness,
        GridLineSpacing,
        LatheCutDepthOffset,
        VirtualCutDepthOffset,
        ProbeMaxTravel,
    };
    static constexpr int LimitedBoxCount = 7;

    // One row of the hot key grid: its caption and its two fields in the record.
    struct HotKeyRow {
        const char *caption;
        int32_t THotKeysRec::*set1;
        int32_t THotKeysRec::*set2;
    };
    static constexpr int HotKeyRowCount = 25;
    static const std::array<HotKeyRow, HotKeyRowCount> &hotKeyRows();

    PreferencesEditor(TPreferencesObject &preferences, Hooks hooks);

    TPreferencesObject &preferences() { return m_preferences; }

    // The controls filled from the preferences; the ignore marks cleared.
    PreferencesEntries load();

    // The warning for a value outside the box's limits in `unit`; none inside them. An empty box
    // reads as 0; a text that is no number is left to the save, which names it.
    static std::optional<QString> limitWarning(LimitedBox box, const QString &text, TUnitSize unit);
    // The check as the operator leaves a box: outside the limits the warning is shown and the
    // value is marked to be ignored at save; inside them the mark is cleared. True when inside.
    bool checkBox(LimitedBox box, const QString &text, TUnitSize unit);
    bool isIgnored(LimitedBox box) const { return m_ignored[static_cast<int>(box)]; }
    // The text of a box in the dialog's controls.
    static QString &boxText(PreferencesEntries &entries, LimitedBox box);
    static const QString &boxText(const PreferencesEntries &entries, LimitedBox box);

    // The unit switch: every length box converted to `to` (the step values and the A step are
    // not: each has its own unit). Empty boxes and boxes without a number stay as they are.
    static void convertLengths(PreferencesEntries &entries, TUnitSize from, TUnitSize to);
    // The boxes checked after a unit switch, in the order they are checked.
    static const std::array<LimitedBox, LimitedBoxCount> &unitSwitchChecks();

    // The grey hints inside the unit-dependent boxes and their pop-up hints.
    struct UnitHints {
        QString grid, gridHint;
        QString safeHeight, safeHeightHint;
        QString touchPlate, touchPlateHint;
        QString probeTravel, probeTravelHint;
    };
    static UnitHints unitHints(TUnitSize unit);

    // "Reading n : X=x Y=y Z=z" for the points of the saved file (read into the mesh), or for the
    // mesh as it stands, in `unit`.
    QStringList loadReadings(TUnitSize unit);
    QStringList meshReadings(TUnitSize unit) const;
    static QString readingLine(int index, const TAxes &millimetres, TUnitSize unit);
    // "Clear Readings": asks, and on Yes deletes the saved points. The main window's "Virtual" box
    // goes off whatever the answer. True when the points were deleted.
    bool clearReadings();

    // When `keys` gives the key at `row` (0-based) in `set` (1 or 2) to another command as well,
    // the warning to show; none for no key and for the pairs that share a key on purpose (Z and
    // A jog on Page Up / Page Down: the A rows act only with the A axis on).
    static std::optional<QString> sharedKeyWarning(const THotKeysRec &keys, int row, int set);

    // Applies and writes the entries. On success the operator is told and true is returned. On a
    // failure the preferences in memory and on disk stay as they were, the operator is told why,
    // and false is returned.
    bool save(const PreferencesEntries &entries);

    static constexpr char Title[] = "Preferences";

private:
    TPreferencesObject &m_preferences;
    Hooks m_hooks;
    std::array<bool, LimitedBoxCount> m_ignored{};
};
