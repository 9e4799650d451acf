/*
 * Holds one record per presented frame in a fixed array and writes them out as text lines only
 * when the array fills or the log closes. recordSleep adds up the pacing sleeps since the last
 * swap. recordFrame folds those sums into the next record and then clears them.
 */
#include "system/frame_log.h"

namespace {

void writeHeldFrames(FrameLog& log) {
    for (std::size_t i = 0; i < log.count; ++i) {
        const FrameRecord& frame = log.frames[i];
        std::fprintf(log.file, "%llu %u %u\n", static_cast<unsigned long long>(frame.swapMicros),
                     frame.sleepAskedMilliseconds, frame.sleptMicros);
    }
    log.count = 0;
}

} // namespace

bool openFrameLog(FrameLog& log, const char* path) {
    // The sleep sums are cleared too, so a log opened again starts without sleeps left over from
    // before.
    log.count = 0;
    log.sleepAskedMilliseconds = 0;
    log.sleptMicros = 0;
    log.file = std::fopen(path, "w");
    return log.file != nullptr;
}

bool frameLogOpen(const FrameLog& log) {
    return log.file != nullptr;
}

void recordFrame(FrameLog& log, std::uint64_t swapMicros) {
    if (log.file == nullptr) {
        return;
    }
    // A full block is written before the new record is stored, so count never reaches past the
    // array's end.
    if (log.count == log.frames.size()) {
        writeHeldFrames(log);
    }
    log.frames[log.count] = FrameRecord{swapMicros, log.sleepAskedMilliseconds, log.sleptMicros};
    log.count += 1;
    log.sleepAskedMilliseconds = 0;
    log.sleptMicros = 0;
}

void recordSleep(FrameLog& log, std::uint32_t askedMilliseconds, std::uint32_t sleptMicros) {
    // Sums rather than replaces, because more than one sleep may come before one swap.
    log.sleepAskedMilliseconds += askedMilliseconds;
    log.sleptMicros += sleptMicros;
}

void closeFrameLog(FrameLog& log) {
    if (log.file == nullptr) {
        return;
    }
    // Held frames go out before the close; without this, up to a block of frames would be lost.
    writeHeldFrames(log);
    std::fclose(log.file);
    log.file = nullptr;
}
