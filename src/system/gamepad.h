// Gamepads as one more keyboard. The SDL backend hands every key of the keyboard and every event
// of SDL's game-controller API to these steps, which turn them into the same key-down and key-up
// messages the keyboard gives: a key is down while any source holds it (the keyboard, or any
// button or direction of any pad mapped to it) and comes up when the last one lets go.
//
// What a pad's input stands for depends on the loop the player is in:
//   everywhere   D-pad and left stick: the arrow keys (each stick axis on its own)
//   menus        south, Start: Enter
//   play         south, right shoulder, right trigger: Ctrl; east, west, left shoulder: Shift
// Nothing stands for Escape, F1, F2 or the letters. A change of loop, or the window losing the
// focus, lets go of every key a pad holds; a button or direction held through it needs a new
// press. In the menus a held direction repeats its key-down like a keyboard's auto-repeat.
#pragma once

#include "system/platform.h"

#include <SDL.h>

#include <array>
#include <cstdint>

// The stick and trigger travel from rest to the end stop, and the hysteresis on it: past a
// quarter the input presses, back inside a fifth it lets go, so a value near one edge cannot
// flicker.
constexpr int axisTravel = 32767;
constexpr int axisPressAbove = axisTravel / 4;
constexpr int axisReleaseAtOrBelow = axisTravel / 5;

// Menu auto-repeat of a held direction.
constexpr std::uint32_t padRepeatDelay = 500;
constexpr std::uint32_t padRepeatInterval = 50;

// A pad's inputs: SDL's buttons by their numbers, then the left stick's four directions and the
// right trigger.
constexpr int padStickLeft = SDL_CONTROLLER_BUTTON_MAX;
constexpr int padStickRight = padStickLeft + 1;
constexpr int padStickUp = padStickLeft + 2;
constexpr int padStickDown = padStickLeft + 3;
constexpr int padRightTrigger = padStickLeft + 4;
constexpr int padInputCount = padStickLeft + 5;

constexpr int padSlotCount = 16;

struct PadSlot {
    bool used = false;
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr; // what SDL opened for this pad
    // Per input: pressed as SDL last reported it (after the axis hysteresis), and the key it
    // holds now (0: none; a press while the window has no focus, or before a change of loop,
    // holds nothing).
    std::array<bool, padInputCount> pressed{};
    std::array<std::uint8_t, padInputCount> heldKey{};
};

struct KeySources {
    ActiveLoop loop = ActiveLoop::menu;
    bool focused = true;
    std::array<std::uint8_t, 256> keyboardHeld{};
    std::array<PadSlot, padSlotCount> pads{};
    std::uint8_t repeatKey = 0; // the menu direction that auto-repeats, 0: none
    std::uint32_t nextRepeat = 0;
    // Messages for the pump, oldest first. The pump empties it before it takes the next SDL
    // event, and no step adds more than the seven mapped keys' worth in between.
    std::array<WindowMessage, 32> queue{};
    int queueStart = 0;
    int queueLength = 0;
};

// The key a pad's input stands for in a loop, or 0.
int padKeyFor(ActiveLoop loop, int input);

// Called by the backend for every key the keyboard reports (auto-repeats included): a key-down
// always passes; a key-up passes only when no pad holds the key.
void takeKeyboardKey(KeySources& sources, MessageKind kind, int virtualKey);
// Called by the backend for every other SDL event; takes the controller and focus events and
// ignores the rest. A controller added is opened, one removed lets go of its keys and is closed.
void takePadEvent(KeySources& sources, const SDL_Event& event, std::uint32_t now);
// Called when the menu loop or the game loop takes over.
void changePadLoop(KeySources& sources, ActiveLoop loop);
// Called by the pump once SDL's queue is empty: the menu auto-repeat's key-down when it is due.
void repeatHeldDirection(KeySources& sources, std::uint32_t now);
// The next message for the pump, if there is one.
bool takeSourceMessage(KeySources& sources, WindowMessage& message);

// Called when the window opens: SDL's game-controller subsystem with its built-in mappings,
// SDL_GAMECONTROLLERCONFIG and "gamecontrollerdb.txt" from the working directory; buttons are
// taken by position, whatever is printed on them. SDL then reports every pad as added.
void startGamepads();
// Called when the window closes: every key a pad holds let go of, every pad closed, the
// subsystem shut.
void stopGamepads(KeySources& sources);
