#pragma once

// Which controller board the program talks to, from its identification and model number.

#include <QString>

#include <cstdint>

enum TModelKind : int8_t {
    ModelNone = -1,
    Model6510 = 0,
    Model8301 = 1,
    Model8302 = 2,
    Model8303 = 3,
    Model8304 = 4,
};

// controllerId: decimal text of the serial number; modelNumber: the status record's model number.
TModelKind WhatModelKind(const QString &controllerId, int32_t modelNumber);
