/*
 * Decides which CRTCs to put back once the game is gone. Each current CRTC is matched to its
 * recorded self by id. The recorded state is kept only where the CRTC still shows the game's last
 * size, is not on XWayland, and has changed since the record.
 */
#include "system/display_restore.h"

#include <algorithm>

namespace {

const CrtcRecord* findCrtc(const DisplayRecord& display, std::uint64_t id) {
    for (const CrtcRecord& crtc : display.crtcs) {
        if (crtc.id == id) {
            return &crtc;
        }
    }
    return nullptr;
}

bool onXwayland(const CrtcRecord& crtc) {
    return std::any_of(crtc.outputNames.begin(), crtc.outputNames.end(), isXwaylandOutput);
}

bool sameState(const CrtcRecord& a, const CrtcRecord& b) {
    return a.mode == b.mode && a.x == b.x && a.y == b.y && a.rotation == b.rotation &&
           a.outputs == b.outputs;
}

bool showsGameMode(const CrtcRecord& crtc, GameMode game) {
    return crtc.mode != 0 && crtc.width == game.width && crtc.height == game.height;
}

} // namespace

bool isXwaylandOutput(const std::string& name) {
    return name.rfind("XWAYLAND", 0) == 0;
}

RestorePlan planRestore(const DisplayRecord& recorded, const DisplayRecord& now, GameMode game) {
    RestorePlan plan;
    // A size of 0 x 0, or a negative one, means the game holds no mode, so the plan is empty.
    if (game.width <= 0 || game.height <= 0) {
        return plan;
    }
    for (const CrtcRecord& current : now.crtcs) {
        const CrtcRecord* before = findCrtc(recorded, current.id);
        // A CRTC with no recorded counterpart has nothing to go back to. Checking XWayland on both
        // states also skips a CRTC whose outputs were moved onto or off XWayland.
        if (before == nullptr || onXwayland(current) || onXwayland(*before) ||
            !showsGameMode(current, game) || sameState(*before, current)) {
            continue;
        }
        plan.restore.push_back(*before);
    }
    // The screen is resized only when some CRTC is restored. For example, recorded 1920 x 1080 and
    // now 640 x 480, with one CRTC to restore, sets resizeScreen.
    plan.resizeScreen =
        !plan.restore.empty() && (now.width != recorded.width || now.height != recorded.height);
    return plan;
}
