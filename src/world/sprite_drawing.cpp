// Sprites on the window: the GL side of the game's records, behind the drawing seam (the
// replay verifier links none of it). Drawing changes no record.
#include "system/platform.h"
#include "system/step_output.h"
#include "world/game_object.h"
#include "world/quad_drawing.h"

#include <GL/gl.h>

namespace {

// One textured quad centred on (x, y, z); texture row 0 (the picture's top) at the top edge.
// True when a backdrop's picture was kept. Unlogged: a draw that is not one of the frame's.
enum class Logging { logged, unlogged };
bool drawQuad(const GameObject& object, float y, bool rotated,
              QuadPlace place = QuadPlace::anywhere, Logging logging = Logging::logged) {
    if (!stepsShown()) {
        return false;
    }
    const float halfWidth = object.width / 2;
    const float halfHeight = object.height / 2;
    glPushMatrix();
    glTranslatef(object.x, y, object.z);
    if (rotated) {
        glRotatef(object.angle, 0, 0, 1);
    }
    const bool kept = drawTexturedQuad(object.texture, halfWidth, halfHeight,
                                       !rotated || object.angle == 0, place);
    glPopMatrix();
    // Keeping a backdrop's picture is a draw of the frame only when it draws the backdrop onto the
    // frame: a frame that keeps it draws it no other way (not so a picture made for later frames).
    const bool drawn = place == QuadPlace::anywhere || place == QuadPlace::backdrop ||
                       (place == QuadPlace::backdropToKeep && kept);
    if (drawLogEnabled() && drawn && logging == Logging::logged) {
        DrawRecord record;
        record.kind = DrawRecord::Kind::sprite;
        record.texture = object.texture;
        record.x = object.x;
        record.y = y;
        record.z = object.z;
        record.width = object.width;
        record.height = object.height;
        record.angle = rotated ? object.angle : 0.0f;
        recordDraw(record);
    }
    return kept;
}

} // namespace

void drawSprite(const GameObject& object) {
    if (!object.visible) {
        return;
    }
    drawQuad(object, object.y, true);
    if (object.type != kindScroll) {
        return;
    }
    // Where this frame's scroll step puts it: once its top has come into the window, a second
    // copy fills the gap above it.
    const float scrolled = object.y - scrollStep;
    if (scrolled > 0) {
        return;
    }
    drawQuad(object, scrolled + scrollHeight, false);
}

void prepareSprite(const GameObject& object) {
    drawQuad(object, object.y, true, QuadPlace::anywhere, Logging::unlogged);
}

bool keepBackdropSprite(const GameObject& object) {
    return object.visible && drawQuad(object, object.y, true, QuadPlace::backdropToKeep);
}

bool keepBackdropSpriteNow(const GameObject& object) {
    return object.visible && drawQuad(object, object.y, true, QuadPlace::backdropToKeepNow);
}

void drawBackdropSprite(const GameObject& object) {
    if (object.visible) {
        drawQuad(object, object.y, true, QuadPlace::backdrop);
    }
}
