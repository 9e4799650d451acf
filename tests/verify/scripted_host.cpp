/*
 * Runs the game without a window on a headless platform backend whose callbacks all read or write
 * one shared ScriptedHost. peek drains the host's message queue, clock and sleep work on its
 * virtual time, and swap counts frames, adds a millisecond and hands the host and the current game
 * state to the script. startScriptedHost resets the host and returns the callback table.
 * recordScriptedRunHere then sets the seed, the window-change answer and the script, starts
 * recording, runs the program to its end and returns the replay file with the highest game number.
 * ScratchFolder gives recordScriptedRun a temporary working directory of its own.
 */
#include "verify/scripted_host.h"

#include "game/main_loop.h"
#include "game/replays.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/replay_store.h"
#include "system/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// One host for the whole process: the backend's free functions take no context, so they all reach
// it here, and startScriptedHost overwrites it with a fresh value.
ScriptedHost host;
// Set only while runProgram runs inside recordScriptedRunHere, so the script is never shown a game
// state outside that run.
const GameState* scriptedState = nullptr;

WindowResult openWindow(int, int, bool) {
    return WindowResult::ok;
}
WindowResult changeWindow(int, int, bool) {
    // Returns the answer the test chose, so a refused display mode can be scripted into a run.
    return host.changeResult;
}
bool swapInterval(int) {
    return true;
}
void closeWindow(bool) {}
// Messages come out in the order they were queued; an empty queue reports no message, and the game
// then goes on with its frame.
bool peek(WindowMessage& message) {
    if (host.queue.empty()) {
        return false;
    }
    message = host.queue.front();
    host.queue.pop_front();
    return true;
}
// A quit goes behind any messages already waiting, so the game sees them first.
void postQuit(std::uint32_t code) {
    host.queue.push_back(WindowMessage{MessageKind::quit, code});
}
void box(const char*, const char*, BoxIcon) {}
std::uint32_t clock() {
    // With no clockReading the game reads virtual time directly; a script can install one to give
    // the game a clock of another rate, or one that jumps.
    return host.clockReading ? host.clockReading(host.now) : host.now;
}
void sleep(std::uint32_t milliseconds) {
    // Besides swap, sleep is the only thing that moves virtual time, so the game's frame pacing
    // costs no real time.
    host.now += milliseconds;
}
void swap() {
    host.swaps += 1;
    host.now += 1; // a frame's work
    // The swap count is raised before the script runs, so on the first swap the script sees swaps
    // == 1.
    if (host.onSwap && scriptedState != nullptr) {
        host.onSwap(host, *scriptedState);
    }
    // A script that never ends the game would loop forever; after two million swaps the process
    // aborts, so the test fails instead of hanging.
    if (host.swaps > 2'000'000) {
        std::abort();
    }
}
void exitNow(int) {
    std::abort();
}
void loopChanged(ActiveLoop) {}
std::uint32_t seed() {
    return host.seed;
}

// Aggregate initialisation follows PlatformBackend's field order, so each entry has to stay in its
// place; the null entries are callbacks this host leaves unset.
const PlatformBackend backend{
    openWindow, changeWindow, swapInterval, closeWindow, peek,    postQuit, box,     clock,   sleep,
    swap,       exitNow,      nullptr,      loopChanged, nullptr, nullptr,  nullptr, nullptr, seed};

} // namespace

// previous is captured in the initialiser, before the directory changes, so the destructor can
// return to it. mkdtemp rewrites the trailing XXXXXX in place, which is why it is given the
// string's own buffer.
ScratchFolder::ScratchFolder() : previous(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hemorune-verify-XXXXXX").string();
    path = mkdtemp(pattern.data());
    std::filesystem::current_path(path);
}

// The error_code overloads do not throw, as a destructor must not. The directory is left before it
// is removed.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(path, ignored);
}

void setScriptedState(const GameState* state) {
    scriptedState = state;
}

ScriptedHost& scriptedHost() {
    return host;
}

const PlatformBackend& startScriptedHost() {
    // Every field goes back to its default: now at 5000, seed 1, an empty queue, no script and no
    // clock function. A second run in the same process therefore sees nothing left over from the
    // first.
    host = ScriptedHost{};
    return backend;
}

void pressOn(ScriptedHost& scripted, int key) {
    scripted.queue.push_back(WindowMessage{MessageKind::keyDown, static_cast<std::uint32_t>(key)});
}

void releaseOn(ScriptedHost& scripted, int key) {
    scripted.queue.push_back(WindowMessage{MessageKind::keyUp, static_cast<std::uint32_t>(key)});
}

std::vector<std::uint8_t>
recordScriptedRun(ReplayProgram program, std::uint32_t seed,
                  std::function<void(ScriptedHost&, const GameState&)> script,
                  WindowResult changeResult) {
    const ScratchFolder folder;
    return recordScriptedRunHere(program, seed, std::move(script), changeResult);
}

std::vector<std::uint8_t>
recordScriptedRunHere(ReplayProgram program, std::uint32_t seed,
                      std::function<void(ScriptedHost&, const GameState&)> script,
                      WindowResult changeResult) {
    const PlatformBackend& scripted = startScriptedHost();
    host.seed = seed;
    host.changeResult = changeResult;
    host.onSwap = std::move(script);
    // Keys still held at the end of an earlier run would otherwise read as down from the first
    // frame.
    keyState.fill(0);
    const bool wide = program == ReplayProgram::hemoruneWide;
    // Volumes at 50, full screen on, and a larger screen size for the wide program. The replay's
    // start block below copies the same size, so the header and the settings agree.
    gameSettings = GameSettings{50, 50, true, wide ? 800 : 600, wide ? 1280 : 800};
    f2EndsGame = wide;
    ReplayStart start;
    start.fullScreen = true;
    start.width = static_cast<std::uint16_t>(gameSettings.screenWidth);
    start.height = static_cast<std::uint16_t>(gameSettings.screenHeight);
    start.musicVolume = 50;
    start.effectsVolume = 50;
    // Recording starts before the game state exists, so the journal holds the backend's answers
    // from the program's first call.
    startRecording(scripted, program, start);
    auto state = std::make_unique<GameState>();
    scriptedState = state.get();
    runProgram(*state);
    scriptedState = nullptr;
    // The newest replay: names sort by time, and in one second by the game's end.
    std::vector<std::uint8_t> bytes;
    // With >=, a replay with game number 0 is still taken, and among files with the same number
    // the one read last wins.
    std::uint32_t newestGame = 0;
    std::error_code noFolder;
    // A missing replay folder reports through noFolder instead of throwing; the loop then runs
    // zero times and an empty vector is returned.
    for (const auto& entry : std::filesystem::directory_iterator(replayFolder, noFolder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
        // Files that fail to decode are skipped, and so are any other files in the folder.
        const ReplayRead read = decodeReplay(file);
        if (read.ok && read.replay.gameNumber >= newestGame) {
            newestGame = read.replay.gameNumber;
            bytes = std::move(file);
        }
    }
    return bytes;
}
