#pragma once

// Every stored file the program reads is opened here: only a regular file is read. A pipe or a
// device in its place would hold the program in the read for ever, a folder reads as nothing; the
// check and the open are one step, so nothing can be swapped in between.

#include <QString>

class QFile;

class RegularFile {
public:
    // Opens `file` (its fileName()) for reading. Returns why it could not be ("it does not
    // exist", "it is not a regular file", the system's reason); empty when it is open.
    static QString openForReading(QFile &file);
};
