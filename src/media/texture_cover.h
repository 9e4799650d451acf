// Where a texture's pixels can be seen at all. Every sprite is drawn with the alpha test, which
// throws away a fragment whose filtered alpha is 0.1 or less; the software rasteriser still pays
// for each such fragment. Knowing which parts of a picture can pass the test lets the drawing
// leave the rest out without changing a pixel.
#pragma once

#include "media/texture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Which blocks of a picture's texels hold one that can pass the alpha test, and whether all are
// fully opaque. Unknown for a picture without its pixels (a decode error).
struct TextureCover {
    bool known = false;
    bool opaque = false;
    int width = 0;
    int height = 0;
    int blocksWide = 0;
    int blocksHigh = 0;
    std::vector<unsigned char> visibleBlocks; // 1 where a texel of the block can pass the test
};

// Measures decoded RGBA pixels. Touches nothing else, so a picture worker measures what it
// decodes, off the main thread.
TextureCover measureTextureCover(const unsigned char* rgba, std::size_t size, std::uint32_t width,
                                 std::uint32_t height);
TextureCover measureTextureCover(const std::vector<unsigned char>& rgba, std::uint32_t width,
                                 std::uint32_t height);

// Called by loadTexture for every texture it makes, with its picture's cover.
void noteTextureCover(TextureId texture, TextureCover cover);

// True when every texel is fully opaque: no fragment of it can fail the alpha test.
bool textureOpaque(TextureId texture);

// Whether a texel the bilinear filter may read for texture coordinates in [s0, s1] x [t0, t1]
// (repeating outside 0 to 1, as the textures do) could pass the alpha test. True when the texture
// is not known.
bool textureRegionVisible(TextureId texture, float s0, float t0, float s1, float t1);
