// The display guardian: a small process of the game's own that puts the desktop's display mode
// back however the game ends. X11 keeps a mode a client set after the client is gone, and a crash
// or SIGKILL runs no code of the game's, so one mechanism outside the game's process covers every
// way out.
#pragma once

// Called by startHost, first in main, before SDL or any thread starts: forks the guardian
// (detached, so nobody has to reap it), which records the screen and every CRTC and answers with
// one byte; waits briefly for that answer. Without an X display the guardian ends at once and the game goes on.
void startDisplayGuardian();

// Called by the SDL backend before it sets a full-screen mode of this size, and with 0 x 0 after
// it has left full screen. When the game ends, the guardian restores only CRTCs that still show the
// size last reported, so a mode the user set meanwhile is kept.
void reportDisplayMode(int width, int height);
