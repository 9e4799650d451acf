// Every game kept as a replay (the journal of the run up to its end), and the end of a replay
// being played back. The loops call these at the moments a game starts, takes over, gives up the
// loop and ends; a recording run then keeps the replay, a playback compares its end with the
// recorded one.
#pragma once

#include "system/replay_file.h"
#include "world/game_state.h"

#include <string>

// Called at the end of start-up: the journal checks this state every framesPerCheck frames.
void checkStateInJournal(const GameState& state);

// Called when a new game has started (its stage clock set).
void noteGameStarted(GameState& state);
// Called when the game loop takes over, and when it gives up (to the menu or at a game's end).
void noteGameEntered(GameState& state);
void noteGameLeft(GameState& state);
// Called when a game ends: by its death (the dying sequence over), by Escape, or unfinished when
// the program shuts down while it waits in the menu.
void noteGameEnded(GameState& state, GameEnd end);

// The kept game's figures as they stand.
ReplayResult gameResult(const GameState& state);

// What a playback found at the kept game's end: whether it got there and the figures the re-run
// gave there (the playback's status tells whether the journal was used up exactly).
struct PlaybackEnd {
    bool reached = false;
    bool matches = false; // figures, name and kind of end as recorded
    ReplayResult result;
    std::string playerName;
};
const PlaybackEnd& playbackEnd();
void forgetPlaybackEnd();

// Called by the entry point of a program that watches a replay: what it prints at the end.
void setWatchedFileName(const std::string& name);
// Called by that entry point when the program ended before the kept game did: the replay did
// not play back. Shows why and ends the process with the verifier's status.
[[noreturn]] void endWatchUnfinished();

// Given to the journal by a program that watches a replay: the line over each shown frame, and the
// silence when the speed leaves 1x.
void drawWatchOverlay(int speedStep, bool paused);
void silenceWatch();

// "exact: hemorune-wide score 1250 level 3 frames 15873 time 4:14 check 5f3a09c1"
std::string exactText(ReplayProgram program, const ReplayResult& result);
