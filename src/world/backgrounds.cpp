#include "world/backgrounds.h"

#include "system/gl_state.h"

void drawBackdrop(GameObject& picture) {
    setDepthTest(false);
    drawBackdropSprite(picture);
    setDepthTest(true);
}

void drawBackgrounds(World& world) {
    drawBackdrop(world.staticBackground);
    drawSprite(world.scrollingBackground);
}
