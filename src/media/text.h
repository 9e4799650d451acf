// Text on screen: one FTGL pixmap font from "csnpwdt.ttf".
#pragma once

// Draws the text at a raster position of the current transform, face size size + 20 pixels, and
// leaves the current GL colour white.
void drawText(const char* text, float x, float y, float red, float green, float blue, int size);

// Renders the text's glyphs at this size without a record, so that their first use costs a frame
// nothing: the font makes each glyph on its first use. Drawn onto the window that the next frame
// clears.
void prepareText(const char* text, int size);
