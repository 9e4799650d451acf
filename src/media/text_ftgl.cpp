#include "media/text_render.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <array>
#include <memory>

namespace {

constexpr const char* fontFile = "csnpwdt.ttf";

// The game's one font, made before the entry point runs. A missing file is never reported: every
// text then draws nothing.
FTPixmapFont gameFont(fontFile);

// FTGL drops every rendered glyph on each FaceSize call, and a frame draws texts of two or three
// sizes: with one font object FreeType would render each glyph anew several times a frame. So each
// face size gets a font object of its own (the game's font takes the first size), made on the
// size's first use and kept, whose glyphs stay rendered; the glyphs are the same. Past the last
// slot its font changes size as it must.
struct SizedFont {
    unsigned faceSize = 0;
    FTPixmapFont* font = nullptr; // null while the slot is free
};
std::array<SizedFont, 6> sizedFonts;
std::array<std::unique_ptr<FTPixmapFont>, 5> ownFonts; // the fonts of the slots after the first

FTPixmapFont* fontAtSize(unsigned faceSize) {
    for (std::size_t slot = 0; slot < sizedFonts.size(); ++slot) {
        SizedFont& sized = sizedFonts[slot];
        if (sized.font == nullptr) {
            FTPixmapFont* font = &gameFont;
            if (slot > 0) {
                ownFonts[slot - 1] = std::make_unique<FTPixmapFont>(fontFile);
                font = ownFonts[slot - 1].get();
            }
            if (font->Error() != 0 || !font->FaceSize(faceSize, 72)) {
                return nullptr;
            }
            sized = SizedFont{faceSize, font};
            return font;
        }
        if (sized.faceSize == faceSize) {
            return sized.font;
        }
    }
    SizedFont& last = sizedFonts.back();
    if (last.font->FaceSize(faceSize, 72)) {
        last.faceSize = faceSize;
    }
    return last.font;
}

} // namespace

void renderText(const char* text, float x, float y, float red, float green, float blue,
                unsigned faceSize) {
    // FTGL dereferences a face that failed to open, so without the font file the glyph calls
    // are left out; the rest runs as always and the missing font stays silent.
    FTPixmapFont* font = gameFont.Error() == 0 ? fontAtSize(faceSize) : nullptr;
    glPushMatrix();
    // The raster position comes before the colour: GL latches the raster colour here, while the
    // current colour is still the white the previous call left.
    glRasterPos2f(x, y);
    glColor3f(red, green, blue);
    if (font != nullptr) {
        font->Render(text, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
    }
    glPopMatrix();
    glColor3f(1.0f, 1.0f, 1.0f);
}
