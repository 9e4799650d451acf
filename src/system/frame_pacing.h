// The 16 ms frame: every loop of the game, and the dying sequence, ends its frame here.
#pragma once

#include <cstdint>

// Called after the buffer swap: sleeps the rest of a 16 ms frame that began at frameStart.
void paceFrame(std::uint32_t frameStart);
