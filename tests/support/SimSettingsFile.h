#pragma once

// Points the simulated controller at a settings file for the life of a test, and back to its
// defaults afterwards.

#include "drovoApi.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class SimSettingsFile {
public:
    explicit SimSettingsFile(const QByteArray &ini) {
        m_path = m_dir.filePath(QStringLiteral("sim.ini"));
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        qputenv("DROVO_SIM_CONFIG", QFile::encodeName(m_path));
        drovoSimReset();
    }
    ~SimSettingsFile() {
        qunsetenv("DROVO_SIM_CONFIG");
        drovoSimReset();
    }
    SimSettingsFile(const SimSettingsFile &) = delete;
    SimSettingsFile &operator=(const SimSettingsFile &) = delete;
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
