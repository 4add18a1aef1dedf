/*
 * Keeps the hot keys file. LoadHotKeysInfo reads it once into a THotKeysRec, SaveHotKeysInfo
 * writes one through AtomicFile, and LoadHotKeysDefault fills in the defaults that both fall back
 * on. A missing or damaged file is replaced by the defaults and written back, and a damaged one is
 * first renamed aside. A file that exists but cannot be read is left untouched, and the operator
 * gets at most one dialog per load.
 */
#include "settings/HotKeysFile.h"

#include "settings/AtomicFile.h"
#include "settings/HotKeysRec.h"
#include "settings/SettingsLog.h"

#include "core/Dialogs.h"
#include "core/RegularFile.h"
#include "core/Exceptions.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Windows virtual-key codes, kept as the file's format.
constexpr int32_t VkClear = 12;
constexpr int32_t VkPrior = 33;
constexpr int32_t VkNext = 34;
constexpr int32_t VkEnd = 35;
constexpr int32_t VkHome = 36;
constexpr int32_t VkLeft = 37;
constexpr int32_t VkUp = 38;
constexpr int32_t VkRight = 39;
constexpr int32_t VkDown = 40;
constexpr int32_t VkAdd = 107;
constexpr int32_t VkSubtract = 109;

// A letter key's virtual-key code is its uppercase character code, so ctrl('L') gives 0x4000 +
// 0x4C = 0x404C.
constexpr int32_t ctrl(char letter) {
    return THotKeysRec::CtrlKey + letter;
}

const QString Title = QStringLiteral("Hot Keys");

} // namespace

// Set 1 gets the arrow keys for X and Y, VkPrior/VkNext for both Z and A, Home/End for jog speed
// and Ctrl letters for the commands. IncreaseFro1 and the set-2 fields listed below become 0, and
// the fields from DecreaseFro1 on keep what the record held.
void LoadHotKeysDefault(THotKeysRec &r) {
    r.JogXPos1 = VkRight;
    r.JogXNeg1 = VkLeft;
    r.JogYPos1 = VkUp;
    r.JogYNeg1 = VkDown;
    r.JogZPos1 = VkPrior;
    r.JogZNeg1 = VkNext;
    r.JogAPos1 = VkPrior;
    r.JogANeg1 = VkNext;
    r.JogSpeedPos1 = VkHome;
    r.JogSpeedNeg1 = VkEnd;
    r.StepPos1 = VkAdd;
    r.StepNeg1 = VkSubtract;
    r.MoveToZero1 = VkClear;
    r.LoadGCode1 = ctrl('L');
    r.DetectTouchPlate1 = ctrl('D');
    r.RunFile1 = ctrl('R');
    r.Pause1 = ctrl('P');
    r.Continue1 = ctrl('U');
    r.EStop1 = ctrl('E');
    r.IncreaseFro1 = 0;
    for (int32_t THotKeysRec::*field :
         {&THotKeysRec::JogXPos2,     &THotKeysRec::JogXNeg2,    &THotKeysRec::JogYPos2,
          &THotKeysRec::JogYNeg2,     &THotKeysRec::JogZPos2,    &THotKeysRec::JogZNeg2,
          &THotKeysRec::JogAPos2,     &THotKeysRec::JogANeg2,    &THotKeysRec::JogSpeedPos2,
          &THotKeysRec::JogSpeedNeg2, &THotKeysRec::StepPos2,    &THotKeysRec::StepNeg2,
          &THotKeysRec::MoveToZero2,  &THotKeysRec::LoadGCode2,  &THotKeysRec::DetectTouchPlate2,
          &THotKeysRec::RunFile2,     &THotKeysRec::Pause2,      &THotKeysRec::Continue2,
          &THotKeysRec::EStop2,       &THotKeysRec::IncreaseFro2})
        r.*field = 0;
}

// tryWrite reports failure as a non-empty reason instead of throwing. It is turned into an
// Exception here, so LoadHotKeysInfo and other callers deal with one kind of failure.
void SaveHotKeysInfo(const THotKeysRec &record, const QString &path) {
    const QString reason = AtomicFile::tryWrite(path, record.serialize());
    if (!reason.isEmpty())
        throw Exception(QStringLiteral("Could not write %1: %2").arg(path, reason));
}

namespace {

// Moves a damaged file aside so the operator's own keys can still be recovered from it; an
// earlier damaged copy is not overwritten. Returns the name it now has, or empty.
QString keepDamagedFile(const QString &path) {
    // Tries path.bad, then path.bad1 up to path.bad99, and takes the first free name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside =
            path + QStringLiteral(".bad") + (attempt == 0 ? QString() : QString::number(attempt));
        // A dangling symbolic link reports as not existing, so it is tested for separately and
        // never renamed over.
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (QFile::rename(path, aside))
            return aside;
        // A failed rename at a free name ends the search instead of trying the next name.
        break;
    }
    qCWarning(lcSettings) << "could not keep the damaged" << path << "aside";
    return {};
}

} // namespace

void LoadHotKeysInfo(THotKeysRec &record, const QString &path) {
    const QFileInfo info(path);
    QString replacedNote;
    // A dangling symbolic link counts as present rather than missing, so it goes through the read
    // below first.
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        QByteArray bytes;
        QString unreadable = RegularFile::openForReading(file);
        // Reads one byte more than a record, so a longer file shows up as the wrong size. A
        // 300-byte file reads as 209 bytes and deserialize rejects it. The comma operator runs the
        // read and its error check only after a successful open.
        if (unreadable.isEmpty() &&
            (bytes = file.read(THotKeysRec::Size + 1), file.error() != QFileDevice::NoError))
            unreadable = file.errorString();
        if (!unreadable.isEmpty()) {
            // The file may be fine again next time and may hold the operator's own keys: it is
            // left alone, and the program runs with the defaults meanwhile.
            qCWarning(lcSettings) << "could not read" << path << unreadable;
            LoadHotKeysDefault(record);
            Dialogs::instance().tell(QStringLiteral("Could not read the HotKeys File %1: %2. The default hot "
                                                    "keys are used until it can be read again.")
                                         .arg(path, unreadable),
                                     Title, DialogKind::Warning);
            return;
        }
        file.close();
        if (const std::optional<THotKeysRec> read = THotKeysRec::deserialize(bytes)) {
            record = *read;
            return;
        }
        // Treated as absent, so a damaged file cannot feed random keys to the machine.
        qCWarning(lcSettings) << path << "holds" << bytes.size() << "bytes, not one hot keys record";
        const QString aside = keepDamagedFile(path);
        replacedNote =
            QStringLiteral("The HotKeys File was damaged (%1 was not one record of %2 bytes) and has "
                           "been replaced by the default hot keys.")
                .arg(path)
                .arg(THotKeysRec::Size);
        if (!aside.isEmpty())
            replacedNote += QStringLiteral(" The damaged file was kept as %1.").arg(aside);
    }
    LoadHotKeysDefault(record);
    try {
        SaveHotKeysInfo(record, path);
    } catch (const Exception &e) {
        Dialogs::instance().tell(QStringLiteral("Could not save HotKeys File. ") + e.message(), Title,
                                 DialogKind::Error);
        // Returning here drops replacedNote, so a damaged file whose replacement cannot be saved
        // gives the operator one message, not two.
        return;
    }
    if (!replacedNote.isEmpty())
        Dialogs::instance().tell(replacedNote, Title, DialogKind::Warning);
}
