#include "system/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// The plain backend, until the entry point installs its own: no window, boxes on stderr. Tools
// that load a picture or a sound without the game's window get their messages this way.
WindowResult noWindow(int /*width*/, int /*height*/, bool /*fullScreen*/) {
    return WindowResult::windowFailed;
}
bool noSwapInterval(int /*interval*/) {
    return false;
}
void noCloseWindow(bool /*restoreDisplayMode*/) {}
bool noMessage(WindowMessage& /*message*/) {
    return false;
}
void noQuit(std::uint32_t /*code*/) {}
void boxOnStderr(const char* text, const char* caption, BoxIcon /*icon*/) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}
std::uint32_t steadyMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}
void plainSleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
void noSwap() {}
void plainExit(int status) {
    std::exit(status);
}
void noLoopChange(ActiveLoop /*loop*/) {}
bool noContext() {
    return false;
}

const PlatformBackend plainBackend{noWindow,     noWindow, noSwapInterval, noCloseWindow,
                                   noMessage,    noQuit,   boxOnStderr,    steadyMilliseconds,
                                   plainSleep,   noSwap,   plainExit,      nullptr,
                                   noLoopChange, nullptr,  nullptr,        noContext,
                                   nullptr,      nullptr};

// A function-local pointer, so that static initialisation (which may already load a picture and
// show a box) finds the backend whatever the order of initialisation between files.
const PlatformBackend*& activeBackend() {
    static const PlatformBackend* backend = &plainBackend;
    return backend;
}

} // namespace

void installPlatform(const PlatformBackend& newBackend) {
    activeBackend() = &newBackend;
}

void connectPlatformDisplay() {
    if (activeBackend()->connectDisplay != nullptr) {
        activeBackend()->connectDisplay();
    }
}

WindowResult openPlatformWindow(int width, int height, bool fullScreen) {
    return activeBackend()->openWindow(width, height, fullScreen);
}

WindowResult changePlatformWindow(int width, int height, bool fullScreen) {
    return activeBackend()->changeWindow(width, height, fullScreen);
}

bool setPlatformSwapInterval(int interval) {
    return activeBackend()->setSwapInterval(interval);
}

void closePlatformWindow(bool restoreDisplayMode) {
    activeBackend()->closeWindow(restoreDisplayMode);
}

bool peekWindowMessage(WindowMessage& message) {
    return activeBackend()->peekMessage(message);
}

void postQuitMessage(std::uint32_t code) {
    activeBackend()->postQuit(code);
}

void showMessageBox(const char* text, const char* caption, BoxIcon icon) {
    activeBackend()->messageBox(text, caption, icon);
}

std::uint32_t currentTime() {
    return activeBackend()->clock();
}

std::uint32_t pacingTime() {
    const PlatformBackend& backend = *activeBackend();
    return backend.paceClock != nullptr ? backend.paceClock() : backend.clock();
}

std::uint32_t startSeed() {
    const PlatformBackend& backend = *activeBackend();
    return backend.seed != nullptr ? backend.seed() : platformDefaultSeed();
}

std::uint32_t platformDefaultSeed() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

void sleepFor(std::uint32_t milliseconds) {
    activeBackend()->sleep(milliseconds);
}

void yieldFrame() {
    if (activeBackend()->yieldFrame != nullptr) {
        activeBackend()->yieldFrame();
    }
}

bool glContextCurrent() {
    return activeBackend()->contextCurrent == nullptr || activeBackend()->contextCurrent();
}

void swapFrameBuffers() {
    activeBackend()->swap();
}

void exitProcess(int status) {
    activeBackend()->exit(status);
    std::_Exit(status); // a backend's exit never returns; this only satisfies [[noreturn]]
}

void announceLoop(ActiveLoop loop) {
    activeBackend()->loopChanged(loop);
}

bool drawLogEnabled() {
    return activeBackend()->recordDraw != nullptr;
}

void recordDraw(const DrawRecord& record) {
    if (activeBackend()->recordDraw != nullptr) {
        activeBackend()->recordDraw(record);
    }
}
