// Coordinates and offsets: renaming the present location and placing the job's origin.

#include "controller/ControlPanelCommands.h"

#include "core/CommandStack.h"
#include "core/HandleEvents.h"

// Both methods send a zero-padded axis block to the controller only when the request differs from
// what is in force, checking the fourth axis only when AAxisOn, and try the call once more if it
// returns nonzero. setPosition compares against the position CommandStack reports. setOffset
// compares against gCodeStartingPoint and, on success, stores the offset in runOffset and
// gCodeStartingPoint.
void TControlPanelCommands::setPosition(const TAxes &position)
{
    const TAxes present = CommandStack->getPosition();
    const bool differs = present[0] != position[0] || present[1] != position[1] || present[2] != position[2]
                         || (AAxisOn && present[3] != position[3]);
    if (differs) {
        const TGCodeAxes block = padAxesWithZero(position);
        int32_t result = drovoApiSetPosition(block.data());
        if (result != 0)
            result = drovoApiSetPosition(block.data());
        // Only a successful call clears the touch-plate prompt; two failures leave it set.
        if (result == 0)
            PromptToDetectTouchplate = false;
    }
}

void TControlPanelCommands::setOffset(const TAxes &offset)
{
    if (offset[0] == gCodeStartingPoint[0] && offset[1] == gCodeStartingPoint[1] && offset[2] == gCodeStartingPoint[2]
        && (!AAxisOn || offset[3] == gCodeStartingPoint[3]))
        return;
    const TGCodeAxes block = padAxesWithZero(offset);
    int32_t result = drovoApiSetGCodeStartingPoint(block.data());
    if (result != 0) {
        // Unlike setPosition, this retry comes after handleEvents(3) rather than at once.
        handleEvents(3);
        result = drovoApiSetGCodeStartingPoint(block.data());
    }
    // After two failures nothing is recorded, so runOffset and gCodeStartingPoint keep their old
    // values.
    if (result != 0)
        return;
    runOffset = offset;
    CommandStack->updateStatus();
    gCodeStartingPoint = runOffset;
    PromptToLoadFile = true;
}

