// The browser's text path. Its GL has no raster position and no pixel drawing, so the glyphs the
// desktop's FTGL pixmap font would draw are drawn as textured quads on exactly the same pixels:
// the same font file and FreeType with FTGL's load flags give the same coverage, and each glyph
// goes where the desktop's glDrawPixels puts it, one texel a pixel, at the raster position's
// depth, through the same alpha test and blend. The raster colour is the white the previous text
// left, so every text is white, as on the desktop.
#include "media/text_render.h"

#include "system/gl_state.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr const char* fontFile = "csnpwdt.ttf";

// FTGL's pixmap fonts load outlines unhinted, never the font's own bitmaps.
constexpr FT_Int32 loadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// FTGL works out the kerning of glyphs below this index once, when the face opens and no size is
// set yet, which makes it 0; only higher glyphs are kerned at the size in use.
constexpr FT_UInt kerningCachedBelow = 128;

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool kerning = false;
    unsigned faceSize = 0; // the size the face is set to, 0: none yet
};

Font openFont() {
    Font font;
    if (FT_Init_FreeType(&font.library) != 0) {
        return font;
    }
    if (FT_New_Face(font.library, fontFile, 0, &font.face) != 0) {
        font.face = nullptr;
        return font;
    }
    if (font.face->charmap == nullptr && font.face->num_charmaps > 0) {
        FT_Set_Charmap(font.face, font.face->charmaps[0]);
    }
    font.kerning = FT_HAS_KERNING(font.face);
    return font;
}

// Opened during static initialisation, as the desktop's font object is. A missing file is never
// reported: every text then draws nothing.
Font font = openFont();

struct Glyph {
    bool loaded = false; // false: FreeType could not load it, and the text passes it by
    GLuint texture = 0;  // 0: nothing to draw (a space)
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    double advance = 0;
};

// A glyph wider or higher than this is drawn as nothing: no texture takes it, and its texels
// (two bytes each) would pass what a 32-bit size_t counts.
constexpr unsigned maxGlyphSide = 32767;

// Made on a glyph's first use at a size and kept, as the desktop's font objects keep theirs.
std::map<std::pair<unsigned, FT_UInt>, Glyph> glyphs;

bool setFaceSize(unsigned faceSize) {
    if (font.faceSize == faceSize) {
        return true;
    }
    if (FT_Set_Char_Size(font.face, 0, static_cast<FT_F26Dot6>(faceSize) * 64, 72, 72) != 0) {
        return false;
    }
    font.faceSize = faceSize;
    return true;
}

// The coverage as luminance and alpha, bottom row first, as FTGL hands it to glDrawPixels.
GLuint makeGlyphTexture(const FT_Bitmap& bitmap) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    std::vector<unsigned char> texels(static_cast<std::size_t>(width) * rows * 2);
    for (int row = 0; row < rows; ++row) {
        const unsigned char* source =
            bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        unsigned char* target =
            texels.data() + static_cast<std::size_t>(rows - 1 - row) * width * 2;
        for (int x = 0; x < width; ++x) {
            const unsigned char coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                               ? ((source[x >> 3] >> (7 - (x & 7))) & 1u) * 255u
                                               : source[x];
            target[2 * x] = 255;
            target[2 * x + 1] = coverage;
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    bindTexture2D(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, width, rows, 0, GL_LUMINANCE_ALPHA,
                 GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

const Glyph& glyphAt(unsigned faceSize, FT_UInt index) {
    const auto key = std::make_pair(faceSize, index);
    const auto found = glyphs.find(key);
    if (found != glyphs.end()) {
        return found->second;
    }
    Glyph& glyph = glyphs[key];
    if (FT_Load_Glyph(font.face, index, loadFlags) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = font.face->glyph;
    glyph.loaded = true;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // A glyph without coverage (a space) only moves the pen.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
        slot->format == FT_GLYPH_FORMAT_BITMAP && slot->bitmap.width > 0 && slot->bitmap.rows > 0 &&
        slot->bitmap.width <= maxGlyphSide && slot->bitmap.rows <= maxGlyphSide) {
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.rows = static_cast<int>(slot->bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.texture = makeGlyphTexture(slot->bitmap);
    }
    return glyph;
}

double kerningBetween(FT_UInt left, FT_UInt right) {
    if (!font.kerning || left == 0 || right == 0 ||
        (left < kerningCachedBelow && right < kerningCachedBelow)) {
        return 0;
    }
    FT_Vector kern{0, 0};
    if (FT_Get_Kerning(font.face, left, right, FT_KERNING_UNFITTED, &kern) != 0) {
        return 0;
    }
    return static_cast<float>(kern.x) / 64.0f;
}

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::vector<std::uint32_t> codePoints(const char* text) {
    std::vector<std::uint32_t> points;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes != 0) {
        const unsigned char lead = *bytes;
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        std::uint32_t point = lead;
        int taken = 1;
        if (length > 1) {
            point = lead & (0xFFu >> (length + 1));
            while (taken < length && (bytes[taken] & 0xC0u) == 0x80u) {
                point = (point << 6) | (bytes[taken] & 0x3Fu);
                ++taken;
            }
            if (taken < length) {
                point = lead;
                taken = 1;
            }
        }
        points.push_back(point);
        bytes += taken;
    }
    return points;
}

// Where glRasterPos2f would put the text: its window position and depth, or false when the point
// lies outside the view and the desktop's GL would draw none of it.
struct RasterPosition {
    float x = 0;
    float y = 0;
    float depth = 0;
    std::array<GLint, 4> viewport{};
};

bool rasterPosition(float x, float y, RasterPosition& position) {
    std::array<GLfloat, 16> modelview{};
    std::array<GLfloat, 16> projection{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, position.viewport.data());
    std::array<float, 4> eye{};
    for (int row = 0; row < 4; ++row) {
        eye[row] = modelview[row] * x + modelview[4 + row] * y + modelview[12 + row];
    }
    std::array<float, 4> clip{};
    for (int row = 0; row < 4; ++row) {
        clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] +
                    projection[8 + row] * eye[2] + projection[12 + row] * eye[3];
    }
    const float w = clip[3];
    for (int axis = 0; axis < 3; ++axis) {
        if (clip[axis] < -w || clip[axis] > w) {
            return false;
        }
    }
    const std::array<GLint, 4>& viewport = position.viewport;
    position.x =
        static_cast<float>(viewport[0]) + (clip[0] / w + 1) * static_cast<float>(viewport[2]) / 2;
    position.y =
        static_cast<float>(viewport[1]) + (clip[1] / w + 1) * static_cast<float>(viewport[3]) / 2;
    position.depth = (clip[2] / w + 1) / 2;
    return true;
}

void drawGlyph(const Glyph& glyph, int left, int bottom, float z) {
    bindTexture2D(glyph.texture);
    const auto x0 = static_cast<GLfloat>(left);
    const auto y0 = static_cast<GLfloat>(bottom);
    const auto x1 = static_cast<GLfloat>(left + glyph.width);
    const auto y1 = static_cast<GLfloat>(bottom + glyph.rows);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x0, y0, z);
    glTexCoord2f(1, 0);
    glVertex3f(x1, y0, z);
    glTexCoord2f(1, 1);
    glVertex3f(x1, y1, z);
    glTexCoord2f(0, 1);
    glVertex3f(x0, y1, z);
    glEnd();
}

} // namespace

void renderText(const char* text, float x, float y, float /*red*/, float /*green*/, float /*blue*/,
                unsigned faceSize) {
    RasterPosition raster;
    if (font.face == nullptr || !rasterPosition(x, y, raster) || !setFaceSize(faceSize)) {
        glColor3f(1.0f, 1.0f, 1.0f);
        return;
    }
    // Window pixels one for one, with the viewport's origin at 0, at the raster position's depth
    // (this projection maps z to the window depth (1 - z) / 2).
    const std::array<GLint, 4>& viewport = raster.viewport;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1.0f, 1.0f, 1.0f);

    // The pixel the desktop's GL puts a pixel rectangle at is the raster position rounded.
    const auto originX = static_cast<int>(std::floor(raster.x + 0.5f)) - viewport[0];
    const auto originY = static_cast<int>(std::floor(raster.y + 0.5f)) - viewport[1];
    const float z = 1 - 2 * raster.depth;
    const std::vector<std::uint32_t> points = codePoints(text);
    double pen = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const FT_UInt index = FT_Get_Char_Index(font.face, points[i]);
        const Glyph& glyph = glyphAt(faceSize, index);
        if (!glyph.loaded) {
            continue;
        }
        const FT_UInt next =
            i + 1 < points.size() ? FT_Get_Char_Index(font.face, points[i + 1]) : 0;
        if (glyph.texture != 0) {
            const auto dx = static_cast<int>(
                std::floor(static_cast<float>(pen) + static_cast<float>(glyph.left)));
            drawGlyph(glyph, originX + dx, originY + glyph.top - glyph.rows, z);
        }
        pen += kerningBetween(index, next) + glyph.advance;
    }

    glDisable(GL_BLEND);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1.0f, 1.0f, 1.0f);
}
