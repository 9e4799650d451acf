/*
 * Draws text only while steps are shown, recording each drawn text when the draw log is on.
 */
#include "media/text.h"

#include "media/text_render.h"
#include "system/platform.h"
#include "system/step_output.h"

void drawText(const char* text, float x, float y, float red, float green, float blue, int size) {
    if (!stepsShown()) {
        return;
    }
    // The face size is size + 20: size 12 gives 32 pixels.
    renderText(text, x, y, red, green, blue, static_cast<unsigned>(size + 20));
    if (drawLogEnabled()) {
        DrawRecord record;
        record.kind = DrawRecord::Kind::text;
        record.text = text;
        record.x = x;
        record.y = y;
        record.size = size;
        record.red = red;
        record.green = green;
        record.blue = blue;
        recordDraw(record);
    }
}

void prepareText(const char* text, int size) {
    if (!stepsShown()) {
        return;
    }
    // Drawn in white at the origin, just so the glyphs get rendered.
    renderText(text, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, static_cast<unsigned>(size + 20));
}
