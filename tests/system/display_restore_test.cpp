// The guardian's decision, on XRandR states as a dummy X server and a laptop with a second monitor
// report them: what it puts back when the game ends, and what it leaves alone.
#include "system/display_restore.h"

#include <gtest/gtest.h>

namespace {

// Mode ids of the captured servers; the sizes are what those modes show.
constexpr std::uint64_t mode1920x1080 = 0x4f;
constexpr std::uint64_t mode800x600 = 0x63;
constexpr std::uint64_t mode1024x768 = 0x5c;
constexpr std::uint64_t mode1280x1024 = 0x54;

// Builds a lit CRTC showing one mode at x across, on a single output whose id is the CRTC id plus
// 0x100 (0x45 gets 0x145), so two records of one CRTC match on outputs.
CrtcRecord crtc(std::uint64_t id, std::uint64_t mode, int width, int height, int x = 0,
                const char* output = "DUMMY0") {
    CrtcRecord record;
    record.id = id;
    record.mode = mode;
    record.x = x;
    record.width = width;
    record.height = height;
    record.outputs = {id + 0x100};
    record.outputNames = {output};
    return record;
}

// A CRTC with only its id set, showing no mode.
CrtcRecord off(std::uint64_t id) {
    CrtcRecord record;
    record.id = id;
    return record;
}

// The physical size is a quarter of the pixel size: 1920 x 1080 gives 480 x 270 mm.
DisplayRecord screen(int width, int height, std::vector<CrtcRecord> crtcs) {
    DisplayRecord record;
    record.width = width;
    record.height = height;
    record.widthMm = width / 4;
    record.heightMm = height / 4;
    record.crtcs = std::move(crtcs);
    return record;
}

// The recorded state of most cases: one 1920 x 1080 monitor and a second CRTC switched off.
const DisplayRecord desktop =
    screen(1920, 1080, {crtc(0x45, mode1920x1080, 1920, 1080), off(0x46)});

struct Case {
    const char* name;
    DisplayRecord recorded;
    DisplayRecord now;
    GameMode game;
    std::vector<std::uint64_t> restored; // CRTC ids put back, in order
    // Whether the plan asks for the screen to be resized.
    bool resizeScreen;
};

TEST(DisplayRestore, PutsBackOnlyWhatStillShowsTheGamesMode) {
    const DisplayRecord gameOn800x600 =
        screen(800, 600, {crtc(0x45, mode800x600, 800, 600), off(0x46)});
    // Two monitors side by side: the game's mode on the first, the second untouched.
    const DisplayRecord twoMonitors =
        screen(3200, 1024,
               {crtc(0x45, mode1920x1080, 1920, 1080),
                crtc(0x46, mode1280x1024, 1280, 1024, 1920, "HDMI-1")});
    // Only the first monitor shows the game's mode; the second keeps its mode and its place at x
    // 1920, and the screen stays 3200 x 1024.
    const DisplayRecord twoMonitorsInGame = screen(
        3200, 1024,
        {crtc(0x45, mode800x600, 800, 600), crtc(0x46, mode1280x1024, 1280, 1024, 1920, "HDMI-1")});
    const DisplayRecord xwayland =
        screen(1920, 1080, {crtc(0x45, mode1920x1080, 1920, 1080, 0, "XWAYLAND0")});
    const DisplayRecord xwaylandInGame =
        screen(800, 600, {crtc(0x45, mode800x600, 800, 600, 0, "XWAYLAND0")});

    // Each case pairs the state recorded at start with the state at the end and the mode the game
    // last reported. A zero mode, another mode on screen, another reported size or an XWayland
    // output each give an empty plan.
    const std::vector<Case> cases = {
        {"nothing changed", desktop, desktop, GameMode{800, 600}, {}, false},
        {"the game held no mode", desktop, gameOn800x600, GameMode{0, 0}, {}, false},
        {"the game's mode still shown, screen shrunk with it",
         desktop,
         gameOn800x600,
         GameMode{800, 600},
         {0x45},
         true},
        {"the game's mode shown on a screen of the desktop's size",
         desktop,
         screen(1920, 1080, {crtc(0x45, mode800x600, 800, 600), off(0x46)}),
         GameMode{800, 600},
         {0x45},
         false},
        {"the user set another mode meanwhile",
         desktop,
         screen(1024, 768, {crtc(0x45, mode1024x768, 1024, 768), off(0x46)}),
         GameMode{800, 600},
         {},
         false},
        {"the game last reported another size",
         desktop,
         gameOn800x600,
         GameMode{1024, 768},
         {},
         false},
        {"only the monitor that shows the game's mode",
         twoMonitors,
         twoMonitorsInGame,
         GameMode{800, 600},
         {0x45},
         false},
        {"an XWayland output is left alone",
         xwayland,
         xwaylandInGame,
         GameMode{800, 600},
         {},
         false},
    };
    for (const Case& c : cases) {
        const RestorePlan plan = planRestore(c.recorded, c.now, c.game);
        std::vector<std::uint64_t> restored;
        // Collects the plan's ids in its order for the comparison below.
        for (const CrtcRecord& put : plan.restore) {
            restored.push_back(put.id);
            // What goes back is the recorded state, not the present one.
            for (const CrtcRecord& before : c.recorded.crtcs) {
                // Only the matching recorded CRTC is checked here; a planned id absent from the
                // record still shows up in the id comparison.
                if (before.id == put.id) {
                    EXPECT_EQ(put.mode, before.mode) << c.name;
                    EXPECT_EQ(put.x, before.x) << c.name;
                    EXPECT_EQ(put.outputs, before.outputs) << c.name;
                }
            }
        }
        // Compares order as well as membership.
        EXPECT_EQ(restored, c.restored) << c.name;
        EXPECT_EQ(plan.resizeScreen, c.resizeScreen) << c.name;
    }
}

// Accepts XWAYLAND with a one- or two-digit number, and rejects DUMMY0 and eDP-1.
TEST(DisplayRestore, XwaylandOutputsAreKnownByName) {
    EXPECT_TRUE(isXwaylandOutput("XWAYLAND0"));
    EXPECT_TRUE(isXwaylandOutput("XWAYLAND12"));
    EXPECT_FALSE(isXwaylandOutput("DUMMY0"));
    EXPECT_FALSE(isXwaylandOutput("eDP-1"));
}

} // namespace
