#pragma once

// The documents root and the program's own folder, also exported by name with C linkage so that
// tools outside the program can find them in the running executable. Strings cross the C
// boundary in the file system's 8-bit encoding; each function writes its result with a closing
// NUL when the buffer is large enough and returns the result's length in bytes either way.

#include "settings/Paths.h"

#include <QString>

extern "C" {
Q_DECL_EXPORT int DetermineInstallationFolderPath(int useShared, const char *probe, char *buffer,
                                                  int bufferSize);
Q_DECL_EXPORT int DetermineInstallationProgramsPath(char *buffer, int bufferSize);
}

// The shared documents root when `root` is Shared and root + probe is an existing folder, else
// the user's documents root.
QString installationFolderPath(DocumentsRoot root, const QString &probe);
// The folder of the running executable, ending with "/".
QString installationProgramsPath();
