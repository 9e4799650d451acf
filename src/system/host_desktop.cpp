#include "system/host.h"

#include "system/display_guardian.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

void startHost() {
    startDisplayGuardian();
}

// Every picture's decode allocates megabyte buffers and frees them again. By default the C library
// hands such blocks back to the kernel at once, so the next picture pays for fresh, zeroed pages;
// keeping them in the heap made the start-up's picture decode about a third faster. One heap for
// all threads, set before any thread starts: the start-up's picture workers then decode into the
// pages the heap prefault mapped, and the uploads reuse them as the pictures are freed; with a
// heap of their own, the workers' fresh pages slowed the window's creation beside them further.
// (While frames run, only the main thread allocates.)
std::size_t prepareStartupHeap() {
    const bool kept = mallopt(M_MMAP_THRESHOLD, 64 << 20) == 1 &&
                      mallopt(M_TRIM_THRESHOLD, 128 << 20) == 1 && mallopt(M_ARENA_MAX, 1) == 1;
    // What the heap grows by from the top of start-up to the first frame with the generated data
    // (39 MB: the window and context 7, the textures 21, the sounds and records).
    constexpr std::size_t startupHeapBytes = 40u << 20;
    return kept ? startupHeapBytes : 0;
}

void settleHeap() {
    // The C library's own thresholds: 128 KiB for both.
    constexpr int defaultThreshold = 128 * 1024;
    mallopt(M_TRIM_THRESHOLD, defaultThreshold);
    mallopt(M_MMAP_THRESHOLD, defaultThreshold);
    malloc_trim(0);
}

// Creating the window and its GL context keeps the main thread busy meanwhile (on two cores one
// worker beat two); no more than four, which decode the pictures well within the window's
// creation.
int defaultPictureWorkers() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 4);
}
