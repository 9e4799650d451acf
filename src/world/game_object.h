// The one record of every drawn thing, and the operations all pools share.
#pragma once

#include "media/sound.h"
#include "media/texture.h"

#include <array>
#include <cstdint>
#include <string>

// Behaviour kinds: the numbers are fixed, the pools test and assign them as numbers.
constexpr std::int32_t kindSway = 1;
constexpr std::int32_t kindZigzag = 2;
constexpr std::int32_t kindPulse = 3;
constexpr std::int32_t kindSpin = 4;
constexpr std::int32_t kindScroll = 5;
constexpr std::int32_t kindTumble = 6;
constexpr std::int32_t kindFall = 8;
constexpr std::int32_t kindStill = 9;
constexpr std::int32_t kindPlayer = 10;
constexpr std::int32_t kindMenu = 30; // menu pictures: nothing steps them

struct GameObject {
    std::array<SoundClip, 9> sounds{};
    TextureId texture = 0;
    float x = 0;
    float y = 0;
    float angle = 0;
    float z = 0;
    bool visible = false;
    std::int32_t type = 0;
    float height = 0;
    float width = 0;
    float speed = 0;
    std::int32_t phase = 0;
    std::int32_t health = 0;
    float sway = 0;
    bool small = false;
    bool squeezing = false;
    float velocityX = 0;
    float velocityY = 0;
    bool revived = false;
    std::int32_t score = 0;
    std::int32_t level = 0;
    std::int32_t pickupKind = 0;
    std::int32_t oilCount = 0;
    std::int32_t syringeCount = 0;
};

// A record built from a picture with the construction defaults: z 0.1, visible, sway kind,
// 2 x 2, health 100.
GameObject makeGameObject(const std::string& pictureFile);

// The drawing of records (world/sprite_drawing.cpp): what the window shows, behind the drawing
// seam, so a re-run without a window leaves it out. None of it changes a record.
// Draws a visible record; the scroll kind also draws the copy that fills the gap above it once
// scrollSprite has moved it this frame.
void drawSprite(const GameObject& object);
// For a visible record that lies behind everything else of the frame (a background; not of the
// scroll kind): called first, onto the window just cleared, it keeps a picture of the record alone
// in the current transform unless one is kept already; drawBackdropSprite then draws the record
// by copying that picture behind what is drawn meanwhile. The same pixels as drawSprite, cheaper.
// True when it kept one: the record is then drawn on the window already, and drawBackdropSprite
// would only copy the same pixels again.
bool keepBackdropSprite(const GameObject& object);
void drawBackdropSprite(const GameObject& object);
// Draws the sprite as drawSprite does, visible or not, without a record: the rasteriser then has
// what the sprite's first frame needs (its shaders are made on first use) before that frame.
// Drawn onto the window that the next frame clears.
void prepareSprite(const GameObject& object);
// Keeps the picture at once, whatever transforms were seen, unless it is kept already; true when
// it made one. For the pictures a frame will need, made before that frame.
bool keepBackdropSpriteNow(const GameObject& object);

// The scroll kind (the scrolling background, the explosion) slides down this far each frame it is
// shown, and wraps after one picture height, where the second copy takes over.
constexpr float scrollStep = 0.05f;
constexpr float scrollHeight = 10.4f;
// Called right after a visible record of the scroll kind is drawn: its step for this frame.
void scrollSprite(GameObject& object);
// The per-frame movement step of the record's kind.
void updateByKind(GameObject& object);
// Moves the record above the top edge into one of the seven columns (type 3: the middle).
void respawnAtTop(GameObject& object, TextureId revivedLook);
// The object takes the look's picture, sounds and visibility and keeps its own state; the look
// is left holding that state.
void morphInto(GameObject& object, GameObject& look);
// Loads a clip into a slot: looping exactly for the spin kind.
void setSound(GameObject& object, int slot, const std::string& soundFile);
