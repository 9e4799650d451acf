// The SDL2 backend of the platform seam: the real window, GL context, keyboard, boxes and clock.
#include "system/display_guardian.h"
#include "system/frame_log.h"
#include "system/gamepad.h"
#include "system/platform.h"
#include "system/sdl_events.h"
#include "system/steady_clock.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
bool windowFullScreen = false;
FrameLog frameLog; // in use when HEMORUNE_FRAME_LOG names a file

// Set before SDL starts anything. SIGINT, SIGTERM and SIGHUP keep their default action (SDL would
// turn them into a window close, which in play only goes back to the menu). A full-screen window
// that loses the focus stays as it is, its display mode too: the game plays on behind a box or
// another window.
void configureSdl() {
    static bool configured = false;
    if (!configured) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        configured = true;
    }
}

int initSdl(Uint32 subsystem) {
    configureSdl();
    return SDL_WasInit(subsystem) != 0 ? 0 : SDL_InitSubSystem(subsystem);
}

void ensureSdl(Uint32 subsystem) {
    initSdl(subsystem);
}

// SDL's video start reads X11's locale and compose files a character at a time; while the process
// has one thread the C library takes no stdio lock for each, which saved about 7 ms of start-up.
// A failure is left for openWindow, which tries again and reports it.
void connectDisplay() {
    ensureSdl(SDL_INIT_VIDEO);
}

// The exact display mode for the size on the display, or false when the display cannot take it.
bool findDisplayMode(int display, int width, int height, SDL_DisplayMode& found) {
    const int count = SDL_GetNumDisplayModes(display);
    bool haveMode = false;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != width || mode.h != height) {
            continue;
        }
        // Prefer 16 bits per pixel where the display offers a choice.
        if (!haveMode || SDL_BITSPERPIXEL(mode.format) == 16) {
            found = mode;
            haveMode = true;
        }
    }
    // A display already at the size can take it, whatever its mode list says: a fresh virtual X
    // server may list no modes, or not yet the one it runs at.
    SDL_DisplayMode desktop;
    if (!haveMode && SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w == width &&
        desktop.h == height) {
        found = desktop;
        haveMode = true;
    }
    return haveMode;
}

// The box the game shows names the failing step; SDL's own reason goes to the terminal.
WindowResult failWith(WindowResult result) {
    std::fprintf(stderr, "hemorune: %s\n", SDL_GetError());
    return result;
}

WindowResult openWindow(int width, int height, bool fullScreen) {
    if (initSdl(SDL_INIT_VIDEO) != 0) {
        return failWith(WindowResult::windowFailed);
    }
    startGamepads();
    SDL_DisplayMode mode{};
    if (fullScreen && !findDisplayMode(0, width, height, mode)) {
        // SDL's last error may be an older one here, so the reason is said plainly.
        std::fprintf(stderr, "hemorune: the display has no %dx%d mode\n", width, height);
        return WindowResult::displayModeRefused;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
        // Told before the mode is set, so that the guardian can put back a mode set by a game
        // that dies at once.
        reportDisplayMode(width, height);
    }
    window = SDL_CreateWindow("Hemorune", 0, 0, width, height, flags);
    if (window == nullptr) {
        return failWith(WindowResult::windowFailed);
    }
    if (fullScreen) {
        SDL_SetWindowDisplayMode(window, &mode);
        windowFullScreen = true;
        SDL_ShowCursor(SDL_DISABLE);
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return failWith(WindowResult::contextFailed);
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        return failWith(WindowResult::activateFailed);
    }
    SDL_RaiseWindow(window);
    const char* frameLogPath = std::getenv("HEMORUNE_FRAME_LOG");
    if (frameLogPath != nullptr && *frameLogPath != '\0' && !openFrameLog(frameLog, frameLogPath)) {
        std::fprintf(stderr, "hemorune: cannot write the frame log %s\n", frameLogPath);
    }
    return WindowResult::ok;
}

// Apply's change: the GL context, and with it every texture, stays with the window.
WindowResult changeWindow(int width, int height, bool fullScreen) {
    if (window == nullptr) {
        return WindowResult::windowFailed;
    }
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    SDL_DisplayMode mode{};
    if (fullScreen && !findDisplayMode(display, width, height, mode)) {
        std::fprintf(stderr, "hemorune: the display has no %dx%d mode\n", width, height);
        return WindowResult::displayModeRefused;
    }
    if (windowFullScreen) {
        // Out of full screen first: the window manager then takes the new size and state cleanly.
        SDL_SetWindowFullscreen(window, 0);
        windowFullScreen = false;
        reportDisplayMode(0, 0);
    }
    SDL_SetWindowSize(window, width, height);
    if (fullScreen) {
        reportDisplayMode(width, height);
        SDL_SetWindowDisplayMode(window, &mode);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
            return failWith(WindowResult::displayModeRefused);
        }
        windowFullScreen = true;
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_FALSE);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        SDL_ShowCursor(SDL_ENABLE);
    }
    return WindowResult::ok;
}

bool setSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void closeWindow(bool restoreDisplayMode) {
    closeFrameLog(frameLog);
    stopSdlGamepads();
    if (restoreDisplayMode && windowFullScreen) {
        SDL_SetWindowFullscreen(window, 0);
        windowFullScreen = false;
        reportDisplayMode(0, 0);
        SDL_ShowCursor(SDL_ENABLE);
    }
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
}

bool peekMessage(WindowMessage& message) {
    return takeSdlMessage(message, SDL_GetTicks());
}

void postQuit(std::uint32_t code) {
    postSdlQuit(code);
}

void messageBox(const char* text, const char* caption, BoxIcon icon) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == BoxIcon::stop || icon == BoxIcon::error) {
        flags = SDL_MESSAGEBOX_ERROR;
    } else if (icon == BoxIcon::exclamation) {
        flags = SDL_MESSAGEBOX_WARNING;
    }
    SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
}

std::uint32_t clock() {
    ensureSdl(SDL_INIT_TIMER);
    return SDL_GetTicks();
}

void sleep(std::uint32_t milliseconds) {
    if (!frameLogOpen(frameLog)) {
        SDL_Delay(milliseconds);
        return;
    }
    const std::uint64_t before = steadyMicros();
    SDL_Delay(milliseconds);
    recordSleep(frameLog, milliseconds, static_cast<std::uint32_t>(steadyMicros() - before));
}

void swap() {
    if (window != nullptr) {
        SDL_GL_SwapWindow(window);
        recordFrame(frameLog, steadyMicros());
    }
}

void loopChanged(ActiveLoop loop) {
    changeSdlPadLoop(loop);
}

bool contextCurrent() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

void exitNow(int status) {
    closeFrameLog(frameLog);
    std::exit(status);
}

} // namespace

const PlatformBackend& sdlPlatform() {
    static const PlatformBackend backend{
        openWindow,  changeWindow,   setSwapInterval, closeWindow,    peekMessage, postQuit,
        messageBox,  clock,          sleep,           swap,           exitNow,     nullptr,
        loopChanged, connectDisplay, nullptr,         contextCurrent, nullptr,     nullptr};
    return backend;
}
