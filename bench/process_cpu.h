// The process's CPU time over all its threads: with Mesa's software rasteriser the drawing runs on
// threads of its own, and on a shared machine this is steadier than the wall clock.
#pragma once

#include <ctime>

inline double processCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}
