#include "media/texture_cover.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The alpha test passes a filtered alpha above 0.1: 26 of 255 or more. A filtered alpha is a
// weighted mean of texels, so texels all at 25 or less can never pass.
constexpr unsigned char visibleAlpha = 26;
// Visibility is kept per block of texels, which is as fine as the drawing asks.
constexpr int blockTexels = 8;

// Indexed by texture name: the game's names are small numbers given in order.
std::vector<TextureCover> covers;

const TextureCover* coverOf(TextureId texture) {
    if (texture >= covers.size() || !covers[texture].known) {
        return nullptr;
    }
    return &covers[texture];
}

// Whether any block holding texels of columns [x0, x1] and rows [y0, y1] is visible; both ranges
// lie inside the texture.
bool blocksVisible(const TextureCover& cover, long x0, long y0, long x1, long y1) {
    for (long by = y0 / blockTexels; by <= y1 / blockTexels; ++by) {
        const unsigned char* row = cover.visibleBlocks.data() + by * cover.blocksWide;
        for (long bx = x0 / blockTexels; bx <= x1 / blockTexels; ++bx) {
            if (row[bx] != 0) {
                return true;
            }
        }
    }
    return false;
}

// A texel range that may run past either edge, as the pieces inside the texture it repeats into
// (one or two; the whole range when it spans the texture).
int wrapTexels(long first, long last, int texels, long pieces[2][2]) {
    if (last - first + 1 >= texels) {
        pieces[0][0] = 0;
        pieces[0][1] = texels - 1;
        return 1;
    }
    const long start = ((first % texels) + texels) % texels;
    const long end = start + (last - first);
    pieces[0][0] = start;
    pieces[0][1] = std::min<long>(end, texels - 1);
    if (end < texels) {
        return 1;
    }
    pieces[1][0] = 0;
    pieces[1][1] = end - texels;
    return 2;
}

// Whether any texel of columns [x0, x1] and rows [y0, y1], repeating past the edges, is visible.
bool texelsVisible(const TextureCover& cover, long x0, long y0, long x1, long y1) {
    long columns[2][2];
    long rows[2][2];
    const int columnPieces = wrapTexels(x0, x1, cover.width, columns);
    const int rowPieces = wrapTexels(y0, y1, cover.height, rows);
    for (int r = 0; r < rowPieces; ++r) {
        for (int c = 0; c < columnPieces; ++c) {
            if (blocksVisible(cover, columns[c][0], rows[r][0], columns[c][1], rows[r][1])) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TextureCover measureTextureCover(const std::vector<unsigned char>& rgba, std::uint32_t width,
                                 std::uint32_t height) {
    return measureTextureCover(rgba.data(), rgba.size(), width, height);
}

TextureCover measureTextureCover(const unsigned char* rgba, std::size_t size, std::uint32_t width,
                                 std::uint32_t height) {
    TextureCover cover;
    // In 64 bits: 65536 x 16384 texels of 4 bytes are 2^32 bytes, 0 in a 32-bit size_t. Sides
    // past an int's range are not measured either (the cover keeps them as ints).
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX || bytes > size) {
        return cover; // a picture without its pixels: nothing is known, everything is drawn
    }
    cover.known = true;
    cover.width = static_cast<int>(width);
    cover.height = static_cast<int>(height);
    cover.blocksWide = (cover.width + blockTexels - 1) / blockTexels;
    cover.blocksHigh = (cover.height + blockTexels - 1) / blockTexels;
    cover.visibleBlocks.assign(static_cast<std::size_t>(cover.blocksWide) * cover.blocksHigh, 0);
    cover.opaque = true;
    for (std::uint32_t y = 0; y < height; ++y) {
        const unsigned char* alpha = rgba + std::size_t{y} * width * 4 + 3;
        unsigned char* blocks = cover.visibleBlocks.data() +
                                static_cast<std::size_t>(y / blockTexels) * cover.blocksWide;
        for (std::uint32_t x = 0; x < width; ++x, alpha += 4) {
            cover.opaque = cover.opaque && *alpha == 255;
            if (*alpha >= visibleAlpha) {
                blocks[x / blockTexels] = 1;
            }
        }
    }
    return cover;
}

void noteTextureCover(TextureId texture, TextureCover cover) {
    if (texture == 0) {
        return;
    }
    if (covers.size() <= texture) {
        covers.resize(texture + 1);
    }
    covers[texture] = std::move(cover);
}

bool textureOpaque(TextureId texture) {
    const TextureCover* cover = coverOf(texture);
    return cover != nullptr && cover->opaque;
}

bool textureRegionVisible(TextureId texture, float s0, float t0, float s1, float t1) {
    const TextureCover* cover = coverOf(texture);
    if (cover == nullptr) {
        return true;
    }
    // The filter reads the two texels around s * width - 0.5; two more on each side cover any
    // difference between this arithmetic and the rasteriser's.
    const auto firstTexel = [](float coordinate, int texels) {
        return static_cast<long>(std::floor(coordinate * static_cast<float>(texels) - 0.5f)) - 2;
    };
    const auto lastTexel = [](float coordinate, int texels) {
        return static_cast<long>(std::floor(coordinate * static_cast<float>(texels) - 0.5f)) + 3;
    };
    return texelsVisible(*cover, firstTexel(std::min(s0, s1), cover->width),
                         firstTexel(std::min(t0, t1), cover->height),
                         lastTexel(std::max(s0, s1), cover->width),
                         lastTexel(std::max(t0, t1), cover->height));
}
