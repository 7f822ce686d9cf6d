#pragma once
#include "record/rollout.h"

// The player's group in a staged rollout: the one kept in
// Bin\rolloutGroup.txt, or one drawn now from the system's random source and
// kept there. A group that cannot be drawn or kept leaves the player outside
// every stage for this run (otherwise a player whose Bin cannot be written
// would draw anew at every start and, sooner or later, land inside any
// stage); a diagnosis line says why, and so does one for a kept file that
// held no group.
PlayerGroup KeptRolloutGroup();
