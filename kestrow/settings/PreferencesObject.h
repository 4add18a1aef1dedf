#pragma once

// Every operator preference and the little state that survives a restart (last file, position
// and offset, window geometry), kept in "CPPref.ini", plus the hot key table, kept in a file of
// its own. Reads and writes go to the file each time; the object holds the values only.

#include "settings/AdminPassword.h"
#include "settings/HotKeysRec.h"
#include "settings/PreferencesTypes.h"

#include "gcode/UnitSize.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class IniFile;

class TPreferencesObject {
public:
    struct Files {
        QString preferences;
        QString hotKeys;
        // The per-user startup folder's "CPPref.ini" and "HotKeys.kvx".
        static Files standard();
    };

    // Defaults, then the hot keys, the window geometry's reset and the preferences file.
    explicit TPreferencesObject(Files files = Files::standard());

    // A preferences file that exists but cannot be read is reported to the operator once and
    // leaves the defaults in place; the file is then not overwritten by SaveSettings.
    void Load();
    // The operator's preferences (the preferences dialog's OK, the scan task). Throws Exception
    // naming the file when it cannot be saved; the file on disk is then as it was.
    void SavePreferences();
    // What survives a restart; called when the main window closes. Throws Exception naming the
    // file when it cannot be saved. Does nothing while the file could not be read at start.
    void SaveSettings(int32_t top, int32_t left, int32_t height, int32_t width, int32_t middle,
                      int32_t windowState);
    // Where the machine stands, written as soon as it comes to rest somewhere new: after a power
    // cut the next start still knows it. Throws Exception naming the file when it cannot be saved.
    // Does nothing while the file could not be read at start.
    void SavePosition();
    // The administrator's password record; the file is then readable by the operator alone.
    // Throws Exception naming the file when it cannot be saved.
    void SaveAdminPassword();
    // Whether the preferences file existed but could not be read by Load (and has not been
    // saved whole since); the operator has been told.
    bool isFileUnreadable() const { return !m_unreadable.isEmpty(); }
    void resetPosition();

    TMountPosition getMountPosition() const;
    TRouterPosition getRouterPosition() const;
    bool useNewFeatures() const { return NextVersion && CorvaneOnly; }

    // "X=0.0 Y=0.0 Z=0.0" with the user's decimal separator.
    static QString getXyzStringOfZero();
    static QString getReal(int32_t whole, const QString &decimals);
    // Hexadecimal text, with or without a leading "$"; throws NumberFormatError when it is none.
    static int32_t strToHex(const QString &text);

    const Files &files() const { return m_files; }

    int32_t ColorArc;
    int32_t ColorLine;
    QString CurrentFileTap;
    QString CurrentFileTemp;
    QString CurrentOffset;
    QString CurrentPosition;
    double DefaultStepValueIN = 0.1;
    double DefaultStepValueMM = 5.0;
    TUnitSize DefaultUnit = UsInches;
    double GridLineSpacing = 1.0;
    THotKeysRec HotKeysInfo;
    bool MouseMovesOn = true;
    bool MultiformDocking = true;
    bool PauseCanContinue = false;
    double SafeHeightUp = 0.125;
    bool SecondClickToMaterial = true;
    bool ShowUpdatePromptOnStart = true;
    bool StartupLastFilePrompt = true;
    // Where the maker's web service lives (update checks, help documents, announcements, the
    // diagnostic upload); empty: none, and nothing is sent.
    QString WebServiceHost;
    // The salted hash of the administrator's password in front of the configuration editor
    // (AdminPassword); set by an administrator in the file, never the password itself.
    QString AdminPasswordHash = QString::fromLatin1(AdminPassword::DeliveredRecord);
    double TouchPlateThickness = 0.375;
    // The furthest a probing move may travel, in the default unit: a plate whose wire is off
    // must not let the bit be driven into the table.
    double ProbeMaxTravel = 4.0;
    double ScanLimitX = 5.0;
    double ScanLimitY = 5.0;
    double ScanLimitZ = 2.0;
    double ScanStepSizeX = 0.0325;
    double ScanStepSizeY = 0.0325;
    double ScanVelocity = 100.0;
    double BorderSize = 0.75;
    TVirtualZone CollectionArea = TheImage;
    double ImageZeroX = 0.0;
    double ImageZeroY = 0.0;
    bool VirtualChecked = false;
    int32_t VirtualCounter = 0;
    int32_t VirtualLimit = 0;
    double VirtualCutDepthOffset = 0.0;
    bool VirtualPrompt = true;
    bool AAxisChecked = false;
    bool AAxisMirrorImage = false;
    QString AAxisFrontEnd;
    QString AAxisRearEnd;
    double DefaultStepValueAAxis = 15.0;
    QString LatheAlignment = QStringLiteral("Front to Back (along Y)");
    double LatheDistanceToCutPoint = 4.25;
    double LatheChuckRadius = 2.0;
    double LatheChuckRadius2 = 0.6;
    double LatheCutDepthOffset = 0.0;
    QString LatheSide = QStringLiteral("Right");
    QString RouterMountPosition = QStringLiteral("Vertical (Top-Down)");
    double SafeHeightAAxis = 0.125;
    bool NextVersion = false;
    bool CorvaneOnly = false;
    int32_t MainFormTop = 1;
    int32_t MainFormHeight = 614;
    int32_t MainFormLeft = 1;
    int32_t MainFormMiddle = 440;
    int32_t MainFormWidth = 964;
    int32_t MainFormWindowState = 0;

    // The window geometry that Load enforces.
    static constexpr int32_t MinFormHeight = 614;
    static constexpr int32_t MinFormLeft = 1;
    static constexpr int32_t MinFormWidth = 964;
    static constexpr int32_t MinFormMiddle = 440;
    // The main window's side panes need this much beside the middle pane.
    static constexpr int32_t SidePanesWidth = 223;
    // A position text shorter than this was written by an older release.
    static constexpr int CurrentPositionFormatLength = 38;

private:
    void writeFirstRun(IniFile &ini) const;
    double readFloat(const IniFile &ini, const QString &section, const QString &key, double current) const;
    // Writes these keys of one section and nothing else; the rest of the file stays as it is.
    void saveKeys(const QString &section, const std::vector<std::pair<QString, QString>> &keys);

    Files m_files;
    QString m_unreadable; // why the file could not be read by Load
};
