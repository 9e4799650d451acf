#include "system/host.h"

// A page never changes the display's mode: nothing to guard.
void startHost() {}

// The browser's heap takes no such settings; its memory grows as the program asks.
std::size_t prepareStartupHeap() {
    return 0;
}

// Threads in a page need headers from the server that a plain static host does not send: every
// picture is read on the main thread at its turn.
int defaultPictureWorkers() {
    return 0;
}

// WebAssembly memory only grows: there is nothing to hand back.
void settleHeap() {}
