/*
 * Tests movePlayer on the player in the fixture's state, with hold and release setting keys
 * between calls. A held arrow moves one speed step, 0.065, a frame until the player passes a
 * bound: x at ±3.25, y at -1 and -3. A released arrow leaves a glide whose step shrinks each
 * frame. The tests also cover Perfect Shooter, both vertical keys held together, what happens at
 * the bounds, spread from strafing with Ctrl, and which values startPlayerForNewGame resets and
 * which it keeps.
 */
#include "player/movement.h"
#include "player_fixture.h"
#include "system/key_state.h"

#include <cmath>

namespace {

class MovementTest : public PlayerTest {
  protected:
    GameObject& player() { return state.world.player; }
};

TEST_F(MovementTest, HeldArrowMovesOneSpeedAFrameUntilItsBound) {
    struct Case {
        int key;
        float startX, startY;
        bool horizontal;
        float direction;
        float bound;
    };
    const Case cases[] = {
        {vkRight, 0, -2.0f, true, 1, 3.25f},
        {vkLeft, 0, -2.0f, true, -1, -3.25f},
        {vkUp, 0, -2.8f, false, 1, -1.0f},
        {vkDown, 0, -1.2f, false, -1, -3.0f},
    };
    for (const Case& c : cases) {
        // Called again per case so the key and position of the previous case do not carry over.
        SetUp();
        player().x = c.startX;
        player().y = c.startY;
        hold(c.key);
        bool passed = false;
        // 150 frames is more than any case needs; Right from 0 to 3.25 takes about 50 steps.
        for (int frame = 0; frame < 150; ++frame) {
            const float before = c.horizontal ? player().x : player().y;
            movePlayer(state);
            const float after = c.horizontal ? player().x : player().y;
            // Once past the bound, every later frame must leave the position where it is.
            if (passed) {
                EXPECT_EQ(after, before) << "key " << c.key << " frame " << frame;
            } else {
                EXPECT_NEAR(after - before, c.direction * 0.065f, 1e-5) << "key " << c.key;
                passed = c.direction > 0 ? after >= c.bound : after <= c.bound;
            }
        }
        EXPECT_TRUE(passed) << "key " << c.key;
        const float end = c.horizontal ? player().x : player().y;
        // The last step may overshoot the bound by less than one step.
        EXPECT_LT(std::abs(end - c.bound), 0.065f + 1e-5f) << "key " << c.key;
        // Only the axis of the key moves; the other stays at its start.
        EXPECT_FLOAT_EQ(c.horizontal ? player().y : player().x, c.horizontal ? c.startY : c.startX)
            << "key " << c.key;
    }
}

TEST_F(MovementTest, ReleasedArrowGlidesWithADecayingStep) {
    struct Case {
        int key;
        float startY;
        bool horizontal;
        float direction;
    };
    const Case cases[] = {
        {vkRight, -2.0f, true, 1},
        {vkLeft, -2.0f, true, -1},
        {vkUp, -2.9f, false, 1},
        {vkDown, -1.1f, false, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        player().x = 0;
        player().y = c.startY;
        hold(c.key);
        // One held frame gives the player a velocity, then the key is released.
        movePlayer(state);
        release(c.key);
        const float released = c.horizontal ? player().x : player().y;
        std::vector<float> steps;
        for (int frame = 0; frame < 40; ++frame) {
            const float before = c.horizontal ? player().x : player().y;
            movePlayer(state);
            const float step = (c.horizontal ? player().x : player().y) - before;
            // Only moving frames count, so steps ends with the glide and holds no zeros.
            if (step != 0) {
                steps.push_back(step * c.direction);
            }
        }
        ASSERT_GE(steps.size(), 3u) << "key " << c.key;
        EXPECT_NEAR(steps[0], 0.065f, 1e-5) << "key " << c.key;
        EXPECT_NEAR(steps[1], 0.0625f, 1e-5) << "key " << c.key;
        EXPECT_NEAR(steps[2], 0.06f, 1e-5) << "key " << c.key;
        // The step drops by 0.0025 a frame, 0.065, 0.0625, 0.06 and so on, reaching 0 after 26
        // steps. The range allows float rounding to gain or lose a step.
        EXPECT_GE(steps.size(), 24u) << "key " << c.key;
        EXPECT_LE(steps.size(), 26u) << "key " << c.key;
        EXPECT_EQ(c.horizontal ? player().velocityX : player().velocityY, 0) << "key " << c.key;
        const float glide = ((c.horizontal ? player().x : player().y) - released) * c.direction;
        // The 26 steps sum to 0.0025 x (26 + 25 + ... + 1) = 0.0025 x 351 ≈ 0.878.
        EXPECT_NEAR(glide, 0.87f, 0.02f) << "key " << c.key;
    }
}

TEST_F(MovementTest, PerfectShooterStopsTheSidewaysGlideOnlyAtOnce) {
    state.play.perfectShooterActive = true;
    player().x = 0;
    player().y = -2.0f;
    hold(vkRight);
    hold(vkUp);
    movePlayer(state);
    EXPECT_NEAR(player().x, 0.065f, 1e-6);
    // With Perfect Shooter the held Right still moves x but leaves no sideways velocity, so there
    // is nothing to glide on.
    EXPECT_EQ(player().velocityX, 0);
    EXPECT_FLOAT_EQ(player().velocityY, 0.065f);
    release(vkRight);
    release(vkUp);
    const float x = player().x;
    const float y = player().y;
    movePlayer(state);
    EXPECT_EQ(player().x, x);
    EXPECT_NEAR(player().y - y, 0.065f, 1e-6);
}

TEST_F(MovementTest, UpAndDownTogetherKeepYAndThenGlideDown) {
    player().y = -2.0f;
    hold(vkUp);
    hold(vkDown);
    for (int frame = 0; frame < 5; ++frame) {
        movePlayer(state);
        EXPECT_NEAR(player().y, -2.0f, 1e-5);
    }
    // With both keys held y stays put, yet the velocity left is Down's, so the glide after release
    // goes down.
    EXPECT_FLOAT_EQ(player().velocityY, -0.065f);
    release(vkUp);
    release(vkDown);
    const float y = player().y;
    movePlayer(state);
    EXPECT_NEAR(player().y - y, -0.065f, 1e-6);
}

TEST_F(MovementTest, AtItsBoundAKeyOrAGlideDoesNotMoveAndTheGlideIsKept) {
    struct Case {
        int key; // 0: no key, the glide only
        float x, y, velocityX, velocityY;
        const char* what;
    };
    const Case cases[] = {
        {vkUp, 0, -1.0f, 0, 0, "Up at the top"},
        {vkDown, 0, -3.0f, 0, 0, "Down at the bottom"},
        {vkRight, 3.25f, -2.0f, 0, 0, "Right at the right wall"},
        {vkLeft, -3.25f, -2.0f, 0, 0, "Left at the left wall"},
        {0, 0, -1.0f, 0, 0.05f, "upward glide at the top"},
        {0, 0, -3.0f, 0, -0.05f, "downward glide at the bottom"},
        {0, 3.3f, -2.0f, 0.05f, 0, "rightward glide past the wall"},
        {0, -3.3f, -2.0f, -0.05f, 0, "leftward glide past the wall"},
    };
    for (const Case& c : cases) {
        SetUp();
        player().x = c.x;
        player().y = c.y;
        player().velocityX = c.velocityX;
        player().velocityY = c.velocityY;
        if (c.key != 0) {
            hold(c.key);
        }
        movePlayer(state);
        EXPECT_EQ(player().x, c.x) << c.what;
        EXPECT_EQ(player().y, c.y) << c.what;
        EXPECT_EQ(player().velocityX, c.velocityX) << c.what;
        EXPECT_EQ(player().velocityY, c.velocityY) << c.what;
    }
}

TEST_F(MovementTest, StrafingWithCtrlRaisesSpreadToHalfAndNeverPastPointFiftyOne) {
    struct Case {
        int key;
        bool ctrl;
        float after50;
    };
    const Case cases[] = {
        {vkRight, true, 0.5f},
        {vkLeft, true, 0.5f},
        {vkRight, false, 0},
        {vkUp, true, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        player().x = c.key == vkLeft ? 3.0f : -3.0f;
        // At 0.001 a frame, 80 frames move the player 0.08 from ±3, well inside the ±3.25 walls.
        player().speed = 0.001f; // stays clear of the walls
        hold(c.key);
        if (c.ctrl) {
            hold(vkControl);
        }
        for (int frame = 0; frame < 50; ++frame) {
            movePlayer(state);
        }
        EXPECT_NEAR(state.play.spread, c.after50, 1e-4) << "key " << c.key;
        for (int frame = 0; frame < 30; ++frame) {
            movePlayer(state);
            // Further frames of strafing may keep raising spread but never beyond 0.51.
            EXPECT_LE(state.play.spread, 0.51f + 1e-6f) << "key " << c.key;
        }
    }
}

TEST_F(MovementTest, NewGameResetsTheGameValuesAndKeepsPlaceGlideAndModes) {
    GameObject& p = player();
    p.x = 1.5f;
    p.y = -1.7f;
    p.velocityX = 0.03f;
    p.velocityY = -0.02f;
    p.speed = 0.2f;
    p.level = 3;
    p.health = -4;
    p.score = 850;
    p.oilCount = 3;
    p.syringeCount = 4;
    p.phase = 1;
    p.texture = firingATexture;
    p.visible = false;
    state.play.unharmableActive = true;
    state.play.unharmableStart = 1234;

    // The values set above are chosen to differ from those startPlayerForNewGame gives, so each
    // check shows whether it was reset or kept.
    startPlayerForNewGame(state);

    EXPECT_FLOAT_EQ(p.speed, 0.065f);
    EXPECT_EQ(p.level, 0);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.score, 0);
    EXPECT_EQ(p.oilCount, 0);
    EXPECT_EQ(p.syringeCount, 0);
    EXPECT_EQ(p.texture, restingTexture);
    EXPECT_TRUE(p.visible);
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, -1.7f);
    EXPECT_FLOAT_EQ(p.velocityX, 0.03f);
    EXPECT_FLOAT_EQ(p.velocityY, -0.02f);
    EXPECT_EQ(p.phase, 1);
    EXPECT_EQ(p.type, kindPlayer);
    EXPECT_TRUE(state.play.unharmableActive);
    EXPECT_EQ(state.play.unharmableStart, 1234);
}

} // namespace
