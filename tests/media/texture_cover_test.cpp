// What the drawing may leave out of a texture: fully opaque pictures need no alpha test, and the
// regions whose texels could pass it are told apart from those that cannot, with the bilinear
// filter's reach and the repeat at the edges.
#include "media/texture_cover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A width x height picture, transparent but for the given texels, whose alpha is `alpha`.
std::vector<unsigned char> picture(int width, int height,
                                   const std::vector<std::pair<int, int>>& shown,
                                   unsigned char alpha = 255) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (const auto& [x, y] : shown) {
        rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = alpha;
    }
    return rgba;
}

TEST(TextureCover, OnlyAllOpaqueTexelsMakeAnOpaqueTexture) {
    std::vector<unsigned char> solid(64 * 4, 255);
    noteTextureCover(101, measureTextureCover(solid, 8, 8));
    EXPECT_TRUE(textureOpaque(101));
    solid[4 * 37 + 3] = 254;
    noteTextureCover(102, measureTextureCover(solid, 8, 8));
    EXPECT_FALSE(textureOpaque(102));
    EXPECT_FALSE(textureOpaque(103)) << "an unknown texture";
    noteTextureCover(104, measureTextureCover({}, 8, 8)); // no pixels (a decode error)
    EXPECT_FALSE(textureOpaque(104));
    EXPECT_TRUE(textureRegionVisible(104, 0.4f, 0.4f, 0.6f, 0.6f));
}

TEST(TextureCover, RegionsAreVisibleWhereTheFilterCanReachAPassingTexel) {
    // 64 x 64 texels, one visible texel at (40, 10).
    noteTextureCover(110, measureTextureCover(picture(64, 64, {{40, 10}}), 64, 64));
    // Alpha 25 can never pass the test (0.1 of 255 is 25.5); 26 can.
    noteTextureCover(111, measureTextureCover(picture(64, 64, {{40, 10}}, 25), 64, 64));
    noteTextureCover(112, measureTextureCover(picture(64, 64, {{40, 10}}, 26), 64, 64));
    // One visible texel in the corner, seen across the repeat from the opposite edges.
    noteTextureCover(113, measureTextureCover(picture(64, 64, {{0, 0}}), 64, 64));
    struct Case {
        const char* name;
        TextureId texture;
        float s0, t0, s1, t1;
        bool visible;
    };
    const float texel = 1.0f / 64;
    const Case cases[] = {
        {"the texel's own region", 110, 40 * texel, 10 * texel, 41 * texel, 11 * texel, true},
        {"far from it", 110, 0.0f, 0.5f, 0.3f, 1.0f, false},
        {"the whole texture", 110, 0.0f, 0.0f, 1.0f, 1.0f, true},
        {"the filter's reach beside it", 110, 42 * texel, 10 * texel, 43 * texel, 11 * texel, true},
        {"alpha 25 never passes", 111, 0.0f, 0.0f, 1.0f, 1.0f, false},
        {"alpha 26 may pass", 112, 40 * texel, 10 * texel, 41 * texel, 11 * texel, true},
        {"across the right edge", 113, 63 * texel, 0.0f, 1.0f, texel, true},
        {"across the bottom edge", 113, 0.0f, 63 * texel, texel, 1.0f, true},
        {"past 1, repeated", 113, 1.0f, 1.0f, 1.0f + texel, 1.0f + texel, true},
        {"the middle of a corner texture", 113, 0.3f, 0.3f, 0.7f, 0.7f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textureRegionVisible(c.texture, c.s0, c.t0, c.s1, c.t1), c.visible) << c.name;
    }
}

TEST(TextureCover, WidthsOffTheBlockGridRepeatCorrectly) {
    // 61 texels wide (not a multiple of the blocks), a visible texel in column 2: a region just
    // past the right edge repeats onto it.
    noteTextureCover(120, measureTextureCover(picture(61, 8, {{2, 4}}), 61, 8));
    const float texel = 1.0f / 61;
    EXPECT_TRUE(textureRegionVisible(120, 1.0f + 2 * texel, 0.0f, 1.0f + 3 * texel, 1.0f));
    EXPECT_FALSE(textureRegionVisible(120, 30 * texel, 0.0f, 40 * texel, 1.0f));
}

// Sides whose texels need more bytes than there are, or more than 2^32 of them (65536 x 16384 x 4
// wrapped to 0 in a 32-bit size_t and passed), or past an int: nothing is measured.
TEST(TextureCover, SidesThePixelsCannotHoldAreNotMeasured) {
    const std::vector<unsigned char> sixteen(16, 255);
    const struct {
        std::uint32_t width, height;
        std::size_t size;
        bool known;
    } cases[] = {
        {2, 2, 16, true},
        {2, 3, 16, false},
        {65536, 16384, 0, false},
        {65536, 16384, 16, false},
        {1u << 31, 1, 16, false},
        {1, 1u << 31, 16, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(measureTextureCover(sixteen.data(), c.size, c.width, c.height).known, c.known);
    }
}

} // namespace
