// The soak: the whole program on the fake platform, from start-up through the menus into play,
// with a random player holding keys, for one virtual hour of game time, then an orderly shut-down.
// Each frame is checked (soak_checks.h); leaks are LeakSanitizer's to find at the process's end
// in the sanitizer build.
//
// HEMORUNE_SOAK_SEED, HEMORUNE_SOAK_VIRTUAL_MINUTES (60) and HEMORUNE_SOAK_WALL_MINUTES (8) change
// the run; it stops at whichever limit comes first and tells how far it got.
#include "game/main_loop.h"
#include "soak/soak_checks.h"
#include "soak/soak_keys.h"
#include "support/fake_platform.h"
#include "support/scratch_run_directory.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/replay_file.h"
#include "system/replay_store.h"
#include "system/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The virtual time a run needs before it is held to having played two games to the last level.
constexpr std::uint64_t coverageMilliseconds = 20 * 60'000;

std::uint32_t settingOr(const char* name, std::uint32_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0'
               ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
               : fallback;
}

// The run directory seen through links, so that the high-score file the games write lands in a
// scratch directory and not in the build's run directory.
std::string minutesAndSeconds(std::uint64_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu",
                  static_cast<unsigned long long>(milliseconds / 60000),
                  static_cast<unsigned long long>(milliseconds / 1000 % 60));
    return text;
}

TEST(Soak, AnHourOfRandomPlayStaysSaneAndMakesNoTextureOrSoundTwice) {
    const std::uint32_t seed = settingOr("HEMORUNE_SOAK_SEED", 20240611);
    const std::uint64_t virtualLimit =
        std::uint64_t{settingOr("HEMORUNE_SOAK_VIRTUAL_MINUTES", 60)} * 60'000;
    const auto wallLimit = std::chrono::minutes(settingOr("HEMORUNE_SOAK_WALL_MINUTES", 8));

    ScratchRunDirectory runDirectory(HEMORUNE_RUN_DIR);
    keyState.fill(0);
    gameSettings = GameSettings{50, 50, true, 600, 800};
    FakePlatform& fake = installFakePlatform();
    fake.seed = seed;
    fake.swapLimit = UINT64_MAX;
    // Every frame is drawn in full; a surface this small keeps llvmpipe's share of it tiny.
    fake.surfaceWidth = 64;
    fake.surfaceHeight = 48;
    // The whole hour is journaled as the programs do: each game's end keeps its replay, and the
    // last one, which holds the whole run, must play back exactly without a window.
    ReplayStart start;
    start.fullScreen = true;
    start.width = 800;
    start.height = 600;
    start.musicVolume = 50;
    start.effectsVolume = 50;
    startRecording(fakePlatformBackend(), ReplayProgram::hemorune, start);
    auto state = std::make_unique<GameState>();

    SoakPlayer player = makeSoakPlayer(seed);
    SoakWatch watch;
    std::string fault;
    std::uint64_t frames = 0;
    std::uint64_t virtualMilliseconds = 0;
    std::uint32_t lastNow = 0;
    bool wallTimeUp = false;
    const Clock::time_point wallStart = Clock::now();
    Clock::time_point firstFrame = wallStart;

    fake.onSwap = [&](FakePlatform& platform) {
        if (!watch.started) {
            // Start-up is over: it seeded the game's random generator with the seed.
            startWatch(watch, *state);
            lastNow = platform.now;
            firstFrame = Clock::now();
        }
        frames += 1;
        virtualMilliseconds += platform.now - lastNow;
        lastNow = platform.now;
        if (fault.empty()) {
            fault = checkFrame(watch, *state);
            if (!fault.empty()) {
                fault = "frame " + std::to_string(frames) + ": " + fault;
            }
        }
        if (!wallTimeUp && frames % 256 == 0) {
            wallTimeUp = Clock::now() - wallStart >= wallLimit;
        }
        if (!fault.empty() || wallTimeUp || virtualMilliseconds >= virtualLimit) {
            player.finishing = true;
        }
        playSoakFrame(player, *state, platform);
    };

    int status = -1;
    try {
        status = runProgram(*state);
    } catch (const ProcessExit& exit) {
        ADD_FAILURE() << "the program exited with status " << exit.status;
    }
    const auto wallSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - wallStart).count();

    const auto startUpMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(firstFrame - wallStart).count();
    std::printf("soak: seed %u, virtual %s of %s in %lld s wall (start-up %lld ms)%s; %llu "
                "frames, %llu games started, %llu ended, %llu late levels, best score %d, %llu "
                "closes in play, %llu frame-rate boxes\n",
                seed, minutesAndSeconds(virtualMilliseconds).c_str(),
                minutesAndSeconds(virtualLimit).c_str(), static_cast<long long>(wallSeconds),
                static_cast<long long>(startUpMilliseconds),
                wallTimeUp ? " (stopped by the wall-clock limit)" : "",
                static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(watch.gamesStarted),
                static_cast<unsigned long long>(watch.gamesEnded),
                static_cast<unsigned long long>(watch.lateLevelsReached), watch.bestScore,
                static_cast<unsigned long long>(player.closesInPlay),
                static_cast<unsigned long long>(player.frameRateBoxes));

    std::printf("soak: final scores");
    for (std::int32_t score : watch.finalScores) {
        std::printf(" %d", score);
    }
    std::printf("\n");

    EXPECT_EQ(fault, "");
    EXPECT_EQ(status, 0); // the window closed in the menu: an orderly shut-down
    for (const RecordedBox& box : fake.boxes) {
        EXPECT_EQ(box.caption, "FPS-o-meter") << box.text;
    }
    // A second game reaching the last level is what shows the late-level music is made once.
    // With the default seed that comes within about 12 virtual minutes; a run cut shorter (by
    // the settings, or by the wall clock on a very slow machine) is not held to it.
    if (virtualMilliseconds >= coverageMilliseconds) {
        EXPECT_GE(watch.lateLevelsReached, 2u);
        EXPECT_GE(watch.gamesEnded, 2u);
    } else {
        std::printf("soak: too short a run to require two games through the last level\n");
    }

    // The last game kept is the one left unfinished at the shut-down: its replay is the whole run.
    fs::path newest;
    ReplayRead read;
    for (const fs::directory_entry& entry : fs::directory_iterator(replayFolder)) {
        ReplayRead candidate = readReplayFile(entry.path().string());
        ASSERT_TRUE(candidate.ok) << entry.path() << ": " << candidate.problem;
        if (newest.empty() || candidate.replay.counts.frames > read.replay.counts.frames) {
            newest = entry.path();
            read = std::move(candidate);
        }
    }
    ASSERT_FALSE(newest.empty()) << "no game was kept as a replay";
    EXPECT_EQ(read.replay.counts.frames, fake.swaps);
    const std::string command =
        std::string(HEMORUNE_TOOLS_DIR) + "/hemorune-replay verify '" + newest.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = "";
    const bool said = std::fgets(line, sizeof line, pipe) != nullptr;
    const int verifyStatus = pclose(pipe);
    EXPECT_TRUE(said);
    EXPECT_EQ(verifyStatus, 0) << line;
    std::printf("soak: the run's replay, %zu bytes: %s", read.replay.journal.size(), line);
}

} // namespace
