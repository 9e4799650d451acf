// The textured quad every sprite is, drawn in the current transform: texture row 0 (the
// picture's top) at the top edge. Drawn as cheaply as the software rasteriser allows without
// changing a pixel: the alpha test only where a texel could fail it, and of a large quad only the
// parts of the window where some texel could pass it.
#pragma once

#include "media/texture.h"

// Where a quad lies: anywhere, or as the backdrop: the first thing drawn on a window just
// cleared, behind everything else.
enum class QuadPlace { anywhere, backdrop };

// halfWidth and halfHeight in the current transform; upright: no rotation in the transform
// (only then may parts of the quad be left out).
void drawTexturedQuad(TextureId texture, float halfWidth, float halfHeight, bool upright,
                      QuadPlace place);
