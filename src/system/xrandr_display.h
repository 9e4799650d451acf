// The display as XRandR (1.2 or later) sees it, read and put back on the guardian's own X
// connection. Only the display guardian uses this.
#pragma once

#include "system/display_restore.h"

#include <X11/Xlib.h>

// True when the server speaks XRandR 1.2 or later.
bool hasCrtcRandr(Display* display);
// The screen's size in pixels and millimetres and the state of every CRTC.
bool readDisplay(Display* display, DisplayRecord& record);
// Re-reads the resources, then under a server grab: the CRTCs of the plan off, the recorded screen
// size if the plan says so, then each CRTC as recorded. X errors are caught, not fatal; a CRTC that
// cannot be set is left as it is.
void applyRestore(Display* display, const DisplayRecord& recorded, const RestorePlan& plan);
