/*
 * Runs the settings screen, whose rows 0 to 6 match the menu selection. Left, Right and the name
 * keys change edit copies held in MenuState. Apply writes those copies into gameSettings and
 * Cancel reloads them from it, and both then return to the main menu. The value pictures drawn for
 * each row are looked up from the edit copies, so changes show before they are applied.
 */
#include "frontend/settings_screen.h"

#include "frontend/menu_buttons.h"
#include "media/sound.h"
#include "media/text.h"
#include "system/key_state.h"
#include "system/settings.h"
#include "system/window.h"

#include <array>
#include <string>

namespace {

constexpr std::int32_t rowFullScreen = 0;
constexpr std::int32_t rowResolution = 1;
constexpr std::int32_t rowMusic = 2;
constexpr std::int32_t rowEffects = 3;
constexpr std::int32_t rowName = 4;
constexpr std::int32_t rowApply = 5;
constexpr std::int32_t rowCancel = 6;
// The settings row array and the drawing loop are indexed by these constants.
constexpr std::int32_t rowCount = 7;

// The name takes keys while it has this many characters or fewer, so it never passes 15.
constexpr std::size_t nameRoomLimit = 14;

// Kept in the order Left and Right step through. Entries are looked up by height alone, which
// works because every height here differs; two entries share the width 1280.
struct Resolution {
    std::int32_t height;
    std::int32_t width;
    const char* picture;
};

constexpr std::array<Resolution, 5> resolutions = {{
    {480, 640, "IMGS/640x480_1.png"},
    {600, 800, "IMGS/800x600_1.png"},
    {768, 1024, "IMGS/1024x768_1.png"},
    {1024, 1280, "IMGS/1280x1024_1.png"},
    {800, 1280, "IMGS/1280x800_1.png"},
}};

struct VolumePictures {
    std::int32_t volume;
    const char* normal;
    const char* marked;
    float x;
};

// Volumes run in steps of 25. Their pictures sit half a unit apart along the row, and each has a
// normal and a marked form.
constexpr std::array<VolumePictures, 5> volumes = {{
    {0, "IMGS/0_0.png", "IMGS/0_1.png", -0.5f},
    {25, "IMGS/25_0.png", "IMGS/25_1.png", 0.0f},
    {50, "IMGS/50_0.png", "IMGS/50_1.png", 0.5f},
    {75, "IMGS/75_0.png", "IMGS/75_1.png", 1.0f},
    {100, "IMGS/100_0.png", "IMGS/100_1.png", 1.5f},
}};

constexpr float musicRowY = -0.5f;
constexpr float effectsRowY = -1.5f;

// Returns -1 for a height not in the table. Callers then keep the height as it is and draw no
// resolution picture.
int resolutionIndex(std::int32_t height) {
    for (std::size_t i = 0; i < resolutions.size(); ++i) {
        if (resolutions[i].height == height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int volumeIndex(std::int32_t volume) {
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        if (volumes[i].volume == volume) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Adding count keeps the sum from going negative when the step is negative. For example, index 0,
// step -1, count 5 gives (0 - 1 + 5) % 5 = 4, which wraps to the last entry. Index 4, step 1 gives
// 10 % 5 = 0.
int wrapIndex(int index, int step, int count) {
    return (index + step % count + count) % count;
}

bool pressed(int key) {
    return keyState[key] != 0;
}

void release(int key) {
    keyState[key] = 0;
}

void backToMainMenu(LoopState& loop) {
    loop.menuScreen = 0;
    loop.menuSelection = 0;
}

// All five pictures are drawn, and only the entry equal to the volume uses its marked form. A
// volume not in the table leaves every picture unmarked.
void drawVolumeRow(std::array<std::array<GameObject, 2>, 5>& pictures, std::int32_t volume) {
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        drawSprite(pictures[i][volumes[i].volume == volume ? 1 : 0]);
    }
}

// Left and Right act alike on every row but the resolution and volumes, which step one way.
void stepRow(LoopState& loop, MenuState& menu, int step) {
    // On the full-screen row either key toggles the flag. On Apply or Cancel either key moves to
    // the other button. The name row ignores both keys.
    switch (loop.menuSelection) {
    case rowFullScreen:
        menu.editFullScreen = !menu.editFullScreen;
        break;
    case rowResolution:
        menu.editHeight = stepResolution(menu.editHeight, step);
        break;
    case rowMusic:
        menu.editMusicVolume = stepVolume(menu.editMusicVolume, step);
        break;
    case rowEffects:
        menu.editEffectsVolume = stepVolume(menu.editEffectsVolume, step);
        break;
    case rowApply:
        loop.menuSelection = rowCancel;
        break;
    case rowCancel:
        loop.menuSelection = rowApply;
        break;
    default:
        break;
    }
}

// Space, Backspace and one capital letter a frame. A key the name cannot take stays set, so it
// is taken once there is room again.
void enterName(std::string& name) {
    // Space uses the same room test as the letters.
    if (pressed(vkSpace) && name.size() <= nameRoomLimit) {
        name.push_back(' ');
        release(vkSpace);
    }
    if (pressed(vkBack) && !name.empty()) {
        name.pop_back();
        release(vkBack);
    }
    // The scan stops at the first pressed letter even when there is no room. That limits input to
    // one letter a frame, and later letters stay pressed for the frames that follow.
    for (int key = vkA; key <= vkZ; ++key) {
        if (pressed(key)) {
            if (name.size() <= nameRoomLimit) {
                name.push_back(static_cast<char>(key));
                release(key);
            }
            break;
        }
    }
}

// The full-screen flag and the size take effect at once. A mode the display refuses leaves both as
// they were, and the screen's copies show them again.
void applyDisplaySettings(MenuState& menu) {
    // Starting from the current size means an edit height missing from the table keeps the size
    // unchanged.
    std::int32_t width = gameSettings.screenWidth;
    std::int32_t height = gameSettings.screenHeight;
    const int resolution = resolutionIndex(menu.editHeight);
    if (resolution >= 0) {
        width = resolutions[resolution].width;
        height = resolutions[resolution].height;
    }
    // When nothing differs, no window change is requested, and the values are written back as they
    // already are.
    const bool unchanged = menu.editFullScreen == gameSettings.fullScreen &&
                           width == gameSettings.screenWidth && height == gameSettings.screenHeight;
    if (unchanged || changeGameWindow(menu.editFullScreen, width, height)) {
        gameSettings.fullScreen = menu.editFullScreen;
        gameSettings.screenWidth = width;
        gameSettings.screenHeight = height;
    } else {
        // Only the flag and the height are restored, because the screen's edit copy holds the size
        // as a height.
        menu.editFullScreen = gameSettings.fullScreen;
        menu.editHeight = gameSettings.screenHeight;
    }
}

} // namespace

// At start-up the name is "Unknown" in both the saved and the edit copy.
void startSettings(MenuState& menu) {
    menu.playerName = "Unknown";
    menu.editName = menu.playerName;
    takeSettingsCopies(menu);
}

// The name is not copied here; callers copy it themselves.
void takeSettingsCopies(MenuState& menu) {
    menu.editFullScreen = gameSettings.fullScreen;
    menu.editHeight = gameSettings.screenHeight;
    menu.editMusicVolume = gameSettings.musicVolume;
    menu.editEffectsVolume = gameSettings.effectsVolume;
}

// Rows are built out of order but stored at their row indices. The on and off pictures share the
// full-screen row's y of 1.5.
void loadSettingsScreen(MenuState& menu) {
    std::array<MenuButton, rowCount>& rows = menu.settingsRows;
    rows[rowApply] = makeMenuButton("IMGS/apply0.png", "IMGS/apply1.png", -1.0f, -3.5f, 2.0f);
    rows[rowCancel] = makeMenuButton("IMGS/cancel0.png", "IMGS/cancel1.png", 1.0f, -3.5f, 2.0f);
    rows[rowName] =
        makeMenuButton("IMGS/playername0.png", "IMGS/playername1.png", -2.3f, -2.5f, 3.0f);
    rows[rowFullScreen] =
        makeMenuButton("IMGS/fullscreen0.png", "IMGS/fullscreen1.png", -1.5f, 1.5f, 2.0f);
    // Index 0 is the normal picture and index 1 the marked one, as for the volume pictures.
    menu.onPictures[0] = makeMenuPicture("IMGS/on0.png", 0.5f, 1.5f, 2.0f);
    menu.onPictures[1] = makeMenuPicture("IMGS/on1.png", 0.5f, 1.5f, 2.0f);
    menu.offPictures[0] = makeMenuPicture("IMGS/off0.png", 1.5f, 1.5f, 2.0f);
    menu.offPictures[1] = makeMenuPicture("IMGS/off1.png", 1.5f, 1.5f, 2.0f);
    rows[rowResolution] =
        makeMenuButton("IMGS/resolution0.png", "IMGS/resolution1.png", -1.5f, 0.5f, 2.0f);
    for (std::size_t i = 0; i < resolutions.size(); ++i) {
        menu.resolutionPictures[i] = makeMenuPicture(resolutions[i].picture, 1.0f, 0.5f, 2.0f);
    }
    rows[rowMusic] = makeMenuButton("IMGS/music0.png", "IMGS/music1.png", -1.5f, -0.5f, 2.0f);
    rows[rowEffects] = makeMenuButton("IMGS/sfx0.png", "IMGS/sfx1.png", -1.5f, -1.5f, 2.0f);
    // The volume pictures have size 1, half the size of the row labels, and each sits at its
    // entry's x.
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const VolumePictures& pictures = volumes[i];
        menu.musicVolumePictures[i][0] =
            makeMenuPicture(pictures.normal, pictures.x, musicRowY, 1.0f);
        menu.musicVolumePictures[i][1] =
            makeMenuPicture(pictures.marked, pictures.x, musicRowY, 1.0f);
    }
    // The effects row shows the same ten textures one row lower.
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        for (std::size_t form = 0; form < 2; ++form) {
            menu.effectsVolumePictures[i][form] = menu.musicVolumePictures[i][form];
            menu.effectsVolumePictures[i][form].y = effectsRowY;
        }
    }
}

void drawSettingsScreen(MenuState& menu, std::int32_t menuSelection) {
    // A selection of 7 or more draws no row buttons at all, but the values and the name are still
    // drawn.
    if (menuSelection < rowCount) {
        for (std::int32_t row = 0; row < rowCount; ++row) {
            drawMenuButton(menu.settingsRows[row], row == menuSelection);
        }
    }
    // The marked picture shows the current choice: "off" is marked when windowed and "on" when
    // full screen.
    if (!menu.editFullScreen) {
        drawSprite(menu.onPictures[0]);
        drawSprite(menu.offPictures[1]);
    } else {
        drawSprite(menu.onPictures[1]);
        drawSprite(menu.offPictures[0]);
    }
    const int resolution = resolutionIndex(menu.editHeight);
    if (resolution >= 0) {
        drawSprite(menu.resolutionPictures[resolution]);
    }
    drawVolumeRow(menu.musicVolumePictures, menu.editMusicVolume);
    drawVolumeRow(menu.effectsVolumePictures, menu.editEffectsVolume);
    // The edit copy of the name is drawn, so typing shows before Apply.
    drawText(menu.editName.c_str(), -0.5f, -3.0f, 0.0f, 0.0f, 0.0f, 30);
}

// Enter is released on every row, so on rows other than Apply and Cancel it is consumed and does
// nothing.
void handleSettingsEnter(LoopState& loop, MenuState& menu) {
    if (loop.menuSelection == rowApply) {
        applySettings(loop, menu);
    } else if (loop.menuSelection == rowCancel) {
        cancelSettings(loop, menu);
    }
    release(vkReturn);
}

// Left is handled before Right. With both pressed in one frame, the resolution and volumes step
// back to where they were, and the full-screen flag toggles twice.
void handleSettingsKeys(LoopState& loop, MenuState& menu) {
    if (pressed(vkLeft)) {
        stepRow(loop, menu, -1);
        release(vkLeft);
    }
    if (pressed(vkRight)) {
        stepRow(loop, menu, 1);
        release(vkRight);
    }
    // Letters are released only here, so letters pressed on other rows stay set until the name row
    // is selected.
    if (loop.menuSelection == rowName) {
        enterName(menu.editName);
    }
}

// An empty name becomes "Unknown" in both copies. The volumes are applied even when the display
// refuses the new mode.
void applySettings(LoopState& loop, MenuState& menu) {
    if (menu.editName.empty()) {
        menu.playerName = "Unknown";
        menu.editName = menu.playerName;
    } else {
        menu.playerName = menu.editName;
    }
    applyDisplaySettings(menu);
    gameSettings.musicVolume = menu.editMusicVolume;
    gameSettings.effectsVolume = menu.editEffectsVolume;
    // Heard at once, on the music playing now as on every effect to come.
    applySoundVolumes(gameSettings.musicVolume, gameSettings.effectsVolume);
    backToMainMenu(loop);
}

// Every edit copy, the name included, goes back to the saved values.
void cancelSettings(LoopState& loop, MenuState& menu) {
    menu.editName = menu.playerName;
    takeSettingsCopies(menu);
    backToMainMenu(loop);
}

// A height missing from the table comes back unchanged. Within the table, 600 with step 1 gives
// 768, and 800 with step 1 wraps to 480.
std::int32_t stepResolution(std::int32_t height, int step) {
    const int index = resolutionIndex(height);
    if (index < 0) {
        return height;
    }
    return resolutions[wrapIndex(index, step, static_cast<int>(resolutions.size()))].height;
}

// A volume missing from the table comes back unchanged. Within the table, 100 with step 1 wraps to
// 0, and 0 with step -1 wraps to 100.
std::int32_t stepVolume(std::int32_t volume, int step) {
    const int index = volumeIndex(volume);
    if (index < 0) {
        return volume;
    }
    return volumes[wrapIndex(index, step, static_cast<int>(volumes.size()))].volume;
}
