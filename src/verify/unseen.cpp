// The drawing seam's other side for a re-run nobody sees: no window, no GL, no sound, no pictures
// or sounds loaded. Every rule of play runs as in the game; what it hands to the window and the
// speakers goes nowhere. (The programs link the real side: the presentation library.)
#include "media/picture_prefetch.h"
#include "media/sound.h"
#include "media/text.h"
#include "media/texture.h"
#include "system/host.h"
#include "system/screen_shake.h"
#include "system/window.h"
#include "world/backgrounds.h"
#include "world/game_object.h"

// The window: what Apply's change gave comes from the journal, through the platform.
void createGameWindow() {
    openPlatformWindow(0, 0, false);
}
bool changeGameWindow(bool fullScreen, int width, int height) {
    return changePlatformWindow(width, height, fullScreen) == WindowResult::ok;
}
std::uint32_t windowGeneration() {
    return 0;
}
bool swapIntervalAccepted() {
    return false;
}
void beginFrame() {}
// A re-run makes no pictures: its heap has nothing of start-up's to hand back.
void settleHeap() {}
void placeCamera() {}
void shakeBy(float /*dx*/, float /*dy*/) {}
void destroyGameWindow() {
    closePlatformWindow(false);
}
int defaultPictureWorkers() {
    return 0;
}

// Pictures: no texture is ever made; every record keeps texture 0.
TextureId loadTexture(const std::string& /*fileName*/) {
    return 0;
}
std::uint32_t texturesCreated() {
    return 0;
}
void startPicturePrefetch(std::span<const char* const> /*files*/, int /*workers*/) {}
void stopPicturePrefetch() {}
PrefetchSummary picturePrefetchSummary() {
    return PrefetchSummary{};
}

// Sound: every clip stays empty.
void initSound() {}
void shutDownSound() {}
SoundClip loadSound(const std::string& /*fileName*/, bool /*looping*/) {
    return SoundClip{};
}
void playSound(const SoundClip& /*clip*/) {}
void stopSound(const SoundClip& /*clip*/) {}
void stopAllSounds() {}
void applySoundVolumes(int /*musicVolume*/, int /*effectsVolume*/) {}

// Text and sprites.
void drawText(const char* /*text*/, float /*x*/, float /*y*/, float /*red*/, float /*green*/,
              float /*blue*/, int /*size*/) {}
void prepareText(const char* /*text*/, int /*size*/) {}
void drawSprite(const GameObject& /*object*/) {}
bool keepBackdropSprite(const GameObject& /*object*/) {
    return false;
}
void drawBackdropSprite(const GameObject& /*object*/) {}
void prepareSprite(const GameObject& /*object*/) {}
bool keepBackdropSpriteNow(const GameObject& /*object*/) {
    return false;
}
void drawBackgrounds(const World& /*world*/) {}
void drawBackdrop(const GameObject& /*picture*/) {}
bool keepNextShakenBackdrop(const World& /*world*/, float /*amplitude*/) {
    return false;
}
