// The heaviest scene of play (bench/heavy_scene.h) drawn through the game's real GL path: the SDL
// window and GL context the programs make, frame after frame with the game loop's own mechanics
// (the clear and the camera, the shake and the frame's steps, the buffer swap, then the 16 ms
// pacing sleep). Every frame starts from the same state and the same moment of the game's clock,
// so every frame draws the same scene. With HEMORUNE_FRAME_LOG set, the SDL backend logs each
// frame as the programs do, so bench/measure_frames.sh reads this scene like a game's play.
//
// Build: cmake --build build -j2 --target bench_draw run-data
// Run:   bench_draw WIDTHxHEIGHT FRAMES [--layers]
//        under an X server (bench/measure_frames.sh runs it under Xvfb with Mesa's software
//        rasteriser). --layers finishes the GL work after the clear and after each step of the
//        game frame (glFinish) and prints where a frame's time goes, step by step: the software
//        rasteriser draws on its own threads when the frame is flushed, so without the finish
//        every step's drawing would be counted at the swap.
// The scene is played to on a virtual clock with the GL context not current (so that the frame's
// GL calls do nothing, as in bench_frame), then drawn through it.
#include "heavy_scene.h"
#include "media/sound.h"
#include "process_cpu.h"
#include "system/frame_pacing.h"
#include "system/screen_shake.h"
#include "system/settings.h"
#include "system/window.h"

#include "game/game_frame.h"
#include "game/play_preparation.h"
#include "system/steady_clock.h"

#include <GL/gl.h>
#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

// The entry point's definitions, which a benchmark program supplies itself.
GameSettings gameSettings{50, 50, false, 600, 800};
bool f2EndsGame = false;
std::array<GameObject, 1> staticRecord{};

namespace {

// The game's clock while the scene is drawn: the scene's moment at the start of every frame, then
// real milliseconds, so that the frame is paced as the game paces it.
std::uint32_t sceneTime = 0;
std::uint32_t frameRealStart = 0;

std::uint32_t sceneClock() {
    return sceneTime + (sdlPlatform().clock() - frameRealStart);
}

void beginSceneFrame() {
    frameRealStart = sdlPlatform().clock();
    beginFrame();
}

// Microseconds spent in each part of the frame, over every frame drawn: the clear, each step of
// the game frame, the swap.
struct LayerTimes {
    double clear = 0;
    std::array<double, gameFrameSteps.size()> steps{};
    double swap = 0;
};

void drawFrameByLayers(GameState& state, LayerTimes& times) {
    std::uint64_t mark = steadyMicros();
    auto lap = [&mark](double& total) {
        glFinish();
        const std::uint64_t now = steadyMicros();
        total += static_cast<double>(now - mark);
        mark = now;
    };
    beginSceneFrame();
    if (state.loop.shakeActive) {
        applyScreenShake(state.loop.shakeAmplitude);
    }
    lap(times.clear);
    for (std::size_t i = 0; i < gameFrameSteps.size(); ++i) {
        gameFrameSteps[i].run(state);
        lap(times.steps[i]);
    }
    swapFrameBuffers();
    lap(times.swap);
}

void printLayers(const LayerTimes& times, int frames) {
    double total = times.clear + times.swap;
    for (const double step : times.steps) {
        total += step;
    }
    const auto line = [&](const char* name, double micros) {
        std::printf("%-18s %9.0f us %6.1f %%\n", name, micros / frames, 100.0 * micros / total);
    };
    std::printf("%-18s %12s %8s\n", "part of the frame", "mean", "share");
    line("clear and camera", times.clear);
    for (std::size_t i = 0; i < gameFrameSteps.size(); ++i) {
        line(gameFrameSteps[i].name, times.steps[i]);
    }
    line("swap", times.swap);
    line("whole frame", total);
}

} // namespace

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    const int frames = argc >= 3 ? std::atoi(argv[2]) : 0;
    const bool byLayers = argc == 4 && std::strcmp(argv[3], "--layers") == 0;
    if (argc < 3 || argc > 4 || (argc == 4 && !byLayers) ||
        std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || frames <= 0) {
        std::fprintf(stderr, "usage: bench_draw WIDTHxHEIGHT FRAMES [--layers]\n");
        return 2;
    }
    std::filesystem::current_path(HEMORUNE_RUN_DIR);
    gameSettings.screenWidth = width;
    gameSettings.screenHeight = height;

    const PlatformBackend building = onVirtualClock(sdlPlatform());
    installPlatform(building);
    createGameWindow();
    initSound();
    // The assets load into the context; the minutes of play to the scene do not draw.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    const std::unique_ptr<GameState> scene =
        playToHeaviestScene([window] { SDL_GL_MakeCurrent(window, nullptr); });
    SDL_GL_MakeCurrent(window, context);
    if (!isHeaviestScene(*scene)) {
        std::fprintf(stderr, "bench_draw: the heaviest scene was not reached\n");
        return 1;
    }

    PlatformBackend drawing = sdlPlatform();
    drawing.clock = sceneClock;
    installPlatform(drawing);
    sceneTime = virtualNow;
    auto state = std::make_unique<GameState>(*scene);
    // What the menu does before play.
    while (prepareNextForPlay(*state)) {
    }
    LayerTimes layers;
    const double cpuBefore = processCpuMicros();
    for (int frame = 0; frame < frames; ++frame) {
        WindowMessage message;
        while (peekWindowMessage(message)) {
        }
        *state = *scene;
        if (byLayers) {
            drawFrameByLayers(*state, layers);
            continue;
        }
        beginSceneFrame();
        const std::uint32_t frameStart = currentTime();
        runSceneFrame(*state);
        swapFrameBuffers();
        paceFrame(frameStart);
    }
    glFinish();
    const double cpu = processCpuMicros() - cpuBefore;
    std::printf("cpu time a frame, every thread: %.0f us\n", cpu / frames);
    if (byLayers) {
        printLayers(layers, frames);
    }
    shutDownSound();
    destroyGameWindow(); // writes the frame log
    return 0;
}
