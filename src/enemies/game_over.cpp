#include "enemies/game_over.h"

#include "enemies/stage_clock.h"
#include "scores/high_scores.h"
#include "system/frame_pacing.h"
#include "system/screen_shake.h"
#include "system/window.h"
#include "world/backgrounds.h"

namespace {

constexpr std::uint32_t dyingLength = 5000;

// One frame of the dying sequence: the backgrounds and the stricken virus, nothing else. No
// window messages are handled; keys pressed meanwhile wait for the menu.
void runDyingFrame(GameState& state) {
    const std::uint32_t frameStart = pacingTime();
    beginFrame();
    if (state.loop.shakeActive) {
        applyScreenShake(state.loop.shakeAmplitude);
    }
    World& world = state.world;
    drawBackgrounds(world);
    scrollSprite(world.scrollingBackground);
    morphInto(world.player, world.dyingLook);
    updateByKind(world.player);
    drawSprite(world.player);
    // The shake starts from nothing and grows every frame.
    state.loop.shakeActive = true;
    state.loop.shakeAmplitude += 0.001f;
    swapFrameBuffers();
    paceFrame(frameStart);
}

} // namespace

void endGame(GameState& state) {
    recordHighScore(state.scores, state.menu.playerName, state.world.player.score);
    LoopState& loop = state.loop;
    const std::uint32_t dyingStart = currentTime();
    loop.shakeAmplitude = 0;
    while (loop.leaveGame == 0) {
        runDyingFrame(state);
        if (millisecondsSince(dyingStart) > dyingLength) {
            loop.leaveGame = 1;
        }
    }
    loop.shakeActive = false;
    loop.menuScreen = 3;
    loop.menuSelection = 0;
    loop.gameInProgress = false;
    loop.leaveGame = 1;
}
