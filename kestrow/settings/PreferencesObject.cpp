/*
 * Loads the program's preferences from an INI file when constructed, keeps them as public fields,
 * and writes them back in groups. The constructor loads the hot keys, sets the default window
 * geometry and then calls Load. Load reads each key with the field's current value as its
 * fallback, so whatever is set before Load acts as the default. It also carries older key names
 * forward by reading the old name first and the new one second. If the file could not be read at
 * start, SaveSettings and saveKeys leave it untouched, while SavePreferences writes it anyway and
 * clears that state.
 */
#include "settings/PreferencesObject.h"

#include "settings/Files.h"
#include "settings/FloatText.h"
#include "settings/HotKeysFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsLog.h"

#include "gcode/NumberFormatError.h"
#include "gcode/NumberText.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace {

// Section names of the preferences file; Test holds the two switches read near the end of Load.
const QString File = QStringLiteral("File");
const QString Values = QStringLiteral("Values");
const QString Position = QStringLiteral("Position");
const QString Test = QStringLiteral("Test");

// Stored texts of the mount, lathe-side and alignment choices. getMountPosition and
// getRouterPosition compare them exactly, so a stored value differing in any character counts as
// no match.
const QString Sideways = QStringLiteral("Horizontal (Sideways)");
const QString Upright = QStringLiteral("Vertical (Top-Down)");
const QString AlongX = QStringLiteral("Left to Right (along X)");
const QString AlongY = QStringLiteral("Front to Back (along Y)");

// Keys of earlier releases that SavePreferences clears out of section Values.
const char *const RetiredValues[] = {
    "BitDiameter",
    "BorderCheck",
    "BorderXLeft",
    "BorderXRight",
    "BorderYFront",
    "BorderYRear",
    "ArcColor",
    "LineColor",
    "DefaultAAxisOnStart",
    "EnableAAxis",
    "AAxisFlipXY",
    "LatheChuckDepth",
    "LatheChuckDepth2",
    "LatheCollectionOffset",
    "LatheMotor",
    "LatheRadius",
    "SpindleAlignment",
    "SpindleRadius",
    "TouchplatePrompt",
    "TouchplateRaiseOnDetect",
    "TouchPlateWidth",
    "TouchPlateWidthAAxis",
    "TouchPlateThicknessAAxis",
};

// Follows the current locale, so getReal and the zero position strings use a comma where the
// locale does, for example "0,0".
QString separator() {
    return QLocale().decimalPoint();
}

} // namespace

// Both files are resolved for the application under the user's documents root.
TPreferencesObject::Files TPreferencesObject::Files::standard() {
    return {PreferencesFileWithPath(TPaths::App, DocumentsRoot::User),
            HotKeysFileWithPath(TPaths::App, DocumentsRoot::User)};
}

// Order matters: resetPosition sets the geometry before Load runs, and Load uses those values as
// fallbacks for the Position keys. The members initialised here act the same way for their own
// keys.
TPreferencesObject::TPreferencesObject(Files files)
    : ColorArc(strToHex(QStringLiteral("008080")))
    , ColorLine(strToHex(QStringLiteral("000080")))
    , CurrentOffset(getXyzStringOfZero())
    , CurrentPosition(getXyzStringOfZero())
    , AAxisFrontEnd(getXyzStringOfZero())
    , AAxisRearEnd(getXyzStringOfZero())
    , m_files(std::move(files)) {
    LoadHotKeysInfo(HotKeysInfo, m_files.hotKeys);
    resetPosition();
    Load();
}

// With a period as decimal point this gives "X=0.0 Y=0.0 Z=0.0". It is the constructor's starting
// value and Load's fallback for each position key.
QString TPreferencesObject::getXyzStringOfZero() {
    const QString zero = getReal(0, QStringLiteral("0"));
    return QStringLiteral("X=") + zero + QStringLiteral(" Y=") + zero + QStringLiteral(" Z=") + zero;
}

// Joins the whole part and the decimals with the locale's separator and does not pad or check the
// decimals: getReal(3, "25") gives "3.25", or "3,25" under a comma locale.
QString TPreferencesObject::getReal(int32_t whole, const QString &decimals) {
    return QString::number(whole) + separator() + decimals;
}

// Accepts an optional single leading '$' and parses the rest as base 16, so "$FF" and "ff" both
// give 255. An explicit sign is rejected, and so is any text toUInt refuses. Values above
// 0x7FFFFFFF come back negative after the cast to int32_t.
int32_t TPreferencesObject::strToHex(const QString &text) {
    QString digits = text.trimmed();
    if (digits.startsWith(u'$'))
        digits.remove(0, 1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok || digits.startsWith(u'+') || digits.startsWith(u'-'))
        throw NumberFormatError(QStringLiteral("'%1' is not a hexadecimal number").arg(text.trimmed()));
    return static_cast<int32_t>(value);
}

// The fallback geometry Load reads against. The minimum constants keep the first run within the
// bounds that Load's clamping enforces later.
void TPreferencesObject::resetPosition() {
    MainFormTop = 1;
    MainFormHeight = MinFormHeight;
    MainFormLeft = MinFormLeft;
    MainFormWidth = MinFormWidth;
    MainFormMiddle = MinFormMiddle;
    MainFormWindowState = 0;
}

// The current value is written out with floatText and used both as the INI fallback and as
// getDouble's fallback, so a missing key yields the current value again. Only NumberFormatError is
// caught here; any other exception reaches Load's caller.
double TPreferencesObject::readFloat(const IniFile &ini, const QString &section, const QString &key,
                                     double current) const {
    const QString fallback = floatText(current);
    const QString text = ini.readString(section, key, fallback);
    try {
        return getDouble(text, fallback);
    } catch (const NumberFormatError &e) {
        // The stored text is damaged; the key keeps its value rather than ending the start-up.
        qCWarning(lcSettings) << section << key << e.message() << "- keeping" << current;
        return current;
    }
}

// Called only when the file did not exist, so that the new file starts with a full set of keys.
// The reads that follow in Load then find these values, and Load's closing save writes them out if
// the IniFile reports itself modified.
void TPreferencesObject::writeFirstRun(IniFile &ini) const {
    ini.writeInteger(Values, QStringLiteral("ColorArc"), ColorArc);
    ini.writeInteger(Values, QStringLiteral("ColorLine"), ColorLine);
    ini.writeString(File, QStringLiteral("CurrentFileTap"), CurrentFileTap);
    ini.writeString(File, QStringLiteral("CurrentFileTemp"), CurrentFileTemp);
    ini.writeString(Position, QStringLiteral("CurrentOffset"), CurrentOffset);
    ini.writeString(Position, QStringLiteral("CurrentPosition"), CurrentPosition);
    ini.writeString(Values, QStringLiteral("DefaultStepValueIN"), floatText(DefaultStepValueIN));
    ini.writeString(Values, QStringLiteral("DefaultStepValueMM"), floatText(DefaultStepValueMM));
    ini.writeInteger(Values, QStringLiteral("DefaultUnit"), DefaultUnit);
    ini.writeString(Values, QStringLiteral("GridLineSpacing"), floatText(GridLineSpacing));
    ini.writeBool(Values, QStringLiteral("MouseMovesOn"), MouseMovesOn);
    ini.writeBool(Values, QStringLiteral("MultiformDocking"), MultiformDocking);
    ini.writeBool(Values, QStringLiteral("PauseCanContinue"), PauseCanContinue);
    ini.writeString(Values, QStringLiteral("SafeHeightUp"), floatText(SafeHeightUp));
    ini.writeBool(Values, QStringLiteral("SecondClickToMaterial"), SecondClickToMaterial);
    ini.writeBool(Values, QStringLiteral("ShowUpdatePromptOnStart"), ShowUpdatePromptOnStart);
    ini.writeBool(Values, QStringLiteral("StartupLastFilePrompt"), StartupLastFilePrompt);
    ini.writeString(Values, QStringLiteral("TouchPlateThickness"), floatText(TouchPlateThickness));
    ini.writeString(Values, QStringLiteral("ScanLimitX"), floatText(ScanLimitX));
    ini.writeString(Values, QStringLiteral("ScanLimitY"), floatText(ScanLimitY));
    ini.writeString(Values, QStringLiteral("ScanLimitZ"), floatText(ScanLimitZ));
    ini.writeString(Values, QStringLiteral("ScanStepSizeX"), floatText(ScanStepSizeX));
    ini.writeString(Values, QStringLiteral("ScanStepSizeY"), floatText(ScanStepSizeY));
    ini.writeString(Values, QStringLiteral("ScanVelocity"), floatText(ScanVelocity));
    ini.writeInteger(Position, QStringLiteral("MainFormTop"), MainFormTop);
    ini.writeInteger(Position, QStringLiteral("MainFormHeight"), MainFormHeight);
    ini.writeInteger(Position, QStringLiteral("MainFormLeft"), MainFormLeft);
    ini.writeInteger(Position, QStringLiteral("MainFormWidth"), MainFormWidth);
    ini.writeInteger(Position, QStringLiteral("MainFormMiddle"), MainFormMiddle);
    ini.writeInteger(Position, QStringLiteral("MainFormWindowState"), MainFormWindowState);
}

void TPreferencesObject::Load() {
    IniFile ini(m_files.preferences);
    // Kept whether or not the read failed; isFileUnreadable gates the later partial saves, and
    // SavePreferences clears it.
    m_unreadable = ini.readError();
    if (ini.isUnreadable()) {
        // Defaults stand in for this run only: the file may hold the operator's settings and be
        // readable again after the next start, so nothing overwrites it.
        qCWarning(lcSettings) << "could not read" << m_files.preferences << m_unreadable;
        Dialogs::instance().tell(QStringLiteral("Could not read the preferences file %1: %2. The program "
                                                "starts with the default preferences and leaves the file "
                                                "as it is.")
                                     .arg(m_files.preferences, m_unreadable),
                                 QStringLiteral("Preferences"), DialogKind::Warning);
        return;
    }
    // Must run before the reads below so that they and the closing save see the same values.
    if (!ini.existed())
        writeFirstRun(ini);

    // The old names are read first and the new names second, so a file holding only ArcColor or
    // LineColor still migrates. SavePreferences later deletes the old names through RetiredValues.
    ColorArc = ini.readInteger(Values, QStringLiteral("ArcColor"), ColorArc);
    ColorLine = ini.readInteger(Values, QStringLiteral("LineColor"), ColorLine);
    ColorArc = ini.readInteger(Values, QStringLiteral("ColorArc"), ColorArc);
    ColorLine = ini.readInteger(Values, QStringLiteral("ColorLine"), ColorLine);

    // Unlike most keys, these fall back to an empty path rather than to the field's current value.
    CurrentFileTap = ini.readString(File, QStringLiteral("CurrentFileTap"), QString());
    CurrentFileTemp = ini.readString(File, QStringLiteral("CurrentFileTemp"), QString());

    const QString zero = getXyzStringOfZero();
    const QString position = ini.readString(Position, QStringLiteral("CurrentPosition"), zero);
    // After these deletes the position fields keep the constructor's zero strings, and ImageZero,
    // VirtualCutDepthOffset and the lathe offsets keep their defaults.
    if (position.size() < CurrentPositionFormatLength) {
        // Written by an older release in a form positions are no longer read in.
        ini.deleteKey(Position, QStringLiteral("CurrentPosition"));
        ini.deleteKey(Position, QStringLiteral("CurrentOffset"));
        ini.deleteKey(Position, QStringLiteral("AAxisFrontEnd"));
        ini.deleteKey(Position, QStringLiteral("AAxisRearEnd"));
        ini.deleteKey(Values, QStringLiteral("ImageZeroX"));
        ini.deleteKey(Values, QStringLiteral("VirtualCutDepthOffset"));
        ini.deleteKey(Values, QStringLiteral("LatheCutDepthOffset"));
        ini.deleteKey(Values, QStringLiteral("LatheChuckDepth"));
    } else {
        CurrentPosition = position;
        CurrentOffset = ini.readString(Position, QStringLiteral("CurrentOffset"), zero);
        AAxisFrontEnd = ini.readString(Position, QStringLiteral("AAxisFrontEnd"), zero);
        AAxisRearEnd = ini.readString(Position, QStringLiteral("AAxisRearEnd"), zero);
        ImageZeroX = readFloat(ini, Values, QStringLiteral("ImageZeroX"), ImageZeroX);
        ImageZeroY = readFloat(ini, Values, QStringLiteral("ImageZeroY"), ImageZeroY);
        VirtualCutDepthOffset =
            readFloat(ini, Values, QStringLiteral("VirtualCutDepthOffset"), VirtualCutDepthOffset);
        // LatheChuckDepth is the older name for the same length; the newer key, if present,
        // overrides it on the next line.
        LatheDistanceToCutPoint =
            readFloat(ini, Values, QStringLiteral("LatheChuckDepth"), LatheDistanceToCutPoint);
        LatheDistanceToCutPoint =
            readFloat(ini, Values, QStringLiteral("LatheDistanceToCutPoint"), LatheDistanceToCutPoint);
        LatheCutDepthOffset =
            readFloat(ini, Values, QStringLiteral("LatheCutDepthOffset"), LatheCutDepthOffset);
    }

    DefaultStepValueIN = readFloat(ini, Values, QStringLiteral("DefaultStepValueIN"), DefaultStepValueIN);
    DefaultStepValueMM = readFloat(ini, Values, QStringLiteral("DefaultStepValueMM"), DefaultStepValueMM);
    const int unit = ini.readInteger(Values, QStringLiteral("DefaultUnit"), DefaultUnit);
    // Any stored unit other than the two known ones leaves the default unit in place.
    if (unit == UsInches || unit == EuMillimeter)
        DefaultUnit = static_cast<TUnitSize>(unit);
    // The preview steps its grid by this spacing; zero or less would never finish a line of it.
    const double spacing = readFloat(ini, Values, QStringLiteral("GridLineSpacing"), GridLineSpacing);
    if (spacing > 0)
        GridLineSpacing = spacing;
    MouseMovesOn = ini.readBool(Values, QStringLiteral("MouseMovesOn"), MouseMovesOn);
    MultiformDocking = ini.readBool(Values, QStringLiteral("MultiformDocking"), MultiformDocking);
    PauseCanContinue = ini.readBool(Values, QStringLiteral("PauseCanContinue"), PauseCanContinue);
    SafeHeightUp = readFloat(ini, Values, QStringLiteral("SafeHeightUp"), SafeHeightUp);
    SecondClickToMaterial =
        ini.readBool(Values, QStringLiteral("SecondClickToMaterial"), SecondClickToMaterial);
    ShowUpdatePromptOnStart =
        ini.readBool(Values, QStringLiteral("ShowUpdatePromptOnStart"), ShowUpdatePromptOnStart);
    StartupLastFilePrompt =
        ini.readBool(Values, QStringLiteral("StartupLastFilePrompt"), StartupLastFilePrompt);
    // Set by an administrator in the file; the program only reads it.
    WebServiceHost = ini.readString(Values, QStringLiteral("WebServiceHost"), WebServiceHost);
    AdminPasswordHash = ini.readString(Values, QStringLiteral("AdminPasswordHash"), AdminPasswordHash);
    // TouchPlateWidth is the older key; TouchPlateThickness, when present, wins.
    TouchPlateThickness = readFloat(ini, Values, QStringLiteral("TouchPlateWidth"), TouchPlateThickness);
    TouchPlateThickness = readFloat(ini, Values, QStringLiteral("TouchPlateThickness"), TouchPlateThickness);
    // 4 inches in whichever unit the lengths are stored in.
    ProbeMaxTravel =
        readFloat(ini, Values, QStringLiteral("ProbeMaxTravel"), DefaultUnit == UsInches ? 4.0 : 101.6);
    ScanLimitX = readFloat(ini, Values, QStringLiteral("ScanLimitX"), ScanLimitX);
    ScanLimitY = readFloat(ini, Values, QStringLiteral("ScanLimitY"), ScanLimitY);
    ScanLimitZ = readFloat(ini, Values, QStringLiteral("ScanLimitZ"), ScanLimitZ);
    ScanStepSizeX = readFloat(ini, Values, QStringLiteral("ScanStepSizeX"), ScanStepSizeX);
    ScanStepSizeY = readFloat(ini, Values, QStringLiteral("ScanStepSizeY"), ScanStepSizeY);
    ScanVelocity = readFloat(ini, Values, QStringLiteral("ScanVelocity"), ScanVelocity);
    BorderSize = readFloat(ini, Values, QStringLiteral("BorderSize"), BorderSize);

    // An unknown zone is as good as a failed read.
    switch (ini.readInteger(Values, QStringLiteral("CollectionArea"), TheImage)) {
    case TheMaterial:
        CollectionArea = TheMaterial;
        break;
    case TheImage:
        CollectionArea = TheImage;
        break;
    default:
        CollectionArea = CollectionOff;
        break;
    }

    VirtualChecked = ini.readBool(Values, QStringLiteral("VirtualChecked"), VirtualChecked);
    VirtualCounter = ini.readInteger(Values, QStringLiteral("VirtualCounter"), VirtualCounter);
    VirtualLimit = ini.readInteger(Values, QStringLiteral("VirtualLimit"), VirtualLimit);
    VirtualPrompt = ini.readBool(Values, QStringLiteral("VirtualPrompt"), VirtualPrompt);
    AAxisChecked = ini.readBool(Values, QStringLiteral("AAxisChecked"), AAxisChecked);
    AAxisMirrorImage = ini.readBool(Values, QStringLiteral("AAxisMirrorImage"), AAxisMirrorImage);
    DefaultStepValueAAxis =
        readFloat(ini, Values, QStringLiteral("DefaultStepValueAAxis"), DefaultStepValueAAxis);
    // Old and new key names again: SpindleAlignment, LatheRadius and SpindleRadius are read first
    // and overridden by their current names.
    LatheAlignment = ini.readString(Values, QStringLiteral("SpindleAlignment"), LatheAlignment);
    LatheAlignment = ini.readString(Values, QStringLiteral("LatheAlignment"), LatheAlignment);
    LatheChuckRadius = readFloat(ini, Values, QStringLiteral("LatheRadius"), LatheChuckRadius);
    LatheChuckRadius = readFloat(ini, Values, QStringLiteral("LatheChuckRadius"), LatheChuckRadius);
    LatheChuckRadius2 = readFloat(ini, Values, QStringLiteral("SpindleRadius"), LatheChuckRadius2);
    LatheChuckRadius2 = readFloat(ini, Values, QStringLiteral("LatheChuckRadius2"), LatheChuckRadius2);
    LatheSide = ini.readString(Values, QStringLiteral("LatheSide"), LatheSide);
    RouterMountPosition = ini.readString(Values, QStringLiteral("RouterMountPosition"), RouterMountPosition);
    SafeHeightAAxis = readFloat(ini, Values, QStringLiteral("SafeHeightAAxis"), SafeHeightAAxis);
    NextVersion = ini.readBool(Test, QStringLiteral("NextVersion"), NextVersion);
    CorvaneOnly = ini.readBool(Test, QStringLiteral("CorvaneOnly"), CorvaneOnly);
    // These start from resetPosition's values, which makes those values the fallback for each
    // missing key.
    MainFormTop = ini.readInteger(Position, QStringLiteral("MainFormTop"), MainFormTop);
    MainFormHeight = ini.readInteger(Position, QStringLiteral("MainFormHeight"), MainFormHeight);
    MainFormLeft = ini.readInteger(Position, QStringLiteral("MainFormLeft"), MainFormLeft);
    MainFormWidth = ini.readInteger(Position, QStringLiteral("MainFormWidth"), MainFormWidth);
    MainFormMiddle = ini.readInteger(Position, QStringLiteral("MainFormMiddle"), MainFormMiddle);
    MainFormWindowState =
        ini.readInteger(Position, QStringLiteral("MainFormWindowState"), MainFormWindowState);

    // Left, height, width and middle are raised to their minimums, and top is not touched. If the
    // width then leaves no room for the side panes beside the middle pane, both reset. With
    // example values width 900, middle 700 and SidePanesWidth 250, 900 ≤ 950, so both go back to
    // their minimums.
    MainFormHeight = std::max(MainFormHeight, MinFormHeight);
    MainFormLeft = std::max(MainFormLeft, MinFormLeft);
    MainFormWidth = std::max(MainFormWidth, MinFormWidth);
    MainFormMiddle = std::max(MainFormMiddle, MinFormMiddle);
    if (MainFormWidth <= MainFormMiddle + SidePanesWidth) {
        MainFormMiddle = MinFormMiddle;
        MainFormWidth = MinFormWidth;
    }
    // A window that starts minimised could not be found by the operator.
    if (MainFormWindowState == 1)
        MainFormWindowState = 0;

    // Writes back only when reading changed the file, for example after a first-run fill, deleted
    // legacy keys or migrated names.
    if (ini.isModified()) {
        try {
            ini.save();
        } catch (const Exception &e) {
            // The program runs on with what it read; the next save tries again.
            qCWarning(lcSettings) << e.message();
        }
    }
}

// The full save behind the preferences dialog. It does not check isFileUnreadable, so it replaces
// a file that could not be read at start. It writes each dialog-owned key, drops the ImageZero
// keys from section File and every retired key from Values. Exceptions from save reach the caller,
// and m_unreadable is then left as it was.
void TPreferencesObject::SavePreferences() {
    IniFile ini(m_files.preferences);
    ini.writeInteger(Values, QStringLiteral("ColorArc"), ColorArc);
    ini.writeInteger(Values, QStringLiteral("ColorLine"), ColorLine);
    ini.writeString(Values, QStringLiteral("DefaultStepValueIN"), floatText(DefaultStepValueIN));
    ini.writeString(Values, QStringLiteral("DefaultStepValueMM"), floatText(DefaultStepValueMM));
    ini.writeString(Values, QStringLiteral("DefaultStepValueAAxis"), floatText(DefaultStepValueAAxis));
    ini.writeInteger(Values, QStringLiteral("DefaultUnit"), DefaultUnit);
    ini.writeString(Values, QStringLiteral("GridLineSpacing"), floatText(GridLineSpacing));
    ini.writeBool(Values, QStringLiteral("MouseMovesOn"), MouseMovesOn);
    ini.writeBool(Values, QStringLiteral("MultiformDocking"), MultiformDocking);
    ini.writeBool(Values, QStringLiteral("PauseCanContinue"), PauseCanContinue);
    ini.writeString(Values, QStringLiteral("ScanLimitX"), floatText(ScanLimitX));
    ini.writeString(Values, QStringLiteral("ScanLimitY"), floatText(ScanLimitY));
    ini.writeString(Values, QStringLiteral("ScanLimitZ"), floatText(ScanLimitZ));
    ini.writeString(Values, QStringLiteral("ScanStepSizeX"), floatText(ScanStepSizeX));
    ini.writeString(Values, QStringLiteral("ScanStepSizeY"), floatText(ScanStepSizeY));
    ini.writeString(Values, QStringLiteral("ScanVelocity"), floatText(ScanVelocity));
    ini.writeString(Values, QStringLiteral("BorderSize"), floatText(BorderSize));
    ini.writeInteger(Values, QStringLiteral("CollectionArea"), CollectionArea);
    ini.writeBool(Values, QStringLiteral("StartupLastFilePrompt"), StartupLastFilePrompt);
    ini.writeString(Values, QStringLiteral("TouchPlateThickness"), floatText(TouchPlateThickness));
    ini.writeString(Values, QStringLiteral("ProbeMaxTravel"), floatText(ProbeMaxTravel));
    ini.writeString(Values, QStringLiteral("SafeHeightUp"), floatText(SafeHeightUp));
    ini.writeString(Values, QStringLiteral("SafeHeightAAxis"), floatText(SafeHeightAAxis));
    ini.writeString(Values, QStringLiteral("LatheDistanceToCutPoint"), floatText(LatheDistanceToCutPoint));
    ini.writeString(Values, QStringLiteral("LatheChuckRadius"), floatText(LatheChuckRadius));
    ini.writeString(Values, QStringLiteral("LatheChuckRadius2"), floatText(LatheChuckRadius2));
    ini.writeString(Values, QStringLiteral("LatheCutDepthOffset"), floatText(LatheCutDepthOffset));
    ini.writeString(Values, QStringLiteral("RouterMountPosition"), RouterMountPosition);
    ini.writeString(Values, QStringLiteral("LatheSide"), LatheSide);
    ini.writeBool(Values, QStringLiteral("SecondClickToMaterial"), SecondClickToMaterial);
    ini.writeBool(Values, QStringLiteral("ShowUpdatePromptOnStart"), ShowUpdatePromptOnStart);
    ini.writeString(Values, QStringLiteral("LatheAlignment"), LatheAlignment);
    ini.writeInteger(Values, QStringLiteral("VirtualLimit"), VirtualLimit);
    ini.writeString(Values, QStringLiteral("VirtualCutDepthOffset"), floatText(VirtualCutDepthOffset));
    // Also kept when the window closes; written here too so that what the preferences dialog
    // reports saved is on disk even if the program never closes normally.
    ini.writeBool(Values, QStringLiteral("VirtualPrompt"), VirtualPrompt);
    ini.writeBool(Values, QStringLiteral("AAxisMirrorImage"), AAxisMirrorImage);
    ini.deleteKey(File, QStringLiteral("ImageZeroX"));
    ini.deleteKey(File, QStringLiteral("ImageZeroY"));
    // Runs after the new names are written, so values that Load migrated from retired keys are
    // already stored under their current names.
    for (const char *key : RetiredValues)
        ini.deleteKey(Values, QString::fromLatin1(key));
    ini.save();
    // Read and written whole just now: the file is sound again.
    m_unreadable.clear();
}

// Writes only the given string pairs into one section and leaves the rest of the file as stored.
// It returns without touching the file while it is marked unreadable. An exception from save
// propagates.
void TPreferencesObject::saveKeys(const QString &section,
                                  const std::vector<std::pair<QString, QString>> &keys) {
    if (isFileUnreadable())
        return;
    IniFile ini(m_files.preferences);
    for (const auto &[key, value] : keys)
        ini.writeString(section, key, value);
    ini.save();
}

// Only the offset and position strings; every other key is left as stored.
void TPreferencesObject::SavePosition() {
    saveKeys(Position, {{QStringLiteral("CurrentOffset"), CurrentOffset},
                        {QStringLiteral("CurrentPosition"), CurrentPosition}});
}

// The only key saveKeys writes in section Values here, and the program's only write of
// AdminPasswordHash shown.
void TPreferencesObject::SaveAdminPassword() {
    saveKeys(Values, {{QStringLiteral("AdminPasswordHash"), AdminPasswordHash}});
}

// The window geometry comes in as arguments, but the other values come from the fields. The whole
// call is skipped, with a log line, while the file is marked unreadable.
void TPreferencesObject::SaveSettings(int32_t top, int32_t left, int32_t height, int32_t width,
                                      int32_t middle, int32_t windowState) {
    if (isFileUnreadable()) {
        qCWarning(lcSettings) << "left" << m_files.preferences << "as it was: it could not be read at start";
        return;
    }
    IniFile ini(m_files.preferences);
    ini.writeString(File, QStringLiteral("CurrentFileTap"), CurrentFileTap);
    ini.writeString(File, QStringLiteral("CurrentFileTemp"), CurrentFileTemp);
    ini.writeBool(Values, QStringLiteral("VirtualChecked"), VirtualChecked);
    ini.writeInteger(Values, QStringLiteral("VirtualCounter"), VirtualCounter);
    ini.writeBool(Values, QStringLiteral("VirtualPrompt"), VirtualPrompt);
    ini.writeBool(Values, QStringLiteral("AAxisChecked"), AAxisChecked);
    ini.writeBool(Values, QStringLiteral("AAxisMirrorImage"), AAxisMirrorImage);
    ini.writeString(Position, QStringLiteral("AAxisFrontEnd"), AAxisFrontEnd);
    ini.writeString(Position, QStringLiteral("AAxisRearEnd"), AAxisRearEnd);
    ini.writeString(Position, QStringLiteral("CurrentOffset"), CurrentOffset);
    ini.writeString(Position, QStringLiteral("CurrentPosition"), CurrentPosition);
    ini.writeInteger(Position, QStringLiteral("MainFormTop"), top);
    ini.writeInteger(Position, QStringLiteral("MainFormLeft"), left);
    ini.writeInteger(Position, QStringLiteral("MainFormHeight"), height);
    // The test reads the stored MainFormWidth and MainFormMiddle fields, not the width and middle
    // arguments; when it fails, neither key is rewritten.
    if (MainFormWidth > MainFormMiddle + SidePanesWidth) {
        ini.writeInteger(Position, QStringLiteral("MainFormWidth"), width);
        ini.writeInteger(Position, QStringLiteral("MainFormMiddle"), middle);
    }
    // State 1 is never written, so the state saved before stays in the file.
    if (windowState != 1)
        ini.writeInteger(Position, QStringLiteral("MainFormWindowState"), windowState);
    // Clears keys that Load does not read, here and in section File.
    ini.deleteKey(Position, QStringLiteral("MainFormPanel3"));
    ini.deleteKey(File, QStringLiteral("ImageZeroX"));
    ini.deleteKey(File, QStringLiteral("ImageZeroY"));
    ini.save();
}

// Sideways mounting uses only LatheSide and upright mounting uses only LatheAlignment. For
// example, Sideways with LatheSide "Right" gives MountedSidewaysLatheOnRight whatever the
// alignment holds. Any text that matches none of these cases gives UnMounted.
TMountPosition TPreferencesObject::getMountPosition() const {
    if (RouterMountPosition == Sideways) {
        if (LatheSide == QStringLiteral("Left"))
            return MountedSidewaysLatheOnLeft;
        if (LatheSide == QStringLiteral("Right"))
            return MountedSidewaysLatheOnRight;
    } else if (RouterMountPosition == Upright) {
        if (LatheAlignment == AlongX)
            return MountedUprightLatheOnDeckAlongX;
        if (LatheAlignment == AlongY)
            return MountedUprightLatheOnDeckAlongY;
    }
    return UnMounted;
}

// Looks at RouterMountPosition alone; a mount text matching neither stored choice gives NoRouter.
TRouterPosition TPreferencesObject::getRouterPosition() const {
    if (RouterMountPosition == Sideways)
        return MountedSideways;
    if (RouterMountPosition == Upright)
        return MountedUpright;
    return NoRouter;
}
