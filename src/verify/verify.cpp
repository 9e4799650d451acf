/*
 * Re-runs a recorded replay in this process and judges it. readForVerification decodes the bytes;
 * runReplay checks the rules version and the replay's counts against the limits, resets the
 * globals a run reads, plays the program through the journal and compares the playback's end with
 * the record. verifyReplay chains the two and stops at a damaged read. clockRefusal and
 * verdictStatus turn a finished verification into words and an exit status. Because gameSettings,
 * f2EndsGame and staticRecord are shared globals, runs must not overlap.
 */
#include "verify/verify.h"

#include "game/main_loop.h"
#include "game/replays.h"
#include "game/rules_version.h"
#include "system/frame_pacing.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/settings.h"
#include "system/step_output.h"

#include <cstdio>
#include <memory>

// The verifier is an entry point of the game of its own: these are set from each replay.
GameSettings gameSettings{50, 50, false, 600, 800};
// Set true by startFresh only for replays of the hemorune-wide program.
bool f2EndsGame = false;
std::array<GameObject, 1> staticRecord{};

namespace {

Verification refused(Verdict verdict, std::string words) {
    Verification verification;
    verification.verdict = verdict;
    verification.words = std::move(words);
    return verification;
}

// Everything of a run that lives outside its GameState goes back to how a process starts.
void startFresh(const Replay& replay) {
    keyState.fill(0);
    const ReplayStart& start = replay.start;
    // The fields go effects volume, music volume, full screen, then height before width, the same
    // order as the default above.
    gameSettings = GameSettings{start.effectsVolume, start.musicVolume, start.fullScreen,
                                start.height, start.width};
    f2EndsGame = replay.program == ReplayProgram::hemoruneWide;
    staticRecord = {};
    forgetPlaybackEnd();
}

} // namespace

Verification readForVerification(std::span<const std::uint8_t> bytes, Replay& replay) {
    ReplayRead read = decodeReplay(bytes);
    if (!read.ok) {
        return refused(Verdict::damaged, "damaged: " + read.problem);
    }
    replay = std::move(read.replay);
    // Exact here only tells verifyReplay to go on; the real verdict comes from runReplay.
    Verification verification;
    verification.verdict = Verdict::exact;
    return verification;
}

Verification runReplay(const Replay& replay, const VerifyLimits& limits) {
    if (replay.rulesVersion != rulesVersion) {
        return refused(Verdict::otherRules, "rules " + std::to_string(replay.rulesVersion) +
                                                ", this build plays rules " +
                                                std::to_string(rulesVersion));
    }
    // Checked before any state is made, so an oversized replay costs no re-run.
    if (replay.counts.frames > limits.frames || replay.counts.peeks > limits.peeks ||
        replay.counts.clockReads > limits.clockReads) {
        return refused(Verdict::damaged, "damaged: a longer run than this verifier takes");
    }
    startFresh(replay);
    // The state of a whole run is large: it lives on the heap, as the game's does.
    auto state = std::make_unique<GameState>();
    startPlayback(replay, nullptr, nullptr);
    runProgram(*state);
    // The playback may have left drawing and sound off; this puts both flags back to how a process
    // starts.
    setStepOutput(true, true);

    const PlaybackEnd& end = playbackEnd();
    PlaybackStatus status = playbackStatus();
    Verification verification;
    verification.result = end.result;
    verification.playerName = end.playerName;
    verification.clock = playbackClockPace();
    // Exact needs both: the journal played to its end and the end matched the record.
    if (status.state == PlaybackState::finished && end.matches) {
        verification.verdict = Verdict::exact;
        verification.words = exactText(replay.program, end.result);
        return verification;
    }
    if (status.state != PlaybackState::desync) {
        // The journal was used up exactly, but the game ended otherwise, or never.
        status.badFrame = replay.counts.frames;
    }
    verification.verdict = Verdict::desync;
    verification.words = desyncText(status);
    return verification;
}

Verification verifyReplay(std::span<const std::uint8_t> bytes, const VerifyLimits& limits) {
    Replay replay;
    Verification read = readForVerification(bytes, replay);
    if (read.verdict != Verdict::exact) {
        return read;
    }
    return runReplay(replay, limits);
}

std::string clockRefusal(const Verification& verification) {
    const ClockPace& pace = verification.clock;
    if (pace.wentBack) {
        return "a clock that goes back";
    }
    // Fewer than two readings, or under two frames between the first and last, give too little to
    // judge, so the clock passes.
    if (pace.readings < 2 || pace.lastFrame - pace.firstFrame < 2) {
        return "";
    }
    const std::uint64_t frames = pace.lastFrame - pace.firstFrame;
    const std::uint64_t passed = pace.lastTime - pace.firstTime;
    // The bound allows one frame less than counted: over 100 frames at 16 ms, at least 1584 ms
    // must pass; 950 ms would fail and read 9.5 ms a frame.
    if (passed >= std::uint64_t{frameMilliseconds} * (frames - 1)) {
        return "";
    }
    // snprintf cuts the text at 96 bytes rather than write past them.
    char text[96];
    std::snprintf(text, sizeof text,
                  "a clock faster than the game's %u ms a frame: %.1f ms a frame on average",
                  static_cast<unsigned>(frameMilliseconds),
                  static_cast<double>(passed) / static_cast<double>(frames));
    return text;
}

int verdictStatus(Verdict verdict) {
    switch (verdict) {
    case Verdict::exact:
        return 0;
    case Verdict::desync:
        return 3;
    case Verdict::damaged:
        return 4;
    case Verdict::otherRules:
        return 5;
    }
    // Reached only for a value outside the four verdicts, which counts as damaged.
    return 4;
}
