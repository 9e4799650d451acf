// What makes two files the same game, and the names the game can make.
#include "game/rules_version.h"
#include "server/server_fixture.h"
#include "server/submission.h"

#include <gtest/gtest.h>

namespace {

// The key must not change with the date, the stated player name or the stated score, and must
// change with any field that shapes the run.
TEST(GameKey, IsTheJournalsNotTheFiles) {
    const std::vector<std::uint8_t> game = robotGame(7, 200);
    const ReplayRead read = decodeReplay(game);
    ASSERT_TRUE(read.ok) << read.problem;
    const std::string key = gameKey(read.replay);
    EXPECT_EQ(key.size(), 64u);

    // The same game: another date, another stated name and figures (the re-run decides those).
    Replay same = read.replay;
    same.date += 86400;
    same.playerName = "SOMEONE";
    same.result.score += 1000;
    EXPECT_EQ(gameKey(same), key);

    // Another game: anything of the run itself.
    using Change = void (*)(Replay&);
    // Each entry changes one field of the run; flipping the last journal bit or appending a zero
    // byte counts as another game as well.
    const Change changes[] = {
        [](Replay& r) { r.start.seed += 1; },
        [](Replay& r) { r.program = ReplayProgram::hemoruneWide; },
        [](Replay& r) { r.rulesVersion += 1; },
        [](Replay& r) { r.gameNumber += 1; },
        [](Replay& r) { r.gameStartFrame += 1; },
        [](Replay& r) { r.counts.peeks += 1; },
        [](Replay& r) { r.start.musicVolume += 1; },
        [](Replay& r) { r.journal.back() ^= 1; },
        [](Replay& r) { r.journal.push_back(0); },
    };
    for (const Change change : changes) {
        Replay other = read.replay;
        change(other);
        EXPECT_NE(gameKey(other), key);
    }
    EXPECT_NE(gameKey(decodeReplay(robotGame(8, 200)).replay), key);
}

TEST(GameNames, AreTheOnesSettingsMakes) {
    // Only "Unknown" may carry lower case; other names are 1 to 14 upper-case letters or spaces,
    // and a leading space is allowed.
    for (const char* name : {"Unknown", "A", "ROBOT", "TWO WORDS", "ABCDEFGHIJKLMN", " LEADING"}) {
        EXPECT_TRUE(nameFollowsGameRules(name)) << name;
    }
    // Refused: the empty name, 15 letters, lower case, digits, tabs, newlines, punctuation, markup
    // and a non-ASCII letter.
    for (const char* name : {"", "ABCDEFGHIJKLMNO", "robot", "R0BOT", "A\tB", "A\nB", "X'); DROP--",
                             "<b>X</b>", "unknown", "ÄBC"}) {
        EXPECT_FALSE(nameFollowsGameRules(name)) << name;
    }
}

TEST(Submissions, AreReRunAndTheirNamesChecked) {
    CheckedSubmission typed = readSubmission(robotGame(9, 150, "PLAYER ONE"));
    ASSERT_EQ(typed.verdict, SubmissionVerdict::accepted) << typed.words;
    EXPECT_EQ(typed.replay.playerName, "PLAYER ONE");
    // The re-run keeps the verdict accepted and carries the name that was read over into the
    // submission itself.
    runSubmission(typed);
    EXPECT_EQ(typed.verdict, SubmissionVerdict::accepted) << typed.words;
    EXPECT_EQ(typed.playerName, "PLAYER ONE");

    // The file is re-encoded and otherwise sound, so only the name can cause the refusal.
    const std::vector<std::uint8_t> lower =
        reencoded(robotGame(9, 150), [](Replay& replay) { replay.playerName = "lower case"; });
    EXPECT_EQ(readSubmission(lower).verdict, SubmissionVerdict::nameRefused);

    // The golden replay was made by the wide program, and re-running it must give a score of 10.
    CheckedSubmission golden = readSubmission(goldenReplay());
    ASSERT_EQ(golden.verdict, SubmissionVerdict::accepted) << golden.words;
    runSubmission(golden);
    EXPECT_EQ(golden.verdict, SubmissionVerdict::accepted) << golden.words;
    EXPECT_EQ(golden.result.score, 10);
    EXPECT_EQ(golden.replay.program, ReplayProgram::hemoruneWide);
}

} // namespace
