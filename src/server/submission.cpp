/*
 * Checks a submitted game in two steps: readSubmission reads the file, checks the name and fills
 * in the replay and its key, then runSubmission re-runs that same replay and checks its clock. The
 * key is a SHA-256 over fixed-width fields and the journal, so two files that make the same run
 * get the same key.
 */
#include "server/submission.h"

#include "server/sha256.h"
#include "verify/verify.h"

#include <vector>

namespace {

// Appends the low count bytes of value, least significant first (0x0102 with count 2 gives 02 01);
// any higher bytes are dropped.
void putNumber(std::vector<std::uint8_t>& out, std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::string gameKey(const Replay& replay) {
    std::vector<std::uint8_t> fields;
    const std::string kind = "hemorune game 1";
    fields.insert(fields.end(), kind.begin(), kind.end());
    putNumber(fields, static_cast<std::uint8_t>(replay.program), 1);
    putNumber(fields, replay.rulesVersion, 2);
    const ReplayStart& start = replay.start;
    putNumber(fields, start.seed, 4);
    putNumber(fields, start.fullScreen ? 1 : 0, 1);
    putNumber(fields, start.width, 2);
    putNumber(fields, start.height, 2);
    putNumber(fields, start.musicVolume, 1);
    putNumber(fields, start.effectsVolume, 1);
    putNumber(fields, replay.gameNumber, 4);
    putNumber(fields, replay.gameStartFrame, 4);
    const JournalCounts& counts = replay.counts;
    putNumber(fields, counts.frames, 4);
    putNumber(fields, counts.peeks, 4);
    putNumber(fields, counts.clockReads, 4);
    putNumber(fields, counts.windowChanges, 4);
    // The journal's length closes the fixed fields, so where they end and the journal begins
    // cannot shift between two games.
    putNumber(fields, replay.journal.size(), 4);
    Sha256 hash;
    startSha256(hash);
    addToSha256(hash, fields);
    addToSha256(hash, replay.journal);
    const std::array<std::uint8_t, 32> digest = finishSha256(hash);
    return hexText(digest);
}

bool nameFollowsGameRules(const std::string& name) {
    // Taken before the letter check, since its lower-case letters would fail it.
    if (name == "Unknown") {
        return true;
    }
    if (name.empty() || name.size() > replayNameLimit) {
        return false;
    }
    for (const char c : name) {
        if (c != ' ' && (c < 'A' || c > 'Z')) {
            return false;
        }
    }
    return true;
}

CheckedSubmission readSubmission(std::span<const std::uint8_t> bytes) {
    CheckedSubmission checked;
    const Verification read = readForVerification(bytes, checked.replay);
    if (read.verdict != Verdict::exact) {
        // The verdict stays at its default, refused, and key stays empty.
        checked.words = read.words;
        return checked;
    }
    // The name before the re-run: it costs nothing, and a name the game cannot make needs none.
    if (!nameFollowsGameRules(checked.replay.playerName)) {
        checked.verdict = SubmissionVerdict::nameRefused;
        checked.words = "the name is not one the game makes (capital letters and spaces, at most " +
                        std::to_string(replayNameLimit) + ")";
        return checked;
    }
    checked.verdict = SubmissionVerdict::accepted;
    checked.key = gameKey(checked.replay);
    return checked;
}

void runSubmission(CheckedSubmission& submission) {
    const Verification run = runReplay(submission.replay);
    // Refused is set first, so each early return below leaves a refusal with the verifier's or the
    // clock's words.
    submission.verdict = SubmissionVerdict::refused;
    submission.words = run.words;
    if (run.verdict != Verdict::exact) {
        return;
    }
    // An empty text means the clock passed.
    const std::string clock = clockRefusal(run);
    if (!clock.empty()) {
        submission.words = clock;
        return;
    }
    submission.verdict = SubmissionVerdict::accepted;
    submission.result = run.result;
    submission.playerName = run.playerName;
}
