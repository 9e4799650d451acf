/*
 * Checks that the game window is created, resized and shut down through a fake platform, and that
 * window messages update key state or become quit. SetUp clears the key state, restores default
 * settings that give an 800 by 600 full-screen window, and installs a fake whose recorded calls
 * and message boxes each test reads back. Tests that run several cases reinstall the fake first,
 * so each case starts from a fresh record. GL state is read straight back with glGet calls after
 * creation or change.
 */
#include "support/fake_platform.h"
#include "system/key_state.h"
#include "system/settings.h"
#include "system/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        keyState.fill(0);
        // The refused-change test relies on these defaults for its 800 by 600 viewport.
        gameSettings = GameSettings{50, 50, true, 600, 800};
        fake = &installFakePlatform();
    }
    FakePlatform* fake = nullptr;
};

TEST_F(WindowTest, FailuresShowTheirMessageAndEndWithStatusOne) {
    struct Case {
        WindowResult result;
        const char* text;
        BoxIcon icon;
    };
    const Case cases[] = {
        {WindowResult::displayModeRefused, "Program Will Now Close.", BoxIcon::stop},
        {WindowResult::windowFailed, "Window Creation Error.", BoxIcon::exclamation},
        {WindowResult::contextFailed, "Can't Create A GL Rendering Context.", BoxIcon::exclamation},
        {WindowResult::activateFailed, "Can't Activate The GL Rendering Context.",
         BoxIcon::exclamation},
    };
    for (const Case& c : cases) {
        fake = &installFakePlatform();
        fake->windowResult = c.result;
        // Starting at -1 makes a creation that returns instead of exiting fail the status check.
        int status = -1;
        try {
            createGameWindow();
        } catch (const ProcessExit& exit) {
            status = exit.status;
        }
        // The streamed message text names the failing case in the test output.
        EXPECT_EQ(status, 1) << c.text;
        ASSERT_EQ(fake->boxes.size(), 1u) << c.text;
        EXPECT_EQ(fake->boxes[0].text, c.text);
        EXPECT_EQ(fake->boxes[0].caption, "ERROR");
        EXPECT_EQ(fake->boxes[0].icon, c.icon);
    }
}

TEST_F(WindowTest, WindowHasTheConfiguredSizeAndTheFixedGlState) {
    gameSettings.screenWidth = 1280;
    gameSettings.screenHeight = 800;
    createGameWindow();
    EXPECT_EQ(fake->windowWidth, 1280);
    EXPECT_EQ(fake->windowHeight, 800);
    EXPECT_TRUE(fake->windowFullScreen);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 800);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // f is the cotangent of half a 45 degree field of view, about 2.414; in a perspective
    // projection matrix element 5 is f and element 0 is f divided by the aspect ratio.
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(projection[5], f, 1e-5);
    // 1280 / 800 gives an aspect of 1.6, so element 0 should be about 1.509.
    EXPECT_NEAR(projection[0], f / 1.6, 1e-5) << "aspect follows the configured size";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    GLint alphaFunc = 0;
    float alphaRef = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
    EXPECT_EQ(alphaFunc, GL_GREATER);
    EXPECT_NEAR(alphaRef, 0.1f, 1e-6);
}

TEST_F(WindowTest, CreationAsksForNoVerticalBlankWait) {
    // Whatever the platform answers, exactly one request for an interval of 0 is made, and
    // swapIntervalAccepted reports that answer.
    for (const bool accepted : {false, true}) {
        fake = &installFakePlatform();
        fake->swapIntervalAccepted = accepted;
        createGameWindow();
        EXPECT_EQ(fake->swapIntervals, std::vector<int>{0});
        EXPECT_EQ(swapIntervalAccepted(), accepted);
    }
}

TEST_F(WindowTest, AChangeTakesTheNewSizeAndSetsTheGlStateUpAgain) {
    createGameWindow();
    // Leaving the projection matrix current proves that the change switches back to the modelview
    // matrix itself.
    glMatrixMode(GL_PROJECTION); // whatever a frame left behind
    ASSERT_TRUE(changeGameWindow(true, 1280, 1024));
    ASSERT_EQ(fake->windowChanges.size(), 1u);
    EXPECT_EQ(fake->windowChanges[0].width, 1280);
    EXPECT_EQ(fake->windowChanges[0].height, 1024);
    EXPECT_TRUE(fake->windowChanges[0].fullScreen);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 1024);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    // 1280 / 1024 gives an aspect of 1.25.
    EXPECT_NEAR(projection[0], f / 1.25, 1e-5) << "5:4 now";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // A successful change shows no message box.
    EXPECT_TRUE(fake->boxes.empty());
}

TEST_F(WindowTest, AModeTheDisplayCannotShowChangesNothing) {
    createGameWindow();
    fake->changeResult = WindowResult::displayModeRefused;
    EXPECT_FALSE(changeGameWindow(true, 1280, 1024));
    ASSERT_EQ(fake->boxes.size(), 1u);
    EXPECT_EQ(fake->boxes[0].text, "The display cannot show 1280x1024.");
    EXPECT_EQ(fake->boxes[0].caption, "ERROR");
    EXPECT_EQ(fake->boxes[0].icon, BoxIcon::stop);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport still has the creation size, so a refused mode leaves the GL state untouched.
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

// Whether the display is restored follows the mode the window is really in, not
// gameSettings.fullScreen, as the three cases show.
TEST_F(WindowTest, ShutDownLeavesFullScreenWhenTheWindowIsInIt) {
    createGameWindow();
    gameSettings.fullScreen = false; // an edit that was never applied
    destroyGameWindow();
    EXPECT_TRUE(fake->displayRestored);

    fake = &installFakePlatform();
    gameSettings.fullScreen = true;
    createGameWindow();
    ASSERT_TRUE(changeGameWindow(false, 800, 600)); // Apply took full screen away
    destroyGameWindow();
    EXPECT_FALSE(fake->displayRestored);

    fake = &installFakePlatform();
    gameSettings.fullScreen = false;
    createGameWindow();
    ASSERT_TRUE(changeGameWindow(true, 1024, 768));
    destroyGameWindow();
    EXPECT_TRUE(fake->displayRestored);
}

TEST_F(WindowTest, WindowProcKeepsKeyStateAndTurnsCloseIntoQuit) {
    windowProc(WindowMessage{MessageKind::keyDown, vkUp});
    EXPECT_EQ(keyState[vkUp], 1);
    // Clearing the entry shows that a repeated keyDown sets it again.
    keyState[vkUp] = 0;                                    // a reader marks the press as used
    windowProc(WindowMessage{MessageKind::keyDown, vkUp}); // auto-repeat sets it again
    EXPECT_EQ(keyState[vkUp], 1);
    windowProc(WindowMessage{MessageKind::keyUp, vkUp});
    EXPECT_EQ(keyState[vkUp], 0);

    // A close message posts a quit with wParam 0 to the queue.
    windowProc(WindowMessage{MessageKind::close, 0});
    ASSERT_EQ(fake->queue.size(), 1u);
    EXPECT_EQ(fake->queue.front().kind, MessageKind::quit);
    EXPECT_EQ(fake->queue.front().wParam, 0u);
}

} // namespace
