#pragma once

// The enumerations the preferences hold or derive.

#include <cstdint>

// Where virtual-table points are collected.
enum TVirtualZone : int32_t {
    CollectionOff = -1,
    TheMaterial = 1,
    TheImage = 2,
};

// How the rotary axis and the router are mounted together.
enum TMountPosition : int32_t {
    UnMounted = 0,
    MountedSidewaysLatheOnLeft = 1,
    MountedSidewaysLatheOnRight = 2,
    MountedUprightLatheOnDeckAlongX = 3,
    MountedUprightLatheOnDeckAlongY = 4,
};

enum TRouterPosition : int32_t {
    NoRouter = 0,
    MountedSideways = 1,
    MountedUpright = 2,
};
