/*
 * Measures start-up time and writes it as a text report. A constructor that runs before ordinary
 * initialisers stores the earliest time. beginStartupTimings resets a StartupTimings record and
 * makes it the running one, so countFileLoad and addLoadWork, called from anywhere, add to it.
 * markStartupStep charges each step only its own wall time, with nested load work subtracted.
 * writeStartupReport makes the last mark, stops the running measurement, and writes one line per
 * step, per load work and per loaded file, with totals.
 */
#include "system/startup_timings.h"

#include "system/steady_clock.h"

#include <chrono>
#include <cstdio>

namespace {

// Zero until takeProgramStart runs.
std::uint64_t earliestMicros = 0;

// The one running measurement, if any: see startupTimingRunning.
StartupTimings* runningTimings = nullptr;

// Priority 101 runs before every initialiser without a priority, the font and the default
// record among them.
__attribute__((constructor(101))) void takeProgramStart() {
    earliestMicros = steadyMicros();
}

// Sum of every kind of load work so far; markStartupStep compares it with its value at the last
// mark.
std::uint64_t loadWorkTotal(const StartupTimings& timings) {
    std::uint64_t total = 0;
    for (std::uint64_t micros : timings.loadMicros) {
        total += micros;
    }
    return total;
}

double milliseconds(std::int64_t micros) {
    return static_cast<double>(micros) / 1000.0;
}

} // namespace

std::uint64_t programStartMicros() {
    return earliestMicros;
}

// The record's address is held until writeStartupReport, so the record must stay alive while
// timing runs.
void beginStartupTimings(StartupTimings& timings, const std::string& reportPath,
                         std::uint64_t startMicros) {
    timings = StartupTimings{};
    timings.reportPath = reportPath;
    timings.startMicros = startMicros;
    // The first step is measured from startMicros, with no load work counted yet.
    timings.lastMarkMicros = startMicros;
    runningTimings = &timings;
}

void markStartupStep(StartupTimings& timings, StartupStep step) {
    const std::uint64_t now = steadyMicros();
    const std::uint64_t loadWork = loadWorkTotal(timings);
    // Example: marks 40 ms apart with 15 ms of load work added meanwhile give the step 25 ms. The
    // 15 ms stays in loadMicros alone, so steps and load work together add up to the total without
    // counting anything twice.
    const std::int64_t wall = static_cast<std::int64_t>(now - timings.lastMarkMicros);
    const std::int64_t nested = static_cast<std::int64_t>(loadWork - timings.loadWorkAtLastMark);
    // Added, not set, so marking the same step again adds to it.
    timings.stepMicros[static_cast<int>(step)] += wall - nested;
    timings.lastMarkMicros = now;
    timings.loadWorkAtLastMark = loadWork;
}

void writeStartupReport(StartupTimings& timings) {
    // A second call does nothing, so the closing mark is never taken twice.
    if (timings.reported) {
        return;
    }
    // The time up to the report is charged to the first menu frame, and the total written below
    // ends at this mark.
    markStartupStep(timings, StartupStep::firstMenuFrame);
    timings.reported = true;
    // From here on, countFileLoad and addLoadWork ignore further work.
    if (runningTimings == &timings) {
        runningTimings = nullptr;
    }
    // Wall-clock time of the first frame, so a script can add what came before the program's
    // first instruction (exec, dynamic linking).
    const auto wallMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    std::FILE* report = std::fopen(timings.reportPath.c_str(), "w");
    // reported is already set, so a failed open is not tried again.
    if (report == nullptr) {
        std::fprintf(stderr, "hemorune: cannot write the start-up report %s\n",
                     timings.reportPath.c_str());
        return;
    }
    for (int step = 0; step < static_cast<int>(StartupStep::count); ++step) {
        std::fprintf(report, "phase %s %.3f\n", startupStepName(static_cast<StartupStep>(step)),
                     milliseconds(timings.stepMicros[step]));
    }
    for (int work = 0; work < static_cast<int>(LoadWork::count); ++work) {
        std::fprintf(report, "phase %s %.3f\n", loadWorkName(static_cast<LoadWork>(work)),
                     milliseconds(static_cast<std::int64_t>(timings.loadMicros[work])));
    }
    // Whole wall time from startMicros to the last mark, load work included.
    std::fprintf(
        report, "total %.3f\n",
        milliseconds(static_cast<std::int64_t>(timings.lastMarkMicros - timings.startMicros)));
    for (const FileLoadCount& file : timings.fileLoads) {
        std::fprintf(report, "load %s %d\n", file.fileName.c_str(), file.loads);
    }
    std::fprintf(report, "picture_workers %d\n", timings.pictureWorkers);
    std::fprintf(report, "pictures_from_workers %zu\n", timings.picturesFromWorkers);
    std::fprintf(report, "worker_picture_read %.3f\n",
                 milliseconds(static_cast<std::int64_t>(timings.workerReadMicros)));
    std::fprintf(report, "worker_picture_decode %.3f\n",
                 milliseconds(static_cast<std::int64_t>(timings.workerDecodeMicros)));
    // Written only when some text was recorded for it.
    if (!timings.swapInterval.empty()) {
        std::fprintf(report, "swap_interval_0 %s\n", timings.swapInterval.c_str());
    }
    std::fprintf(report, "first_frame_wall_clock_us %lld\n", static_cast<long long>(wallMicros));
    std::fclose(report);
}

bool startupTimingRunning() {
    return runningTimings != nullptr;
}

void countFileLoad(const std::string& fileName) {
    if (runningTimings == nullptr) {
        return;
    }
    // Linear search; the list keeps files in the order they were first counted, each with its
    // count.
    for (FileLoadCount& file : runningTimings->fileLoads) {
        if (file.fileName == fileName) {
            file.loads += 1;
            return;
        }
    }
    runningTimings->fileLoads.push_back(FileLoadCount{fileName, 1});
}

void addLoadWork(LoadWork work, std::uint64_t micros) {
    if (runningTimings != nullptr) {
        runningTimings->loadMicros[static_cast<int>(work)] += micros;
    }
}

const char* startupStepName(StartupStep step) {
    // count, and any value outside the enum, fall through to "?".
    switch (step) {
    case StartupStep::beforeMain:
        return "before_main";
    case StartupStep::textFiles:
        return "text_files";
    case StartupStep::windowAndContext:
        return "window_and_context";
    case StartupStep::soundInit:
        return "sound_init";
    case StartupStep::loadingRest:
        return "loading_rest";
    case StartupStep::firstMenuFrame:
        return "first_menu_frame";
    case StartupStep::count:
        break;
    }
    return "?";
}

const char* loadWorkName(LoadWork work) {
    switch (work) {
    case LoadWork::pictureRead:
        return "picture_read";
    case LoadWork::pictureDecode:
        return "picture_decode";
    case LoadWork::pictureWait:
        return "picture_wait";
    case LoadWork::textureUpload:
        return "texture_upload";
    case LoadWork::soundLoad:
        return "sound_load";
    case LoadWork::count:
        break;
    }
    return "?";
}
