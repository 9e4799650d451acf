// The game frame in its one order, and what starts and ends a game.
#pragma once

#include "world/game_state.h"

#include <array>

// One step of the game frame, named for the benchmark that times the frame step by step.
struct FrameStep {
    const char* name;
    void (*run)(GameState& state);
};

// The steps of one game frame in their one order, after the camera and the shake.
extern const std::array<FrameStep, 16> gameFrameSteps;

// Runs the steps in order.
void runGameFrame(GameState& state);
// The new-game settings: intro music, stage clock, player values, resting look.
void startNewGame(GameState& state);
// After the frame: health below 1 ends the game.
void endGameIfOver(GameState& state);
// Leaving the game loop stops the level music and the late-level music.
void stopGameMusic(GameState& state);
