#include "support/robot_player.h"

#include "system/key_state.h"

#include <cmath>

void RobotPlayer::play(FakePlatform& fake) {
    if (!state.loop.gameInProgress) {
        if (!enterSent) {
            pressKey(fake, vkReturn);
            enterSent = true;
        }
        return;
    }
    const GameObject& player = state.world.player;
    const float target = targetX();
    const bool left = target < player.x - 0.1f;
    const bool right = target > player.x + 0.1f;
    // Steering while firing scatters the bullets and takes the damage down to nothing, so the
    // robot fires only standing still, and lets go for a frame to gather the scatter.
    hold(fake, vkControl, !left && !right && state.play.spread < 0.09f);
    hold(fake, vkShift, state.play.ammunition == 0);
    hold(fake, vkLeft, left);
    hold(fake, vkRight, right);
}

void RobotPlayer::letGo(FakePlatform& fake) {
    for (const int key : {vkControl, vkShift, vkLeft, vkRight}) {
        hold(fake, key, false);
    }
}

float RobotPlayer::targetX() const {
    const GameObject& player = state.world.player;
    const PlayState& play = state.play;
    if (player.level >= 3) {
        return nearestRedCell(player.x);
    }
    for (std::int32_t i = 0; i < play.redCellCount; ++i) {
        const GameObject& cell = state.world.redCells[i];
        const float above = cell.y - player.y;
        if (cell.visible && cell.health > 0 && above > 0 && above < 3.5f &&
            std::fabs(cell.x - player.x) < 1.6f) {
            return cell.x > player.x ? cell.x - 3.0f : cell.x + 3.0f;
        }
    }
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

float RobotPlayer::nearestRedCell(float from) const {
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

void RobotPlayer::hold(FakePlatform& fake, int key, bool down) {
    holdKey(fake, key, down);
}
