// A robot player for tests that play whole games: fires standing still, reloads when the gun is
// empty, steers under the lowest white cell and out of the way of red cells, until level 3,
// where it seeks the red cells out. In the menu it presses Enter on Play once. It acts only
// through key messages queued on the fake platform, after each buffer swap.
#pragma once

#include "support/fake_platform.h"
#include "world/game_state.h"

class RobotPlayer {
  public:
    explicit RobotPlayer(const GameState& state) : state(state) {}

    void play(FakePlatform& fake);
    // Lets go of every key it holds.
    void letGo(FakePlatform& fake);
    // Presses Enter on Play again at the next menu frame (a new game, or a resumed one).
    void startAgain() { enterSent = false; }
    const GameState* watches() const { return &state; }

  private:
    void hold(FakePlatform& fake, int key, bool down);

    const GameState& state;
    bool enterSent = false;
};
