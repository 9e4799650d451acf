#include "world/quad_drawing.h"

#include "media/texture_cover.h"
#include "system/gl_state.h"
#include "world/backdrop_cache.h"
#include "world/window_transform.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The window is looked at in tiles of this many pixels a side.
constexpr int tilePixels = 16;
// Only a quad covering this share of the window or more is worth drawing in parts: each part is
// a draw of its own.
constexpr double partsFromShare = 0.15;

void emitQuad(float halfWidth, float halfHeight) {
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-halfWidth, halfHeight, 0);
    glTexCoord2f(1, 0);
    glVertex3f(halfWidth, halfHeight, 0);
    glTexCoord2f(1, 1);
    glVertex3f(halfWidth, -halfHeight, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-halfWidth, -halfHeight, 0);
    glEnd();
}

// A rectangle of window pixels, x and y from the bottom left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The parts of the window where the quad may show a pixel: rows of tiles whose texels could pass
// the alpha test, runs of them joined, runs of equal width in neighbouring rows joined. False when
// the quad is not worth parting (small, mirrored, or in a transform it cannot be parted in).
bool visibleParts(TextureId texture, float halfWidth, float halfHeight,
                  std::vector<PixelRect>& parts) {
    const WindowTransform transform = currentWindowTransform();
    const std::array<GLint, 4>& viewport = transform.viewport;
    const WindowPoint topLeft = toWindow(transform, -halfWidth, halfHeight);
    const WindowPoint bottomRight = toWindow(transform, halfWidth, -halfHeight);
    const double left = topLeft.x;
    const double right = bottomRight.x;
    const double top = topLeft.y;
    const double bottom = bottomRight.y;
    if (!(left < right && bottom < top) || viewport[2] <= 0 || viewport[3] <= 0) {
        return false;
    }
    const int x0 = std::max(viewport[0], static_cast<int>(std::floor(left)));
    const int x1 = std::min(viewport[0] + viewport[2], static_cast<int>(std::ceil(right)));
    const int y0 = std::max(viewport[1], static_cast<int>(std::floor(bottom)));
    const int y1 = std::min(viewport[1] + viewport[3], static_cast<int>(std::ceil(top)));
    if (x1 <= x0 || y1 <= y0 ||
        static_cast<double>(x1 - x0) * (y1 - y0) <
            partsFromShare * viewport[2] * static_cast<double>(viewport[3])) {
        return false;
    }
    // Texture coordinates at pixel centres: s grows to the right, t downwards from the top edge.
    const auto sAt = [&](double x) { return static_cast<float>((x - left) / (right - left)); };
    const auto tAt = [&](double y) { return static_cast<float>((top - y) / (top - bottom)); };
    std::vector<PixelRect> open; // parts still growing upwards, with the row below
    for (int tileY = y0; tileY < y1; tileY += tilePixels) {
        const int tileTop = std::min(tileY + tilePixels, y1);
        const float t0 = std::clamp(tAt(tileTop - 0.5), 0.0f, 1.0f);
        const float t1 = std::clamp(tAt(tileY + 0.5), 0.0f, 1.0f);
        std::vector<PixelRect> row;
        for (int tileX = x0; tileX < x1; tileX += tilePixels) {
            const int tileRight = std::min(tileX + tilePixels, x1);
            const float s0 = std::clamp(sAt(tileX + 0.5), 0.0f, 1.0f);
            const float s1 = std::clamp(sAt(tileRight - 0.5), 0.0f, 1.0f);
            if (!textureRegionVisible(texture, s0, t0, s1, t1)) {
                continue;
            }
            if (!row.empty() && row.back().x + row.back().width == tileX) {
                row.back().width = tileRight - row.back().x;
            } else {
                row.push_back(PixelRect{tileX, tileY, tileRight - tileX, tileTop - tileY});
            }
        }
        std::vector<PixelRect> growing;
        for (PixelRect& run : row) {
            const auto below = std::find_if(open.begin(), open.end(), [&](const PixelRect& part) {
                return part.x == run.x && part.width == run.width;
            });
            if (below != open.end()) {
                run.y = below->y;
                run.height = tileTop - below->y;
                open.erase(below);
            }
            growing.push_back(run);
        }
        parts.insert(parts.end(), open.begin(), open.end());
        open = growing;
    }
    parts.insert(parts.end(), open.begin(), open.end());
    return true;
}

// An opaque picture can fail no alpha test, and without the test the rasteriser takes a faster
// path. The test is on again afterwards: the rest of the game (FTGL's texts among it) draws with
// the GL state the window set up.
bool drawOpaqueQuad(TextureId texture, float halfWidth, float halfHeight, QuadPlace place) {
    if (place == QuadPlace::backdropToKeep || place == QuadPlace::backdropToKeepNow) {
        if (backdropKept(texture, halfWidth, halfHeight) ||
            (place == QuadPlace::backdropToKeep &&
             !backdropWorthKeeping(texture, halfWidth, halfHeight))) {
            return false;
        }
        setAlphaTest(false);
        bindTexture2D(texture);
        setDepthTest(false);
        emitQuad(halfWidth, halfHeight);
        setDepthTest(true);
        keepBackdrop(texture, halfWidth, halfHeight);
        setAlphaTest(true);
        return true;
    }
    setAlphaTest(false);
    if (place != QuadPlace::backdrop || !drawKeptBackdrop(texture, halfWidth, halfHeight)) {
        bindTexture2D(texture);
        emitQuad(halfWidth, halfHeight);
    }
    setAlphaTest(true);
    return false;
}

} // namespace

bool drawTexturedQuad(TextureId texture, float halfWidth, float halfHeight, bool upright,
                      QuadPlace place) {
    if (textureOpaque(texture)) {
        return drawOpaqueQuad(texture, halfWidth, halfHeight, place);
    }
    if (place == QuadPlace::backdropToKeep || place == QuadPlace::backdropToKeepNow) {
        return false; // only an opaque picture can be kept
    }
    bindTexture2D(texture);
    std::vector<PixelRect> parts;
    if (!upright || !visibleParts(texture, halfWidth, halfHeight, parts)) {
        emitQuad(halfWidth, halfHeight);
        return false;
    }
    // The scissor only decides which pixels are drawn; each drawn pixel is computed as before.
    setScissorTest(true);
    for (const PixelRect& part : parts) {
        glScissor(part.x, part.y, part.width, part.height);
        emitQuad(halfWidth, halfHeight);
    }
    setScissorTest(false);
    return false;
}
