/*
 * Makes play's resources one piece per call, with loop.playPreparationStep as the cursor that
 * preparePlay resets to 0 when the window changes. While keepNextShakenBackdrop still has a
 * backdrop to keep, a call does only that and leaves the step alone. After that, the step walks
 * the sprite looks in groups, then the printable characters in runs at each of the three text
 * sizes. Once the step is past all of them, the call returns false, and preparePlay marks the
 * window as prepared.
 */
#include "game/play_preparation.h"

#include "media/text.h"
#include "player/weapon.h"
#include "system/window.h"
#include "world/backgrounds.h"
#include "world/game_object.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// The face sizes play's texts use (the menu's own are made by the menu itself).
constexpr std::array<int, 3> playTextSizes = {20, 30, 40};
// Glyphs made in one menu frame: a few milliseconds of the font's work (the browser makes a texture
// of each).
constexpr std::size_t glyphsAPiece = 12;
// Looks prepared in one menu frame.
constexpr std::size_t spritesAPiece = 6;

// The 95 characters from space to tilde, built once on the first call.
const std::string& printableCharacters() {
    static const std::string characters = [] {
        std::string all;
        for (char c = ' '; c <= '~'; ++c) {
            all += c;
        }
        return all;
    }();
    return characters;
}

// Every look play draws; sprites with the same texture and state share their shaders.
std::vector<const GameObject*> playLooks(const World& world) {
    // The order of this list decides which step prepares which look; only the first impact flash
    // is listed.
    std::vector<const GameObject*> looks = {&world.scrollingBackground,
                                            &world.bubbleTemplate,
                                            &world.player,
                                            &world.firingLookA,
                                            &world.firingLookB,
                                            &world.restingLook,
                                            &world.dyingLook,
                                            &world.bulletTemplate,
                                            &world.cellHealthBar,
                                            &world.healthGauge,
                                            &world.damageGauge,
                                            &world.whiteCellTemplate,
                                            &world.deadWhiteCellLook,
                                            &world.leftHalfTemplate,
                                            &world.rightHalfTemplate,
                                            &world.redCellTemplate,
                                            &world.cigaretteLook,
                                            &world.burntCigaretteLook,
                                            &world.oilLook,
                                            &world.syringeLook,
                                            &world.explosion,
                                            &world.impactFlashes[0]};
    // The bullet looks and explosion frames follow the fixed looks, so their count sets how many
    // sprite steps there are.
    for (const GameObject& look : world.bulletLooks) {
        looks.push_back(&look);
    }
    for (const GameObject& frame : world.explosionFrames) {
        looks.push_back(&frame);
    }
    return looks;
}

} // namespace

bool prepareNextForPlay(GameState& state) {
    if (keepNextShakenBackdrop(state.world, firingShake)) {
        return true;
    }
    std::uint32_t& step = state.loop.playPreparationStep;
    const std::vector<const GameObject*> looks = playLooks(state.world);
    // Rounds up, so a short last group still gets a step: with 31 looks, steps 0 to 5 prepare 6
    // each and step 5 prepares just 1.
    const std::size_t spritePieces = (looks.size() + spritesAPiece - 1) / spritesAPiece;
    if (step < spritePieces) {
        // The sprites draw onto the window, and the menu frame's own clear then wipes what they
        // drew.
        beginFrame();
        // Step s covers indices s*6 to s*6+5, stopping at the end of the list.
        for (std::size_t i = step * spritesAPiece;
             i < looks.size() && i < (step + 1) * spritesAPiece; ++i) {
            prepareSprite(*looks[i]);
        }
        ++step;
        return true;
    }
    const std::string& characters = printableCharacters();
    const std::size_t textPiecesASize = (characters.size() + glyphsAPiece - 1) / glyphsAPiece;
    // Cannot underflow, since step is at least spritePieces here.
    const std::size_t textStep = step - spritePieces;
    // 95 characters in runs of 12 give 8 pieces per size, so 24 text steps. For example, textStep
    // 9 prepares characters 12 to 23 (9 % 8 = 1) at size 30 (9 / 8 = 1).
    if (textStep < textPiecesASize * playTextSizes.size()) {
        const std::string piece =
            characters.substr((textStep % textPiecesASize) * glyphsAPiece, glyphsAPiece);
        prepareText(piece.c_str(), playTextSizes[textStep / textPiecesASize]);
        ++step;
        return true;
    }
    // Nothing is left to make for this window.
    return false;
}
