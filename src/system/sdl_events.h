// The message pump both SDL backends share (the desktop's and the browser's): SDL's key events
// turned into virtual-key messages, the gamepads merged in as one more keyboard, and a posted quit
// handed out once everything else has been.
#pragma once

#include "system/platform.h"

#include <cstdint>

// Called by a backend's peekMessage: takes one pending message, if there is one. `now` is the
// backend's clock, for the menu auto-repeat of a pad's held direction.
bool takeSdlMessage(WindowMessage& message, std::uint32_t now);
// Called by a backend's postQuit.
void postSdlQuit(std::uint32_t code);
// Called by a backend's loopChanged.
void changeSdlPadLoop(ActiveLoop loop);
// Called by a backend's closeWindow: every key a pad holds let go of, the pads closed.
void stopSdlGamepads();
