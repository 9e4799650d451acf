// Fixed frames of the game, drawn by the real drawing path on the headless GL context from the
// generated run directory, compared pixel for pixel with reference pictures kept beside this file:
// the main menu, the settings screen with a typed name, play with cells and the texts, and play
// with bubbles, pick-ups, an explosion and the mode texts. A change to the drawing that alters a
// single pixel shows here; one made on purpose renews the references:
//   HEMORUNE_WRITE_PIXEL_REFERENCES=tests/pixels/reference build/tests/test_pixels
// The software rasteriser's output depends on its vector width, which the test pins (CMake sets
// LP_NATIVE_VECTOR_WIDTH=128 and GALLIUM_DRIVER=llvmpipe for it).
#include "enemies/bonuses.h"
#include "game/main_loop.h"
#include "png_oracle.h"
#include "support/explosion_trigger.h"
#include "support/fake_platform.h"
#include "system/key_state.h"
#include "system/random.h"
#include "system/settings.h"
#include "world/pool_start.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Small frames keep the references small; the drawing path is the same at any size.
constexpr int frameWidth = 640;
constexpr int frameHeight = 480;

using Frame = std::vector<unsigned char>; // RGBA, top row first

Frame readFrame() {
    Frame bottomUp(static_cast<std::size_t>(frameWidth) * frameHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    Frame frame(bottomUp.size());
    const std::size_t row = static_cast<std::size_t>(frameWidth) * 4;
    for (int y = 0; y < frameHeight; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * (frameHeight - 1 - y)),
                    row, frame.begin() + static_cast<std::ptrdiff_t>(row * y));
    }
    // The window shows no alpha; the context's alpha only holds what the clear left.
    for (std::size_t i = 3; i < frame.size(); i += 4) {
        frame[i] = 255;
    }
    return frame;
}

// What happens after a given swap: keys, a capture, a change of the game state.
struct Step {
    std::uint64_t swap;
    std::function<void(FakePlatform&, GameState&)> action;
};

// Runs the whole program on the fake platform, from the run directory, with the steps; returns
// the frames captured, by name.
std::map<std::string, Frame> drawFrames() {
    std::map<std::string, Frame> frames;
    auto capture = [&frames](const char* name) {
        return [&frames, name](FakePlatform&, GameState&) { frames[name] = readFrame(); };
    };
    auto state = std::make_unique<GameState>();
    GameState& game = *state;
    auto key = [](int virtualKey) {
        return [virtualKey](FakePlatform& fake, GameState&) { pressKey(fake, virtualKey); };
    };
    // Menu keys one a frame: each press is used up by the frame that sees it.
    const std::vector<Step> steps = {
        // Start-up seeded rand from the clock and drew the pools' start values from it: they are
        // drawn again, in the load's order, from a fixed seed.
        {1,
         [](FakePlatform&, GameState& state) {
             seedRandom(1234);
             for (StartPool pool : {StartPool::bubbles, StartPool::whiteCells, StartPool::halves,
                                    StartPool::redCells}) {
                 placePoolsAtLoad(state.world, pool);
             }
         }},
        {1, capture("menu")},
        {2, key(vkDown)},
        {3, key(vkReturn)},
        {4, key(vkDown)},
        {5, key(vkRight)},
        {6, key(vkDown)},
        {7, key(vkDown)},
        {8, key(vkDown)},
        {9, key('V')},
        {10, key('I')},
        {11, key('R')},
        {12, key('U')},
        {13, key('S')},
        {16, capture("settings")},
        {17, key(vkDown)},   // Apply
        {18, key(vkRight)},  // Cancel
        {19, key(vkReturn)}, // back to the main menu
        {20, key(vkReturn)}, // Play
        // Play: fire, drift right a little, and let the cells come down.
        {30, key(vkControl)},
        {200, key(vkRight)},
        {260, [](FakePlatform& fake, GameState&) { releaseKey(fake, vkRight); }},
        {700, capture("play")},
        // Late in level 3 with Blood Pressure, every pool in use, a syringe meeting an oil drop.
        {701,
         [](FakePlatform& fake, GameState& state) {
             state.world.player.level = 3;
             state.play.levelStartTime = fake.now - 125000;
             startBloodPressure(state);
             startPerfectShooter(state);
             state.world.player.oilCount = state.play.doubleDamageOilNeeded;
             putSyringeOnOil(state);
             GameObject& bubble = state.world.bubbles[2];
             bubble.visible = true;
             bubble.x = -3.0f;
             bubble.y = 1.0f;
         }},
        {704, capture("explosion")},
    };
    FakePlatform& fake = installFakePlatform();
    fake.swapLimit = steps.back().swap + 100; // a script gone wrong ends instead of running on
    fake.onSwap = [&steps, &game](FakePlatform& platform) {
        for (const Step& step : steps) {
            if (step.swap == platform.swaps) {
                step.action(platform, game);
            }
        }
        if (platform.swaps == steps.back().swap) {
            keyState[vkEscape] = 1; // ends the run at the next frame's Escape test
        }
    };
    int status = -1;
    try {
        status = runProgram(game);
    } catch (const ProcessExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1) << "the script did not end in play with Escape";
    EXPECT_TRUE(game.loop.escaped);
    return frames;
}

fs::path referenceDirectory() {
    return fs::path(HEMORUNE_SOURCE_DIR) / "tests" / "pixels" / "reference";
}

void writeFramePng(const fs::path& path, const Frame& frame) {
    OracleImage image;
    image.width = frameWidth;
    image.height = frameHeight;
    image.rows = frame;
    const std::vector<unsigned char> file = encodeWithLibpng(image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

TEST(FramePixels, EveryFixedFrameMatchesItsReference) {
    keyState.fill(0);
    gameSettings = GameSettings{50, 50, true, frameHeight, frameWidth};
    const std::map<std::string, Frame> frames = drawFrames();
    ASSERT_EQ(frames.size(), 4u) << "the run ended before every frame was drawn";

    const char* renewTo = std::getenv("HEMORUNE_WRITE_PIXEL_REFERENCES");
    if (renewTo != nullptr && *renewTo != '\0') {
        for (const auto& [name, frame] : frames) {
            writeFramePng(fs::path(renewTo) / (name + ".png"), frame);
        }
        GTEST_SKIP() << "references written to " << renewTo;
    }
    for (const auto& [name, frame] : frames) {
        OraclePicture reference;
        const fs::path path = referenceDirectory() / (name + ".png");
        ASSERT_TRUE(decodeWithLibpng(readFileBytes(path.string()), reference)) << path;
        ASSERT_EQ(reference.width, static_cast<std::uint32_t>(frameWidth)) << name;
        ASSERT_EQ(reference.height, static_cast<std::uint32_t>(frameHeight)) << name;
        std::size_t differing = 0;
        int largest = 0;
        for (std::size_t i = 0; i < frame.size(); i += 4) {
            int pixelDifference = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                pixelDifference = std::max(
                    pixelDifference, std::abs(frame[i + channel] - reference.rgba[i + channel]));
            }
            differing += pixelDifference > 0 ? 1 : 0;
            largest = std::max(largest, pixelDifference);
        }
        if (differing > 0) {
            const fs::path drawn = fs::current_path() / ("pixels-" + name + ".png");
            writeFramePng(drawn, frame);
            ADD_FAILURE() << name << ": " << differing
                          << " pixels differ from the reference, by up to " << largest
                          << " in a channel; the frame drawn is " << drawn;
        }
    }
}

} // namespace
