/*
 * Defines the logging category under which the G-code reader logs, such as its unit switches.
 */
#include "gcode/GCodeLog.h"

// Qt logging rules can filter these messages by the name "kestrow.gcode".
Q_LOGGING_CATEGORY(lcGCode, "kestrow.gcode")
