// The game's one window and GL context, behind the drawing seam: a re-run without a window (the
// replay verifier) links none of it.
#pragma once

#include "system/platform.h"

#include <cstdint>

// Called once by start-up, before any texture is made: the display mode (full screen), the window
// "Hemorune" with its GL context, then the fixed GL state every drawing relies on. A display that
// cannot take the mode, or a window or context that cannot be made, ends the program with status 1.
void createGameWindow();

// Called by the settings screen's Apply when the full-screen flag or the size changed: the display
// mode and the window change at once (a normal window of that size for full screen off) and the
// GL state is set up again for the new size; textures and sounds stay. A mode the display cannot
// take shows "The display cannot show WIDTHxHEIGHT." and changes nothing: false then.
bool changeGameWindow(bool fullScreen, int width, int height);

// Counts the windows: 1 from createGameWindow on, one more at every change Apply makes. What was
// kept of a window (pictures of its size) is known stale by it.
std::uint32_t windowGeneration();

// Whether the driver took createGameWindow's request for no vertical-blank wait (the start-up
// report tells it; a refusal is harmless).
bool swapIntervalAccepted();

// The first drawing of every frame (the menus', play's and the dying sequence's): the window and
// its depth cleared, the camera ten units back from the plane of play.
void beginFrame();

// The camera of beginFrame again, without clearing: for what a replay being watched draws over a
// frame.
void placeCamera();

// Called once by the orderly shut-down: leaves full screen if the window is in it, releases the
// context and the window.
void destroyGameWindow();
