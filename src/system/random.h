// The game's own random generator: every random choice of play comes from here, never from the C
// library. It gives the sequence glibc's rand() gives for the same seed (its additive feedback
// generator), so that the desktop plays as it always did and every build, the browser's included,
// draws the same numbers: a replay holds only the seed.
#pragma once

#include <array>
#include <cstdint>

// The largest number randomNumber gives, as glibc's RAND_MAX.
constexpr std::int32_t randomMax = 2147483647;

// The whole state of the generator: a replay's re-run checks it with the rest of the game.
struct RandomState {
    std::array<std::int32_t, 31> table{};
    std::int32_t front = 3;
    std::int32_t rear = 0;
};

// Called once by start-up (and by tests that want a known sequence); glibc treats seed 0 as 1.
void seedRandom(std::uint32_t seed);
// The next number, 0 to randomMax.
std::int32_t randomNumber();
// The generator as it stands, for the state's checksum.
const RandomState& randomState();
