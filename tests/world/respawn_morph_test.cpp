/*
 * Checks two record operations from the world code: respawnAtTop, which puts a record back at the
 * top of the field, and morphInto, which gives a record another record's look. The respawn tests
 * reseed the random generator and replay its sequence, to predict the column each draw gives and
 * to prove that the pulse kind draws nothing. The morph tests use a table of every field, each
 * tagged as state or look and read through a lambda that widens it to double. They compare two
 * records whose fields all differ, so one loop can tell which record each value came from.
 */
#include "system/random.h"
#include "world/game_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Two distinct textures, so a test can tell whether respawn replaced the record's texture or left
// it.
constexpr TextureId revivedLook = 77;
constexpr TextureId deadLook = 12;

TEST(RespawnAtTop, PutsTheRecordInOneOfSevenColumnsAboveTheTop) {
    // The seed is set twice: the first pass records the draws mod 7, and the second lets
    // respawnAtTop consume the same sequence. The two line up only if each sway respawn takes
    // exactly one draw.
    seedRandom(4321);
    std::vector<int> draws;
    for (int i = 0; i < 300; ++i) {
        draws.push_back(randomNumber() % 7);
    }
    seedRandom(4321);
    std::set<float> columns;
    for (int draw : draws) {
        GameObject object;
        object.type = kindSway;
        object.y = -5.5f;
        respawnAtTop(object, revivedLook);
        EXPECT_EQ(object.y, 5.0f);
        // The column is the draw minus 3.25, so draw 0 gives -3.25 and draw 6 gives 2.75, with the
        // columns one unit apart.
        EXPECT_EQ(object.x, static_cast<float>(draw) - 3.25f);
        columns.insert(object.x);
    }
    // Over 300 draws all seven columns are expected to appear, and the set must match exactly, so
    // any other x fails.
    EXPECT_EQ(columns, (std::set<float>{-3.25f, -2.25f, -1.25f, -0.25f, 0.75f, 1.75f, 2.75f}));
}

TEST(RespawnAtTop, PulseKindAlwaysReturnsToTheMiddleWithoutDrawing) {
    seedRandom(99);
    // firstDraw is the first number after seeding 99; if any of the 20 pulse respawns drew a
    // number, the read at the end would return a later one.
    const int firstDraw = randomNumber();
    seedRandom(99);
    for (int i = 0; i < 20; ++i) {
        GameObject object;
        object.type = kindPulse;
        object.x = 3.0f;
        respawnAtTop(object, revivedLook);
        EXPECT_EQ(object.x, 0.0f);
        EXPECT_EQ(object.y, 5.0f);
    }
    EXPECT_EQ(randomNumber(), firstDraw);
}

// One row of the respawn table: the record's kind and revived flag going in, and the texture and
// flag expected coming out.
struct RevivedCase {
    std::string name;
    std::int32_t type;
    bool revived;
    TextureId texture;
    bool revivedAfter;
};

TEST(RespawnAtTop, OnlyARevivedSwayRecordTakesTheRevivedLookAndOnlyOnce) {
    const std::vector<RevivedCase> cases = {
        {"revived cell", kindSway, true, revivedLook, false},
        {"plain cell", kindSway, false, deadLook, false},
        {"revived pick-up keeps its flag", kindZigzag, true, deadLook, true},
        {"revived bubble keeps its flag", kindFall, true, deadLook, true},
    };
    for (const RevivedCase& revivedCase : cases) {
        SCOPED_TRACE(revivedCase.name);
        GameObject object;
        object.type = revivedCase.type;
        object.texture = deadLook;
        object.revived = revivedCase.revived;
        respawnAtTop(object, revivedLook);
        // Only the revived sway row expects revivedLook; the zigzag and fall rows expect the
        // texture untouched and revived still true.
        EXPECT_EQ(object.texture, revivedCase.texture);
        EXPECT_EQ(object.revived, revivedCase.revivedAfter);
    }

    // A record with its type left at the default and marked revived once. After its texture is
    // reset, the second respawn must leave deadLook in place.
    GameObject cell;
    cell.texture = deadLook;
    cell.revived = true;
    respawnAtTop(cell, revivedLook);
    cell.texture = deadLook; // died again, without the revived mark this time
    respawnAtTop(cell, revivedLook);
    EXPECT_EQ(cell.texture, deadLook);
}

// Every field of the record: whether it stays with the object's state through morphInto, or
// comes from the look.
struct FieldRow {
    std::string name;
    // Every field is widened to double so that a single EXPECT_EQ compares floats, integers and
    // booleans alike.
    std::function<double(const GameObject&)> read;
    // True when the field keeps the object's own value through morphInto; false when the value is
    // taken from the look.
    bool isState;
};

const std::vector<FieldRow> fieldRows = {
    {"sound buffer", [](const GameObject& o) { return o.sounds[3].buffer; }, false},
    {"sound source", [](const GameObject& o) { return o.sounds[3].source; }, false},
    {"texture", [](const GameObject& o) { return o.texture; }, false},
    {"x", [](const GameObject& o) { return o.x; }, true},
    {"y", [](const GameObject& o) { return o.y; }, true},
    {"angle", [](const GameObject& o) { return o.angle; }, true},
    {"z", [](const GameObject& o) { return o.z; }, true},
    {"visible", [](const GameObject& o) { return o.visible; }, false},
    {"type", [](const GameObject& o) { return o.type; }, true},
    {"height", [](const GameObject& o) { return o.height; }, true},
    {"width", [](const GameObject& o) { return o.width; }, true},
    {"speed", [](const GameObject& o) { return o.speed; }, true},
    {"phase", [](const GameObject& o) { return o.phase; }, true},
    {"health", [](const GameObject& o) { return o.health; }, true},
    {"sway", [](const GameObject& o) { return o.sway; }, false},
    {"small", [](const GameObject& o) { return o.small; }, true},
    {"squeezing", [](const GameObject& o) { return o.squeezing; }, false},
    {"velocityX", [](const GameObject& o) { return o.velocityX; }, true},
    {"velocityY", [](const GameObject& o) { return o.velocityY; }, true},
    {"revived", [](const GameObject& o) { return o.revived; }, false},
    {"score", [](const GameObject& o) { return o.score; }, true},
    {"level", [](const GameObject& o) { return o.level; }, true},
    {"pickupKind", [](const GameObject& o) { return o.pickupKind; }, false},
    {"oilCount", [](const GameObject& o) { return o.oilCount; }, true},
    {"syringeCount", [](const GameObject& o) { return o.syringeCount; }, true},
};

// Distinct values in every field; the boolean fields opposite between the two records.
GameObject distinctRecord(int base, bool flags) {
    // Bases 0 and 100 keep every number apart, for example x is 4.5 in one record and 104.5 in the
    // other, so a match shows which record a value came from.
    GameObject record;
    record.sounds[3].buffer = base + 1;
    record.sounds[3].source = base + 2;
    record.texture = base + 3;
    record.x = base + 4.5f;
    record.y = base + 5.5f;
    record.angle = base + 6.5f;
    record.z = base + 7.5f;
    record.visible = flags;
    record.type = base + 8;
    record.height = base + 9.5f;
    record.width = base + 10.5f;
    record.speed = base + 11.5f;
    record.phase = base + 12;
    record.health = base + 13;
    record.sway = base + 14.5f;
    record.small = flags;
    record.squeezing = flags;
    record.velocityX = base + 15.5f;
    record.velocityY = base + 16.5f;
    record.revived = flags;
    record.score = base + 17;
    record.level = base + 18;
    record.pickupKind = base + 19;
    record.oilCount = base + 20;
    record.syringeCount = base + 21;
    return record;
}

TEST(MorphInto, ObjectKeepsItsStateAndTakesTheLookWhichKeepsTheState) {
    const GameObject objectBefore = distinctRecord(0, true);
    const GameObject lookBefore = distinctRecord(100, false);
    GameObject object = objectBefore;
    GameObject look = lookBefore;
    morphInto(object, look);
    for (const FieldRow& row : fieldRows) {
        SCOPED_TRACE(row.name);
        // Both records must end equal: state fields as the object had them, look fields as the
        // look had them, so the look also gains the object's state.
        const GameObject& source = row.isState ? objectBefore : lookBefore;
        EXPECT_EQ(row.read(object), row.read(source)) << "object";
        EXPECT_EQ(row.read(look), row.read(source)) << "look";
    }
}

TEST(MorphInto, SoundSlotsComeWholeFromTheLook) {
    GameObject object;
    // Each record fills a different slot, so the checks can tell copying whole slots apart from
    // merging them.
    object.sounds[0] = SoundClip{5, 6};
    GameObject look;
    look.sounds[1] = SoundClip{8, 9};
    morphInto(object, look);
    EXPECT_EQ(object.sounds[0].source, 0u) << "the player's own clip is replaced by an empty slot";
    EXPECT_EQ(object.sounds[1].buffer, 8u);
    EXPECT_EQ(object.sounds[1].source, 9u);
}

TEST(MorphInto, IntoItselfChangesNothing) {
    const GameObject before = distinctRecord(0, true);
    GameObject object = before;
    // The same record is passed as both arguments, and every field, state or look, must come out
    // as it was before.
    morphInto(object, object);
    for (const FieldRow& row : fieldRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read(object), row.read(before));
    }
}

} // namespace
