// The replay verifier: a replay re-run from its seed in a fresh state, with no window, sound or
// GL, and its end compared with the recorded one. Read, run, result: the command hemorune-replay
// and the score server use it alike. One re-run at a time in a process (the game's state has a
// few globals: the keys, the settings, the random generator, the platform).
#pragma once

#include "system/journal.h"
#include "system/replay_file.h"

#include <cstdint>
#include <span>
#include <string>

enum class Verdict { exact, desync, damaged, otherRules };

struct Verification {
    Verdict verdict = Verdict::damaged;
    // The verifier's words: "exact: hemorune-wide score 1250 level 3 frames 15873 time 4:14 check
    // 5f3a09c1", "desync between frames 2040 and 2100", "damaged: <what>", "rules 3, this build
    // plays rules 4".
    std::string words;
    // The re-run's figures at the kept game's end (when it got there).
    ReplayResult result;
    std::string playerName;
    // How the recorded clock ran (see clockRefusal).
    ClockPace clock;
};

// What a re-run may cost: a replay that asks for more is refused as damaged.
struct VerifyLimits {
    std::uint32_t frames = replayFrameLimit;
    std::uint32_t peeks = replayPeekLimit;
    std::uint32_t clockReads = replayClockLimit;
};

// The replay read and checked (no re-run): a refused file gives a damaged verification.
Verification readForVerification(std::span<const std::uint8_t> bytes, Replay& replay);
// Re-runs a replay that was read.
Verification runReplay(const Replay& replay, const VerifyLimits& limits = {});
// Both, from the file's bytes.
Verification verifyReplay(std::span<const std::uint8_t> bytes, const VerifyLimits& limits = {});

// Why an exact re-run's clock is not the game's: empty when it is, else "a clock that goes back"
// or "a clock faster than the game's 16 ms a frame: 9.5 ms a frame on average". The measure is
// the average over the kept game, less one frame (a reading may fall anywhere in its frame), so a
// slower machine's game passes and any run of the game at its own pace does. The verdict stays
// exact: a server that trusts no client's clock refuses these, a viewer need not.
std::string clockRefusal(const Verification& verification);

// The command's exit status for a verdict: 0 exact, 3 desync, 4 damaged, 5 other rules.
int verdictStatus(Verdict verdict);
