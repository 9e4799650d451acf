/*
 * Checks when endGameIfOver ends a game and what its dying sequence does. It covers the health
 * threshold, damage dealt in the same frame, the length in frames and time, what is drawn, the
 * shake, the messages left unread, the high-score file and the F2 key. The fake platform's swap
 * count and onSwap hook count the frames and look at state and files between them. seedFor picks a
 * seed so the next random number deals the damage a case needs.
 */
#include "enemies/bubbles.h"
#include "enemies/cells.h"
#include "enemies/game_over.h"
#include "enemies_fixture.h"
#include "game/game_frame.h"
#include "system/key_state.h"
#include "system/random.h"
#include "system/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class GameOverTest : public EnemiesTest {
  protected:
    // Each case starts from a game in progress on the main menu with no high-score file. gameEnded
    // and the file then show only what endGameIfOver did.
    void SetUp() override {
        EnemiesTest::SetUp();
        std::filesystem::remove("hiscore.txt");
        state.menu.playerName = "TESTER";
        state.loop.gameInProgress = true;
        state.loop.leaveGame = 0;
        state.loop.menuScreen = 0;
        state.loop.menuSelection = 0;
        // It starts false, so the later check that it turned true means something.
        state.scores.reloadHighScores = false;
    }

    static std::string highScoreFile() {
        std::ifstream file("hiscore.txt");
        std::stringstream contents;
        contents << file.rdbuf();
        return contents.str();
    }

    // All three must hold: leaving is requested, no game is in progress and the menu is on screen
    // 3.
    bool gameEnded() const {
        return state.loop.leaveGame == 1 && !state.loop.gameInProgress &&
               state.loop.menuScreen == 3;
    }

    // A seed under which the next rand() mod `modulus` is `value`.
    static unsigned seedFor(int modulus, int value) {
        // Seeds are tried from 1 upward, and the search never ends unless value lies in
        // 0..modulus-1. The caller seeds again with the result, so its first draw repeats the one
        // found here.
        for (unsigned seed = 1;; ++seed) {
            seedRandom(seed);
            if (randomNumber() % modulus == value) {
                return seed;
            }
        }
    }
};

TEST_F(GameOverTest, HealthBelowOneEndsTheGame) {
    struct Case {
        std::int32_t health;
        bool ends;
    };
    for (const Case& c :
         {Case{100, false}, Case{1, false}, Case{0, true}, Case{-1, true}, Case{-10, true}}) {
        // Calling SetUp again gives each case a fresh state.
        SetUp();
        state.world.player.health = c.health;
        endGameIfOver(state);
        EXPECT_EQ(gameEnded(), c.ends) << "health " << c.health;
        // Only the dying sequence swaps frames; a game that goes on swaps none.
        EXPECT_EQ(fake->swaps > 0, c.ends) << "health " << c.health;
    }
}

TEST_F(GameOverTest, SmallRedCellHittingForSevenAtSixEndsTheGameAtMinusOne) {
    state.play.redCellCount = 1;
    GameObject& cell = state.world.redCells[0];
    cell.small = true;
    cell.health = 100;
    putOnPlayer(cell);
    state.world.player.health = 6;
    // The seed makes the next number mod 3 equal 2. Health 6 ends at -1, a hit of 7.
    seedRandom(seedFor(3, 2));
    updateRedCells(state);
    EXPECT_EQ(state.world.player.health, -1);
    endGameIfOver(state);
    EXPECT_TRUE(gameEnded());
}

TEST_F(GameOverTest, CigaretteOfTheSameFrameCountsBeforeTheTest) {
    struct Case {
        std::int32_t health;
        std::int32_t after;
        bool ends;
    };
    // Both cases lose 5 in all: 4 to -1 and 8 to 3. With the big cell's 10, the cigarette must
    // have added 5 in the same frame before the end test ran.
    for (const Case& c : {Case{4, -1, true}, Case{8, 3, false}}) {
        SetUp();
        state.play.bubbleCount = 1;
        GameObject& cigarette = state.world.bubbles[0];
        cigarette.pickupKind = 2;
        cigarette.type = kindZigzag;
        cigarette.health = -100;
        cigarette.visible = true;
        cigarette.width = cigarette.height = 2.0f;
        putOnPlayer(cigarette);
        state.play.redCellCount = 1;
        GameObject& cell = state.world.redCells[0];
        cell.small = false;
        cell.health = 100;
        putOnPlayer(cell);
        state.world.player.health = c.health;
        updateBubbles(state);
        seedRandom(seedFor(5, 0)); // a big cell's 10
        updateRedCells(state);
        EXPECT_EQ(state.world.player.health, c.after) << "from " << c.health;
        endGameIfOver(state);
        EXPECT_EQ(gameEnded(), c.ends) << "from " << c.health;
    }
}

TEST_F(GameOverTest, DyingSequenceLastsJustOverFiveSeconds) {
    state.world.player.health = 0;
    const std::uint32_t start = fake->now;
    endGameIfOver(state);
    // 313 swaps cover more than 5000 ms and at most 5016 ms, about 16 ms each: 313 × 16 = 5008.
    EXPECT_GT(fake->now - start, 5000u);
    EXPECT_LE(fake->now - start, 5016u);
    EXPECT_EQ(fake->swaps, 313u);
}

TEST_F(GameOverTest, DyingSequenceDrawsOnlyTheBackgroundsAndTheDyingVirus) {
    state.world.player.health = -3;
    state.world.player.x = 1.5f;
    state.loop.shakeActive = false;
    std::vector<std::size_t> drawsPerFrame;
    std::size_t seen = 0;
    fake->onSwap = [&](FakePlatform& platform) {
        // This stores the number of draws logged since the previous swap, one entry per frame.
        drawsPerFrame.push_back(platform.drawLog.size() - seen);
        seen = platform.drawLog.size();
    };
    endGameIfOver(state);
    const World& world = state.world;
    for (const DrawRecord& record : fake->drawLog) {
        EXPECT_EQ(record.kind, DrawRecord::Kind::sprite);
        EXPECT_TRUE(record.texture == world.scrollingBackground.texture ||
                    record.texture == world.staticBackground.texture ||
                    record.texture == world.dyingLook.texture)
            << record.texture;
    }
    // The dying virus is drawn once per frame.
    EXPECT_EQ(spritesDrawnWith(*fake, world.dyingLook.texture), 313);
    EXPECT_EQ(world.player.texture, world.dyingLook.texture);
    EXPECT_EQ(world.player.x, 1.5f); // it dies where it was
    EXPECT_EQ(world.player.health, -3);
    // The scrolling background keeps scrolling.
    EXPECT_NE(world.scrollingBackground.y, loadedGame().world.scrollingBackground.y);
    ASSERT_FALSE(drawsPerFrame.empty());
    // The first frame draws at least both backgrounds and the virus.
    EXPECT_GE(drawsPerFrame.front(), 3u);
}

TEST_F(GameOverTest, ShakeGrowsAThousandthEveryDyingFrame) {
    state.world.player.health = 0;
    state.loop.shakeAmplitude = 0.6f;
    std::vector<float> amplitudes;
    std::vector<bool> shaking;
    fake->onSwap = [&](FakePlatform&) {
        amplitudes.push_back(state.loop.shakeAmplitude);
        shaking.push_back(state.loop.shakeActive);
    };
    endGameIfOver(state);
    ASSERT_EQ(amplitudes.size(), 313u);
    // The amplitude starts at 0.001, not the 0.6 set before. The sequence resets it and adds 0.001
    // each frame, so frame 100 reads 0.1 and the last, frame 313, reads 0.313.
    EXPECT_FLOAT_EQ(amplitudes[0], 0.001f);
    EXPECT_NEAR(amplitudes[99], 0.1f, 1e-4);
    EXPECT_NEAR(amplitudes.back(), 0.313f, 1e-3);
    EXPECT_TRUE(shaking[0]);
    // Shaking is on during the sequence and off once it ends.
    EXPECT_FALSE(state.loop.shakeActive);
}

TEST_F(GameOverTest, DyingFramesHandleNoMessages) {
    state.world.player.health = 0;
    fake->queue.push_back(WindowMessage{MessageKind::keyDown, vkReturn});
    fake->queue.push_back(WindowMessage{MessageKind::quit, 0});
    endGameIfOver(state);
    // Both messages stay queued, and Return is never marked as held.
    EXPECT_EQ(fake->queue.size(), 2u);
    EXPECT_EQ(keyState[vkReturn], 0);
}

TEST_F(GameOverTest, ScoreIsRecordedBeforeTheMenuShowsTheHighScores) {
    state.world.player.score = 4321;
    state.world.player.health = 0;
    state.loop.menuSelection = 4;
    std::string fileDuringDying;
    fake->onSwap = [&](FakePlatform& platform) {
        // Reading the file after the first swap shows the score was written before the dying
        // frames went on.
        if (platform.swaps == 1) {
            fileDuringDying = highScoreFile();
        }
    };
    endGameIfOver(state);
    EXPECT_NE(fileDuringDying.find("4321"), std::string::npos) << fileDuringDying;
    EXPECT_NE(fileDuringDying.find("TESTER"), std::string::npos) << fileDuringDying;
    EXPECT_TRUE(state.scores.reloadHighScores);
    EXPECT_EQ(state.loop.menuScreen, 3);
    // The selection set to 4 before is reset to 0.
    EXPECT_EQ(state.loop.menuSelection, 0);
    EXPECT_FALSE(state.loop.gameInProgress);
    EXPECT_EQ(state.loop.leaveGame, 1);
}

TEST_F(GameOverTest, FTwoEndsAGameOnlyInTheWidescreenBuild) {
    struct Case {
        bool wide;
        bool f2Held;
        bool ends;
    };
    for (const Case& c :
         {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        SetUp();
        f2EndsGame = c.wide;
        keyState[vkF2] = c.f2Held ? 1 : 0;
        state.world.player.health = 80;
        state.world.player.score = 77;
        endGameIfOver(state);
        EXPECT_EQ(gameEnded(), c.ends) << "wide " << c.wide << ", F2 " << c.f2Held;
        // An F2 ending sets health to 0 and still records the score of 77.
        EXPECT_EQ(state.world.player.health, c.ends ? 0 : 80);
        EXPECT_EQ(highScoreFile().find("77") != std::string::npos, c.ends);
    }
    // The globals are put back so that later tests start without F2.
    keyState[vkF2] = 0;
    f2EndsGame = false;
}

} // namespace
