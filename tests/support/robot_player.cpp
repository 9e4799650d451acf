/*
 * Drives play from the watched state after each swap. In the menu it queues one Enter until
 * startAgain clears enterSent; in a game it turns robotKeys into Ctrl, Shift and the arrows
 * through holdKey, which queues only changes.
 */
#include "support/robot_player.h"

#include "support/robot_keys.h"
#include "system/key_state.h"

void RobotPlayer::play(FakePlatform& fake) {
    if (!state.loop.gameInProgress) {
        if (!enterSent) {
            pressKey(fake, vkReturn);
            enterSent = true;
        }
        return;
    }
    const RobotKeys keys = robotKeys(state);
    hold(fake, vkControl, keys.fire);
    hold(fake, vkShift, keys.reload);
    hold(fake, vkLeft, keys.left);
    hold(fake, vkRight, keys.right);
}

void RobotPlayer::letGo(FakePlatform& fake) {
    for (const int key : {vkControl, vkShift, vkLeft, vkRight}) {
        hold(fake, key, false);
    }
}

void RobotPlayer::hold(FakePlatform& fake, int key, bool down) {
    holdKey(fake, key, down);
}
