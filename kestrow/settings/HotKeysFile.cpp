#include "settings/HotKeysFile.h"

#include "settings/HotKeysRec.h"
#include "settings/SettingsLog.h"

#include "core/Dialogs.h"
#include "core/Exceptions.h"

#include <QFile>
#include <QSaveFile>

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

constexpr int32_t ctrl(char letter) {
    return THotKeysRec::CtrlKey + letter;
}

const QString Title = QStringLiteral("Hot Keys");

} // namespace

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

void SaveHotKeysInfo(const THotKeysRec &record, const QString &path) {
    const QByteArray bytes = record.serialize();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

void LoadHotKeysInfo(THotKeysRec &record, const QString &path) {
    QFile file(path);
    QString replacedNote;
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file is left alone: it may be fine again next time.
            qCWarning(lcSettings) << "could not read" << path << file.errorString();
            return;
        }
        const QByteArray bytes = file.read(THotKeysRec::Size + 1);
        file.close();
        if (const std::optional<THotKeysRec> read = THotKeysRec::deserialize(bytes)) {
            record = *read;
            return;
        }
        // Treated as absent, so a damaged file cannot feed random keys to the machine.
        qCWarning(lcSettings) << path << "holds" << bytes.size() << "bytes, not one hot keys record";
        replacedNote =
            QStringLiteral("The HotKeys File was damaged and has been replaced by the default hot keys.");
    }
    LoadHotKeysDefault(record);
    try {
        SaveHotKeysInfo(record, path);
    } catch (const Exception &e) {
        Dialogs::instance().tell(QStringLiteral("Could not save HotKeys File. ") + e.message(), Title,
                                 DialogKind::Error);
        return;
    }
    if (!replacedNote.isEmpty())
        Dialogs::instance().tell(replacedNote, Title, DialogKind::Warning);
}
