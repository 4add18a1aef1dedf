// Running a job on the controller: the run task and what reaches it while it waits — pause,
// continue, tool changes, stops — plus the router output and the feed-rate override.

#include "controller/ControlPanelCommands.h"

#include "app/ControlPanelForm.h"
#include "core/CommandStack.h"
#include "core/Dialogs.h"
#include "core/Exceptions.h"
#include "core/HandleEvents.h"

// Moves the form's cursor to Continue and stops the job stopwatch, then queues a soft stop request
// on the command stack. The form calls are skipped when no form is attached, but the stop is still
// queued.
void TControlPanelCommands::PerformPause()
{
    if (m_form) {
        m_form->moveCursorToContinue();
        m_form->stopJobStopwatch();
    }
    CommandStack->RunCommand([this] { CommandStack->RequestSoftStop(); });
}

// Lets events run and restarts the stopwatch before touching the paused command, so the form is
// already in its running look when that command wakes.
void TControlPanelCommands::ContinueButtonClickTask()
{
    if (m_form)
        m_form->moveCursorToPause();
    CommandStack->updateStatus();
    handleEvents(3);
    if (m_form)
        m_form->startJobStopwatch();
    // Only the state directly under the present command is checked; when it is not Paused (nothing
    // was paused, say), this click changes only the form.
    TCommandState *paused = CommandStack->UnderCommandState();
    if (paused != nullptr && paused->State == TCommandState::Paused)
        paused->State = TCommandState::ContinueRequested;
}

void TControlPanelCommands::PerformStop()
{
    StopTouchPlate = true;
    CommandStack->RunCommand([this] { CommandStack->RequestHardStop(); });
}

// An emergency stop is exactly the ordinary stop.
void TControlPanelCommands::CncEStop()
{
    PerformStop();
}

// Clears every stop condition. A result of -1 gets one retry after events have run; true unless
// that retry also returns -1.
bool TControlPanelCommands::setStopMode()
{
    int32_t result = drovoApiSetStopModeNone();
    if (result == -1) {
        handleEvents(3);
        result = drovoApiSetStopModeNone();
    }
    return result != -1;
}

// The same single retry as the call above, with one mask per entry of the six and 0 as the second
// argument.
bool TControlPanelCommands::setStopMode(const std::array<int32_t, 6> &stopMasks)
{
    int32_t result = drovoApiSetStopMode(stopMasks.data(), 0);
    if (result == -1) {
        handleEvents(3);
        result = drovoApiSetStopMode(stopMasks.data(), 0);
    }
    return result != -1;
}

// Any nonzero result gets one immediate retry, and the second result is returned.
int32_t TControlPanelCommands::setFeedRateOverride(int32_t percent)
{
    int32_t result = drovoApiSetFeedRateOverride(percent);
    if (result != 0)
        result = drovoApiSetFeedRateOverride(percent);
    // The label follows the controller's word, which arrives with the next status read.
    if (m_form)
        m_form->setFeedRateLabel(QString::number(CommandStack->Status.FeedRateOverride) + QStringLiteral("%"));
    return result;
}

int32_t TControlPanelCommands::setFeedRateOverride()
{
    // The slider position counts down from 100: position 0 gives 100%, position 25 gives 75%. With
    // no form it gives 100%.
    return setFeedRateOverride(100 - (m_form ? m_form->feedRateSliderPosition() : 0));
}

// A higher slider position means a lower override: position 10 becomes 11, giving 89%.
void TControlPanelCommands::AdjustFeedRateOverrideDec()
{
    if (m_form)
        m_form->setFeedRateSliderPosition(m_form->feedRateSliderPosition() + 1);
    setFeedRateOverride();
}

// A lower slider position means a higher override: position 10 becomes 9, giving 91%.
void TControlPanelCommands::AdjustFeedRateOverrideInc()
{
    if (m_form)
        m_form->setFeedRateSliderPosition(m_form->feedRateSliderPosition() - 1);
    setFeedRateOverride();
}
