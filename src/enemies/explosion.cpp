/*
 * Steps the explosion through its pictures while it runs, then hides it and winds the screen shake
 * down. The explosion runs only while its phase is below thirty and a slot is set. Drawing is kept
 * apart from stepping and only shows the look the steps left.
 */
#include "enemies/explosion.h"

namespace {

constexpr std::int32_t explosionSteps = 30;
constexpr std::int32_t stepsPerPicture = 3;

} // namespace

void stepExplosion(GameState& state) {
    GameObject& explosion = state.world.explosion;
    if (explosion.phase < explosionSteps && state.play.explosionSlot != -1) {
        // A new picture comes every third step, so phases 0 to 29 map to frames 0 to 9. Phase 9
        // morphs into frame 3, and phases 10 and 11 keep that frame.
        if (explosion.phase % stepsPerPicture == 0) {
            morphInto(explosion, state.world.explosionFrames[explosion.phase / stepsPerPicture]);
        }
        explosion.phase += 1;
        explosion.visible = true;
        // The scroll kind slides down each frame; each step puts it back in the middle.
        explosion.y = 0;
        return;
    }
    explosion.visible = false;
    if (state.loop.shakeAmplitude <= 0.03) {
        state.loop.shakeActive = false;
        state.play.shakeHold = false;
    } else {
        state.loop.shakeAmplitude -= 0.01f;
    }
}

void drawExplosion(GameState& state) {
    drawSprite(state.world.explosion);
    scrollSprite(state.world.explosion);
}
