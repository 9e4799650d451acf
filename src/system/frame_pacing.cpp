/*
 * Takes the elapsed time by unsigned subtraction, which stays right across the clock's wraparound,
 * and sleeps the rest.
 */
#include "system/frame_pacing.h"

#include "system/platform.h"

void paceFrame(std::uint32_t frameStart) {
    const std::uint32_t elapsed = pacingTime() - frameStart;
    if (elapsed < frameMilliseconds) {
        sleepFor(frameMilliseconds - elapsed);
    } else {
        yieldFrame();
    }
}
