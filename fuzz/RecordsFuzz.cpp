// The stored fixed-size records on any bytes: the controller configuration (.config) and the hot
// keys (.kvx). A record that is read must write back to the same bytes, and a configuration that
// passes its own check must hold only finite values.

#include "settings/BasicConfiguration.h"
#include "settings/HotKeysRec.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const auto config = TBasicConfiguration::fromRecord(bytes)) {
        (void)config->problem();
        if (const auto again = TBasicConfiguration::fromRecord(config->toRecord()); !again)
            std::abort();
        if (config->problem().isEmpty() &&
            !(std::isfinite(config->MaxVelocity) && config->MaxVelocity > 0 &&
              std::isfinite(config->MaxAcceleration) && config->MaxAcceleration > 0))
            std::abort();
    }
    if (const auto keys = THotKeysRec::deserialize(bytes)) {
        if (keys->serialize() != bytes)
            std::abort();
    }
    return 0;
}
