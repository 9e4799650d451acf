#include "system/window.h"

#include "system/gl_state.h"
#include "system/journal.h"
#include "system/key_state.h"
#include "system/screen_shake.h"
#include "system/settings.h"
#include "system/step_output.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

namespace {

// Whether the window is full screen now: set at start-up and by every change Apply makes. The
// orderly shut-down leaves full screen by it.
bool windowFullScreen = false;
bool swapIntervalTaken = false;
std::uint32_t generation = 0;

// The whole GL state of the game, for a window of this size; set again after every change of size.
void setInitialGlState(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glAlphaFunc(GL_GREATER, 0.1f);
    glEnable(GL_ALPHA_TEST);
    forgetGlState();
}

const char* failureText(WindowResult result) {
    switch (result) {
    case WindowResult::displayModeRefused:
        return "Program Will Now Close.";
    case WindowResult::windowFailed:
        return "Window Creation Error.";
    case WindowResult::contextFailed:
        return "Can't Create A GL Rendering Context.";
    case WindowResult::activateFailed:
        return "Can't Activate The GL Rendering Context.";
    case WindowResult::ok:
        break;
    }
    return "";
}

} // namespace

void beginFrame() {
    if (!stepsShown()) {
        return;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.1f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
}

void placeCamera() {
    if (!stepsShown()) {
        return;
    }
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -10.0f);
}

void shakeBy(float dx, float dy) {
    if (stepsShown()) {
        glTranslatef(dx, dy, 0.0f);
    }
}

void createGameWindow() {
    int width = gameSettings.screenWidth;
    int height = gameSettings.screenHeight;
    bool fullScreen = gameSettings.fullScreen;
    // A replay is watched in a normal window of the watching program's size, whatever the
    // recorded run's settings.
    if (watchWindowSize(width, height)) {
        fullScreen = false;
    }
    const WindowResult result = openPlatformWindow(width, height, fullScreen);
    if (result != WindowResult::ok) {
        // Drawing without a window or context cannot work, so every failure here ends the program.
        const BoxIcon icon =
            result == WindowResult::displayModeRefused ? BoxIcon::stop : BoxIcon::exclamation;
        showMessageBox(failureText(result), "ERROR", icon);
        exitProcess(1);
    }
    windowFullScreen = fullScreen;
    // The frame is paced by the 16 ms sleep alone: a swap that also waited for the vertical blank
    // would make frames judder between one and two refreshes.
    swapIntervalTaken = setPlatformSwapInterval(0);
    setInitialGlState(width, height);
    generation += 1;
}

bool changeGameWindow(bool fullScreen, int width, int height) {
    const WindowResult result = changePlatformWindow(width, height, fullScreen);
    // Watched, Apply's change is the recorded run's answer alone: this window stays as it is.
    int watchWidth = 0;
    int watchHeight = 0;
    if (watchWindowSize(watchWidth, watchHeight)) {
        return result == WindowResult::ok;
    }
    if (result != WindowResult::ok) {
        const std::string text =
            "The display cannot show " + std::to_string(width) + "x" + std::to_string(height) + ".";
        showMessageBox(text.c_str(), "ERROR", BoxIcon::stop);
        return false;
    }
    windowFullScreen = fullScreen;
    setInitialGlState(width, height);
    generation += 1;
    return true;
}

std::uint32_t windowGeneration() {
    return generation;
}

bool swapIntervalAccepted() {
    return swapIntervalTaken;
}

void destroyGameWindow() {
    closePlatformWindow(windowFullScreen);
}
