// Pictures of the window with only an opaque backdrop drawn on it, kept and copied back instead of
// drawing the backdrop again. The software rasteriser pays for every pixel of a full-window
// textured quad each frame, while a copy of a kept picture costs about a memory copy. A kept
// picture is only used for exactly the transform, window size and quad it was taken with, so the
// pixels are those the drawing would give; the screen shake's few offsets each get their own.
#pragma once

#include "media/texture.h"

// Whether a picture is kept for this quad in the current transform.
bool backdropKept(TextureId texture, float halfWidth, float halfHeight);
// Whether a picture is worth keeping for this quad in the current transform: only a transform
// seen before (among the last few not kept) is, so that one changing every frame (the shake of
// an explosion dying down, or of the dying virus) costs nothing more than drawing.
bool backdropWorthKeeping(TextureId texture, float halfWidth, float halfHeight);
// Called right after the quad was drawn alone onto a window just cleared: keeps the window's
// picture for this quad in the current transform.
void keepBackdrop(TextureId texture, float halfWidth, float halfHeight);
// Copies the kept picture for the quad in the current transform onto the window, at the depth
// the quad has there and with the depth test, so that whatever was drawn in front of it stays:
// the same pixels and depths as drawing the quad itself. False when none is kept.
bool drawKeptBackdrop(TextureId texture, float halfWidth, float halfHeight);
