// The entry point of hemorune and hemorune-wide: the two differ only in these definitions, and the
// browser's pages start inside the page rather than full screen.
//   hemorune                                 plays, keeping each game as a replay
//   hemorune --replay FILE [--speed N]       plays FILE back in a window of the program's size
#include "game/main_loop.h"
#include "game/replays.h"
#include "game/rules_version.h"
#include "media/picture_prefetch.h"
#include "system/host.h"
#include "system/journal.h"
#include "system/platform.h"
#include "system/settings.h"
#include "system/startup_timings.h"
#include "world/game_assets.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// Before the default record below: a picture it cannot load shows its box through SDL.
bool installSdlPlatform() {
    installPlatform(sdlPlatform());
    return true;
}
[[maybe_unused]] const bool sdlPlatformInstalled = installSdlPlatform();

struct Arguments {
    bool ok = true;
    const char* replayFile = nullptr;
    int speedStep = 0;
};

// "16", "2", "1", "1/2", "0.5", "1/4", "0.25": the speeds a watcher can choose with Left and Right.
bool readSpeed(const char* text, int& step) {
    const struct {
        const char* text;
        int step;
    } speeds[] = {{"1/4", -2}, {"0.25", -2}, {"1/2", -1}, {"0.5", -1}, {"1", 0},
                  {"2", 1},    {"4", 2},     {"8", 3},    {"16", 4}};
    for (const auto& speed : speeds) {
        if (std::strcmp(text, speed.text) == 0) {
            step = speed.step;
            return true;
        }
    }
    return false;
}

Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    bool speedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--replay") == 0 && hasValue && arguments.replayFile == nullptr) {
            arguments.replayFile = argv[++i];
        } else if (std::strcmp(argv[i], "--speed") == 0 && hasValue && !speedGiven &&
                   readSpeed(argv[i + 1], arguments.speedStep)) {
            speedGiven = true;
            ++i;
        } else {
            arguments.ok = false;
        }
    }
    if (speedGiven && arguments.replayFile == nullptr) {
        arguments.ok = false;
    }
    return arguments;
}

ReplayProgram thisProgram() {
    return f2EndsGame ? ReplayProgram::hemoruneWide : ReplayProgram::hemorune;
}

ReplayStart startSettings() {
    ReplayStart start;
    start.fullScreen = gameSettings.fullScreen;
    start.width = static_cast<std::uint16_t>(gameSettings.screenWidth);
    start.height = static_cast<std::uint16_t>(gameSettings.screenHeight);
    start.musicVolume = static_cast<std::uint8_t>(gameSettings.musicVolume);
    start.effectsVolume = static_cast<std::uint8_t>(gameSettings.effectsVolume);
    return start;
}

// A replay that cannot be watched: the verifier's words, in a box and on stdout.
int refuseReplay(const char* file, const std::string& words, int status) {
    std::printf("%s: %s\n", file, words.c_str());
    std::fflush(stdout);
    const std::string text = std::string("The replay cannot be played: ") + words + ".";
    showMessageBox(text.c_str(), "REPLAY", BoxIcon::stop);
    return status;
}

// The replay being watched lives as long as the program.
Replay watchedReplay;

// Plays the replay back instead of recording; the recorded run's rules and start settings, in a
// normal window of this program's size. 0 when it is under way, else the status to exit with.
int startWatching(const Arguments& arguments) {
    ReplayRead read = readReplayFile(arguments.replayFile);
    if (!read.ok) {
        return refuseReplay(arguments.replayFile, "damaged: " + read.problem, 4);
    }
    if (read.replay.rulesVersion != rulesVersion) {
        return refuseReplay(arguments.replayFile,
                            "rules " + std::to_string(read.replay.rulesVersion) +
                                ", this build plays rules " + std::to_string(rulesVersion),
                            5);
    }
    watchedReplay = std::move(read.replay);
    const ReplayStart& start = watchedReplay.start;
    gameSettings = GameSettings{start.effectsVolume, start.musicVolume, start.fullScreen,
                                start.height, start.width};
    f2EndsGame = watchedReplay.program == ReplayProgram::hemoruneWide;
    WatchSettings watch;
    watch.speedStep = arguments.speedStep;
    watch.windowWidth = HEMORUNE_SCREEN_WIDTH;
    watch.windowHeight = HEMORUNE_SCREEN_HEIGHT;
    watch.drawOverlay = drawWatchOverlay;
    watch.silence = silenceWatch;
    setWatchedFileName(arguments.replayFile);
    startPlayback(watchedReplay, &sdlPlatform(), &watch);
    return 0;
}

} // namespace

// Built before main from "qor_virus5.png": a missing picture ends the program before any window.
GameObject defaultRecord = makeStaticRecord();
std::array<GameObject, 1> staticRecord{defaultRecord};

int main(int argc, char** argv) {
    const Arguments arguments = readArguments(argc, argv);
    if (!arguments.ok) {
        std::fprintf(stderr, "usage: %s [--replay FILE [--speed 1/4|1/2|1|2|4|8|16]]\n", argv[0]);
        return 2;
    }
    // Before SDL or any thread starts: the desktop's guardian is forked from a process with one
    // thread.
    startHost();
    if (startupHeapBytes > 0) {
        prefaultStartupHeap(startupHeapBytes);
    }
    if (arguments.replayFile != nullptr) {
        const int refused = startWatching(arguments);
        if (refused != 0) {
            return refused;
        }
    } else {
        startRecording(sdlPlatform(), thisProgram(), startSettings());
    }
    // The whole game state lives here for the run; it is large, so it goes on the heap once.
    auto state = std::make_unique<GameState>();
    if (startupMeasured) {
        markStartupStep(startupTimings, StartupStep::beforeMain);
        state->startupTimings = &startupTimings;
    }
    const int status = runProgram(*state);
    if (journalWatching()) {
        endWatchUnfinished();
    }
    if (state->loop.escaped) {
        exitProcess(status);
    }
    return status;
}
