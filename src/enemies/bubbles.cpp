/*
 * Turns shot bubbles into pickups or hidden husks and runs every live bubble slot once per frame.
 * A bubble whose health sits in (-100, 0] has just been shot: it plays the burst clip and rolls
 * what it becomes. Setting health to burstHealth marks it as burst, so later frames skip it. Each
 * frame a slot goes through respawn, burst, cigarette burning, pickup collection, syringe-on-oil
 * checks against later slots, shrinking, movement and drawing, in that order.
 */
#include "enemies/bubbles.h"

#include "enemies/bonuses.h"
#include "enemies/pickups.h"
#include "enemies/respawn.h"
#include "system/random.h"

namespace {

constexpr int soundBurst = 0; // "DRIPITY.WAV", bubble template
// The last slot that can be the oil-drop partner of a syringe.
constexpr int lastPartnerSlot = 3;
// Health of a burst bubble. It sits just below the range burstIfShot accepts, so a bubble bursts
// only once until it respawns.
constexpr std::int32_t burstHealth = -100;

void becomePickup(GameObject& bubble, GameObject& look, std::int32_t type, std::int32_t kind) {
    morphInto(bubble, look);
    bubble.type = type;
    bubble.health = burstHealth;
    bubble.pickupKind = kind;
    bubble.visible = true;
}

// A burst that leaves nothing to see: the husk falls on unseen until it respawns.
void becomeHusk(GameObject& bubble) {
    bubble.health = burstHealth;
    bubble.visible = false;
}

void burstIfShot(GameState& state, int slot) {
    const GameObject& bubble = state.world.bubbles[slot];
    // Health 0 to -99 means shot but not yet burst; -100 or less means already burst.
    if (bubble.health <= 0 && bubble.health > burstHealth) {
        playSound(state.world.bubbleTemplate.sounds[soundBurst]);
        burstBubble(state, slot);
    }
}

// A cigarette shot below -125 burns; its movement stays the zigzag.
void burnCigarette(GameState& state, int slot) {
    GameObject& bubble = state.world.bubbles[slot];
    // Pickups start at -100, so a cigarette burns only after further shots take it below -125.
    // Kind 4 stops this check from matching again.
    if (bubble.pickupKind == 2 && bubble.health > -200 && bubble.health < -125) {
        morphInto(bubble, state.world.burntCigaretteLook);
        bubble.pickupKind = 4;
    }
}

void meetLaterSlots(GameState& state, int slot) {
    // Each pair among slots 0 to 3 is tried once per frame, lower slot first. A slot above
    // lastPartnerSlot has no later partner.
    for (int partner = slot + 1; partner <= lastPartnerSlot; ++partner) {
        explodeSyringeOnOil(state, slot, partner);
    }
}

} // namespace

void burstBubble(GameState& state, int slot) {
    World& world = state.world;
    GameObject& bubble = world.bubbles[slot];
    // Rolls 0 to 3 pick oil, cigarette, husk with a 1-in-9 blood-pressure chance, and husk with a
    // 1-in-8 perfect-shooter chance. Any other roll, 4, gives a syringe.
    switch (randomNumber() % 5) {
    case 0:
        becomePickup(bubble, world.oilLook, kindPulse, 3);
        bubble.width = 1.0f;
        bubble.phase = 0;
        break;
    case 1:
        becomePickup(bubble, world.cigaretteLook, kindZigzag, 2);
        bubble.width = 2.0f;
        bubble.height = 2.0f;
        break;
    case 2:
        // Below level 2 nothing happens, and the bubble bursts again next frame.
        if (world.player.level >= 2) {
            if (randomNumber() % 9 == 0) {
                startBloodPressure(state);
            }
            becomeHusk(bubble);
        }
        break;
    case 3:
        if (randomNumber() % 8 == 0) {
            startPerfectShooter(state);
        }
        becomeHusk(bubble);
        break;
    default:
        becomePickup(bubble, world.syringeLook, kindSpin, 4);
        bubble.width = 2.0f;
        bubble.height = 2.0f;
        break;
    }
}

void updateBubbles(GameState& state) {
    for (int slot = 0; slot < state.play.bubbleCount; ++slot) {
        // A bubble that has fallen below y = -5 is respawned before this frame's checks.
        if (state.world.bubbles[slot].y < -5) {
            respawnBubble(state, slot);
        }
        burstIfShot(state, slot);
        burnCigarette(state, slot);
        collectPickup(state, slot);
        meetLaterSlots(state, slot);
        shrinkCollectedPickup(state.world.bubbles[slot]);
        updateByKind(state.world.bubbles[slot]);
        drawSprite(state.world.bubbles[slot]);
    }
}
