#include "world/backgrounds.h"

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
