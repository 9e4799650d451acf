#include "game/game_frame.h"

#include "enemies/bonuses.h"
#include "enemies/bubbles.h"
#include "enemies/cells.h"
#include "enemies/explosion.h"
#include "enemies/game_over.h"
#include "enemies/hits.h"
#include "enemies/levels.h"
#include "game/replays.h"
#include "player/hud.h"
#include "player/movement.h"
#include "player/weapon.h"
#include "system/key_state.h"
#include "system/settings.h"
#include "world/backgrounds.h"

namespace {

// Clips of the static background, the music object.
constexpr int musicLevel = 0;
constexpr int musicLateLevel = 1;
constexpr int musicIntro = 2;

// The mode texts and their clocks, in their fixed order.
void showModeTexts(GameState& state) {
    runPerfectShooter(state);
    showDoubleDamageText(state);
    runUnharmable(state);
    runBloodPressure(state);
}

// The scrolling background slides down a step each frame it is drawn.
void showBackgrounds(GameState& state) {
    drawBackgrounds(state.world);
    scrollSprite(state.world.scrollingBackground);
}

void drawPlayer(GameState& state) {
    drawSprite(state.world.player);
}

} // namespace

const std::array<FrameStep, 16> gameFrameSteps = {{
    {"backgrounds", showBackgrounds},
    {"reload", runReload},
    {"mode texts", showModeTexts},
    {"bubbles", updateBubbles},
    {"explosion", drawExplosion},
    {"gauges", updateGauges},
    {"halves", updateHalves},
    {"level", updateLevel},
    {"counters", [](GameState& state) { drawCounters(state); }},
    {"red cells", updateRedCells},
    {"white cells", updateWhiteCells},
    {"player movement", movePlayer},
    {"weapon", runWeapon},
    {"cell health bar", updateCellHealthBar},
    {"player", drawPlayer},
    {"score", [](GameState& state) { drawScore(state); }},
}};

void runGameFrame(GameState& state) {
    for (const FrameStep& step : gameFrameSteps) {
        step.run(state);
    }
}

void startNewGame(GameState& state) {
    playSound(state.world.staticBackground.sounds[musicIntro]);
    state.play.levelStartTime = currentTime();
    startPlayerForNewGame(state);
    // A level bonus is paid only in the game that earned it.
    state.play.hardRockinPlayed = false;
    state.play.beatmachineEarned = false;
}

void endGameIfOver(GameState& state) {
    // The widescreen build lets F2 end the game as if the virus had died.
    const bool endedByF2 = f2EndsGame && keyState[vkF2] != 0;
    if (endedByF2) {
        state.world.player.health = 0;
    }
    if (state.world.player.health < 1) {
        endGame(state);
        noteGameEnded(state, endedByF2 ? GameEnd::f2 : GameEnd::died);
    }
}

void stopGameMusic(GameState& state) {
    stopSound(state.world.staticBackground.sounds[musicLevel]);
    stopSound(state.world.staticBackground.sounds[musicLateLevel]);
}
