// The 16 ms frame: every loop of the game, and the dying sequence, ends its frame here.
#pragma once

#include <cstdint>

// The game's pace: every frame lasts at least this long on the game's clock.
inline constexpr std::uint32_t frameMilliseconds = 16;

// Called after the buffer swap: sleeps the rest of a 16 ms frame that began at frameStart (a
// reading of pacingTime). A frame with no time left only yields to the host, so that the
// browser's page gets its turn every frame.
void paceFrame(std::uint32_t frameStart);
