#include "game/startup_pictures.h"

#include <array>

namespace {

constexpr auto pictures = std::to_array<const char*>({
    // loadGameBackgrounds
    "qor_back2.png",
    "qor_back.png",
    // loadMainMenu: the background, then each button normal before highlighted
    "IMGS/back.png",
    "IMGS/play0.png",
    "IMGS/play1.png",
    "IMGS/settings0.png",
    "IMGS/settings1.png",
    "IMGS/help0.png",
    "IMGS/help1.png",
    "IMGS/highscore0.png",
    "IMGS/highscore1.png",
    "IMGS/credits0.png",
    "IMGS/credits1.png",
    "IMGS/exit0.png",
    "IMGS/exit1.png",
    // loadSettingsScreen
    "IMGS/apply0.png",
    "IMGS/apply1.png",
    "IMGS/cancel0.png",
    "IMGS/cancel1.png",
    "IMGS/playername0.png",
    "IMGS/playername1.png",
    "IMGS/fullscreen0.png",
    "IMGS/fullscreen1.png",
    "IMGS/on0.png",
    "IMGS/on1.png",
    "IMGS/off0.png",
    "IMGS/off1.png",
    "IMGS/resolution0.png",
    "IMGS/resolution1.png",
    "IMGS/640x480_1.png",
    "IMGS/800x600_1.png",
    "IMGS/1024x768_1.png",
    "IMGS/1280x1024_1.png",
    "IMGS/1280x800_1.png",
    "IMGS/music0.png",
    "IMGS/music1.png",
    "IMGS/sfx0.png",
    "IMGS/sfx1.png",
    "IMGS/0_0.png",
    "IMGS/0_1.png",
    "IMGS/25_0.png",
    "IMGS/25_1.png",
    "IMGS/50_0.png",
    "IMGS/50_1.png",
    "IMGS/75_0.png",
    "IMGS/75_1.png",
    "IMGS/100_0.png",
    "IMGS/100_1.png",
    // loadGameAssets: bubbles, the player and its looks, bullets, gauges
    "qor_bubi.png",
    "qor_virus5.png",
    "qor_virus7.png",
    "qor_virus8.png",
    "qor_virus5.png",
    "qor_virus5h2.png",
    "qor_bullet1.png",
    "qor_bullet1.png",
    "qor_bullet2.png",
    "qor_bullet3.png",
    "qor_bullet4.png",
    "life.png",
    "life2.png",
    "life3.png",
    // white cells, their halves, red cells, pick-ups
    "qor_fver3.png",
    "qor_fver2.png",
    "qor_fver.png",
    "qor_fverx1.png",
    "qor_fverx2.png",
    "qor_vver.png",
    "qor_cigi.png",
    "qor_cigi2.png",
    "qor_olaj.png",
    "qor_szuri.png",
    // the explosion's record and its own texture, then its ten frames
    "qor_bumm1.png",
    "qor_bumm1.png",
    "qor_bumm1.png",
    "qor_bumm2.png",
    "qor_bumm3.png",
    "qor_bumm4.png",
    "qor_bumm5.png",
    "qor_bumm6.png",
    "qor_bumm7.png",
    "qor_bumm8.png",
    "qor_bumm9.png",
    "qor_bumm10.png",
    // the holder of the bonus sounds
    "qor_szuri.png",
});

} // namespace

std::span<const char* const> startupPictures() {
    return pictures;
}
