/*
 * Folds the whole game state into one CRC-32. stateChecksum feeds the world's records, the play,
 * loop and menu values, the held keys and the random generator through a single Sum, in a fixed
 * order. Sum::add turns each value into fixed-width little-endian bytes before it reaches the CRC.
 * The order of the add calls is part of the result: moving, adding or dropping a call changes
 * every checksum. Pools are summed slot by slot whether a slot is in use or not.
 */
#include "world/state_checksum.h"

#include "system/crc32.h"
#include "system/key_state.h"
#include "system/random.h"
#include "system/settings.h"

#include <cstring>
#include <string>

namespace {

// Values go in as little-endian bytes of a fixed width, so that every build sums the same bytes.
struct Sum {
    // The running CRC starts at 0. Each add passes it back into updateCrc32, so the bytes chain in
    // call order.
    std::uint32_t crc = 0;

    void add(std::uint32_t value) {
        // The lowest byte goes first whatever the machine's byte order: 0x01020304 goes in as 04
        // 03 02 01.
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        crc = updateCrc32(crc, bytes, sizeof bytes);
    }
    // A negative value goes in as its two's-complement bits, so -1 sums the same as 0xFFFFFFFF.
    void add(std::int32_t value) { add(static_cast<std::uint32_t>(value)); }
    void add(float value) {
        std::uint32_t bits = 0;
        // The float's bit pattern is summed, not its value, so 0.0f and -0.0f give different sums.
        // memcpy reads the bits without breaking aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    // A bool goes in as a full four-byte 0 or 1, so its width never depends on how the build
    // stores bools.
    void add(bool value) { add(static_cast<std::uint32_t>(value ? 1 : 0)); }
    void add(const std::string& text) {
        // The length goes in before the characters, so two strings summed one after the other stay
        // apart: "ab" then "c" differs from "a" then "bc".
        add(static_cast<std::uint32_t>(text.size()));
        crc = updateCrc32(crc, text.data(), text.size());
    }
};

// Every field of a record goes in, in this fixed order, whatever its kind or visibility.
void addObject(Sum& sum, const GameObject& object) {
    sum.add(object.x);
    sum.add(object.y);
    sum.add(object.angle);
    sum.add(object.z);
    sum.add(object.visible);
    sum.add(object.type);
    sum.add(object.height);
    sum.add(object.width);
    sum.add(object.speed);
    sum.add(object.phase);
    sum.add(object.health);
    sum.add(object.sway);
    sum.add(object.small);
    sum.add(object.squeezing);
    sum.add(object.velocityX);
    sum.add(object.velocityY);
    sum.add(object.revived);
    sum.add(object.score);
    sum.add(object.level);
    sum.add(object.pickupKind);
    sum.add(object.oilCount);
    sum.add(object.syringeCount);
}

// Every slot of the pool goes in, in index order.
template <std::size_t size> void addObjects(Sum& sum, const std::array<GameObject, size>& objects) {
    for (const GameObject& object : objects) {
        addObject(sum, object);
    }
}

// Templates and looks are summed alongside the pools, so a change to a template shows in the
// checksum before any copy of it is placed.
void addWorld(Sum& sum, const World& world) {
    addObject(sum, world.scrollingBackground);
    addObject(sum, world.staticBackground);
    addObject(sum, world.bubbleTemplate);
    addObjects(sum, world.bubbles);
    addObject(sum, world.player);
    addObject(sum, world.firingLookA);
    addObject(sum, world.firingLookB);
    addObject(sum, world.restingLook);
    addObject(sum, world.dyingLook);
    addObject(sum, world.bulletTemplate);
    addObjects(sum, world.bullets);
    addObjects(sum, world.bulletLooks);
    addObjects(sum, world.impactFlashes);
    addObject(sum, world.cellHealthBar);
    addObject(sum, world.healthGauge);
    addObject(sum, world.damageGauge);
    addObject(sum, world.whiteCellTemplate);
    addObjects(sum, world.whiteCells);
    addObject(sum, world.deadWhiteCellLook);
    addObject(sum, world.leftHalfTemplate);
    addObjects(sum, world.leftHalves);
    addObject(sum, world.rightHalfTemplate);
    addObjects(sum, world.rightHalves);
    addObject(sum, world.redCellTemplate);
    addObjects(sum, world.redCells);
    addObject(sum, world.cigaretteLook);
    addObject(sum, world.burntCigaretteLook);
    addObject(sum, world.oilLook);
    addObject(sum, world.syringeLook);
    addObject(sum, world.explosion);
    addObjects(sum, world.explosionFrames);
    addObject(sum, world.bonusSounds);
    sum.add(world.lateMusicLoaded);
}

void addPlay(Sum& sum, const PlayState& play) {
    sum.add(play.ammunition);
    sum.add(play.reloadLatch);
    sum.add(play.spread);
    sum.add(play.bulletDamage);
    sum.add(play.doubleDamageActive);
    sum.add(play.doubleDamageStart);
    sum.add(play.doubleDamageOilNeeded);
    sum.add(play.unharmableActive);
    sum.add(play.unharmableStart);
    sum.add(play.perfectShooterActive);
    sum.add(play.perfectShooterStart);
    sum.add(play.bloodPressureActive);
    sum.add(play.bloodPressureStart);
    sum.add(play.hardRockinPlayed);
    sum.add(play.beatmachineEarned);
    sum.add(play.levelStartTime);
    sum.add(play.bubbleCount);
    sum.add(play.whiteCellCount);
    sum.add(play.redCellCount);
    sum.add(play.lastHitWhiteCell);
    sum.add(play.explosionSlot);
    sum.add(play.shakeHold);
}

// The loops' own state, but for the frame-rate meter and how far play's drawing is prepared.
void addLoop(Sum& sum, const LoopState& loop) {
    sum.add(loop.menuScreen);
    sum.add(loop.menuSelection);
    sum.add(loop.quitRequested);
    sum.add(loop.leaveGame);
    sum.add(loop.gameInProgress);
    sum.add(loop.shakeActive);
    sum.add(loop.shakeAmplitude);
    // The message kind goes in as its underlying number, so the enum's order is part of the sum.
    sum.add(static_cast<std::uint32_t>(loop.lastMessage.kind));
    sum.add(loop.lastMessage.wParam);
    sum.add(loop.escaped);
    sum.add(loop.gameNumber);
}

void addMenu(Sum& sum, const MenuState& menu) {
    sum.add(menu.playerName);
    sum.add(menu.editName);
    sum.add(menu.editFullScreen);
    sum.add(menu.editHeight);
    sum.add(menu.editMusicVolume);
    sum.add(menu.editEffectsVolume);
    // The game-wide settings are summed here together with the menu's edits of them.
    sum.add(gameSettings.effectsVolume);
    sum.add(gameSettings.musicVolume);
    sum.add(gameSettings.fullScreen);
    sum.add(gameSettings.screenHeight);
    sum.add(gameSettings.screenWidth);
}

} // namespace

// The random generator is read through randomState(), not from state. Two states with equal fields
// therefore still sum differently once the generator has moved.
std::uint32_t stateChecksum(const GameState& state) {
    Sum sum;
    addWorld(sum, state.world);
    addPlay(sum, state.play);
    addLoop(sum, state.loop);
    addMenu(sum, state.menu);
    // The held keys go in raw through updateCrc32, with no length before them; keyState is a
    // fixed-size array.
    sum.crc = updateCrc32(sum.crc, keyState.data(), keyState.size());
    const RandomState& random = randomState();
    // Every table entry goes in, then front and rear. A generator that has drawn a different count
    // of numbers therefore sums differently.
    for (const std::int32_t entry : random.table) {
        sum.add(entry);
    }
    sum.add(random.front);
    sum.add(random.rear);
    return sum.crc;
}
