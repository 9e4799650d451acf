// Start-up's pictures read and decoded on worker threads while the main thread creates the window
// and its GL context. The main thread still makes every texture itself, in its own order and at
// its own time: loadTexture takes a picture from here when it is the next one listed (waiting if a
// worker is still on it), and reads any other itself. So every box of a missing or broken picture
// still comes at that picture's turn; a worker only records what it found.
#pragma once

#include "media/picture_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Starts `workers` threads on these files, taken in list order (none: nothing starts, and every
// picture is read by loadTexture as it comes). Ends any prefetch still running first. The first
// start also has the process stop the workers when it exits, before static destruction.
void startPicturePrefetch(std::span<const char* const> files, int workers);

// Called by loadTexture for every picture. True when the file is the next one listed, or a later
// one (those passed over are dropped): `picture` then holds it, from a worker, or read here when
// no worker had started on it yet (`fromWorker` tells which); `waitMicros` is how long this thread
// waited for a worker.
// False when no prefetch runs, the file is not listed, or it could not be opened: loadTexture
// reads it itself, so a missing file is found missing at its turn.
bool takePrefetchedPicture(const std::string& fileName, DecodedPicture& picture, bool& fromWorker,
                           std::uint64_t& waitMicros);

// Ends the prefetch: each worker finishes the picture in hand, then all are joined and what was
// not taken is dropped. Called by start-up when its loads are done or when it is left by an
// exit, and at process exit. Does nothing when no prefetch runs.
void stopPicturePrefetch();

bool picturePrefetchRunning();

// How the last prefetch went, kept until the next one starts.
struct PrefetchSummary {
    int workers = 0;
    std::size_t listed = 0;
    std::size_t taken = 0;            // listed pictures handed to loadTexture
    std::size_t takenFromWorkers = 0; // of those, decoded by a worker
    std::size_t passedOver = 0;       // listed pictures dropped because a later one was asked for
    std::size_t untaken = 0;          // listed pictures nobody asked for before the stop
    // Pictures asked for that were not listed at or after the next one: read by loadTexture.
    std::vector<std::string> unlisted;
    std::uint64_t workerReadMicros = 0; // summed over the workers
    std::uint64_t workerDecodeMicros = 0;
};
PrefetchSummary picturePrefetchSummary();
