/*
 * Builds menu pictures and two-picture buttons whose pictures share one place and size. It draws a
 * button as one of its two pictures, chosen by a highlight flag.
 */
#include "frontend/menu_buttons.h"

GameObject makeMenuPicture(const std::string& pictureFile, float x, float y, float size) {
    GameObject picture = makeGameObject(pictureFile);
    picture.x = x;
    picture.y = y;
    picture.z = 1.0f;
    picture.angle = 0;
    picture.visible = true;
    picture.type = kindMenu;
    picture.height = size;
    picture.width = size;
    picture.health = 100;
    return picture;
}

MenuButton makeMenuButton(const std::string& normalPicture, const std::string& highlightedPicture,
                          float x, float y, float size) {
    MenuButton button;
    button.normal = makeMenuPicture(normalPicture, x, y, size);
    button.highlighted = makeMenuPicture(highlightedPicture, x, y, size);
    return button;
}

void drawMenuButton(MenuButton& button, bool highlighted) {
    // Only one picture is drawn. Both sit at the same place, so swapping them changes the
    // highlight without moving anything.
    drawSprite(highlighted ? button.highlighted : button.normal);
}
