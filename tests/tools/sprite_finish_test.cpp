// How the generator finishes a sprite before writing it.
#include "canvas.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(SpriteFinish, ClearPixelsTakeTheColourOfTheNearestOpaqueOnes) {
    Canvas canvas = makeCanvas(9, 9);
    blendPixel(canvas, 4, 4, rgb(0xE0203A), 1.0f);
    blendPixel(canvas, 0, 0, rgb(0x20E040), 0.4f); // under half covered: becomes clear
    const Image sprite = finishSprite(canvas);
    for (int i = 0; i < 81; ++i) {
        const std::uint8_t* p = &sprite.rgba[static_cast<std::size_t>(i) * 4];
        SCOPED_TRACE(i);
        EXPECT_EQ(p[3], i == 40 ? 255 : 0);
        EXPECT_EQ(p[0], 0xE0);
        EXPECT_EQ(p[1], 0x20);
        EXPECT_EQ(p[2], 0x3A);
    }
}

} // namespace
