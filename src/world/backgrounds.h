// The two backgrounds of play, drawn first in every game frame and in the dying sequence.
#pragma once

#include "world/game_state.h"

// The static background, then the scrolling one in front of it (which slides down and wraps).
// Nothing is ever drawn behind the static background, so it goes first with no depth test: the
// same pixels as drawing it behind the scrolling one, without the depth buffer's work.
void drawBackgrounds(World& world);

// A picture that fills the back of the scene (the menu's background) drawn with no depth test,
// for the same reason.
void drawBackdrop(GameObject& picture);
