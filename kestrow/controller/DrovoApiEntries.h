#pragma once

// Text conversions towards the controller library: its log and its 4096-byte path buffers.

#include "drovoApi.h"

#include <QString>
#include <QStringList>

#include <array>

using DrovoPathBuffer = std::array<char, DROVO_TEXT_BUFFER_SIZE>;

// Cuts `text` into pieces of at most 255 characters (and 255 bytes once encoded), trims each and
// returns them in order; what PodLog hands to the library, one entry each.
QStringList podLogPieces(const QString &text);
// Adds a text to the library's log, cut into pieces as above; an empty text adds nothing.
void PodLog(const QString &text);

// Fills a library path buffer with the path in the file system's own encoding, zero-terminated.
// Throws Exception for a path that does not fit (more than 4095 bytes).
void StringToStringStructure(const QString &text, DrovoPathBuffer &buffer);

// Length-prefixed short texts.
TDrovoShortString toShortString(const QString &text);
QString fromShortString(const TDrovoShortString &text);
