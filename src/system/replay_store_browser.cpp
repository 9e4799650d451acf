#include "system/browser_host.h"
#include "system/replay_store.h"

// The page keeps it in the site's storage and offers it below the canvas.
void keepReplay(const KeptReplay& replay, const std::vector<std::uint8_t>& bytes) {
    keepPageReplay(replay.name.c_str(), bytes.data(), bytes.size(), programName(replay.program),
                   replay.score);
}
