// What the machine under the game provides besides the platform backend, where the desktop and
// the browser differ: host_desktop.cpp and host_browser.cpp implement it, and the build takes
// one. The README's "Desktop and browser" section lists every such seam.
#pragma once

#include <cstddef>

// Called first in main, before SDL or any thread starts. The desktop forks its display guardian
// (display_guardian.h); a page never changes the display's mode, so the browser has nothing to do.
void startHost();

// Called during static initialisation, before any large allocation: sets the heap up for start-up
// and returns how many bytes of it the picture workers should map ahead (prefaultStartupHeap), or
// 0 when the heap cannot be told to keep freed blocks (the browser's).
std::size_t prepareStartupHeap();

// Called once start-up has made every texture: hands the blocks start-up freed back to the system
// and lets the heap shrink from then on, as a heap normally does (the browser's never shrinks).
void settleHeap();

// The picture workers start-up uses when HEMORUNE_PICTURE_WORKERS does not say: on the desktop
// one per core but one, between one and four; 0 in the browser, whose page runs one thread.
int defaultPictureWorkers();
