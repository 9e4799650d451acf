/*
 * Chooses the robot's keys from a target x. From level 3 the target is the nearest live red cell
 * above the player; below that, a red cell close overhead is dodged by aiming 3 units to its far
 * side, and otherwise the player goes under the lowest white cell above it. robotKeys then steers
 * toward the target with a 0.1 dead zone.
 */
#include "support/robot_keys.h"

#include <cmath>

namespace {

// Returns from itself when no visible, live red cell lies above the player within 100 units
// across.
float nearestRedCell(const GameState& state, float from) {
    float best = from;
    float distance = 100.0f;
    for (std::int32_t i = 0; i < state.play.redCellCount; ++i) {
        const GameObject& cell = state.world.redCells[i];
        if (cell.visible && cell.health > 0 && cell.y > state.world.player.y &&
            std::fabs(cell.x - from) < distance) {
            distance = std::fabs(cell.x - from);
            best = cell.x;
        }
    }
    return best;
}

float targetX(const GameState& state) {
    const GameObject& player = state.world.player;
    const PlayState& play = state.play;
    if (player.level >= 3) {
        return nearestRedCell(state, player.x);
    }
    for (std::int32_t i = 0; i < play.redCellCount; ++i) {
        const GameObject& cell = state.world.redCells[i];
        const float above = cell.y - player.y;
        if (cell.visible && cell.health > 0 && above > 0 && above < 3.5f &&
            std::fabs(cell.x - player.x) < 1.6f) {
            // Aims to the side away from the cell: a cell at x 5 over a player at 4 gives 2, one
            // at 3 gives 6.
            return cell.x > player.x ? cell.x - 3.0f : cell.x + 3.0f;
        }
    }
    // Only white cells below y 10 and more than one unit above the player count; with none, the
    // player stays put.
    float lowest = 10.0f;
    float x = player.x;
    for (std::int32_t i = 0; i < play.whiteCellCount; ++i) {
        const GameObject& cell = state.world.whiteCells[i];
        if (cell.visible && cell.health >= 0 && cell.y > player.y + 1.0f && cell.y < lowest) {
            lowest = cell.y;
            x = cell.x;
        }
    }
    return x;
}

} // namespace

RobotKeys robotKeys(const GameState& state) {
    const GameObject& player = state.world.player;
    const float target = targetX(state);
    RobotKeys keys;
    keys.left = target < player.x - 0.1f;
    keys.right = target > player.x + 0.1f;
    // Steering while firing scatters the bullets and takes the damage down to nothing, so the
    // robot fires only standing still, and lets go for a frame to gather the scatter.
    keys.fire = !keys.left && !keys.right && state.play.spread < 0.09f;
    keys.reload = state.play.ammunition == 0;
    return keys;
}
