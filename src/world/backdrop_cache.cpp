#include "world/backdrop_cache.h"

#include "system/gl_state.h"
#include "world/window_transform.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Play without the shake takes one picture, with the gun's shake each axis is at one of three
// offsets; the menu's background takes one more.
constexpr std::size_t keptPictures = 10;

// What decides the pixels of the backdrop: the transforms, the window and the quad.
struct BackdropKey {
    WindowTransform transform;
    TextureId texture = 0;
    float halfWidth = 0;
    float halfHeight = 0;
};

struct KeptPicture {
    bool kept = false;
    BackdropKey key;
    GLuint texture = 0; // a texture of the window's size, once made
    GLint width = 0;
    GLint height = 0;
    std::uint64_t lastUse = 0;
};

std::array<KeptPicture, keptPictures> pictures;
std::uint64_t uses = 0;
// The last transforms seen without a kept picture, oldest replaced first.
std::array<BackdropKey, 2 * keptPictures> unkept{};
std::size_t nextUnkept = 0;

BackdropKey currentKey(TextureId texture, float halfWidth, float halfHeight) {
    BackdropKey key;
    key.transform = currentWindowTransform();
    key.texture = texture;
    key.halfWidth = halfWidth;
    key.halfHeight = halfHeight;
    return key;
}

// The same transform, window and quad give the same pixels. Values are compared as numbers, so the
// screen shake's -0 and +0 (a translation by either leaves every coordinate as it is) are one.
bool sameKey(const BackdropKey& a, const BackdropKey& b) {
    return a.transform.modelview == b.transform.modelview &&
           a.transform.projection == b.transform.projection &&
           a.transform.viewport == b.transform.viewport && a.texture == b.texture &&
           a.halfWidth == b.halfWidth && a.halfHeight == b.halfHeight;
}

KeptPicture* findPicture(const BackdropKey& key) {
    for (KeptPicture& picture : pictures) {
        if (picture.kept && sameKey(picture.key, key)) {
            return &picture;
        }
    }
    return nullptr;
}

// The window's pixels one for one (each pixel centre takes its own texel), at the quad's depth.
// Only the rectangle around the quad: the rest of the picture is the clear colour the window
// already holds, and every pixel copied is a fragment the rasteriser shades.
void copyPictureToWindow(const KeptPicture& picture) {
    const BackdropKey& key = picture.key;
    const std::array<GLint, 4>& viewport = key.transform.viewport;
    double left = viewport[2];
    double right = 0;
    double bottom = viewport[3];
    double top = 0;
    for (const float x : {-key.halfWidth, key.halfWidth}) {
        for (const float y : {-key.halfHeight, key.halfHeight}) {
            const WindowPoint corner = toWindow(key.transform, x, y);
            left = std::min(left, corner.x - viewport[0]);
            right = std::max(right, corner.x - viewport[0]);
            bottom = std::min(bottom, corner.y - viewport[1]);
            top = std::max(top, corner.y - viewport[1]);
        }
    }
    // Whole pixels, one more on each side: a pixel the quad just touches is copied, and copying a
    // pixel of clear colour changes nothing.
    const auto x0 = static_cast<GLfloat>(std::max(0.0, std::floor(left) - 1));
    const auto x1 = static_cast<GLfloat>(std::min<double>(viewport[2], std::ceil(right) + 1));
    const auto y0 = static_cast<GLfloat>(std::max(0.0, std::floor(bottom) - 1));
    const auto y1 = static_cast<GLfloat>(std::min<double>(viewport[3], std::ceil(top) + 1));
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    bindTexture2D(picture.texture);
    // The texel as it is: the colour is white, so modulating by it only costs the rasteriser.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const auto width = static_cast<GLfloat>(viewport[2]);
    const auto height = static_cast<GLfloat>(viewport[3]);
    // The quad faces the camera, so all its pixels share its centre's depth; this projection
    // maps z to the window depth (1 - z) / 2.
    const double depth = toWindow(key.transform, 0, 0).depth;
    const auto z = static_cast<GLfloat>(1 - 2 * depth);
    glBegin(GL_QUADS);
    glTexCoord2f(x0 / width, y0 / height);
    glVertex3f(x0, y0, z);
    glTexCoord2f(x1 / width, y0 / height);
    glVertex3f(x1, y0, z);
    glTexCoord2f(x1 / width, y1 / height);
    glVertex3f(x1, y1, z);
    glTexCoord2f(x0 / width, y1 / height);
    glVertex3f(x0, y1, z);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

bool backdropKept(TextureId texture, float halfWidth, float halfHeight) {
    return findPicture(currentKey(texture, halfWidth, halfHeight)) != nullptr;
}

bool backdropWorthKeeping(TextureId texture, float halfWidth, float halfHeight) {
    const BackdropKey key = currentKey(texture, halfWidth, halfHeight);
    for (const BackdropKey& seen : unkept) {
        if (sameKey(seen, key)) {
            return true;
        }
    }
    unkept[nextUnkept] = key;
    nextUnkept = (nextUnkept + 1) % unkept.size();
    return false;
}

bool drawKeptBackdrop(TextureId texture, float halfWidth, float halfHeight) {
    KeptPicture* picture = findPicture(currentKey(texture, halfWidth, halfHeight));
    if (picture == nullptr) {
        return false;
    }
    picture->lastUse = ++uses;
    copyPictureToWindow(*picture);
    return true;
}

void keepBackdrop(TextureId texture, float halfWidth, float halfHeight) {
    const BackdropKey key = currentKey(texture, halfWidth, halfHeight);
    const std::array<GLint, 4>& viewport = key.transform.viewport;
    const GLint width = viewport[2];
    const GLint height = viewport[3];
    if (width <= 0 || height <= 0) {
        return;
    }
    KeptPicture& picture = *std::min_element(
        pictures.begin(), pictures.end(),
        [](const KeptPicture& a, const KeptPicture& b) { return a.lastUse < b.lastUse; });
    if (picture.texture == 0) {
        glGenTextures(1, &picture.texture);
        if (picture.texture == 0) {
            return; // no GL context
        }
    }
    bindTexture2D(picture.texture);
    if (picture.width != width || picture.height != height) {
        // No alpha: the picture is drawn back with the alpha test off, and a browser's window
        // (WebGL's drawing buffer without alpha) can only be copied into a texture without one.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        picture.width = width;
        picture.height = height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], width, height);
    picture.kept = true;
    picture.key = key;
    picture.lastUse = ++uses;
}
