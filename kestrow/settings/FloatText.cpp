/*
 * Formats a double in the default locale with up to 15 significant digits and no grouping.
 */
#include "settings/FloatText.h"

#include <QLocale>

QString floatText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}
