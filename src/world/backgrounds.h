// The backgrounds, drawn first in every frame: the two of play (also in the dying sequence) and
// the menu's.
#pragma once

#include "world/game_state.h"

// Drawing, behind the drawing seam: the scrolling background, then the static one behind it (the
// frame then scrolls the first with scrollSprite).
void drawBackgrounds(const World& world);

// The menu's background, the first thing of a menu frame.
void drawBackdrop(const GameObject& picture);

// Called by the menu loop before a frame while play's pictures are not all kept: keeps one more
// picture of the static background, for one of the camera offsets of a shake of this amplitude.
// False when they are all kept already. Draws onto the window: the frame clears it after.
bool keepNextShakenBackdrop(const World& world, float amplitude);
