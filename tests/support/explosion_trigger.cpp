/*
 * Turns the world's first two bubbles into a syringe and an oil drop with their pick-up kinds,
 * both visible, with health -100, at (2, 2).
 */
#include "support/explosion_trigger.h"

#include "world/game_object.h"

void putSyringeOnOil(GameState& state) {
    World& world = state.world;
    GameObject& syringe = world.bubbles[0];
    GameObject& oil = world.bubbles[1];
    morphInto(syringe, world.syringeLook);
    morphInto(oil, world.oilLook);
    syringe.pickupKind = 4;
    oil.pickupKind = 3;
    for (GameObject* pickup : {&syringe, &oil}) {
        pickup->health = -100;
        pickup->visible = true;
        pickup->x = 2.0f;
        pickup->y = 2.0f;
    }
}
