// The robot player's choice of keys for a frame of play, from the game's state alone: shared by
// the robot on the fake platform and the scripted host's games (tests/server).
#pragma once

#include "world/game_state.h"

struct RobotKeys {
    bool fire = false;
    bool reload = false;
    bool left = false;
    bool right = false;
};

// Fires standing still, reloads when the gun is empty, steers under the lowest white cell and out
// of the way of red cells, until level 3, where it seeks the red cells out.
RobotKeys robotKeys(const GameState& state);
