// The replay verifier's speed: each replay given is re-run as `hemorune-replay verify` does it
// (read once, then the whole run re-run in a fresh state with nothing drawn), several times; the
// median CPU time of a re-run, and how many times faster than the run was played (its frames at
// the game's 16 ms). The goal is a 5-minute game re-run at least 1000 times faster than it was
// played (under 0.3 s on one core).
//
// Build: cmake --build build -j2 --target bench_verify
// Run:   build/bench/bench_verify [--rounds N] FILE...      (bench/measure_verify.sh picks files)
#include "process_cpu.h"
#include "verify/verify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench_verify [--rounds N] FILE...\n");
        return 2;
    }
    std::printf("%-44s %8s %9s %10s %10s %8s\n", "replay", "game", "frames", "re-run ms",
                "per 5 min", "faster");
    int status = 0;
    for (const std::string& file : files) {
        const ReplayRead read = readReplayFile(file);
        if (!read.ok) {
            std::fprintf(stderr, "%s: damaged: %s\n", file.c_str(), read.problem.c_str());
            status = 1;
            continue;
        }
        std::vector<double> micros;
        Verification verification;
        for (int round = 0; round < rounds; ++round) {
            const double start = processCpuMicros();
            verification = runReplay(read.replay);
            micros.push_back(processCpuMicros() - start);
        }
        if (verification.verdict != Verdict::exact) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), verification.words.c_str());
            status = 1;
            continue;
        }
        std::sort(micros.begin(), micros.end());
        const double median = micros[micros.size() / 2];
        const double played = static_cast<double>(read.replay.counts.frames) * 16000.0;
        const double perFiveMinutes = median * (5.0 * 60.0 * 1e6) / played;
        const std::string name = file.substr(file.find_last_of('/') + 1);
        std::printf("%-44s %8s %9u %10.1f %10.1f %7.0fx\n", name.substr(0, 44).c_str(),
                    gameTimeText(read.replay.result.milliseconds).c_str(),
                    read.replay.counts.frames, median / 1000.0, perFiveMinutes / 1000.0,
                    played / median);
    }
    return status;
}
