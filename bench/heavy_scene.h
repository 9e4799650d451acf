// The heaviest scene of play, shared by the frame benchmarks: level 3 past 120 s with Blood
// Pressure, DOUBLE DAMAGE, UNHARMABLE and Perfect Shooter on, every pool active, an explosion
// running and the gun firing. It is built by playing: the real asset load from the run directory,
// a new game, then the real frame steps on a virtual 16 ms clock with a simple player (fires
// standing still, reloads when empty, steers under the lowest white cell) until level 3 is 120 s
// old. Then the modes are switched on through their own triggers (an oil count at the DOUBLE
// DAMAGE need, ten syringes, a syringe meeting an oil drop) and one frame runs to start them.
#pragma once

#include "system/frame_pacing.h"
#include "system/platform.h"
#include "world/game_state.h"

#include <cstdint>
#include <functional>
#include <memory>

// The virtual clock the scene is played on; a benchmark may move it itself.
extern std::uint32_t virtualNow;

// A platform without window, drawing log or sleeping, on the virtual clock.
const PlatformBackend& virtualPlatform();
// The same platform functions as `platform`, but the clock, the sleep and the swap: those of the
// virtual clock, so that a real window stays while the scene is played to.
PlatformBackend onVirtualClock(const PlatformBackend& platform);

// Loads the assets from the working directory and plays to the scene, on the platform installed
// (which must run on the virtual clock); sound must be initialised. afterLoad runs between the
// asset load and the play.
std::unique_ptr<GameState> playToHeaviestScene(const std::function<void()>& afterLoad = {});
// Whether a state holds everything the scene must.
bool isHeaviestScene(const GameState& state);
// One game frame as the game loop runs it between the camera and the swap: the shake, then the
// frame's steps.
void runSceneFrame(GameState& state);
