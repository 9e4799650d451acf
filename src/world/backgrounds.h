// The backgrounds, drawn first in every frame: the two of play (also in the dying sequence) and
// the menu's.
#pragma once

#include "world/game_state.h"

// The scrolling background (which slides down and wraps), then the static one behind it.
void drawBackgrounds(World& world);

// The menu's background, the first thing of a menu frame.
void drawBackdrop(GameObject& picture);
