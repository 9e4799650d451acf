// One number for the whole state of the game: a replay's journal holds it every so many frames,
// and its re-run must come to the same. It covers every value a rule of play reads or writes (the
// records and pools, the game-wide values, the loops' state, the menus' edits, the held keys and
// the random generator) and nothing of the machine: not the textures and sound clips the window
// and the sound system hand out, not the frame-rate meter, not what was read from files to show.
#pragma once

#include "world/game_state.h"

#include <cstdint>

std::uint32_t stateChecksum(const GameState& state);
