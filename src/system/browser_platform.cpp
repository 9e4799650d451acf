// The browser's SDL backend of the platform seam: the page's canvas is the window, its GL context
// WebGL 2 under Emscripten's emulation of the fixed-function pipeline; keys and gamepads come
// through SDL; the clock, the waits, the boxes and the end are the page's (browser_host.js).
#include "system/browser_host.h"
#include "system/gamepad.h"
#include "system/platform.h"
#include "system/sdl_events.h"

#include <SDL.h>

#include <cstdio>

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
std::uint32_t sleepAskedMilliseconds = 0; // since the last presented frame, for the frame log
std::uint32_t sleptMicros = 0;

// Keys are taken from the canvas alone, so that a message box or the rest of the page keeps its
// own; SDL then stops every key the game takes from reaching the browser (no scrolling, no help
// page on F1). The loop yields to the page through the host's waits, not through SDL's.
void configureSdl() {
    static bool configured = false;
    if (!configured) {
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        configured = true;
    }
}

WindowResult failWith(WindowResult result) {
    std::fprintf(stderr, "hemorune: %s\n", SDL_GetError());
    return result;
}

// The page keeps no display mode: full screen is the browser's full screen, asked of the page.
WindowResult openWindow(int width, int height, bool fullScreen) {
    configureSdl();
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return failWith(WindowResult::windowFailed);
    }
    startGamepads();
    // WebGL 2: textures of any size repeat as on the desktop, and the drawing buffer copies into
    // a texture of its own format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window = SDL_CreateWindow("Hemorune", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        return failWith(WindowResult::windowFailed);
    }
    // SDL starts taking text by default; the page would then let Space and the letters through.
    SDL_StopTextInput();
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return failWith(WindowResult::contextFailed);
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return failWith(WindowResult::activateFailed);
    }
    showCanvas(width, height, fullScreen);
    return WindowResult::ok;
}

// Nothing is refused: the canvas takes any drawing size, and full screen scales it to the screen.
WindowResult changeWindow(int width, int height, bool fullScreen) {
    if (window == nullptr) {
        return WindowResult::windowFailed;
    }
    SDL_SetWindowSize(window, width, height);
    showCanvas(width, height, fullScreen);
    return WindowResult::ok;
}

// The browser shows a frame when the loop yields; there is no vertical blank to wait for.
bool setSwapInterval(int /*interval*/) {
    return true;
}

void closeWindow(bool /*restoreDisplayMode*/) {
    stopSdlGamepads();
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Only the orderly shut-down closes the window: the game has ended.
    endPage(-1);
}

bool peekMessage(WindowMessage& message) {
    // Keys held while the canvas lost the focus (to a box or the rest of the page) come up, as
    // they do on the desktop when the window loses the focus.
    if (canvasFocusLost() && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ResetKeyboard();
    }
    return takeSdlMessage(message, pageClock());
}

void postQuit(std::uint32_t code) {
    postSdlQuit(code);
}

void messageBox(const char* text, const char* caption, BoxIcon icon) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    showPageBox(text, caption, static_cast<int>(icon));
}

std::uint32_t clock() {
    return pageClock();
}

void sleep(std::uint32_t milliseconds) {
    sleepAskedMilliseconds += milliseconds;
    sleptMicros += waitOnPage(milliseconds);
}

void yieldToPage() {
    sleptMicros += waitOnPage(0);
}

void swap() {
    if (window != nullptr) {
        notePresentedFrame(sleepAskedMilliseconds, sleptMicros);
        sleepAskedMilliseconds = 0;
        sleptMicros = 0;
    }
}

bool contextCurrent() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

void loopChanged(ActiveLoop loop) {
    changeSdlPadLoop(loop);
}

void exitNow(int status) {
    endPage(status);
    // The page keeps its last state on screen and runs no more of the program.
    for (;;) {
        haltOnPage();
    }
}

} // namespace

const PlatformBackend& sdlPlatform() {
    static const PlatformBackend backend{
        openWindow,  changeWindow, setSwapInterval, closeWindow,    peekMessage, postQuit,
        messageBox,  clock,        sleep,           swap,           exitNow,     nullptr,
        loopChanged, nullptr,      yieldToPage,     contextCurrent, nullptr,     nullptr};
    return backend;
}
