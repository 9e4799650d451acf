// A platform for recording whole runs without a window, with the verifier's unseen drawing: a
// virtual clock that moves when the program sleeps, a queue of messages a script fills after each
// buffer swap. Runs recorded on it are small and fast to re-run.
#pragma once

#include "system/platform.h"
#include "system/replay_file.h"
#include "world/game_state.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

struct ScriptedHost {
    std::uint32_t now = 5000;
    std::uint32_t seed = 1;
    std::deque<WindowMessage> queue;
    std::uint64_t swaps = 0;
    WindowResult changeResult = WindowResult::ok;
    std::function<void(ScriptedHost&, const GameState&)> onSwap;
    // What the game's clock reads at virtual time `now` (unset: `now`): a clock of another rate,
    // or one that jumps. The game paces its frames by it, as by any clock.
    std::function<std::uint32_t(std::uint32_t now)> clockReading;
};

ScriptedHost& scriptedHost();
// The host's backend, reset; the journal records what it answers.
const PlatformBackend& startScriptedHost();

// The state the script is shown after each swap (null: the script is not called).
void setScriptedState(const GameState* state);

// A fresh folder, the working directory while it lives, removed after: where a recording run keeps
// its replays.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path previous;
    std::filesystem::path path;
};

void pressOn(ScriptedHost& host, int key);
void releaseOn(ScriptedHost& host, int key);

// Records a whole run of the program (program and its start settings as the real ones) on the
// scripted host in the working directory, the script acting after each swap; returns the replay of
// the last game that ended, as the bytes of its file (none when no replay could be kept).
std::vector<std::uint8_t>
recordScriptedRunHere(ReplayProgram program, std::uint32_t seed,
                      std::function<void(ScriptedHost&, const GameState&)> script,
                      WindowResult changeResult = WindowResult::ok);
// The same in a scratch folder of its own.
std::vector<std::uint8_t>
recordScriptedRun(ReplayProgram program, std::uint32_t seed,
                  std::function<void(ScriptedHost&, const GameState&)> script,
                  WindowResult changeResult = WindowResult::ok);
