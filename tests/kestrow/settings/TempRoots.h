/*
 * Gives a test its own documents folders inside a QTemporaryDir. The constructor creates
 * user/Documents and, unless Shared::Absent is passed, a shared folder, then points StorageRoots
 * at them, passing an empty shared path when absent. The destructor switches StorageRoots back to
 * the system roots. The static file helpers need no instance.
 */
#pragma once

// Temporary user and shared documents roots, configured for the scope of a test.

#include "settings/StorageRoots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TempRoots {
public:
    enum class Shared { Present, Absent };

    explicit TempRoots(Shared shared = Shared::Present) {
        QDir(m_dir.path()).mkpath(QStringLiteral("user/Documents"));
        if (shared == Shared::Present)
            QDir(m_dir.path()).mkpath(QStringLiteral("shared"));
        StorageRoots::configure(user(), shared == Shared::Present ? sharedRoot() : QString());
    }
    // The destructor body runs before m_dir is removed, so the roots are switched back while the
    // folders still exist.
    ~TempRoots() { StorageRoots::useSystemRoots(); }
    TempRoots(const TempRoots &) = delete;
    TempRoots &operator=(const TempRoots &) = delete;

    QString user() const { return m_dir.path() + QStringLiteral("/user/Documents"); }
    QString sharedRoot() const { return m_dir.path() + QStringLiteral("/shared"); }
    QString base() const { return m_dir.path(); }

    static void makeFolder(const QString &path) { QDir().mkpath(path); }
    static void writeFile(const QString &path, const QByteArray &content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }
    static QByteArray readFile(const QString &path) {
        QFile file(path);
        // A file that cannot be opened yields an empty array, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
