/*
 * Implements every call of the backend table against one global FakePlatform, so a test scripts
 * behaviour by setting its fields and hooks and reads back what the program asked for. Time exists
 * only as fake.now: sleep adds its argument and swap adds frameWork, so nothing waits in real
 * time. Messages come from fake.queue in order, fed by the key helpers and postQuit. Opening a
 * window also builds a surfaceless EGL context, kept in a second global that outlives
 * installFakePlatform's reset and is reused by every later open and by ensureGlContext.
 */
#include "support/fake_platform.h"

#include "system/key_state.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

namespace {

// The one instance every backend function reads and writes; installFakePlatform overwrites it
// whole, hooks included.
FakePlatform fake;

struct OffscreenGl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};
// Not reset by installFakePlatform, so the first context made lives on for the rest of the test
// program.
OffscreenGl gl;

// Returns whether a context ends up current. Once a context exists it is only made current again,
// so a later change to surfaceWidth or surfaceHeight does not resize the pbuffer.
bool makeOffscreenContext() {
    if (gl.context != EGL_NO_CONTEXT) {
        return eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context) == EGL_TRUE;
    }
    // The surfaceless platform is reached through the EXT display entry point, which must be
    // looked up at run time; without it no context can be made.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        return false;
    }
    gl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (gl.display == EGL_NO_DISPLAY || eglInitialize(gl.display, &major, &minor) != EGL_TRUE) {
        return false;
    }
    // A pbuffer-capable desktop OpenGL config with 8 bits per colour channel and a 16-bit depth
    // buffer; only the first match is taken.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(gl.display, configAttributes, &config, 1, &count) != EGL_TRUE ||
        count < 1) {
        return false;
    }
    // Bound before the context is created, so the context is desktop GL, matching EGL_OPENGL_BIT
    // above.
    eglBindAPI(EGL_OPENGL_API);
    gl.context = eglCreateContext(gl.display, config, EGL_NO_CONTEXT, nullptr);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, fake.surfaceWidth, EGL_HEIGHT,
                                        fake.surfaceHeight, EGL_NONE};
    gl.surface = eglCreatePbufferSurface(gl.display, config, surfaceAttributes);
    if (gl.context == EGL_NO_CONTEXT || gl.surface == EGL_NO_SURFACE) {
        return false;
    }
    return eglMakeCurrent(gl.display, gl.surface, gl.surface, gl.context) == EGL_TRUE;
}

// A scripted failure returns before anything is recorded, so windowOpen stays false; on ok the
// size and mode are stored before the context is made, so a context failure still leaves
// windowOpen true.
WindowResult openWindow(int width, int height, bool fullScreen) {
    if (fake.windowResult != WindowResult::ok) {
        return fake.windowResult;
    }
    fake.windowWidth = width;
    fake.windowHeight = height;
    fake.windowFullScreen = fullScreen;
    fake.windowOpen = true;
    return makeOffscreenContext() ? WindowResult::ok : WindowResult::contextFailed;
}

// Every request is logged first, refused or not; only a full-screen request can be refused, and
// then the stored size and mode keep their old values.
WindowResult changeWindow(int width, int height, bool fullScreen) {
    fake.windowChanges.push_back({width, height, fullScreen});
    if (fullScreen && fake.changeResult != WindowResult::ok) {
        return fake.changeResult;
    }
    fake.windowWidth = width;
    fake.windowHeight = height;
    fake.windowFullScreen = fullScreen;
    return WindowResult::ok;
}

// Logs each interval asked for and gives the scripted answer, whatever the interval.
bool setSwapInterval(int interval) {
    fake.swapIntervals.push_back(interval);
    return fake.swapIntervalAccepted;
}

void closeWindow(bool restoreDisplayMode) {
    fake.windowOpen = false;
    fake.displayRestored = restoreDisplayMode;
}

// Hands out queued messages oldest first; false once the queue is empty.
bool peekMessage(WindowMessage& message) {
    if (fake.queue.empty()) {
        return false;
    }
    message = fake.queue.front();
    fake.queue.pop_front();
    return true;
}

// The quit message goes onto the same queue, behind any messages already scripted.
void postQuit(std::uint32_t code) {
    fake.queue.push_back(WindowMessage{MessageKind::quit, code});
}

// The hook gets the entry just stored in boxes.
void messageBox(const char* text, const char* caption, BoxIcon icon) {
    fake.boxes.push_back(RecordedBox{text, caption, icon});
    if (fake.onBox) {
        fake.onBox(fake, fake.boxes.back());
    }
}

std::uint32_t clock() {
    return fake.now;
}

// Each call counts, a sleep of zero included.
void sleep(std::uint32_t milliseconds) {
    fake.now += milliseconds;
    fake.sleeps += 1;
    fake.sleptTotal += milliseconds;
    fake.lastSleep = milliseconds;
}

// A frame costs frameWork virtual milliseconds, and lastSleep is cleared so it shows whether the
// program slept since this swap. The hook runs before the limit check, so it sees the swap that
// reaches swapLimit; with the default limit the 2,000,000th swap throws status 99.
void swap() {
    fake.swaps += 1;
    fake.now += fake.frameWork;
    fake.lastSleep = 0;
    if (fake.onSwap) {
        fake.onSwap(fake);
    }
    if (fake.swaps >= fake.swapLimit) {
        throw ProcessExit{99};
    }
}

// Throwing lets a test catch the status without ending the test process, unless exitEndsProcess
// asks for the real exit.
void exitNow(int status) {
    if (fake.exitEndsProcess) {
        std::exit(status);
    }
    throw ProcessExit{status};
}

// Records are dropped unless the draw log is switched on.
void recordDrawCall(const DrawRecord& record) {
    if (fake.drawLogOn) {
        fake.drawLog.push_back(record);
    }
}

void connectDisplay() {
    if (fake.onConnectDisplay) {
        fake.onConnectDisplay(fake);
    }
}

void loopChanged(ActiveLoop loop) {
    fake.loopsAnnounced.push_back(loop);
}

// Asks EGL itself, so a context made by ensureGlContext counts even with no window open.
bool contextCurrent() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

std::uint32_t seed() {
    return fake.seed;
}

// Positional, in the order PlatformBackend declares its members; the two nullptr slots leave those
// calls unset.
const PlatformBackend fakeBackend{
    openWindow,  changeWindow,   setSwapInterval, closeWindow,    peekMessage, postQuit,
    messageBox,  clock,          sleep,           swap,           exitNow,     recordDrawCall,
    loopChanged, connectDisplay, nullptr,         contextCurrent, nullptr,     seed};

} // namespace

// Resetting before installing gives each test the defaults: clock at 1000, empty queue and logs,
// no hooks.
FakePlatform& installFakePlatform() {
    fake = FakePlatform{};
    installPlatform(fakeBackend);
    return fake;
}

FakePlatform& fakePlatform() {
    return fake;
}

const PlatformBackend& fakePlatformBackend() {
    return fakeBackend;
}

// The result is ignored; the surface takes the fake's surfaceWidth and surfaceHeight at its first
// creation.
void ensureGlContext() {
    makeOffscreenContext();
}

void pressKey(FakePlatform& platform, int virtualKey) {
    platform.queue.push_back(
        WindowMessage{MessageKind::keyDown, static_cast<std::uint32_t>(virtualKey)});
}

void releaseKey(FakePlatform& platform, int virtualKey) {
    platform.queue.push_back(
        WindowMessage{MessageKind::keyUp, static_cast<std::uint32_t>(virtualKey)});
}

void closeWindow(FakePlatform& platform) {
    platform.queue.push_back(WindowMessage{MessageKind::close, 0});
}

// Compares with keyState, which the game builds from messages it has already handled, so a second
// call before the game runs queues a second identical message.
void holdKey(FakePlatform& platform, int virtualKey, bool down) {
    if ((keyState[virtualKey] != 0) == down) {
        return;
    }
    if (down) {
        pressKey(platform, virtualKey);
    } else {
        releaseKey(platform, virtualKey);
    }
}
