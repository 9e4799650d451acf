#include "game/main_loop.h"

#include "frontend/help_credits.h"
#include "frontend/main_menu.h"
#include "frontend/settings_screen.h"
#include "game/replays.h"
#include "game/startup_pictures.h"
#include "media/picture_prefetch.h"
#include "media/sound.h"
#include "player/weapon.h"
#include "system/host.h"
#include "system/random.h"
#include "system/startup_timings.h"
#include "system/window.h"
#include "world/game_assets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The picture workers of start-up (the host's default count). HEMORUNE_SERIAL_DECODE=1 reads every
// picture on the main thread at its turn, as before there were workers; HEMORUNE_PICTURE_WORKERS=N
// sets the count, for measurements.
int pictureWorkerCount() {
    const char* serial = std::getenv("HEMORUNE_SERIAL_DECODE");
    if (serial != nullptr && std::strcmp(serial, "1") == 0) {
        return 0;
    }
    const char* chosen = std::getenv("HEMORUNE_PICTURE_WORKERS");
    if (chosen != nullptr && *chosen != '\0') {
        return static_cast<int>(std::clamp(std::strtol(chosen, nullptr, 10), 0L, 16L));
    }
    return defaultPictureWorkers();
}

// The workers serve from the top of start-up to the end of its loads; this stops them however
// start-up is left, also when an exit unwinds through it (the test platform's exit does).
struct PictureWorkers {
    PictureWorkers() { startPicturePrefetch(startupPictures(), pictureWorkerCount()); }
    ~PictureWorkers() { stopPicturePrefetch(); }
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;
};

void reportPictureWorkers(GameState& state) {
    if (state.startupTimings == nullptr) {
        return;
    }
    const PrefetchSummary summary = picturePrefetchSummary();
    StartupTimings& timings = *state.startupTimings;
    timings.pictureWorkers = summary.workers;
    timings.picturesFromWorkers = summary.fromWorkers;
    timings.workerReadMicros = summary.workerReadMicros;
    timings.workerDecodeMicros = summary.workerDecodeMicros;
}

void markStep(GameState& state, StartupStep step) {
    if (state.startupTimings != nullptr) {
        markStartupStep(*state.startupTimings, step);
    }
}

} // namespace

void startUp(GameState& state) {
    MenuState& menu = state.menu;
    startSettings(menu);
    state.loop = LoopState{};
    state.scores.reloadHighScores = true;
    readTextLines("help.txt", menu.helpLines);
    readTextLines("credits.txt", menu.creditsLines);
    markStep(state, StartupStep::textFiles);

    // The display connection before any thread starts (see connectPlatformDisplay), then the
    // workers, so that the pictures are decoded while the window and context are made.
    connectPlatformDisplay();
    const PictureWorkers pictureWorkers;
    createGameWindow();
    markStep(state, StartupStep::windowAndContext);
    if (state.startupTimings != nullptr) {
        state.startupTimings->swapInterval = swapIntervalAccepted() ? "accepted" : "refused";
    }
    seedRandom(startSeed());
    initSound();
    markStep(state, StartupStep::soundInit);
    loadGameBackgrounds(state.world);
    loadMenuAssets(state.menu);
    loadGameAssets(state);
    stopPicturePrefetch();
    reportPictureWorkers(state);
    markStep(state, StartupStep::loadingRest);

    state.loop.shakeAmplitude = firingShake;
    state.loop.frameCount = 0;
    state.loop.countStart = pacingTime();
    checkStateInJournal(state);
}
