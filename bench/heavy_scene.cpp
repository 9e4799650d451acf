/*
 * Plays a fresh game on a virtual clock until it reaches the heaviest scene, then hands the state
 * back for timing. The stub platform reads the time from virtualNow, and its sleep only adds to
 * it, so frame pacing never blocks while the clock still moves. Each frame of the play loop sets
 * the keys through steer, runs runSceneFrame, then advances virtualNow by frameMilliseconds. The
 * order matters: the seed comes first, then the asset load, then afterLoad, then a new game.
 */
#include "heavy_scene.h"

#include "enemies/bonuses.h"
#include "game/game_frame.h"
#include "support/explosion_trigger.h"
#include "system/key_state.h"
#include "system/random.h"
#include "system/screen_shake.h"
#include "world/game_assets.h"

#include <cstdio>
#include <cstdlib>

// Shared with the benchmarks. It starts at 1000 and only grows, through sleep and the play loop.
std::uint32_t virtualNow = 1000;

namespace {

WindowResult openWindow(int, int, bool) {
    return WindowResult::ok;
}
bool setSwapInterval(int) {
    return false;
}
void closeWindow(bool) {}
bool peekMessage(WindowMessage&) {
    return false;
}
void postQuit(std::uint32_t) {}
void messageBox(const char* text, const char* caption, BoxIcon) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
std::uint32_t clock() {
    return virtualNow;
}
// Adds the requested time instead of waiting. A pacing sleep of, say, 10 ms returns at once with
// virtualNow 10 higher.
void sleep(std::uint32_t milliseconds) {
    virtualNow += milliseconds;
}
void swap() {}
void loopChanged(ActiveLoop) {}
void exitNow(int status) {
    std::fprintf(stderr, "bench: the game ended the process with status %d\n", status);
    std::exit(status);
}

void setKey(int key, bool down) {
    keyState[key] = down ? 1 : 0;
}

// Fires standing still, reloads when empty, steers under the lowest white cell.
void steer(const GameState& state) {
    const GameObject& player = state.world.player;
    float target = player.x;
    // Cells at y 10 or more are never chosen. When no cell qualifies, the target stays at player.x
    // and the player stands still.
    float lowest = 10.0f;
    for (std::int32_t i = 0; i < state.play.whiteCellCount; ++i) {
        const GameObject& cell = state.world.whiteCells[i];
        if (cell.visible && cell.health >= 0 && cell.y > player.y + 1.0f && cell.y < lowest) {
            lowest = cell.y;
            target = cell.x;
        }
    }
    // A dead band of 0.1: a target at 2.05 with the player at 2.0 presses neither key, so the
    // player fires.
    const bool left = target < player.x - 0.1f;
    const bool right = target > player.x + 0.1f;
    setKey(vkLeft, left);
    setKey(vkRight, right);
    setKey(vkControl, !left && !right && state.play.spread < 0.09f);
    setKey(vkShift, state.play.ammunition == 0);
}

bool heaviestStageReached(const GameState& state) {
    // A level that started at 5000 counts only once virtualNow passes 127000, that is 122 s later.
    return state.world.player.level == 3 && virtualNow - state.play.levelStartTime > 120000 + 2000;
}

} // namespace

const PlatformBackend& virtualPlatform() {
    static const PlatformBackend backend{
        openWindow,  openWindow, setSwapInterval, closeWindow, peekMessage, postQuit,
        messageBox,  clock,      sleep,           swap,        exitNow,     nullptr,
        loopChanged, nullptr,    nullptr,         nullptr,     nullptr,     nullptr};
    return backend;
}

// Every other function stays that of the given platform.
PlatformBackend onVirtualClock(const PlatformBackend& platform) {
    PlatformBackend backend = platform;
    backend.clock = clock;
    backend.sleep = sleep;
    backend.swap = swap;
    return backend;
}

void runSceneFrame(GameState& state) {
    if (state.loop.shakeActive) {
        applyScreenShake(state.loop.shakeAmplitude);
    }
    runGameFrame(state);
}

bool isHeaviestScene(const GameState& state) {
    return state.world.player.level == 3 && state.play.bloodPressureActive &&
           state.play.doubleDamageActive && state.world.explosion.visible &&
           state.play.whiteCellCount == 4 && state.play.redCellCount == 6 &&
           state.play.bubbleCount == 4;
}

std::unique_ptr<GameState> playToHeaviestScene(const std::function<void()>& afterLoad) {
    // The fixed seed makes every run play the same frames.
    seedRandom(2024);
    auto state = std::make_unique<GameState>();
    loadGameBackgrounds(state->world);
    loadGameAssets(*state);
    if (afterLoad) {
        afterLoad();
    }
    state->loop.shakeAmplitude = 0.03f;
    startNewGame(*state);
    state->loop.gameInProgress = true;

    std::uint64_t frames = 0;
    while (!heaviestStageReached(*state)) {
        steer(*state);
        runSceneFrame(*state);
        virtualNow += frameMilliseconds;
        // Nothing here ends the game: the player plays on whatever its health.
        if (++frames > 40'000) {
            std::fprintf(stderr, "bench: level %d after %llu frames, score %d\n",
                         state->world.player.level, static_cast<unsigned long long>(frames),
                         state->world.player.score);
            std::exit(1);
        }
    }
    GameState& s = *state;
    s.world.player.oilCount = s.play.doubleDamageOilNeeded;
    s.world.player.syringeCount = 10;
    startBloodPressure(s);
    startPerfectShooter(s);
    putSyringeOnOil(s);
    setKey(vkLeft, false);
    setKey(vkRight, false);
    setKey(vkShift, true); // the gun never runs dry
    setKey(vkControl, true);
    // With spread at 0 and the fire key held, the gun fires on every frame that follows.
    s.play.spread = 0;
    runSceneFrame(s); // starts the explosion and the modes
    // The caller's first timed frame then starts one frame later on the clock.
    virtualNow += frameMilliseconds;
    return state;
}
