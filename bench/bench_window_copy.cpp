// What it costs to put a window-sized picture onto the game's window, by each way GL offers: the
// static background's kept picture is such a copy every frame of play. In the game's own window
// and GL state (createGameWindow), one pixel of the picture to one of the window, each way
// timed as the CPU time a frame over every thread (the rasteriser's among them), frame after
// frame with a clear and a swap, in rounds that alternate the ways so that a drifting machine
// moves them all alike. The first line is a frame with the clear and the swap alone.
//
// Build: cmake --build build -j2 --target bench_window_copy
// Run:   bench_window_copy WIDTHxHEIGHT FRAMES [ROUNDS]
//        under an X server: Xvfb with Mesa's software rasteriser is what the figures in the
//        README are from.
#define GL_GLEXT_PROTOTYPES 1

#include "process_cpu.h"
#include "system/platform.h"
#include "system/settings.h"
#include "system/window.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The entry point's definitions, which a benchmark program supplies itself.
GameSettings gameSettings{50, 50, false, 600, 800};
bool f2EndsGame = false;

namespace {

enum class Route { none, quad, blit, drawPixels };

struct Way {
    const char* name;
    Route route;
    GLenum internalFormat; // of the picture's texture, for a quad or a blit
    GLenum format;         // of the pixels it is made from
    GLenum type;
    bool depthTest;
};

// The game's kept picture is the first quad: GL_RGB, the texel replacing the colour, depth-tested
// at the background's depth. The others are what could take its place.
constexpr std::array<Way, 7> ways{{
    {"clear and swap only", Route::none, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, true},
    {"quad, GL_RGB, depth test", Route::quad, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, true},
    {"quad, GL_RGB, no depth test", Route::quad, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false},
    {"quad, BGRA bytes, no depth test", Route::quad, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
     false},
    {"blit from a framebuffer object, GL_RGB", Route::blit, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE,
     false},
    {"blit from a framebuffer object, BGRA bytes", Route::blit, GL_RGBA8, GL_BGRA,
     GL_UNSIGNED_INT_8_8_8_8_REV, false},
    {"glDrawPixels, BGRA bytes", Route::drawPixels, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false},
}};

struct Picture {
    GLuint texture = 0;
    GLuint framebuffer = 0;
};

// The texture (and for a blit its framebuffer object) a way draws from; none for the others.
Picture makePicture(const Way& way, int width, int height, const std::vector<GLubyte>& pixels) {
    Picture picture;
    if (way.route != Route::quad && way.route != Route::blit) {
        return picture;
    }
    glGenTextures(1, &picture.texture);
    glBindTexture(GL_TEXTURE_2D, picture.texture);
    // Four bytes a pixel for every format; GL_RGB reads three of them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(way.internalFormat), width, height, 0,
                 way.format, way.type, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (way.route == Route::blit) {
        glGenFramebuffers(1, &picture.framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.framebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               picture.texture, 0);
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "bench_window_copy: %s: the framebuffer object is incomplete\n",
                         way.name);
            std::exit(1);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    return picture;
}

void freePicture(Picture& picture) {
    if (picture.framebuffer != 0) {
        glDeleteFramebuffers(1, &picture.framebuffer);
    }
    if (picture.texture != 0) {
        glDeleteTextures(1, &picture.texture);
    }
}

// The picture onto the window, one texel a pixel, in the game's GL state but for the depth test.
void copyPicture(const Way& way, const Picture& picture, int width, int height,
                 const std::vector<GLubyte>& pixels) {
    if (way.depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    switch (way.route) {
    case Route::none:
        break;
    case Route::quad: {
        glBindTexture(GL_TEXTURE_2D, picture.texture);
        const auto w = static_cast<GLfloat>(width);
        const auto h = static_cast<GLfloat>(height);
        // Nearer than the cleared depth, as the background is: the test passes and writes.
        const GLfloat z = -0.5f;
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(0, 0, z);
        glTexCoord2f(1, 0);
        glVertex3f(w, 0, z);
        glTexCoord2f(1, 1);
        glVertex3f(w, h, z);
        glTexCoord2f(0, 1);
        glVertex3f(0, h, z);
        glEnd();
        break;
    }
    case Route::blit:
        glBindFramebuffer(GL_READ_FRAMEBUFFER, picture.framebuffer);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        break;
    case Route::drawPixels:
        // Texturing would apply to these fragments too, with the texel at the raster position.
        glDisable(GL_TEXTURE_2D);
        glWindowPos2i(0, 0);
        glDrawPixels(width, height, way.format, way.type, pixels.data());
        glEnable(GL_TEXTURE_2D);
        break;
    }
    glEnable(GL_DEPTH_TEST);
}

// Whether the window shows the picture, pixel for pixel: a way that drew something else would be
// timed for nothing. Only a window of 8 bits a colour can hold the picture exactly.
bool windowShowsPicture(const Way& way, int width, int height, const std::vector<GLubyte>& pixels) {
    std::array<GLint, 3> bits{};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    if (way.route == Route::none || bits != std::array<GLint, 3>{8, 8, 8}) {
        return true;
    }
    std::vector<GLubyte> shown(pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    const bool bgra = way.format == GL_BGRA;
    const std::size_t count = shown.size() / 4;
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        const GLubyte* source = bgra ? &pixels[pixel * 4] : &pixels[pixel * 3];
        const std::array<GLubyte, 3> expected =
            bgra ? std::array<GLubyte, 3>{source[2], source[1], source[0]}
                 : std::array<GLubyte, 3>{source[0], source[1], source[2]};
        for (std::size_t channel = 0; channel < 3; ++channel) {
            if (shown[pixel * 4 + channel] != expected[channel]) {
                return false;
            }
        }
    }
    return true;
}

// CPU microseconds a frame of this way over the given frames; the picture is made and its first
// frame drawn (the rasteriser compiles a shader for a new state) before the clock starts.
double timeWay(const Way& way, int width, int height, int frames,
               const std::vector<GLubyte>& pixels) {
    Picture picture = makePicture(way, width, height, pixels);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_ALPHA_TEST);
    double start = 0;
    for (int frame = -1; frame < frames; ++frame) {
        if (frame == 0) {
            glFinish();
            start = processCpuMicros();
        }
        WindowMessage message;
        while (peekWindowMessage(message)) {
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        copyPicture(way, picture, width, height, pixels);
        swapFrameBuffers();
    }
    glFinish();
    const double micros = (processCpuMicros() - start) / frames;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    copyPicture(way, picture, width, height, pixels);
    if (!windowShowsPicture(way, width, height, pixels)) {
        std::fprintf(stderr, "bench_window_copy: %s: the window does not show the picture\n",
                     way.name);
        std::exit(1);
    }
    glEnable(GL_ALPHA_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    freePicture(picture);
    if (glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "bench_window_copy: %s: a GL error\n", way.name);
        std::exit(1);
    }
    return micros;
}

} // namespace

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 ||
        height <= 0) {
        std::fprintf(stderr, "usage: bench_window_copy WIDTHxHEIGHT FRAMES [ROUNDS]\n");
        return 2;
    }
    const int frames = std::max(1, std::atoi(argv[2]));
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    gameSettings.screenWidth = width;
    gameSettings.screenHeight = height;
    installPlatform(sdlPlatform());
    createGameWindow();

    // A picture with no run of equal bytes, so that nothing could copy it by pattern.
    std::vector<GLubyte> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<GLubyte>((i * 7 + i / 4093) & 0xff);
    }
    std::array<std::vector<double>, ways.size()> times;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t way = 0; way < ways.size(); ++way) {
            times[way].push_back(timeWay(ways[way], width, height, frames, pixels));
        }
    }
    std::printf("%dx%d, %d frames a way, median of %d rounds: CPU time a frame, every thread\n",
                width, height, frames, rounds);
    for (std::size_t way = 0; way < ways.size(); ++way) {
        std::vector<double>& sorted = times[way];
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-45s %8.0f us\n", ways[way].name, sorted[sorted.size() / 2]);
    }
    destroyGameWindow();
    return 0;
}
