/*
 * Moves records one step per frame by their kind, and respawns, re-skins and sounds them.
 * updateByKind picks the step function. Sway, zigzag and tumble keep their direction in the parity
 * of phase: even moves towards -x, odd towards +x. chooseFirstDirection sets it while phase is
 * still 0, and each wall touch flips it by counting up. Sway and pulse also grow and shrink width
 * and height together: sway through the squeezing flag, pulse through phase 0 (growing) and 1
 * (shrinking).
 */
#include "world/game_object.h"

#include "system/random.h"

namespace {

// Side walls at x = ±4; a touch flips the direction of the same step's move.
constexpr float wallX = 4.0f;

bool isEven(std::int32_t value) {
    return value % 2 == 0;
}

// The first direction of a sideways mover: towards +x when it starts right of the middle.
void chooseFirstDirection(GameObject& object) {
    if (object.phase == 0) {
        // A record at x > 0 gets phase 1 and heads for the near wall at +4. One at x ≤ 0 stays at
        // 0, moves towards -x, and is checked again next step.
        object.phase = object.x > 0 ? 1 : 0;
    }
}

bool beyondWall(const GameObject& object) {
    return object.x >= wallX || object.x <= -wallX;
}

void growBy(GameObject& object, float amount) {
    object.width += amount;
    object.height += amount;
}

void stepSway(GameObject& object) {
    object.y -= object.speed;
    chooseFirstDirection(object);
    if (beyondWall(object)) {
        object.phase += 1;
        if (object.small) {
            object.squeezing = true;
        }
    }
    // Big records start squeezing already at |x| 3.5; small ones only at the wall itself.
    if ((object.x >= 3.5f || object.x <= -3.5f) && !object.small) {
        object.squeezing = true;
    }
    if (isEven(object.phase)) {
        object.x -= object.speed * object.sway;
        object.angle += object.speed * 10;
    } else {
        object.x += object.speed * object.sway;
        object.angle -= object.speed * 10;
    }
    // For example, a big record at width 2.0 grows once to 2.04 and then holds. Squeezing takes
    // 0.03 a step off until width ≤ 1.5, then it grows back 0.04 a step past 2. A small one grows
    // past 1 and shrinks by 0.02 down to 0.5.
    if (!object.squeezing) {
        const float limit = object.small ? 1.0f : 2.0f;
        if (object.width <= limit) {
            growBy(object, 0.04f);
        }
    } else if (!object.small) {
        if (object.width <= 1.5f) {
            object.squeezing = false;
        } else {
            growBy(object, -0.03f);
        }
    } else {
        if (object.width <= 0.5f) {
            object.squeezing = false;
        } else {
            growBy(object, -0.02f);
        }
    }
}

// Zigzag and tumble share the sideways run; they differ in how fast they turn.
void stepSideways(GameObject& object, float turnRate) {
    chooseFirstDirection(object);
    if (beyondWall(object)) {
        object.phase += 1;
    }
    if (isEven(object.phase)) {
        object.x -= 2 * object.speed;
        object.angle += object.speed * turnRate;
    } else {
        object.x += 2 * object.speed;
        object.angle -= object.speed * turnRate;
    }
}

// The net turn per step is +10.5 × speed on an even phase and −9.5 × speed on an odd one.
void stepZigzag(GameObject& object) {
    object.y -= object.speed;
    object.angle += object.speed * 0.5f;
    stepSideways(object, 10);
}

void stepPulse(GameObject& object) {
    object.y -= object.speed;
    const std::int32_t phaseBefore = object.phase;
    if (phaseBefore == 0) {
        growBy(object, 0.01f);
        if (object.width >= 2.0f) {
            object.phase = 1;
        }
    }
    // Also right after the turn above: the peak is touched and left within one step.
    if (object.phase == 1) {
        growBy(object, -0.01f);
        if (object.width <= 1.0f) {
            object.phase = 0;
        }
    }
}

void stepSpin(GameObject& object) {
    object.y -= object.speed;
    object.angle += object.speed * 100;
}

void stepTumble(GameObject& object) {
    object.y -= object.speed;
    object.angle += 2 * object.speed;
    stepSideways(object, 50);
    object.y -= object.speed; // and the plain fall on top: halves drop twice as fast
}

} // namespace

GameObject makeGameObject(const std::string& pictureFile) {
    GameObject object;
    object.texture = loadTexture(pictureFile);
    object.z = 0.1f;
    object.visible = true;
    object.type = kindSway;
    object.height = 2.0f;
    object.width = 2.0f;
    object.health = 100;
    return object;
}

void scrollSprite(GameObject& object) {
    if (!object.visible || object.type != kindScroll) {
        return;
    }
    // From y 0 the wrap comes after about 209 steps (0.05 × 209 = 10.45 > 10.4), back to 0.
    object.y -= scrollStep;
    if (object.y < -scrollHeight) {
        object.y = 0;
    }
}

void updateByKind(GameObject& object) {
    switch (object.type) {
    case kindSway:
        stepSway(object);
        break;
    case kindZigzag:
        stepZigzag(object);
        break;
    case kindPulse:
        stepPulse(object);
        break;
    case kindSpin:
        stepSpin(object);
        break;
    case kindTumble:
        stepTumble(object);
        break;
    case kindFall:
        object.y -= object.speed;
        break;
    default: // scroll has a step of its own; still, player and menu pictures are moved by their
             // owners
        break;
    }
}

void respawnAtTop(GameObject& object, TextureId revivedLook) {
    object.y = 5.0f;
    if (object.type == kindPulse) {
        object.x = 0.0f;
    } else {
        // Seven columns from -3.25 to 2.75; for example, a remainder of 3 gives -0.25.
        object.x = static_cast<float>(randomNumber() % 7) - 3.25f;
    }
    // The flag is cleared, so the revived picture is put on once and later respawns keep it.
    if (object.revived && object.type == kindSway) {
        object.texture = revivedLook;
        object.revived = false;
    }
}

void morphInto(GameObject& object, GameObject& look) {
    // The fields not copied here (texture, sounds, visible, sway, squeezing, revived, pickupKind)
    // stay the look's. The final assignment then leaves both records equal.
    const GameObject state = object;
    look.x = state.x;
    look.y = state.y;
    look.angle = state.angle;
    look.z = state.z;
    look.type = state.type;
    look.height = state.height;
    look.width = state.width;
    look.speed = state.speed;
    look.phase = state.phase;
    look.health = state.health;
    look.small = state.small;
    look.velocityX = state.velocityX;
    look.velocityY = state.velocityY;
    look.score = state.score;
    look.level = state.level;
    look.oilCount = state.oilCount;
    look.syringeCount = state.syringeCount;
    object = look;
}

void setSound(GameObject& object, int slot, const std::string& soundFile) {
    // std::array's [] does no bounds check, so slot must be 0 to 8.
    object.sounds[slot] = loadSound(soundFile, object.type == kindSpin);
}
