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
// picture is read by loadTexture as it comes). The first start also has the process join the
// workers when it exits, before static destruction.
void startPicturePrefetch(std::span<const char* const> files, int workers);

// Called by loadTexture for every picture. True when the file is the next one listed, or a later
// one (those passed over are dropped), and a worker has it: `picture` then holds it, and
// `waitMicros` says how long this thread waited for a worker still on it. False otherwise (no
// prefetch runs, the file is not listed, no worker has started on it, or it could not be opened):
// loadTexture reads it itself, so a missing file is found missing at its turn.
bool takePrefetchedPicture(const std::string& fileName, DecodedPicture& picture,
                           std::uint64_t& waitMicros);

// Ends the prefetch: nothing more is handed out and what was not taken is dropped. A worker still
// on a picture finishes it unseen and ends; the workers are joined when the next prefetch starts
// or the process exits, so this never waits for one. Called by start-up when its loads are done
// or when it is left by an exit.
void stopPicturePrefetch();

bool picturePrefetchRunning();

// Called by the entry point, whose heap keeps the large blocks it frees and serves every thread.
// Each prefetch then takes a block of this many bytes from it, and the first worker maps its pages
// and frees it before it decodes: the pictures are decoded into mapped pages, and the texture
// storage the GL driver takes at each upload reuses them as they are freed, as it reuses the
// pages of the picture just decoded without workers, instead of having fresh pages faulted in on
// the main thread one by one. 0 (the default): no such block.
void prefaultStartupHeap(std::size_t bytes);

// How the last prefetch went, kept until the next one starts.
struct PrefetchSummary {
    int workers = 0;
    std::size_t listed = 0;
    std::size_t fromWorkers = 0; // listed pictures handed to loadTexture by a worker
    std::size_t readHere = 0;    // listed pictures loadTexture read itself: no worker had started
    std::size_t passedOver = 0;  // listed pictures dropped because a later one was asked for
    std::size_t untaken = 0;     // listed pictures nobody asked for before the stop
    // Pictures asked for that were not listed at or after the next one: read by loadTexture.
    std::vector<std::string> unlisted;
    std::size_t decodedByWorkers = 0;   // files the workers read and decoded
    std::size_t copiedByWorkers = 0;    // later listings of those files, handed a copy instead
    std::uint64_t workerReadMicros = 0; // summed over the workers
    std::uint64_t workerDecodeMicros = 0;
};
PrefetchSummary picturePrefetchSummary();
