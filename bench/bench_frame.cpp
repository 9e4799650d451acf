// One game frame's logic at its heaviest, timed: level 3 past 120 s with Blood Pressure, DOUBLE
// DAMAGE, UNHARMABLE and Perfect Shooter on, every pool active, an explosion running and the gun
// firing. The frame's GL calls run without a current context, so they do nothing (no drawing);
// nothing sleeps. The budget is the 16 ms frame: the aim is under 1 % of it (160 us).
//
// Build: cmake --build build -j2 --target bench_frame run-data
// Run:   build/bench/bench_frame
//            the logic alone: the font is not found, so the frame's texts are skipped
//        (cd build/run && ../bench/bench_frame)
//            the same with the font loaded, so each text's FTGL glyph work (CPU) is included
//
// The state is built by playing: the real asset load from the run directory, a new game, then
// the real frame steps on a virtual 16 ms clock with a simple player (fires standing still,
// reloads when empty, steers under the lowest white cell) until level 3 is 120 s old. Then the
// modes are switched on through their own triggers (an oil count at the DOUBLE DAMAGE need, ten
// syringes, a syringe meeting an oil drop) and one frame runs to start them. Every timed
// iteration starts from a copy of that state (the copy is not timed).
// A third benchmark times what the frame log (HEMORUNE_FRAME_LOG) adds to a frame.
// Timed on the thread's CPU clock (the copy of the start state is not timed). Counters:
// us_per_frame, and budget_pct, the share of the 16 ms frame.
#include "heavy_scene.h"
#include "media/sound.h"
#include "system/frame_log.h"
#include "system/frame_pacing.h"
#include "system/key_state.h"
#include "system/platform.h"
#include "system/screen_shake.h"
#include "system/settings.h"
#include "system/steady_clock.h"
#include "world/game_assets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

// The entry point's definitions, which a benchmark program supplies itself.
GameSettings gameSettings{50, 50, true, 600, 800};
bool f2EndsGame = false;
std::array<GameObject, 1> staticRecord{};

namespace {

constexpr double budgetMicroseconds = 16000.0;

const GameState& heaviestState() {
    static const std::unique_ptr<GameState> state = [] {
        installPlatform(virtualPlatform());
        initSound();
        return playToHeaviestScene();
    }();
    return *state;
}

// The thread's CPU time: a shared machine disturbs it less than wall time.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void reportCounters(benchmark::State& bench, double seconds, double frames) {
    const double microsecondsPerFrame = seconds * 1e6 / frames;
    bench.counters["us_per_frame"] = microsecondsPerFrame;
    bench.counters["budget_pct"] = 100.0 * microsecondsPerFrame / budgetMicroseconds;
}

void checkHeavy(benchmark::State& bench, const GameState& state) {
    if (!isHeaviestScene(state)) {
        bench.SkipWithError("the heaviest state was not reached");
    }
}

// Runs `frames` frames on the 16 ms clock from the heaviest state in each iteration, timed on the
// thread's CPU clock.
void timeFramesFromHeaviest(benchmark::State& bench, int frames) {
    const GameState& start = heaviestState();
    checkHeavy(bench, start);
    auto state = std::make_unique<GameState>(start);
    const std::uint32_t startTime = virtualNow;
    double total = 0;
    for (auto _ : bench) {
        *state = start;
        virtualNow = startTime;
        const double begin = cpuSeconds();
        for (int frame = 0; frame < frames; ++frame) {
            runSceneFrame(*state);
            virtualNow += frameMilliseconds;
        }
        benchmark::ClobberMemory();
        const double seconds = cpuSeconds() - begin;
        bench.SetIterationTime(seconds);
        total += seconds;
    }
    reportCounters(bench, total, static_cast<double>(bench.iterations()) * frames);
}

// The heaviest frame itself, again and again from the same state.
void BM_HeaviestGameFrame(benchmark::State& bench) {
    timeFramesFromHeaviest(bench, 1);
}
BENCHMARK(BM_HeaviestGameFrame)->UseManualTime();

// A second of play (62 frames on the 16 ms clock) from the heaviest state, fire held: the
// explosion runs out, cells die, split and respawn.
void BM_SecondFromHeaviest(benchmark::State& bench) {
    timeFramesFromHeaviest(bench, 1000 / frameMilliseconds);
}
BENCHMARK(BM_SecondFromHeaviest)->UseManualTime();

// What the frame log adds to a frame: one clock read and one stored record per swap, and two
// clock reads around the pacing sleep.
void BM_FrameLogCostPerFrame(benchmark::State& bench) {
    static FrameLog log;
    if (!openFrameLog(log, "/dev/null")) {
        bench.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : bench) {
        const std::uint64_t beforeSleep = steadyMicros();
        recordSleep(log, 10, static_cast<std::uint32_t>(steadyMicros() - beforeSleep));
        recordFrame(log, steadyMicros());
    }
    closeFrameLog(log);
}
BENCHMARK(BM_FrameLogCostPerFrame);

} // namespace

int main(int argc, char** argv) {
    // Checked before the run directory becomes the working directory: the font object was made
    // during static initialisation, from the directory the program started in.
    const bool fontLoaded = std::filesystem::exists("csnpwdt.ttf");
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::filesystem::current_path(HEMORUNE_RUN_DIR);
    benchmark::AddCustomContext("texts", fontLoaded ? "drawn with the font (FTGL glyph work)"
                                                    : "skipped (no font in the start directory)");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutDownSound();
    return 0;
}
