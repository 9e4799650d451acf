// Replays recorded by the real program (the fake platform under the journal, every frame drawn)
// and re-run by hemorune-replay in a fresh process with nothing drawn: the same result line, game
// after game of a run, however each game ended.
#include "game/main_loop.h"
#include "game/replays.h"
#include "game/rules_version.h"
#include "support/fake_platform.h"
#include "support/robot_player.h"
#include "support/scratch_run_directory.h"
#include "system/crc32.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/replay_file.h"
#include "system/replay_store.h"
#include "system/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One step of a scripted run, called after every buffer swap until it says it is done.
using Step = std::function<bool(FakePlatform&, GameState&)>;

Step tap(int key) {
    auto pressed = std::make_shared<bool>(false);
    return [key, pressed](FakePlatform& fake, GameState&) {
        if (!*pressed) {
            pressKey(fake, key);
            *pressed = true;
            return false;
        }
        releaseKey(fake, key);
        return true;
    };
}

Step wait(int frames) {
    auto left = std::make_shared<int>(frames);
    return [left](FakePlatform&, GameState&) { return --*left <= 0; };
}

Step closeTheWindow() {
    return [](FakePlatform& fake, GameState&) {
        closeWindow(fake);
        return true;
    };
}

// The robot plays while the condition does not hold; then it lets go of its keys.
Step playUntil(std::function<bool(const GameState&)> done) {
    return [done](FakePlatform& fake, GameState& state) {
        static std::unique_ptr<RobotPlayer> robot;
        if (!robot || robot->watches() != &state) {
            robot = std::make_unique<RobotPlayer>(state);
        }
        if (done(state)) {
            robot->letGo(fake);
            return true;
        }
        if (state.loop.gameInProgress && state.loop.leaveGame == 0) {
            robot->play(fake);
        }
        return false;
    };
}

// A player after the bubbles: it shoots them, then goes under what they burst into to collect it,
// and keeps out of the red cells' way; with no bubble about it shoots the white cells. So the
// bonus modes come, and DOUBLE DAMAGE and UNHARMABLE from what it collects.
class BubbleHunter {
  public:
    explicit BubbleHunter(const GameState& state) : state(state) {}

    void play(FakePlatform& fake) {
        const GameObject& player = state.world.player;
        float target = player.x;
        bool fire = false;
        if (!goUnderPickup(target)) {
            fire = aimAtBubble(target) || aimAtWhiteCell(target);
        }
        dodgeRedCells(target);
        target = std::clamp(target, -3.2f, 3.2f);
        const bool left = target < player.x - 0.1f;
        const bool right = target > player.x + 0.1f;
        hold(fake, vkControl, fire && !left && !right && state.play.spread < 0.09f);
        hold(fake, vkShift, state.play.ammunition == 0);
        hold(fake, vkLeft, left);
        hold(fake, vkRight, right);
        // Low down, where the pick-ups are met.
        hold(fake, vkDown, player.y > -2.9f);
    }

    void letGo(FakePlatform& fake) {
        for (const int key : {vkControl, vkShift, vkLeft, vkRight, vkDown}) {
            hold(fake, key, false);
        }
    }

  private:
    bool goUnderPickup(float& target) const {
        const GameObject& player = state.world.player;
        for (std::int32_t i = 0; i < state.play.bubbleCount && i < 5; ++i) {
            const GameObject& pickup = state.world.bubbles[i];
            if (pickup.visible && pickup.pickupKind >= 2 && pickup.pickupKind <= 4 &&
                pickup.health != -200 && pickup.y > player.y - 0.5f && pickup.y < 3.5f) {
                target = pickup.x;
                return true;
            }
        }
        return false;
    }

    bool aimAtBubble(float& target) const {
        for (std::int32_t i = 0; i < state.play.bubbleCount && i < 5; ++i) {
            const GameObject& bubble = state.world.bubbles[i];
            if (bubble.visible && bubble.type == kindFall && bubble.health > 0 && bubble.y < 4.5f &&
                bubble.y > state.world.player.y + 1.0f) {
                target = bubble.x;
                return true;
            }
        }
        return false;
    }

    bool aimAtWhiteCell(float& target) const {
        float lowest = 10.0f;
        bool found = false;
        for (std::int32_t i = 0; i < state.play.whiteCellCount; ++i) {
            const GameObject& cell = state.world.whiteCells[i];
            if (cell.visible && cell.health >= 0 && cell.y > state.world.player.y + 1.0f &&
                cell.y < lowest) {
                lowest = cell.y;
                target = cell.x;
                found = true;
            }
        }
        return found;
    }

    void dodgeRedCells(float& target) const {
        const GameObject& player = state.world.player;
        for (std::int32_t i = 0; i < state.play.redCellCount; ++i) {
            const GameObject& cell = state.world.redCells[i];
            const float above = cell.y - player.y;
            if (cell.visible && cell.health > 0 && above > -0.5f && above < 3.0f &&
                std::abs(cell.x - target) < 1.8f) {
                target = cell.x > player.x ? cell.x - 2.5f : cell.x + 2.5f;
                if (target < -3.2f || target > 3.2f) {
                    target = cell.x > 0 ? cell.x - 2.5f : cell.x + 2.5f;
                }
            }
        }
    }

    static void hold(FakePlatform& fake, int key, bool down) { holdKey(fake, key, down); }

    const GameState& state;
};

// The hunter plays while the condition does not hold; then it lets go of its keys.
Step huntUntil(std::function<bool(const GameState&)> done) {
    return [done](FakePlatform& fake, GameState& state) {
        static std::unique_ptr<BubbleHunter> hunter;
        static const GameState* hunted = nullptr;
        if (!hunter || hunted != &state) {
            hunter = std::make_unique<BubbleHunter>(state);
            hunted = &state;
        }
        if (done(state)) {
            hunter->letGo(fake);
            return true;
        }
        if (state.loop.gameInProgress && state.loop.leaveGame == 0) {
            hunter->play(fake);
        }
        return false;
    };
}

// What happened in each game of a run, as the recording program saw it.
struct GameSeen {
    std::int32_t score = 0;
    std::int32_t level = 0;
    bool doubleDamage = false;
    bool perfectShooter = false;
    bool bloodPressure = false;
    bool unharmable = false;
    bool doubleDamageAtEnd = false;
    int whiteCellsOnScreenAtEnd = 0;
};

struct RecordedRun {
    int status = -1;
    std::vector<GameSeen> games;
};

// Runs the whole program under the journal, the script acting after each swap.
RecordedRun recordRun(std::uint32_t seed, bool wide, std::vector<Step> script) {
    keyState.fill(0);
    gameSettings = GameSettings{50, 50, true, wide ? 800 : 600, wide ? 1280 : 800};
    f2EndsGame = wide;
    FakePlatform& fake = installFakePlatform();
    fake.seed = seed;
    fake.surfaceWidth = 64;
    fake.surfaceHeight = 48;
    fake.swapLimit = 200'000;
    ReplayStart start;
    start.fullScreen = gameSettings.fullScreen;
    start.width = static_cast<std::uint16_t>(gameSettings.screenWidth);
    start.height = static_cast<std::uint16_t>(gameSettings.screenHeight);
    start.musicVolume = 50;
    start.effectsVolume = 50;
    startRecording(fakePlatformBackend(),
                   wide ? ReplayProgram::hemoruneWide : ReplayProgram::hemorune, start);
    auto state = std::make_unique<GameState>();
    RecordedRun run;
    std::size_t step = 0;
    fake.onSwap = [&](FakePlatform& platform) {
        GameState& game = *state;
        if (game.loop.gameInProgress && game.loop.gameNumber > 0) {
            run.games.resize(std::max<std::size_t>(run.games.size(), game.loop.gameNumber));
            GameSeen& seen = run.games[game.loop.gameNumber - 1];
            seen.score = game.world.player.score;
            seen.level = std::max(seen.level, game.world.player.level);
            seen.doubleDamage = seen.doubleDamage || game.play.doubleDamageActive;
            seen.perfectShooter = seen.perfectShooter || game.play.perfectShooterActive;
            seen.bloodPressure = seen.bloodPressure || game.play.bloodPressureActive;
            seen.unharmable = seen.unharmable || game.play.unharmableActive;
            seen.doubleDamageAtEnd = game.play.doubleDamageActive;
            seen.whiteCellsOnScreenAtEnd = 0;
            for (const GameObject& cell : game.world.whiteCells) {
                seen.whiteCellsOnScreenAtEnd += cell.visible && cell.y < 4.5f && cell.y > -4.5f;
            }
        }
        while (step < script.size() && script[step](platform, game)) {
            ++step;
        }
    };
    try {
        run.status = runProgram(*state);
    } catch (const ProcessExit& exit) {
        run.status = exit.status;
    }
    installFakePlatform();
    return run;
}

// The replays a run kept, in the order of their games.
std::vector<fs::path> replaysKept() {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(replayFolder)) {
        files.push_back(entry.path());
    }
    auto gameOf = [](const fs::path& file) {
        return readReplayFile(file.string()).replay.gameNumber;
    };
    std::sort(files.begin(), files.end(),
              [&](const fs::path& a, const fs::path& b) { return gameOf(a) < gameOf(b); });
    return files;
}

struct CommandOutput {
    int status = -1;
    std::string text;
};

CommandOutput runCommand(const std::string& command) {
    CommandOutput output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output.text += buffer;
    }
    const int status = pclose(pipe);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

CommandOutput verify(const fs::path& file) {
    return runCommand(std::string(HEMORUNE_TOOLS_DIR) + "/hemorune-replay verify '" +
                      file.string() + "'");
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytesTo(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void fixCrc(std::vector<std::uint8_t>& bytes) {
    const std::uint32_t crc = updateCrc32(0, bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
}

class ReplayRecording : public ::testing::Test {
  protected:
    ScratchRunDirectory runDirectory{HEMORUNE_RUN_DIR};
};

// Taps a word's letters (capitals and spaces) one key at a time.
std::vector<Step> typeName(const std::string& name) {
    std::vector<Step> steps;
    for (const char c : name) {
        steps.push_back(tap(static_cast<unsigned char>(c)));
    }
    return steps;
}

std::vector<Step> concat(std::vector<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (auto& part : parts) {
        for (auto& step : part) {
            all.push_back(std::move(step));
        }
    }
    return all;
}

std::vector<Step> taps(int key, int count) {
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back(tap(key));
    }
    return steps;
}

// The modes game 1 has seen, kept by its predicate.
struct ModesSeen {
    bool perfectShooter = false;
    bool bloodPressure = false;
    bool unharmable = false;
};

// Game N's frames in the game loop so far.
Step huntForFrames(std::uint32_t game, std::uint32_t frames) {
    return huntUntil([game, frames](const GameState& state) {
        return state.loop.gameNumber == game && state.loop.gameInProgress &&
               state.loop.gameFrames + (journalFrames() - state.loop.gameEnteredFrame) >= frames;
    });
}

Step gameOver(std::uint32_t game) {
    return [game](FakePlatform&, GameState& state) {
        return state.loop.gameNumber == game && !state.loop.gameInProgress;
    };
}

Step inMenu() {
    return [](FakePlatform&, GameState& state) { return state.loop.leaveGame != 0; };
}

// The verifier's line for a kept replay must be the one its header promises, with the score the
// recording program had, and exact. The replay and its line are kept for the browser build's
// verifier, which must say the same (tests/web/replays.test.js).
void expectExact(const fs::path& file, std::int32_t score, const std::string& keptAs) {
    const ReplayRead read = readReplayFile(file.string());
    ASSERT_TRUE(read.ok) << file << ": " << read.problem;
    EXPECT_EQ(read.replay.result.score, score) << file;
    const CommandOutput output = verify(file);
    const std::string words = exactText(read.replay.program, read.replay.result);
    EXPECT_EQ(output.status, 0) << output.text;
    EXPECT_EQ(output.text, file.string() + ": " + words + "\n");
    const fs::path kept = fs::path(HEMORUNE_KEPT_REPLAYS) / keptAs;
    fs::create_directories(kept.parent_path());
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    std::ofstream(kept.string() + ".expected") << words << "\n";
}

// One run of hemorune-wide: Settings (full screen off, a typed name, Apply, so the window
// changes), then a first game played until Perfect Shooter, Blood Pressure and UNHARMABLE have
// all come and DOUBLE DAMAGE runs, ended there with F2; a second game that starts with what the
// first left (DOUBLE DAMAGE running, cells on the screen), is left for the menu by a window close,
// resumed and ended with F2; a third ended by Escape, which ends the program.
TEST_F(ReplayRecording, EveryGameOfARunPlaysBackExactlyWithoutAWindow) {
    auto modes = std::make_shared<ModesSeen>();
    std::vector<Step> script = concat({
        {wait(2), tap(vkDown), tap(vkReturn), tap(vkLeft)},
        taps(vkDown, 4),
        taps(vkBack, 7),
        typeName("ROBOT"),
        {tap(vkDown),
         tap(vkReturn),
         wait(2),
         tap(vkReturn),
         huntUntil([modes](const GameState& state) {
             modes->perfectShooter = modes->perfectShooter || state.play.perfectShooterActive;
             modes->bloodPressure = modes->bloodPressure || state.play.bloodPressureActive;
             modes->unharmable = modes->unharmable || state.play.unharmableActive;
             return modes->perfectShooter && modes->bloodPressure && modes->unharmable &&
                    state.play.doubleDamageActive;
         }),
         tap(vkF2),
         gameOver(1),
         wait(3),
         tap(vkReturn),
         wait(2),
         tap(vkReturn),
         huntForFrames(2, 900),
         closeTheWindow(),
         inMenu(),
         wait(20),
         tap(vkReturn),
         huntForFrames(2, 1500),
         tap(vkF2),
         gameOver(2),
         wait(3),
         tap(vkReturn),
         wait(2),
         tap(vkReturn),
         huntForFrames(3, 300),
         tap(vkEscape)},
    });
    const RecordedRun run = recordRun(4, true, std::move(script));
    ASSERT_EQ(run.status, escapeStatus);
    ASSERT_EQ(run.games.size(), 3u);
    EXPECT_TRUE(modes->perfectShooter && modes->bloodPressure && modes->unharmable);
    EXPECT_TRUE(run.games[0].doubleDamageAtEnd) << "DOUBLE DAMAGE runs on into the second game";
    EXPECT_GT(run.games[0].whiteCellsOnScreenAtEnd, 0);
    EXPECT_TRUE(run.games[1].doubleDamage);

    const std::vector<fs::path> files = replaysKept();
    ASSERT_EQ(files.size(), 3u);
    const GameEnd ends[] = {GameEnd::f2, GameEnd::f2, GameEnd::escape};
    for (std::size_t game = 0; game < files.size(); ++game) {
        SCOPED_TRACE(files[game]);
        const ReplayRead read = readReplayFile(files[game].string());
        ASSERT_TRUE(read.ok) << read.problem;
        EXPECT_EQ(read.replay.gameNumber, game + 1);
        EXPECT_EQ(read.replay.end, ends[game]);
        EXPECT_EQ(read.replay.playerName, "ROBOT");
        EXPECT_EQ(read.replay.counts.windowChanges, 1u);
        expectExact(files[game], run.games[game].score,
                    "wide-run-game" + std::to_string(game + 1) + ".hemorune-replay");
    }
}

// One run of hemorune: a first game the robot plays until the red cells kill it, and a second
// left for the menu by a window close and never resumed: Exit keeps it, unfinished.
TEST_F(ReplayRecording, ADeathAndAGameLeftUnfinishedPlayBackExactly) {
    std::vector<Step> script = concat({
        {wait(2), tap(vkReturn), playUntil([](const GameState& state) {
             return state.loop.gameNumber == 1 && !state.loop.gameInProgress;
         }),
         wait(3), tap(vkReturn), wait(2), tap(vkReturn), huntForFrames(2, 400), closeTheWindow(),
         inMenu(), wait(5)},
        taps(vkDown, 5),
        {tap(vkReturn)},
    });
    const RecordedRun run = recordRun(5, false, std::move(script));
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.games.size(), 2u);
    const std::vector<fs::path> files = replaysKept();
    ASSERT_EQ(files.size(), 2u);
    const GameEnd ends[] = {GameEnd::died, GameEnd::unfinished};
    for (std::size_t game = 0; game < files.size(); ++game) {
        SCOPED_TRACE(files[game]);
        const ReplayRead read = readReplayFile(files[game].string());
        ASSERT_TRUE(read.ok) << read.problem;
        EXPECT_EQ(read.replay.end, ends[game]);
        EXPECT_EQ(read.replay.program, ReplayProgram::hemorune);
        expectExact(files[game], run.games[game].score,
                    "run-game" + std::to_string(game + 1) + ".hemorune-replay");
    }

    // One input changed, the file's CRC made good again: the re-run goes another way.
    std::vector<std::uint8_t> bytes = readBytes(files[1]);
    std::vector<std::uint8_t> otherSeed = bytes;
    const std::size_t seedAt = 15 + otherSeed[14] + 8;
    otherSeed[seedAt] ^= 1;
    fixCrc(otherSeed);
    writeBytesTo("other-seed.hemorune-replay", otherSeed);
    CommandOutput output = verify("other-seed.hemorune-replay");
    EXPECT_EQ(output.status, 3);
    EXPECT_EQ(output.text, "other-seed.hemorune-replay: desync between frames 0 and 60\n");

    std::vector<std::uint8_t> otherKey = bytes;
    otherKey[otherKey.size() - 4 - 300] ^= 0x10;
    fixCrc(otherKey);
    writeBytesTo("other-input.hemorune-replay", otherKey);
    output = verify("other-input.hemorune-replay");
    EXPECT_EQ(output.status, 3) << output.text;
    EXPECT_EQ(output.text.rfind("other-input.hemorune-replay: desync between frames ", 0), 0u)
        << output.text;
}

} // namespace
