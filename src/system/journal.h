// The run's journal: everything that enters the program and reaches the game's state (the random
// generator's seed, every message the loops take, every reading of the game's clock, what each
// change of the window gave) passes through here. Recording, it is kept, with a checksum of the
// state every framesPerCheck frames; played back, it answers the program instead of the platform,
// so the program plays the recorded run again exactly. The journal wraps the platform backend:
// what only paces frames or shows them (sleeps, swaps, pacingTime) is not journaled.
#pragma once

#include "system/platform.h"
#include "system/replay_file.h"

#include <cstdint>
#include <string>

inline constexpr std::uint32_t framesPerCheck = 60;

// Called by the entry point before start-up: from now on the journal records what `inner`
// answers. `start` holds the settings the run starts with (its seed is taken when start-up asks).
void startRecording(const PlatformBackend& inner, ReplayProgram program, const ReplayStart& start);
bool journalRecording();
// The replay of the run up to now (the program, the start, the counts and the coded journal);
// the caller adds what the kept game ended with. False when the journal no longer holds the whole
// run: longer than a replay may be.
bool takeJournal(Replay& replay);

// The game's checksum of its state, taken every framesPerCheck frames (set once by the game).
void setJournalCheck(std::uint32_t (*check)());
// Frames drawn since the program started (buffer swaps).
std::uint32_t journalFrames();
// The last reading of the game's clock.
std::uint32_t lastJournalTime();

enum class PlaybackState { running, finished, desync };

struct PlaybackStatus {
    PlaybackState state = PlaybackState::running;
    // For a desync: the last frame whose checksum matched the recording (0: none yet) and the
    // frame where the re-run was found to differ.
    std::uint32_t lastGoodFrame = 0;
    std::uint32_t badFrame = 0;
};

// Watching a replay in a window: the speed as a power of two (-2 is a quarter, 4 is 16 times),
// the window's size, and what the game draws over a shown frame and does when the sound must stop.
struct WatchSettings {
    int speedStep = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    void (*drawOverlay)(int speedStep, bool paused) = nullptr;
    void (*silence)() = nullptr;
};

inline constexpr int slowestSpeedStep = -2;
inline constexpr int fastestSpeedStep = 4;

// Plays the replay's journal back from the program's start. With no `inner` backend the program
// re-runs with nothing to show (the verifier); with one (and `watch`), the kept game is shown in a
// window of its own while what came before it runs unseen, and the watcher's keys (Space, Left,
// Right, Escape) act on the playback, never on the game. The replay must outlive the playback.
void startPlayback(const Replay& replay, const PlatformBackend* inner, const WatchSettings* watch);
bool journalPlayingBack();
bool journalWatching();
// The replay being played back (null when none).
const Replay* playbackReplay();
// The size of the window a replay is watched in: false when none is being watched.
bool watchWindowSize(int& width, int& height);
// Called when the re-run reaches the kept game's end: the journal must have been used up exactly,
// else the re-run went another way. From then on (and after a desync) the playback winds the
// program down: the queue holds quits, the clock races on.
void finishPlayback();
const PlaybackStatus& playbackStatus();

// How the recorded clock ran in a playback: its first and last readings inside the kept game with
// the frames they were read at, and whether any reading of the run came before the one before it.
// Every frame of the game waits for 16 ms of this clock, so a recording whose clock gave less
// (or went back) was not made by the game at its pace; a slower machine gives more.
struct ClockPace {
    std::uint32_t readings = 0; // inside the kept game
    std::uint32_t firstTime = 0;
    std::uint32_t firstFrame = 0;
    std::uint32_t lastTime = 0;
    std::uint32_t lastFrame = 0;
    bool wentBack = false;
};
const ClockPace& playbackClockPace();
// "desync between frames 2040 and 2100"
std::string desyncText(const PlaybackStatus& status);
