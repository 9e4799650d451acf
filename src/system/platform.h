// The platform seam: the only services the game takes from the system. The real programs run on
// the SDL backend; tests install a fake one (virtual clock, scripted messages, recorded boxes).
#pragma once

#include <cstdint>
#include <string>

enum class MessageKind { close, quit, keyDown, keyUp };

// One window message: for key messages wParam is the virtual-key code, for quit the exit code.
struct WindowMessage {
    MessageKind kind = MessageKind::quit;
    std::uint32_t wParam = 0;
};

// The loop that has the player: the gamepads' buttons stand for other keys in each.
enum class ActiveLoop { menu, game };

enum class BoxIcon { exclamation, stop, information, error };

enum class WindowResult { ok, displayModeRefused, windowFailed, contextFailed, activateFailed };

// What one frame drew, for tests that switch the draw log on.
struct DrawRecord {
    enum class Kind { sprite, text } kind = Kind::sprite;
    std::uint32_t texture = 0;
    float x = 0, y = 0, z = 0, width = 0, height = 0, angle = 0;
    std::string text;
    int size = 0;
    float red = 1, green = 1, blue = 1;
};

struct PlatformBackend {
    WindowResult (*openWindow)(int width, int height, bool fullScreen);
    WindowResult (*changeWindow)(int width, int height, bool fullScreen);
    bool (*setSwapInterval)(int interval);
    void (*closeWindow)(bool restoreDisplayMode);
    bool (*peekMessage)(WindowMessage& message);
    void (*postQuit)(std::uint32_t code);
    void (*messageBox)(const char* text, const char* caption, BoxIcon icon);
    std::uint32_t (*clock)();
    void (*sleep)(std::uint32_t milliseconds);
    void (*swap)();
    void (*exit)(int status);                     // must not return
    void (*recordDraw)(const DrawRecord& record); // null: no draw log
    void (*loopChanged)(ActiveLoop loop);
    void (*connectDisplay)();     // null: nothing to do before openWindow
    void (*yieldFrame)();         // null: a frame need not hand control back to its host
    bool (*contextCurrent)();     // null: a GL context is taken to be current
    std::uint32_t (*paceClock)(); // null: clock; the clock that paces frames, never journaled
    std::uint32_t (*seed)();      // null: the time of day in seconds
};

// Called by the entry point (SDL) or a test (fake) before anything else; until then a plain
// backend without a window answers (boxes go to stderr).
void installPlatform(const PlatformBackend& backend);
// The SDL backend of the build's host: the desktop's (sdl_platform.cpp) or the browser's
// (browser_platform.cpp).
const PlatformBackend& sdlPlatform();

// Called by start-up before its picture workers start: the connection to the display, made while
// the process has one thread. Its failure shows when the window is opened.
void connectPlatformDisplay();
// Called by createGameWindow: display mode, window "Hemorune", GL context made current.
WindowResult openPlatformWindow(int width, int height, bool fullScreen);
// Called by changeGameWindow when Apply changes the display settings: the display mode and window
// size change (or a normal window of that size replaces full screen); the GL context and everything
// in it stay.
WindowResult changePlatformWindow(int width, int height, bool fullScreen);
// Called by createGameWindow once the context is current; true when the driver took the interval.
bool setPlatformSwapInterval(int interval);
// Called by destroyGameWindow at an orderly shut-down.
void closePlatformWindow(bool restoreDisplayMode);
// Called by the loops' pumps: takes one pending message, if there is one.
bool peekWindowMessage(WindowMessage& message);
// Called by windowProc on a close: a quit message with this code joins the queue.
void postQuitMessage(std::uint32_t code);
// Called on every failure the player must see: modal, OK only; returns when dismissed.
void showMessageBox(const char* text, const char* caption, BoxIcon icon);
// Milliseconds since some start, unsigned 32-bit, wrapping; every timer of the game compares these.
// Every reading reaches the game's state, so a replay holds each one.
std::uint32_t currentTime();
// The same clock for what only paces frames or serves the frame-rate meter: it never reaches the
// game's state, and a replay holds none of its readings.
std::uint32_t pacingTime();
// Called once by start-up: the random generator's seed, the time of day unless a replay says.
std::uint32_t startSeed();
// The time of day in seconds, the seed of a backend that has none of its own.
std::uint32_t platformDefaultSeed();
// Called by frame pacing and the dying sequence.
void sleepFor(std::uint32_t milliseconds);
// Called by frame pacing for a frame with no time left to sleep: a host whose loop must hand
// control back once a frame (the browser's) takes it here; elsewhere nothing happens.
void yieldFrame();
// Whether GL calls reach a context now. Before the window exists they must not be made in a host
// whose GL calls need one (the browser's); on the desktop they would do nothing there anyway.
bool glContextCurrent();
// Called once per drawn frame.
void swapFrameBuffers();
// Ends the process at once with this status (no shut-down steps).
[[noreturn]] void exitProcess(int status);
// Called by the outer loop when the menu loop or the game loop takes over.
void announceLoop(ActiveLoop loop);
// True while a test has the draw log on; drawing code then reports what it draws.
bool drawLogEnabled();
void recordDraw(const DrawRecord& record);
