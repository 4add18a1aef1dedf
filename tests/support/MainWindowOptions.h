#pragma once

// The main window's start options as the tests give them: the built program's folder, and a
// startup folder of the test's own.

#include "app/ControlPanelForm.h"

#include <QTemporaryDir>

inline TControlPanelForm::Options mainWindowOptions(const QTemporaryDir &startup) {
    TControlPanelForm::Options o;
    o.programsFolder = QStringLiteral(KESTROW_BIN_DIR "/");
    o.startupFolder = startup.path() + QLatin1Char('/');
    return o;
}
