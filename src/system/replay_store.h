// Where the replays of the games played are kept: on the desktop the folder "replays" beside
// "hiscore.txt" (replay_store_desktop.cpp), in the browser the page's storage, with the page's
// offer to download or watch it (replay_store_browser.cpp).
#pragma once

#include "system/replay_file.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* replayFolder = "replays";
inline constexpr const char* replayExtension = ".hemorune-replay";
// Kept on the desktop: the newest ones, and the best of each program.
inline constexpr std::size_t replaysKeptNewest = 50;
inline constexpr std::size_t replaysKeptBest = 9;

struct KeptReplay {
    std::string name; // "20261214-031502-hemorune-1250.hemorune-replay"
    ReplayProgram program = ReplayProgram::hemorune;
    std::int32_t score = 0;
    GameEnd end = GameEnd::died;
};

// Keeps the file in one step (never half written). A place that cannot take it loses nothing else
// of the game: stderr says so, once a run.
void keepReplay(const KeptReplay& replay, const std::vector<std::uint8_t>& bytes);
