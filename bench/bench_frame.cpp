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
#include "enemies/bonuses.h"
#include "game/game_frame.h"
#include "game/main_loop.h"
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

constexpr std::uint32_t frameMilliseconds = 16;
constexpr double budgetMicroseconds = 16000.0;

// A platform without window, drawing log or sleeping: a virtual clock the benchmark moves.
std::uint32_t virtualNow = 1000;

WindowResult openWindow(int, int, bool) {
    return WindowResult::ok;
}
bool setSwapInterval(int) {
    return false;
}
void closeWindow(bool) {}
bool peekMessage(WindowMessage&) {
    return false;
}
void postQuit(std::uint32_t) {}
void messageBox(const char* text, const char* caption, BoxIcon) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
std::uint32_t clock() {
    return virtualNow;
}
void sleep(std::uint32_t milliseconds) {
    virtualNow += milliseconds;
}
void swap() {}
void loopChanged(ActiveLoop) {}
void exitNow(int status) {
    std::fprintf(stderr, "bench_frame: the game ended the process with status %d\n", status);
    std::exit(status);
}
const PlatformBackend benchBackend{openWindow,  openWindow, setSwapInterval, closeWindow,
                                   peekMessage, postQuit,   messageBox,      clock,
                                   sleep,       swap,       exitNow,         nullptr,
                                   loopChanged};

void setKey(int key, bool down) {
    keyState[key] = down ? 1 : 0;
}

// Fires standing still, reloads when empty, steers under the lowest white cell.
void steer(const GameState& state) {
    const GameObject& player = state.world.player;
    float target = player.x;
    float lowest = 10.0f;
    for (std::int32_t i = 0; i < state.play.whiteCellCount; ++i) {
        const GameObject& cell = state.world.whiteCells[i];
        if (cell.visible && cell.health >= 0 && cell.y > player.y + 1.0f && cell.y < lowest) {
            lowest = cell.y;
            target = cell.x;
        }
    }
    const bool left = target < player.x - 0.1f;
    const bool right = target > player.x + 0.1f;
    setKey(vkLeft, left);
    setKey(vkRight, right);
    setKey(vkControl, !left && !right && state.play.spread < 0.09f);
    setKey(vkShift, state.play.ammunition == 0);
}

// What runGameIteration does between the pump and the swap, less the clear and the camera.
void runOneFrame(GameState& state) {
    if (state.loop.shakeActive) {
        applyScreenShake(state.loop.shakeAmplitude);
    }
    runGameFrame(state);
}

bool heaviestStageReached(const GameState& state) {
    return state.world.player.level == 3 && virtualNow - state.play.levelStartTime > 120000 + 2000;
}

// A syringe and an oil drop meeting in the bubble pass: the explosion's own trigger.
void putSyringeOnOil(GameState& state) {
    World& world = state.world;
    GameObject& syringe = world.bubbles[0];
    GameObject& oil = world.bubbles[1];
    morphInto(syringe, world.syringeLook);
    morphInto(oil, world.oilLook);
    syringe.pickupKind = 4;
    oil.pickupKind = 3;
    for (GameObject* pickup : {&syringe, &oil}) {
        pickup->health = -100;
        pickup->visible = true;
        pickup->x = 2.0f;
        pickup->y = 2.0f;
    }
}

std::unique_ptr<GameState> buildHeaviestState() {
    installPlatform(benchBackend);
    initSound();
    std::srand(2024);
    auto state = std::make_unique<GameState>();
    loadGameBackgrounds(state->world);
    loadGameAssets(*state);
    state->loop.shakeAmplitude = 0.03f;
    startNewGame(*state);
    state->loop.gameInProgress = true;

    std::uint64_t frames = 0;
    while (!heaviestStageReached(*state)) {
        steer(*state);
        runOneFrame(*state);
        virtualNow += frameMilliseconds;
        // Nothing here ends the game: the player plays on whatever its health.
        if (++frames > 40'000) {
            std::fprintf(stderr, "bench_frame: level %d after %llu frames, score %d\n",
                         state->world.player.level, static_cast<unsigned long long>(frames),
                         state->world.player.score);
            std::exit(1);
        }
    }
    GameState& s = *state;
    s.world.player.oilCount = s.play.doubleDamageOilNeeded;
    s.world.player.syringeCount = 10;
    startBloodPressure(s);
    startPerfectShooter(s);
    putSyringeOnOil(s);
    setKey(vkLeft, false);
    setKey(vkRight, false);
    setKey(vkShift, true); // the gun never runs dry
    setKey(vkControl, true);
    s.play.spread = 0;
    runOneFrame(s); // starts the explosion and the modes
    virtualNow += frameMilliseconds;
    return state;
}

const GameState& heaviestState() {
    static const std::unique_ptr<GameState> state = buildHeaviestState();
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
    const bool heavy = state.world.player.level == 3 && state.play.bloodPressureActive &&
                       state.play.doubleDamageActive && state.world.explosion.visible &&
                       state.play.whiteCellCount == 4 && state.play.redCellCount == 6 &&
                       state.play.bubbleCount == 4;
    if (!heavy) {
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
            runOneFrame(*state);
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
