#include "world/backgrounds.h"

#include "system/screen_shake.h"
#include "system/window.h"

// The static background lies behind everything: a picture of it alone is kept before anything is
// drawn over the cleared window, and copied behind the scrolling background in its turn.
void drawBackgrounds(World& world) {
    keepBackdropSprite(world.staticBackground);
    drawSprite(world.scrollingBackground);
    drawBackdropSprite(world.staticBackground);
}

void drawBackdrop(GameObject& picture) {
    keepBackdropSprite(picture);
    drawBackdropSprite(picture);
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
