/*
 * Tests the main loops: frame pacing, how the menu and game loops end or hand over to each other,
 * when the game loop draws, the frame-rate meter, screen shake and the exit screen. The
 * whole-program tests run runProgram with an onSwap callback that steers the run by swap count or
 * by a phase counter. The other tests call paceFrame, runMenuIteration, runGameIteration or
 * showFrameRateMeter directly on the fixture state. The tests read back the fake platform's clock
 * (now), sleep total, swap count, message boxes and announced loops.
 */
#include "game/main_loop.h"
#include "media/sound.h"
#include "support/fake_platform.h"
#include "system/frame_pacing.h"
#include "system/key_state.h"
#include "system/screen_shake.h"
#include "system/settings.h"
#include "system/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The whole program runs from the generated run directory, as the real one does.
class LoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved so that TearDown can switch back to it after the run.
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(HEMORUNE_RUN_DIR);
        keyState.fill(0);
        gameSettings = GameSettings{50, 50, true, 600, 800};
        fake = &installFakePlatform();
        state = std::make_unique<GameState>();
        state->world.player.health = 100; // a healthy player: no frame here ends a game
    }

    // Runs the whole program; returns its exit status, whether it returned or exited.
    int runToEnd() {
        try {
            return runProgram(*state);
        } catch (const ProcessExit& exit) {
            return exit.status;
        }
    }

    void TearDown() override {
        // Also ends the sound that runProgram started, so the next test starts without it.
        shutDownSound(); // a run that ended by exit skipped the shut-down
        std::filesystem::current_path(previousDirectory);
    }

    std::filesystem::path previousDirectory;
    FakePlatform* fake = nullptr;
    std::unique_ptr<GameState> state;
};

TEST_F(LoopTest, FramePacingSleepsTheRestOfSixteenMilliseconds) {
    struct Case {
        std::uint32_t work;
        std::uint32_t expectedSleep;
    };
    // paceFrame sleeps 16 minus the elapsed milliseconds and never less than 0: 10 ms of work
    // leaves 6 ms of sleep, and 16 ms or more leaves none.
    for (const Case& c : {Case{0, 16}, Case{10, 6}, Case{15, 1}, Case{16, 0}, Case{40, 0}}) {
        fake->sleptTotal = 0;
        const std::uint32_t start = fake->now;
        fake->now += c.work;
        paceFrame(start);
        EXPECT_EQ(fake->sleptTotal, c.expectedSleep) << "work " << c.work;
    }
}

TEST_F(LoopTest, ClockDifferencesWrapAround) {
    // The clock is 8 ms short of wrapping, so 10 ms later now reads 2. Unsigned subtraction still
    // gives 10 elapsed, which leaves 6 ms of sleep.
    fake->now = 0xFFFFFFF8u;
    const std::uint32_t start = fake->now;
    fake->now += 10; // wraps past zero
    fake->sleptTotal = 0;
    paceFrame(start);
    EXPECT_EQ(fake->sleptTotal, 6u);
}

TEST_F(LoopTest, CloseInTheMenuEndsWithStatusZeroWithoutAnotherFrame) {
    fake->onSwap = [](FakePlatform& platform) {
        if (platform.swaps == 3) {
            closeWindow(platform);
        }
    };
    EXPECT_EQ(runToEnd(), 0);
    // The close at swap 3 ends the run before a fourth frame is drawn.
    EXPECT_EQ(fake->swaps, 3u);
    EXPECT_FALSE(fake->windowOpen);
    EXPECT_TRUE(fake->displayRestored);
}

TEST_F(LoopTest, EscapeInTheMenuDoesNothing) {
    fake->onSwap = [](FakePlatform& platform) {
        if (platform.swaps == 1) {
            pressKey(platform, vkEscape);
        }
        if (platform.swaps == 5) {
            closeWindow(platform);
        }
    };
    // Escape in the menu neither ends the run nor starts anything; the run goes on until the close
    // at swap 5.
    EXPECT_EQ(runToEnd(), 0);
    EXPECT_EQ(fake->swaps, 5u);
}

TEST_F(LoopTest, EnterOnPlayStartsAGameAndEscapeEndsWithStatusOne) {
    std::uint64_t gameStartSwap = 0;
    fake->onSwap = [&](FakePlatform& platform) {
        if (platform.swaps == 2) {
            pressKey(platform, vkReturn);
        }
        // At the first swap with a game in progress, Escape ends the program with status 1.
        if (state->loop.gameInProgress && gameStartSwap == 0) {
            gameStartSwap = platform.swaps;
            pressKey(platform, vkEscape);
        }
    };
    EXPECT_EQ(runToEnd(), 1);
    EXPECT_TRUE(state->loop.gameInProgress);
    EXPECT_EQ(keyState[vkReturn], 0) << "the start test consumes Enter";
    // Because Escape leaves without the shut-down, the window is still open.
    EXPECT_TRUE(fake->windowOpen) << "Escape skips the shut-down";
}

TEST_F(LoopTest, CloseDuringPlayReturnsToTheMenuWithTheGameKept) {
    int phase = 0;
    fake->onSwap = [&](FakePlatform& platform) {
        if (phase == 0 && platform.swaps == 2) {
            pressKey(platform, vkReturn);
            phase = 1;
        } else if (phase == 1 && state->loop.gameInProgress) {
            closeWindow(platform); // during play: back to the menu
            phase = 2;
        } else if (phase == 2 && state->loop.leaveGame == 1) {
            // leaveGame is 1 on this swap.
            phase = 3; // this swap is the menu's first frame after the game
            closeWindow(platform);
        }
    };
    EXPECT_EQ(runToEnd(), 0);
    EXPECT_EQ(phase, 3);
    EXPECT_TRUE(state->loop.gameInProgress) << "the game can be resumed";
}

// The backend hears of every hand-over between the loops (the gamepads' buttons follow it).
TEST_F(LoopTest, EachLoopAnnouncesItselfWhenItTakesOver) {
    int phase = 0;
    fake->onSwap = [&](FakePlatform& platform) {
        if (phase == 0 && platform.swaps == 2) {
            pressKey(platform, vkReturn);
            phase = 1;
        } else if (phase == 1 && state->loop.gameInProgress) {
            closeWindow(platform); // during play: back to the menu
            phase = 2;
        } else if (phase == 2 && state->loop.leaveGame == 1) {
            pressKey(platform, vkReturn); // resume
            phase = 3;
        } else if (phase == 3 && state->loop.leaveGame == 0) {
            pressKey(platform, vkEscape);
            phase = 4;
        }
    };
    EXPECT_EQ(runToEnd(), 1);
    EXPECT_EQ(phase, 4);
    // Menu, then game, then menu after the close, then game again on resume: one announcement for
    // each hand-over.
    const std::vector<ActiveLoop> expected{ActiveLoop::menu, ActiveLoop::game, ActiveLoop::menu,
                                           ActiveLoop::game};
    EXPECT_EQ(fake->loopsAnnounced, expected);
}

TEST_F(LoopTest, GameLoopDrawsOnlyWhenTheQueueIsEmpty) {
    state->loop.gameInProgress = true;
    // Each of the first two iterations takes one queued press into keyState and draws nothing; the
    // third finds the queue empty and draws a frame.
    pressKey(*fake, vkLeft);
    pressKey(*fake, vkRight);
    runGameIteration(*state);
    runGameIteration(*state);
    EXPECT_EQ(fake->swaps, 0u);
    EXPECT_EQ(keyState[vkLeft], 1);
    EXPECT_EQ(keyState[vkRight], 1);
    runGameIteration(*state);
    EXPECT_EQ(fake->swaps, 1u);
}

TEST_F(LoopTest, OneF1PressGivesOneBoxWithTheRateOfBothLoops) {
    LoopState& loop = state->loop;
    // The meter counts from this moment on the fake clock.
    loop.countStart = fake->now;
    // 30 menu frames and 20 game frames at 16 ms each: 50 frames in 800 ms = 62 per second.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(runMenuIteration(*state));
    }
    state->loop.gameInProgress = true;
    for (int i = 0; i < 19; ++i) {
        runGameIteration(*state);
    }
    pressKey(*fake, vkF1);
    runGameIteration(*state); // takes the key, draws nothing
    runGameIteration(*state); // the 50th frame shows the box before its swap
    ASSERT_EQ(fake->boxes.size(), 1u);
    EXPECT_EQ(fake->boxes[0].text, "62");
    EXPECT_EQ(fake->boxes[0].caption, "FPS-o-meter");
    EXPECT_EQ(fake->boxes[0].icon, BoxIcon::exclamation);
    // The meter used up F1.
    EXPECT_EQ(keyState[vkF1], 0);
    runGameIteration(*state);
    EXPECT_EQ(fake->boxes.size(), 1u) << "a single press shows a single box";
    EXPECT_EQ(loop.frameCount, 2u) << "the meter restarts when the box closes";
}

TEST_F(LoopTest, FrameRateMeterShowsZeroWhenNoMillisecondPassed) {
    // No time has passed since countStart, so the box shows 0 instead of a rate.
    state->loop.countStart = fake->now;
    state->loop.frameCount = 5;
    showFrameRateMeter(state->loop);
    ASSERT_EQ(fake->boxes.size(), 1u);
    EXPECT_EQ(fake->boxes[0].text, "0");
}

TEST_F(LoopTest, ShakeOffsetsAreZeroOrPlusMinusTheAmplitude) {
    ensureGlContext();
    glMatrixMode(GL_MODELVIEW);
    // seen[axis][i] marks the offsets -amplitude, 0 and +amplitude at i = 0, 1, 2, for x and for
    // y.
    bool seen[2][3] = {};
    // With 400 shakes, each of the three offsets on each axis is expected to turn up.
    for (int i = 0; i < 400; ++i) {
        glLoadIdentity();
        applyScreenShake(0.03f);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        for (int axis = 0; axis < 2; ++axis) {
            // Elements 12 and 13 of the column-major model-view matrix are the x and y
            // translation; element 14, the z translation, must stay 0.
            const float offset = m[12 + axis];
            const int index = offset == 0.0f ? 1 : offset == 0.03f ? 2 : offset == -0.03f ? 0 : -1;
            ASSERT_NE(index, -1) << offset;
            seen[axis][index] = true;
        }
        EXPECT_EQ(m[14], 0.0f);
    }
    for (auto& axis : seen) {
        EXPECT_TRUE(axis[0] && axis[1] && axis[2]);
    }
}

TEST_F(LoopTest, ExitEntryQuitsAfterOneMoreFrame) {
    // With menuScreen set to 5, the first iteration still draws one frame and returns true; the
    // next returns false without a swap.
    state->loop.menuScreen = 5;
    ASSERT_TRUE(runMenuIteration(*state));
    EXPECT_EQ(fake->swaps, 1u);
    EXPECT_FALSE(runMenuIteration(*state));
    EXPECT_EQ(fake->swaps, 1u);
}

} // namespace

// Play's pictures, shaders and glyphs are made in the menu, a piece a frame, only once its first
// frame is shown (that frame ends the start-up), and none of it is one of the menu's draws.
TEST_F(LoopTest, MenuPreparesPlayAfterItsFirstFrameWithoutDrawingMore) {
    fake->drawLogOn = true;
    std::vector<std::size_t> drawsAFrame;
    // Starts at 1, so the check fails unless the first swap sees playPreparingFor still at 0.
    std::uint32_t preparingAtFirstSwap = 1;
    fake->onSwap = [&](FakePlatform& platform) {
        if (platform.swaps == 1) {
            preparingAtFirstSwap = state->loop.playPreparingFor;
        }
        drawsAFrame.push_back(platform.drawLog.size());
        platform.drawLog.clear();
        // Eighty frames are enough to prepare all of play's pieces.
        if (platform.swaps == 80) {
            closeWindow(platform);
        }
    };
    EXPECT_EQ(runToEnd(), 0);
    EXPECT_EQ(preparingAtFirstSwap, 0u) << "nothing prepared before the first frame";
    EXPECT_EQ(state->loop.playPreparedFor, windowGeneration()) << "all prepared in 80 frames";
    ASSERT_GE(drawsAFrame.size(), 3u);
    // From index 2 on, every frame logs as many draws as the frame at index 1, so preparing play
    // adds no draws. The frame at index 0 is left out of the comparison.
    for (std::size_t frame = 2; frame < drawsAFrame.size(); ++frame) {
        EXPECT_EQ(drawsAFrame[frame], drawsAFrame[1]) << "frame " << frame;
    }
}
