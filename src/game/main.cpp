// The entry point of hemorune and hemorune-wide: the two differ only in these definitions, and the
// browser's pages start inside the page rather than full screen.
#include "game/main_loop.h"
#include "media/picture_prefetch.h"
#include "system/host.h"
#include "system/settings.h"
#include "system/startup_timings.h"
#include "world/game_assets.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

GameSettings gameSettings{50, 50, HEMORUNE_FULL_SCREEN != 0, HEMORUNE_SCREEN_HEIGHT,
                          HEMORUNE_SCREEN_WIDTH};
bool f2EndsGame = HEMORUNE_F2_ENDS_GAME != 0;

// Start-up measurement, when HEMORUNE_STARTUP_REPORT names a file. Begun here, before the default
// record below loads its picture, so that load is counted too.
namespace {

StartupTimings startupTimings;

bool beginStartupMeasurement() {
    const char* reportPath = std::getenv("HEMORUNE_STARTUP_REPORT");
    if (reportPath == nullptr || *reportPath == '\0') {
        return false;
    }
    beginStartupTimings(startupTimings, reportPath, programStartMicros());
    return true;
}

const bool startupMeasured = beginStartupMeasurement();

// Set before any large allocation; what the picture workers map ahead, 0 for nothing.
const std::size_t startupHeapBytes = prepareStartupHeap();

} // namespace

// Built before main from "qor_virus5.png": a missing picture ends the program before any window.
GameObject defaultRecord = makeStaticRecord();
std::array<GameObject, 1> staticRecord{defaultRecord};

int main() {
    // Before SDL or any thread starts: the desktop's guardian is forked from a process with one
    // thread.
    startHost();
    if (startupHeapBytes > 0) {
        prefaultStartupHeap(startupHeapBytes);
    }
    // The whole game state lives here for the run; it is large, so it goes on the heap once.
    auto state = std::make_unique<GameState>();
    if (startupMeasured) {
        markStartupStep(startupTimings, StartupStep::beforeMain);
        state->startupTimings = &startupTimings;
    }
    return runProgram(*state);
}
