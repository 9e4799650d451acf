#include "world/backgrounds.h"

#include "system/screen_shake.h"
#include "system/window.h"

// The static background lies behind everything: a picture of it alone is kept before anything is
// drawn over the cleared window, and copied behind the scrolling background in its turn.
// A frame that keeps the picture has drawn the background already: copying it back as well made
// the frame wait for the rasteriser a second time, for the picture just taken.
void drawBackgrounds(const World& world) {
    const bool keptNow = keepBackdropSprite(world.staticBackground);
    drawSprite(world.scrollingBackground);
    if (!keptNow) {
        drawBackdropSprite(world.staticBackground);
    }
}

void drawBackdrop(const GameObject& picture) {
    if (!keepBackdropSprite(picture)) {
        drawBackdropSprite(picture);
    }
}

// Made in the menu, one a frame, so that the first shakes of play find every picture they need:
// nine window-sized pictures made in play's first frames were frames of 50 to 80 ms.
bool keepNextShakenBackdrop(const World& world, float amplitude) {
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
