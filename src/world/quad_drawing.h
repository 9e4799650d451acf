// The textured quad every sprite is, drawn in the current transform: texture row 0 (the
// picture's top) at the top edge. Drawn as cheaply as the software rasteriser allows without
// changing a pixel: the alpha test only where a texel could fail it, and of a large quad only the
// parts of the window where some texel could pass it.
#pragma once

#include "media/texture.h"

// What a quad is: any sprite; a backdrop (an opaque picture behind everything else of the frame),
// copied from its kept picture when there is one; or a backdrop to keep, drawn alone onto the
// window just cleared when no picture of it is kept yet and its transform was seen before (and not
// drawn otherwise); backdropToKeepNow keeps it whatever transforms were seen.
enum class QuadPlace { anywhere, backdrop, backdropToKeep, backdropToKeepNow };

// halfWidth and halfHeight in the current transform; upright: no rotation in the transform
// (only then may parts of the quad be left out). True when a backdrop's picture was kept.
bool drawTexturedQuad(TextureId texture, float halfWidth, float halfHeight, bool upright,
                      QuadPlace place);
