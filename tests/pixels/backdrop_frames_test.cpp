// The static background is drawn three ways over a run of frames: drawn as it is the first time
// its transform is seen, kept as a picture the second time (the picture is drawn on the window
// then), copied back from that picture after. Every one of those frames must show the pixels of
// drawing both backgrounds plainly, the static one first, and so must a frame with a shaken
// transform of its own.
#include "support/fake_platform.h"
#include "system/screen_shake.h"
#include "system/settings.h"
#include "system/window.h"
#include "world/backgrounds.h"
#include "world/game_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

std::vector<unsigned char> readFrame() {
    std::vector<unsigned char> frame(static_cast<std::size_t>(frameWidth) * frameHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

std::size_t pixelsApart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        apart += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
    }
    return apart;
}

GameObject background(const char* file, float z) {
    GameObject record = makeGameObject(std::string(HEMORUNE_RUN_DIR) + "/" + file);
    record.type = kindStill; // the scrolling one held still, so that every frame is alike
    record.z = z;
    record.width = 13.8f;
    record.height = 10.4f;
    return record;
}

TEST(BackdropFrames, DrawnKeptOrCopiedTheBackgroundShowsThePixelsOfDrawingIt) {
    installFakePlatform();
    gameSettings = GameSettings{50, 50, false, frameHeight, frameWidth};
    createGameWindow();
    auto world = std::make_unique<World>();
    world->staticBackground = background("qor_back.png", -2.5f);
    world->scrollingBackground = background("qor_back2.png", -2.0f);
    ASSERT_NE(world->staticBackground.texture, 0u);
    ASSERT_NE(world->scrollingBackground.texture, 0u);

    for (const float shake : {0.0f, 0.03f}) {
        SCOPED_TRACE(shake);
        beginFrame();
        shakeBy(shake, -shake);
        drawSprite(world->staticBackground);
        drawSprite(world->scrollingBackground);
        const std::vector<unsigned char> plain = readFrame();
        for (int frame = 1; frame <= 4; ++frame) {
            beginFrame();
            shakeBy(shake, -shake);
            drawBackgrounds(*world);
            EXPECT_EQ(pixelsApart(readFrame(), plain), 0u) << "frame " << frame;
        }
    }
    destroyGameWindow();
}

} // namespace
