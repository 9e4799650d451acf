// What the server checks of a submitted game before and after its re-run, with nothing of the
// network or the database: its key, its name and the verifier's verdict.
#pragma once

#include "system/replay_file.h"

#include <cstdint>
#include <span>
#include <string>

// The same game, whatever its file's bytes: SHA-256 over what makes the run (the program, the
// rules version, the start settings and seed, the kept game's number and first frame, the
// journal's counts and coded events), not over the date, the name or the CRC. The figures and
// the name are the journal's own consequence: a file that states others does not re-run exactly.
std::string gameKey(const Replay& replay);

// The game's own name rules: what Settings' name entry can make (capital letters and spaces, at
// most replayNameLimit of them) or the name a player starts with.
bool nameFollowsGameRules(const std::string& name);

enum class SubmissionVerdict { accepted, refused, nameRefused };

struct CheckedSubmission {
    SubmissionVerdict verdict = SubmissionVerdict::refused;
    std::string words; // why it was refused: the verifier's words, or the name's fault
    Replay replay;
    std::string key;
    ReplayResult result; // the re-run's figures
    std::string playerName;
};

// Reads the file and checks its name: refused, or ready to run (its replay and key filled in).
CheckedSubmission readSubmission(std::span<const std::uint8_t> bytes);
// Re-runs a submission that was read, and checks its clock: accepted with the re-run's figures,
// or refused with the verifier's words. One re-run at a time in a process (src/verify/verify.h).
void runSubmission(CheckedSubmission& submission);
