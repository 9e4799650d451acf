// Pictures of the window with only an opaque backdrop drawn on it, kept and copied back instead of
// drawing the backdrop again. The software rasteriser pays for every pixel of a full-window
// textured quad each frame, while a copy of a kept picture costs about a memory copy. A kept
// picture is only used for exactly the transform, window size and quad it was taken with, so the
// pixels are those the drawing would give; the screen shake's few offsets each get their own.
#pragma once

#include "media/texture.h"

// Called in place of drawing an opaque backdrop quad onto a window just cleared: copies the
// kept picture for this quad in the current transform, if there is one. False otherwise; the
// caller then draws the quad and calls keepBackdrop.
bool drawKeptBackdrop(TextureId texture, float halfWidth, float halfHeight);
// Called right after such a quad was drawn onto a cleared window: keeps the window's picture.
void keepBackdrop(TextureId texture, float halfWidth, float halfHeight);
