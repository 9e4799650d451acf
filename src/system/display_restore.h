// What the display guardian puts back when the game ends: the decision alone, over plain records
// of the screen and its CRTCs, so that it can be tested on captured XRandR data without a server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One CRTC as XRandR reports it. A CRTC that is off has mode 0 and no outputs.
struct CrtcRecord {
    std::uint64_t id = 0;
    std::uint64_t mode = 0;
    int x = 0;
    int y = 0;
    int width = 0; // the size its mode shows
    int height = 0;
    int rotation = 1;
    std::vector<std::uint64_t> outputs;
    std::vector<std::string> outputNames;
};

// The screen (its pixel and millimetre size) and every CRTC.
struct DisplayRecord {
    int width = 0;
    int height = 0;
    int widthMm = 0;
    int heightMm = 0;
    std::vector<CrtcRecord> crtcs;
};

// The size of the full-screen mode the game last reported setting; 0 x 0 while it holds none.
struct GameMode {
    int width = 0;
    int height = 0;
};

struct RestorePlan {
    bool resizeScreen = false; // the screen's pixel size differs: set the recorded size (and its
                               // millimetres) once the CRTCs to change are off
    std::vector<CrtcRecord> restore; // the recorded state of each CRTC to put back
};

// Only CRTCs that still show the game's last mode and differ from the record are put back: a mode
// the user chose meanwhile is kept. XWayland outputs are left alone (XWayland undoes a client's
// mode changes itself).
RestorePlan planRestore(const DisplayRecord& recorded, const DisplayRecord& now, GameMode game);

// True for the outputs XWayland makes ("XWAYLAND0", ...).
bool isXwaylandOutput(const std::string& name);
