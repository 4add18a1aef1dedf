/*
 * Holds the start-up environment, an optional view and optional machine dialogs, and formats
 * durations for display.
 */
#include "controller/ControlPanelContext.h"

#include "controller/NullControlPanelView.h"
#include "controller/SleepInhibitor.h"
#include "core/CommandStack.h"
#include "core/Exceptions.h"
#include "controller/MachineDialogs.h"
#include "settings/PreferencesObject.h"

ControlPanelContext::ControlPanelContext(Environment environment, ControlPanelView *view,
                                         std::unique_ptr<MachineDialogs> machineDialogs)
    : m_environment(std::move(environment))
    , m_view(view)
    , m_machineDialogs(std::move(machineDialogs)) {}

ControlPanelContext::~ControlPanelContext() = default;

ControlPanelView *ControlPanelContext::view() const {
    // Callers never receive null: without a view they get the shared null view.
    return m_view ? m_view : &NullControlPanelView::instance();
}

MachineDialogs &ControlPanelContext::machineDialogs() const {
    // Operations needing machine dialogs fail here with an Exception, rather than dereferencing
    // null.
    if (!m_machineDialogs)
        throw Exception(QStringLiteral("This operation needs a window the program was started without."));
    return *m_machineDialogs;
}

QString ControlPanelContext::FormatDuration(int32_t seconds) {
    const int32_t hours = seconds / 3600;
    const int32_t minutes = (seconds / 60) % 60;
    const int32_t rest = seconds % 60;
    // Worked example: 125 s gives " 02:05"; 3725 s gives hours 1, minutes 2, rest 5, so "
    // 1:02:05". Both forms start with a space, and hours are not padded.
    if (hours == 0)
        return QStringLiteral(" %1:%2")
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral(" %1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}
