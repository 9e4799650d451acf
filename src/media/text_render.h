// How a text reaches the window, under drawText: FTGL's pixmap font on the desktop
// (text_ftgl.cpp); in the browser, whose GL has no raster position or pixel drawing, the same
// font's glyphs drawn as textures at the same pixels (text_glyphs.cpp).
#pragma once

// Draws the text at a raster position of the current transform with the font at this face size,
// and leaves the current GL colour white.
void renderText(const char* text, float x, float y, float red, float green, float blue,
                unsigned faceSize);
