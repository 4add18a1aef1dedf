// A whole load as the operator's "Load" does it: the preview's header pass, two drawn passes and
// the path, on any bytes. Refusing a file is fine; crashing, hanging or reading out of bounds is not.

#include "FuzzSupport.h"

#include "gcode/KVX.h"
#include "gcode/ToolpathPreview.h"

#include "core/Exceptions.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    Fuzz::startQt<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const QString path = Fuzz::writeInput(QStringLiteral("job.tap"), data, size);
    // Both display units: a file's unit codes switch between them.
    for (const TUnitSize unit : {EuMillimeter, UsInches}) {
        TKVX kvx;
        kvx.UnitSize = unit;
        kvx.UnitConversion = unit == UsInches ? 25.4 : 1.0;
        ToolpathPreview preview(kvx);
        preview.setPictureSize(QSize(160, 120));
        try {
            preview.DisplayController(path);
            (void)preview.pathSegments();
        } catch (const Exception &) {
        }
    }
    return 0;
}
