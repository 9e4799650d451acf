// The entry point of hemorune and hemorune-wide: the two differ only in these definitions.
#include "game/main_loop.h"
#include "media/picture_prefetch.h"
#include "system/display_guardian.h"
#include "system/settings.h"
#include "system/startup_timings.h"
#include "world/game_assets.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

GameSettings gameSettings{50, 50, true, HEMORUNE_SCREEN_HEIGHT, HEMORUNE_SCREEN_WIDTH};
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

// Every picture's decode allocates megabyte buffers and frees them again. By default the C library
// hands such blocks back to the kernel at once, so the next picture pays for fresh, zeroed pages;
// keeping them in the heap made the start-up's picture decode about a third faster. One heap for
// all threads, set before any thread starts: the start-up's picture workers then decode into the
// pages the heap prefault below mapped, and the uploads reuse them as the pictures are freed; with
// a heap of their own, the workers' fresh pages slowed the window's creation beside them further.
// (While frames run, only the main thread allocates.)
bool keepLargeBlocksForReuse() {
    return mallopt(M_MMAP_THRESHOLD, 64 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 128 << 20) == 1 &&
           mallopt(M_ARENA_MAX, 1) == 1;
}

const bool largeBlocksKept = keepLargeBlocksForReuse();

// What the heap grows by from the top of start-up to the first frame with the generated data
// (39 MB: the window and context 7, the textures 21, the sounds and records): with picture
// workers, one of them maps these pages while the window is being made.
constexpr std::size_t startupHeapBytes = 40u << 20;

} // namespace

// Built before main from "qor_virus5.png": a missing picture ends the program before any window.
GameObject defaultRecord = makeStaticRecord();
std::array<GameObject, 1> staticRecord{defaultRecord};

int main() {
    // Before SDL or any thread starts: the guardian is forked from a process with one thread.
    startDisplayGuardian();
    if (largeBlocksKept) {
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
