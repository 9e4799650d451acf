#include "world/backdrop_cache.h"

#include "system/gl_state.h"
#include "world/window_transform.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Without the shake one picture serves; with it, each axis is at one of three offsets.
constexpr std::size_t keptPictures = 9;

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
void copyPictureToWindow(const KeptPicture& picture) {
    const std::array<GLint, 4>& viewport = picture.key.transform.viewport;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    bindTexture2D(picture.texture);
    const auto width = static_cast<GLfloat>(viewport[2]);
    const auto height = static_cast<GLfloat>(viewport[3]);
    // The quad faces the camera, so all its pixels share its centre's depth; this projection
    // maps z to the window depth (1 - z) / 2.
    const double depth = toWindow(picture.key.transform, 0, 0).depth;
    const auto z = static_cast<GLfloat>(1 - 2 * depth);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, z);
    glTexCoord2f(1, 0);
    glVertex3f(width, 0, z);
    glTexCoord2f(1, 1);
    glVertex3f(width, height, z);
    glTexCoord2f(0, 1);
    glVertex3f(0, height, z);
    glEnd();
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
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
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
