#pragma once

// The hot keys file: one THotKeysRec, read at start-up and written after the preferences dialog.

#include <QString>

class THotKeysRec;

// The set-1 defaults and no set-2 keys up to IncreaseFro2; later fields are left as they are.
void LoadHotKeysDefault(THotKeysRec &record);
// Reads the file into `record`. A missing file, or one that is not exactly one record, gives the
// defaults, which are written back; a damaged file is first kept beside it as "HotKeys.kvx.bad".
// A file that cannot be read is left alone and the defaults are used. The operator hears once
// of a replaced or unreadable file or a failed write.
void LoadHotKeysInfo(THotKeysRec &record, const QString &path);
// Throws Exception when the file cannot be written; the previous file then stays whole.
void SaveHotKeysInfo(const THotKeysRec &record, const QString &path);
