// What play's first frames would otherwise make in the middle of play, made beforehand in the menu,
// one piece a frame so that no menu frame runs long: the static background's pictures for the
// gun's shake, the rasteriser's shaders for play's sprites and the font's glyphs for play's texts.
#pragma once

#include "world/game_state.h"

// Called before a menu frame's clear while play is not all prepared for the current window: makes
// the next piece, drawing onto the window the frame then clears. False once everything is made.
bool prepareNextForPlay(GameState& state);
