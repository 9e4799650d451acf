// The explosion's own trigger set up in a game in progress, for the tests and benchmarks that
// need one on screen: the bubble pass that follows sets it off.
#pragma once

#include "world/game_state.h"

// A syringe and an oil drop meeting: the first two bubbles become the two pick-ups, burst and
// visible, at one place.
void putSyringeOnOil(GameState& state);
