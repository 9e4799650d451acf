#include "world/backgrounds.h"

#include "system/screen_shake.h"
#include "system/window.h"

// The static background lies behind everything, the scrolling one in front of it and behind
// everything else: drawn in that order, each pixel is the one the depth test would have chosen,
// and the static one (a window-sized picture) can be put on the cleared window without testing
// depths, the cheaper copy for the rasteriser.
void drawBackgrounds(World& world) {
    drawBackdrop(world.staticBackground);
    drawSprite(world.scrollingBackground);
}

void drawBackdrop(GameObject& picture) {
    if (!keepBackdropSprite(picture)) {
        drawBackdropSprite(picture);
    }
}

// Made in the menu, one a frame, so that the first shakes of play find every picture they need:
// nine window-sized pictures made in play's first frames were frames of 50 to 80 ms.
bool keepNextShakenBackdrop(World& world, float amplitude) {
    for (const float dy : shakeOffsets(amplitude)) {
        for (const float dx : shakeOffsets(amplitude)) {
            // The transform of a shaken game frame, over the window just cleared.
            beginFrame();
            shakeBy(dx, dy);
            if (keepBackdropSpriteNow(world.staticBackground)) {
                return true;
            }
        }
    }
    return false;
}
