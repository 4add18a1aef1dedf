#include "settings/ModelKind.h"

TModelKind WhatModelKind(const QString &controllerId, int32_t modelNumber) {
    bool isNumber = false;
    int id = controllerId.toInt(&isNumber);
    if (!isNumber)
        id = 0;
    const auto length = controllerId.size();

    // Early boards carry a serial from a fixed batch instead of a model number of their own.
    if (modelNumber == 6510 || modelNumber == 8301 || controllerId == QLatin1String("2744") ||
        (length == 4 && id >= 2830 && id <= 2870))
        return modelNumber == 6510 ? Model6510 : Model8301;

    const QString model = QString::number(modelNumber);
    if (model == QLatin1String("8302"))
        return Model8302;
    if (model == QLatin1String("8303"))
        return Model8303;
    if (model == QLatin1String("8304"))
        return Model8304;
    return ModelNone;
}
