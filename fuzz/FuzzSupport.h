#pragma once

// What every entry point needs: a Qt application for the text and image classes, quiet logging
// (a message per input would drown the fuzzer's own output), and a private file that an input is
// written to when the code under test reads files by name.

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Fuzz {

template <class App> void startQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static App app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

// A folder of this process's own, for the files inputs are written to.
inline const QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

inline QString writeInput(const QString &name, const uint8_t *data, std::size_t size) {
    const QString path = folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    return path;
}

} // namespace Fuzz
