#pragma once

// Where every file the program keeps between runs lives: one per-user tree under the documents
// folder, created at start-up, with files carried over from the folders of earlier releases.
// Paths are plain concatenations; folder names begin and end with "/".

#include "settings/Paths.h"

#include <QString>

QString folderName(TPaths paths);

// root + folder, the shared root only where root + folder + probe already exists.
QString getDocumentsPath(DocumentsRoot root, const QString &folder, const QString &probe);
QString ApplicationStoragePath(TPaths paths, DocumentsRoot root, const QString &sub);
QString StartupPath(TPaths paths, DocumentsRoot root);

QString PreferencesFileWithPath(TPaths paths, DocumentsRoot root);
QString HotKeysFileWithPath(TPaths paths, DocumentsRoot root);
QString favoritesFileWithPath(TPaths paths);
QString recentFileWithPath(TPaths paths);
QString VirtualPointsFileWithPath(TPaths paths);
QString VirtualFileWithPath(TPaths paths);
QString WorkingFileWithPath(TPaths paths);
QString AdsFileWithPath(TPaths paths, DocumentsRoot root);
QString ReleaseNotesFileWithPath(TPaths paths, DocumentsRoot root);
// The controller configuration record of a model: "ControlPanel" + model digits + ".config".
QString ConfigurationFileWithPath(const QString &modelDigits);

// Creates the folder tree and carries the preferences and hot keys over from earlier releases;
// returns the storage folder in use. Failures leave things missing; the readers fall back to
// their defaults.
QString checkFolders(TPaths paths);
// Copies `fileName` into the startup folder from the first older startup folder holding it,
// unless it is there already.
void checkFile(const QString &fileName, TPaths paths, KeepExisting keep);
