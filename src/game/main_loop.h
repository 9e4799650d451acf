// The program's life: start-up, the outer loop alternating the menu loop and the game loop, and
// the orderly shut-down.
#pragma once

#include "world/game_state.h"

// The status of a program that Escape ended during play.
constexpr int escapeStatus = 1;

// Called by the entry point: runs the program and returns its exit status: the wParam of the last
// message the pumps took after the orderly shut-down, or escapeStatus when Escape ended play
// (state.loop.escaped; no shut-down step has run then, and the process must end at once).
int runProgram(GameState& state);

// The pieces of the loops, for tests.
void startUp(GameState& state);
// One menu-loop iteration; false when the program must shut down (quit seen in the pump).
bool runMenuIteration(GameState& state);
// True when the menu hands over to a game (Enter on Play).
bool menuStartsGame(const GameState& state);
void startOrResumeGame(GameState& state);
// One game-loop iteration; false when Escape has ended the program.
bool runGameIteration(GameState& state);
void leaveGameLoop(GameState& state);
void shutDown();
// The exit status of an orderly shut-down: 0 after Exit, else the code of the quit message.
int shutDownStatus(const LoopState& loop);

// Before each menu frame while play is not all prepared for this window: one more piece of it
// (game/play_preparation.h).
void preparePlay(GameState& state);

// The F1 box: the frame rate since the last reset, then the meter restarts.
void showFrameRateMeter(LoopState& loop);
// Counts a drawn frame for the meter.
void countFrame(LoopState& loop);
