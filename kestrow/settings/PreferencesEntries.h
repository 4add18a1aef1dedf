#pragma once

// The preferences dialog's controls as the operator left them: box texts as typed, so that an
// empty box can mean "the default" and a box that holds no number can be refused at save.

#include "settings/HotKeysRec.h"
#include "settings/PreferencesTypes.h"

#include "gcode/UnitSize.h"

#include <QString>

#include <cstdint>

struct PreferencesEntries {
    // General
    TUnitSize unit = UsInches;
    QString stepInches;
    QString stepMillimetres;
    int32_t colorArc = 0;
    int32_t colorLine = 0;
    QString touchPlateThickness;
    QString safeHeightUp;
    QString gridLineSpacing;
    QString probeMaxTravel;
    bool startupLastFilePrompt = true;
    bool secondClickToMaterial = true;
    bool pauseCanContinue = false;
    bool mouseMovesOn = true;
    bool multiformDocking = true;
    bool showUpdatePromptOnStart = true;

    // Hot Keys: the whole record, so that the fields without a row travel through unchanged.
    THotKeysRec hotKeys;

    // A|4th Axis
    QString stepAAxis;
    QString safeHeightAAxis;
    QString latheChuckRadius;
    QString latheDistanceToCutPoint;
    QString latheChuckRadius2;
    QString latheCutDepthOffset;
    QString routerMountPosition;
    QString latheSide;
    // Empty when no item is selected.
    QString latheAlignment;
    bool aAxisMirrorImage = false;

    // Virtual: TheMaterial, TheImage, or CollectionOff when neither choice is selected and shown.
    TVirtualZone collectionArea = TheImage;
    QString borderSize;
    QString virtualCutDepthOffset;
    bool virtualPrompt = true;
    int32_t virtualLimit = 0;
};
