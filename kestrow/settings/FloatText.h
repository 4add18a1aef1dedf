#pragma once

// Floats as the operator's setting writes them: the shortest general form up to 15 significant
// digits, the user's decimal separator, no grouping. getDouble reads them back under any setting.

#include <QString>

QString floatText(double value);
