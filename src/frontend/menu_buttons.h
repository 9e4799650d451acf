// The pictures menu screens are made of, shared by the main menu and the settings screen.
#pragma once

#include "world/game_state.h"

#include <string>

// A menu picture at its place: z 1, upright, visible, the menu kind, a square of the given size.
GameObject makeMenuPicture(const std::string& pictureFile, float x, float y, float size);
// A normal and a highlighted picture at the same place.
MenuButton makeMenuButton(const std::string& normalPicture, const std::string& highlightedPicture,
                          float x, float y, float size);
void drawMenuButton(MenuButton& button, bool highlighted);
