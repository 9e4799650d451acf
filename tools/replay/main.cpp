// hemorune-replay: checks replays without a window, sound or GL.
//   hemorune-replay verify FILE...   re-runs each replay in a fresh state, one line each; exit 0
//                                    when all are exact, else the highest of 3 (desync), 4
//                                    (damaged or unreadable), 5 (another rules version)
//   hemorune-replay info FILE...     the header of each, without re-running
#include "game/rules_version.h"
#include "system/replay_file.h"
#include "verify/verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Prints both forms and returns 2, the status for a malformed command line.
int usage() {
    std::fprintf(stderr, "usage: hemorune-replay verify FILE...\n"
                         "       hemorune-replay info FILE...\n");
    return 2;
}

int verifyFiles(int count, char** files) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        // A file that cannot be read or parsed is not run; it gets the damaged verdict and the
        // reader's problem text.
        const ReplayRead read = readReplayFile(files[i]);
        Verification verification;
        if (!read.ok) {
            verification.verdict = Verdict::damaged;
            verification.words = "damaged: " + read.problem;
        } else {
            verification = runReplay(read.replay);
        }
        std::printf("%s: %s\n", files[i], verification.words.c_str());
        // Flushing after each line shows each result as soon as its replay ends, before the next
        // run, which may be long, starts.
        std::fflush(stdout);
        // The status is the highest verdict status seen, so one desync among otherwise exact
        // replays still fails the whole command.
        status = std::max(status, verdictStatus(verification.verdict));
    }
    return status;
}

// Formats seconds since the Unix epoch in UTC through POSIX gmtime_r; the output is 23 characters,
// which fits in the 32-byte buffer.
std::string dateText(std::int64_t date) {
    const auto seconds = static_cast<std::time_t>(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

int showInfo(int count, char** files) {
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const ReplayRead read = readReplayFile(files[i]);
        if (!read.ok) {
            std::printf("%s: damaged: %s\n", files[i], read.problem.c_str());
            // 4 is the same status verify gives a damaged file, and the remaining files are still
            // reported.
            status = std::max(status, 4);
            continue;
        }
        const Replay& replay = read.replay;
        const ReplayResult& result = replay.result;
        std::printf("%s:\n", files[i]);
        std::printf("  program      %s\n", programName(replay.program));
        std::printf("  rules        %u%s\n", replay.rulesVersion,
                    replay.rulesVersion == rulesVersion ? "" : " (not this build's)");
        std::printf("  player       %s\n", replay.playerName.c_str());
        std::printf("  date         %s\n", dateText(replay.date).c_str());
        std::printf("  game         %u of the run, ended: %s\n", replay.gameNumber,
                    gameEndName(replay.end));
        std::printf("  score        %d\n", result.score);
        std::printf("  level        %d\n", result.level);
        std::printf("  frames       %u\n", result.frames);
        std::printf("  time         %s\n", gameTimeText(result.milliseconds).c_str());
        std::printf("  check        %08x\n", result.check);
        std::printf("  seed         %u\n", replay.start.seed);
        std::printf("  run          %u frames, %u looks at the queue, %u clock readings, %u "
                    "window changes\n",
                    replay.counts.frames, replay.counts.peeks, replay.counts.clockReads,
                    replay.counts.windowChanges);
        // The run's minutes at the game's pace of a frame every 16 ms.
        const std::size_t bytes = encodeReplay(replay).size();
        // At 16 ms a frame, 3750 frames make 60000 ms, which is one minute. Zero frames give zero
        // minutes, which the print below checks for before dividing.
        const double minutes = static_cast<double>(replay.counts.frames) * 16.0 / 60000.0;
        std::printf("  size         %zu bytes (journal %zu), %.0f bytes a minute of run\n", bytes,
                    replay.journal.size(),
                    minutes > 0 ? static_cast<double>(bytes) / minutes : 0.0);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Needs a command and at least one file; a command given alone prints the usage.
    if (argc < 3) {
        return usage();
    }
    if (std::strcmp(argv[1], "verify") == 0) {
        return verifyFiles(argc - 2, argv + 2);
    }
    if (std::strcmp(argv[1], "info") == 0) {
        return showInfo(argc - 2, argv + 2);
    }
    return usage();
}
