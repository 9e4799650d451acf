// The version of the rules of play. Raised with any change that makes a recorded run play another
// way (a rule, a constant, the order of the frame's steps or of its random draws): a replay of
// another version is refused, never played wrongly. tests/replays/golden.hemorune-replay is then
// recorded again in the same change.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t rulesVersion = 1;
