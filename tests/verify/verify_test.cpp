// The verifier on runs recorded in the test itself (the scripted host, nothing drawn): exact
// when nothing was touched, and for anything else a refusal or a desync, never a crash.
#include "game/rules_version.h"
#include "system/crc32.h"
#include "system/key_state.h"
#include "verify/scripted_host.h"
#include "verify/verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Recomputes the CRC-32 over all bytes but the last four and stores it there, least significant
// byte first. A test can then change a byte and still get past the checksum; bytes has to hold at
// least four bytes.
void fixCrc(std::vector<std::uint8_t>& bytes) {
    const std::uint32_t crc = updateCrc32(0, bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
}

// A short game: Play, a few frames of moving and firing, then Escape.
std::vector<std::uint8_t> shortGame(std::uint32_t seed) {
    // Frames are counted by host.swaps, and in play played = swaps - 3. Control and Left go down
    // on swap 8, Left gives way to Shift on swap 43, both are released on swap 63, and Escape is
    // pressed on swap 93.
    return recordScriptedRun(ReplayProgram::hemorune, seed,
                             [](ScriptedHost& host, const GameState& state) {
                                 const std::uint64_t frame = host.swaps;
                                 if (frame == 2) {
                                     pressOn(host, vkReturn);
                                 } else if (frame == 3) {
                                     releaseOn(host, vkReturn);
                                 } else if (state.loop.gameInProgress) {
                                     const std::uint64_t played = frame - 3;
                                     if (played == 5) {
                                         pressOn(host, vkControl);
                                         pressOn(host, vkLeft);
                                     } else if (played == 40) {
                                         releaseOn(host, vkLeft);
                                         pressOn(host, vkShift);
                                     } else if (played == 60) {
                                         releaseOn(host, vkShift);
                                         releaseOn(host, vkControl);
                                     } else if (played == 90) {
                                         pressOn(host, vkEscape);
                                     }
                                 }
                             });
}

TEST(Verifier, ARecordedGameIsExactWithItsOwnFigures) {
    const std::vector<std::uint8_t> bytes = shortGame(42);
    ASSERT_FALSE(bytes.empty());
    Replay replay;
    ASSERT_EQ(readForVerification(bytes, replay).verdict, Verdict::exact);
    EXPECT_EQ(replay.end, GameEnd::escape);
    // Replays the decoded journal in this process and compares its result with the figures the
    // header holds.
    const Verification verification = runReplay(replay);
    EXPECT_EQ(verification.verdict, Verdict::exact) << verification.words;
    EXPECT_EQ(verification.result.check, replay.result.check);
    // rfind with position 0 checks only that the words begin with this text; the frame count after
    // it is not pinned.
    EXPECT_EQ(verification.words.rfind("exact: hemorune score 0 level 0 frames ", 0), 0u)
        << verification.words;
    // Again in the same process: every run starts afresh.
    EXPECT_EQ(runReplay(replay).words, verification.words);
}

TEST(Verifier, RefusedWindowChangeIsPartOfTheRun) {
    // Settings, full screen off, Apply: the display refuses, and the settings stay.
    for (const WindowResult answer : {WindowResult::ok, WindowResult::displayModeRefused}) {
        const std::vector<std::uint8_t> bytes = recordScriptedRun(
            ReplayProgram::hemoruneWide, 3,
            [](ScriptedHost& host, const GameState& state) {
                // Each tap takes two swaps: for tap k from 1 to 10, swap 2k presses keys[k-1] and
                // swap 2k+1 releases it, so the taps fill swaps 2 to 21.
                const int keys[] = {vkDown, vkReturn, vkLeft, vkDown,   vkDown,
                                    vkDown, vkDown,   vkDown, vkReturn, vkReturn};
                const std::uint64_t frame = host.swaps;
                const std::uint64_t tap = frame / 2;
                if (tap >= 1 && tap <= std::size(keys)) {
                    const int key = keys[tap - 1];
                    frame % 2 == 0 ? pressOn(host, key) : releaseOn(host, key);
                } else if (state.loop.gameInProgress && tap == std::size(keys) + 20) {
                    pressOn(host, vkF2);
                } else if (state.loop.gameNumber == 1 && !state.loop.gameInProgress &&
                           host.queue.empty()) {
                    host.queue.push_back(WindowMessage{MessageKind::close, 0});
                }
            },
            answer);
        // Failures are tagged with the numeric answer, so the two passes of the loop can be told
        // apart.
        SCOPED_TRACE(static_cast<int>(answer));
        // Both answers must verify exactly: the window change's result is in the journal, so the
        // re-run receives the same answer the recording did.
        const Verification verification = verifyReplay(bytes);
        EXPECT_EQ(verification.verdict, Verdict::exact) << verification.words;
        Replay replay;
        readForVerification(bytes, replay);
        // One change in either pass, whether the display accepted it or refused it.
        EXPECT_EQ(replay.counts.windowChanges, 1u);
        EXPECT_EQ(replay.end, GameEnd::f2);
    }
}

TEST(Verifier, EveryTruncationAndEveryFlippedByteIsRefused) {
    const std::vector<std::uint8_t> bytes = shortGame(7);
    // Every prefix, the empty one included, must come out damaged. ASSERT stops at the first
    // failure and reports its length.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::span<const std::uint8_t> part(bytes.data(), length);
        const Verification verification = verifyReplay(part);
        ASSERT_EQ(verification.verdict, Verdict::damaged) << "length " << length;
    }
    // Each byte in turn is XORed with a fixed nonzero mask. Without fixCrc the trailing checksum
    // no longer matches, so every position must be refused.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> flipped = bytes;
        flipped[at] ^= 0x5A;
        const Verification verification = verifyReplay(flipped);
        ASSERT_EQ(verification.verdict, Verdict::damaged) << "byte " << at;
    }
}

// With the CRC made good again a changed byte reaches the header's checks, or the re-run: it is
// refused, found out of step, or changes nothing the game reads (the date; the coder's first
// byte, which the decoder shifts out unread, and the slack of its last bytes); never a crash.
TEST(Verifier, EveryChangedByteBehindAGoodCrcIsRefusedOrReRun) {
    const std::vector<std::uint8_t> bytes = shortGame(9);
    Replay original;
    ASSERT_EQ(readForVerification(bytes, original).verdict, Verdict::exact);
    // The journal sits just before the four CRC bytes: with a 500-byte file and a 120-byte journal
    // it starts at 376.
    const std::size_t journalStart = bytes.size() - 4 - original.journal.size();
    int desyncs = 0;
    // at + 4 < size stops before the CRC bytes, which fixCrc would overwrite anyway.
    for (std::size_t at = 0; at + 4 < bytes.size(); ++at) {
        std::vector<std::uint8_t> changed = bytes;
        // A single low bit, so the change is as small as a change can be.
        changed[at] ^= 0x01;
        fixCrc(changed);
        const Verification verification = verifyReplay(changed);
        // The bool adds 1 for each desync.
        desyncs += verification.verdict == Verdict::desync;
        // For positions before the journal this unsigned difference wraps, but at > journalStart
        // is tested first. The strict > skips the journal's first byte, and inJournal + 4 < size
        // skips its last four.
        const std::size_t inJournal = at - journalStart;
        if (at > journalStart && inJournal + 4 < original.journal.size()) {
            EXPECT_NE(verification.verdict, Verdict::exact) << "journal byte " << inJournal;
        }
    }
    // Desyncs counted over every changed position must exceed half the journal's length, so most
    // journal changes reach the re-run instead of stopping at the header.
    EXPECT_GT(desyncs, static_cast<int>(original.journal.size()) / 2);
}

// Each case edits one decoded field and re-encodes it, so the change gets past the checksum and
// meets the header's checks.
TEST(Verifier, HeaderPromisesAreChecked) {
    const std::vector<std::uint8_t> bytes = shortGame(11);
    Replay replay;
    ASSERT_EQ(readForVerification(bytes, replay).verdict, Verdict::exact);
    struct Case {
        const char* what;
        void (*change)(Replay&);
        const char* words;
    };
    // Cases with words must give exactly those words and status 4. Of the cases without words,
    // another rules version gives status 5 and the rest give a desync with status 3. The
    // start-frame case sets a frame one past the last recorded frame.
    const Case cases[] = {
        {"program", [](Replay& r) { r.program = static_cast<ReplayProgram>(7); },
         "damaged: unknown program"},
        {"end", [](Replay& r) { r.end = static_cast<GameEnd>(9); }, "damaged: unknown end of game"},
        {"name", [](Replay& r) { r.playerName = "A NAME TOO LONG"; },
         "damaged: player name too long"},
        {"name characters", [](Replay& r) { r.playerName = "TAB\tNAME"; },
         "damaged: player name not allowed"},
        {"volume", [](Replay& r) { r.start.musicVolume = 101; },
         "damaged: start settings out of range"},
        {"size", [](Replay& r) { r.start.width = 0; }, "damaged: start settings out of range"},
        {"frames", [](Replay& r) { r.counts.frames = replayFrameLimit + 1; },
         "damaged: more events than a replay may hold"},
        {"peeks", [](Replay& r) { r.counts.peeks = replayPeekLimit + 1; },
         "damaged: more events than a replay may hold"},
        {"game number", [](Replay& r) { r.gameNumber = 0; },
         "damaged: game figures do not fit the journal"},
        {"start frame", [](Replay& r) { r.gameStartFrame = r.counts.frames + 1; },
         "damaged: game figures do not fit the journal"},
        {"score", [](Replay& r) { r.result.score += 10; }, nullptr},
        {"clock readings", [](Replay& r) { r.counts.clockReads += 1; }, nullptr},
        {"other rules", [](Replay& r) { r.rulesVersion = rulesVersion + 1; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay changed = replay;
        c.change(changed);
        const Verification verification = verifyReplay(encodeReplay(changed));
        if (c.words != nullptr) {
            EXPECT_EQ(verification.words, c.words);
            EXPECT_EQ(verdictStatus(verification.verdict), 4);
        } else if (changed.rulesVersion != rulesVersion) {
            EXPECT_EQ(verification.words, "rules " + std::to_string(rulesVersion + 1) +
                                              ", this build plays rules " +
                                              std::to_string(rulesVersion));
            EXPECT_EQ(verdictStatus(verification.verdict), 5);
        } else {
            // Figures the re-run does not reach: out of step at the end.
            EXPECT_EQ(verification.verdict, Verdict::desync) << verification.words;
            EXPECT_EQ(verdictStatus(verification.verdict), 3);
        }
    }
}

TEST(Verifier, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    // An empty file is grown with resize_file to one byte over replayFileLimit, so the size check
    // is reached without writing a megabyte.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "hemorune-large.hemorune-replay";
    { std::ofstream out(path, std::ios::binary); }
    std::filesystem::resize_file(path, replayFileLimit + 1);
    const ReplayRead read = readReplayFile(path.string());
    // The file is removed before the expectations, so a failure does not leave it in the temp
    // folder.
    std::filesystem::remove(path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.problem, "larger than 1048576 bytes");
    // A path that cannot exist exercises the open failure, which has its own text.
    EXPECT_EQ(readReplayFile("/nonexistent/replay").problem, "cannot be opened");
}

TEST(Verifier, ALongerReplayThanTheLimitsAllowIsNotReRun) {
    const std::vector<std::uint8_t> bytes = shortGame(13);
    VerifyLimits limits;
    // Ten frames is far fewer than the short game's swaps, so the verifier must refuse the replay
    // as damaged instead of re-running it.
    limits.frames = 10;
    const Verification verification = verifyReplay(bytes, limits);
    EXPECT_EQ(verification.verdict, Verdict::damaged);
}

// The recorded clock against the game's pace: from the first frame of play it reads `rate`
// percent of the virtual time (the game still waits one sleep a frame, so at half the rate a
// frame lasts 8 ms on it), or jumps back once.
std::vector<std::uint8_t> gameWithClock(std::uint32_t seed, std::uint32_t rate, bool jumpBack) {
    // From swap 3 the clock reads from + (now - from) * rate / 100: with from 5000 and rate 50, a
    // virtual now of 5016 reads 5008. At swap 150, if jumpBack is set, the old reading less 2000
    // is used, so the clock drops back 2000 ms once and then runs on at its rate. Escape at swap
    // 300 ends the game.
    return recordScriptedRun(ReplayProgram::hemorune, seed,
                             [rate, jumpBack](ScriptedHost& host, const GameState& state) {
                                 const std::uint64_t frame = host.swaps;
                                 if (frame == 2) {
                                     pressOn(host, vkReturn);
                                 } else if (frame == 3) {
                                     releaseOn(host, vkReturn);
                                     const std::uint32_t from = host.now;
                                     host.clockReading = [from, rate](std::uint32_t now) {
                                         return from + (now - from) * rate / 100;
                                     };
                                 } else if (state.loop.gameInProgress && frame == 150 && jumpBack) {
                                     auto before = host.clockReading;
                                     host.clockReading = [before](std::uint32_t now) {
                                         return before(now) - 2000;
                                     };
                                 } else if (state.loop.gameInProgress && frame == 300) {
                                     pressOn(host, vkEscape);
                                 }
                             });
}

TEST(Verifier, AClockFasterThanTheGameOrGoingBackIsNamed) {
    struct Case {
        std::uint32_t rate;
        bool jumpBack;
        std::string refusal; // its start
    };
    // Rate 100 and rate 300 (16 × 3 = 48 ms a frame) must draw no refusal. Rate 50 gives 16 × 50 /
    // 100 = 8.0 ms and its whole text is pinned. For rate 90 only the start is checked, since the
    // average it prints is not fixed here.
    const Case cases[] = {
        {100, false, ""},
        {300, false, ""}, // a slow machine: 48 ms a frame
        {50, false, "a clock faster than the game's 16 ms a frame: 8.0 ms a frame on average"},
        {90, false, "a clock faster than the game's 16 ms a frame: "},
        {100, true, "a clock that goes back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + (c.jumpBack ? ", back" : ""));
        const Verification verification = verifyReplay(gameWithClock(21, c.rate, c.jumpBack));
        // The re-run itself is exact: only the clock tells.
        ASSERT_EQ(verification.verdict, Verdict::exact) << verification.words;
        // The clock is judged apart from the verdict; an empty string means it drew no refusal.
        const std::string refusal = clockRefusal(verification);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            // A prefix match: only the start of each expected refusal is given.
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
        }
    }
}

} // namespace
