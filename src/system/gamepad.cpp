/*
 * Keeps, per pad slot, which inputs are pressed and which virtual key each one holds, and turns
 * changes into key messages in a small ring queue that the pump drains through takeSourceMessage.
 * A key-up is queued only when neither the keyboard array nor any pad still holds that key, so
 * several sources can share one key. Axis motion becomes pressed inputs through hysteresis and
 * then follows the same press path as buttons. Focus loss, a change of loop and pad removal all
 * release keys through letGo, which also stops the menu auto-repeat for a key no longer held.
 */
#include "system/gamepad.h"

#include "system/key_state.h"

#include <cstdio>

namespace {

void pushMessage(KeySources& sources, MessageKind kind, int virtualKey) {
    // Cannot fill (see the queue's comment); were it ever full, a key message is lost rather
    // than written outside the array.
    if (sources.queueLength == static_cast<int>(sources.queue.size())) {
        return;
    }
    // The next free slot is after the last queued message, wrapping. For example, with 32 slots,
    // start 30 and length 3 write at index 1.
    const int at =
        (sources.queueStart + sources.queueLength) % static_cast<int>(sources.queue.size());
    sources.queue[at] = WindowMessage{kind, static_cast<std::uint32_t>(virtualKey)};
    sources.queueLength += 1;
}

// Used to hold back a key-up while another input or pad still holds the same key.
bool anyPadHolds(const KeySources& sources, int virtualKey) {
    for (const PadSlot& pad : sources.pads) {
        if (!pad.used) {
            continue;
        }
        for (const std::uint8_t key : pad.heldKey) {
            if (key == virtualKey) {
                return true;
            }
        }
    }
    return false;
}

bool isDirection(int input) {
    switch (input) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
    case padStickLeft:
    case padStickRight:
    case padStickUp:
    case padStickDown:
        return true;
    default:
        return false;
    }
}

void letGo(KeySources& sources, PadSlot& pad, int input) {
    // The input's held key is cleared before the check below, so the check sees only the other
    // inputs and pads.
    const int key = pad.heldKey[input];
    if (key == 0) {
        return;
    }
    pad.heldKey[input] = 0;
    if (anyPadHolds(sources, key)) {
        return;
    }
    if (sources.repeatKey == key) {
        sources.repeatKey = 0;
    }
    // A key the keyboard still holds stays down; its own key-up will be sent when the keyboard
    // lets go.
    if (sources.keyboardHeld[key] == 0) {
        pushMessage(sources, MessageKind::keyUp, key);
    }
}

void letGoOfEverything(KeySources& sources) {
    for (PadSlot& pad : sources.pads) {
        // Unused slots hold no keys, so letGo returns at once for them.
        for (int input = 0; input < padInputCount; ++input) {
            letGo(sources, pad, input);
        }
    }
    sources.repeatKey = 0;
}

void setPressed(KeySources& sources, PadSlot& pad, int input, bool pressed, std::uint32_t now) {
    // Only a change of state acts. A press while unfocused or unmapped sets pressed but holds no
    // key, so its later release sends nothing.
    if (pad.pressed[input] == pressed) {
        return;
    }
    pad.pressed[input] = pressed;
    if (!pressed) {
        letGo(sources, pad, input);
        return;
    }
    const int key = padKeyFor(sources.loop, input);
    if (!sources.focused || key == 0) {
        return;
    }
    pad.heldKey[input] = static_cast<std::uint8_t>(key);
    pushMessage(sources, MessageKind::keyDown, key);
    // Only menu directions auto-repeat, first after the delay. For example, a press at 1000 makes
    // the first repeat due at 1500.
    if (sources.loop == ActiveLoop::menu && isDirection(input)) {
        sources.repeatKey = static_cast<std::uint8_t>(key);
        sources.nextRepeat = now + padRepeatDelay;
    }
}

// One direction of an axis, measured along it: presses past a quarter of the travel, lets go
// back inside a fifth.
bool pressedAlong(bool wasPressed, int along) {
    // With a travel of 32767, a direction presses above 8191 and, once pressed, stays down until
    // the value falls to 6553 or below.
    return wasPressed ? along > axisReleaseAtOrBelow : along > axisPressAbove;
}

void moveAxis(KeySources& sources, PadSlot& pad, int axis, int value, std::uint32_t now) {
    // The right trigger has only a positive input, so negative stays -1 and is skipped below.
    int negative = -1;
    int positive = -1;
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        negative = padStickLeft;
        positive = padStickRight;
        break;
    case SDL_CONTROLLER_AXIS_LEFTY: // SDL's y grows downwards
        negative = padStickUp;
        positive = padStickDown;
        break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        positive = padRightTrigger;
        break;
    default:
        return;
    }
    // Across the middle in one step: the side the stick leaves comes up before the other goes
    // down.
    const bool positiveNow = pressedAlong(pad.pressed[positive], value);
    // Negating the value measures the negative side along its own direction. For example, LEFTX at
    // -10000 gives 10000, which presses stick left.
    const bool negativeNow = negative >= 0 && pressedAlong(pad.pressed[negative], -value);
    if (!positiveNow) {
        setPressed(sources, pad, positive, false, now);
    }
    if (negative >= 0) {
        setPressed(sources, pad, negative, negativeNow, now);
    }
    if (positiveNow) {
        setPressed(sources, pad, positive, true, now);
    }
}

// Only slots in use match; freed slots are reset to id -1.
PadSlot* findPad(KeySources& sources, SDL_JoystickID id) {
    for (PadSlot& pad : sources.pads) {
        if (pad.used && pad.id == id) {
            return &pad;
        }
    }
    return nullptr;
}

// The pad's slot; a pad not seen before takes a free one (null when all are taken).
PadSlot* padSlot(KeySources& sources, SDL_JoystickID id) {
    if (PadSlot* pad = findPad(sources, id)) {
        return pad;
    }
    for (PadSlot& pad : sources.pads) {
        if (!pad.used) {
            // The whole slot is reset, so no pressed or held state of an earlier pad carries over.
            pad = PadSlot{};
            pad.used = true;
            pad.id = id;
            return &pad;
        }
    }
    return nullptr;
}

void openPad(KeySources& sources, int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    const PadSlot* known = findPad(sources, id);
    // A negative id marks a device index SDL could not resolve.
    if (id < 0 || (known != nullptr && known->controller != nullptr)) {
        return; // SDL reports a pad again when a mapping for it is added later
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        std::fprintf(stderr, "hemorune: cannot open a gamepad: %s\n", SDL_GetError());
        return;
    }
    // The slot may already exist without a controller, because button and axis events also take
    // slots through padSlot.
    PadSlot* pad = padSlot(sources, id);
    if (pad == nullptr) {
        // With every slot taken, the controller is closed again rather than left open with no
        // slot.
        SDL_GameControllerClose(controller);
        return;
    }
    pad->controller = controller;
}

void removePad(KeySources& sources, SDL_JoystickID id) {
    PadSlot* pad = findPad(sources, id);
    if (pad == nullptr) {
        return;
    }
    // Every input is let go before the slot is wiped, so the pad's keys come up unless another
    // source holds them.
    for (int input = 0; input < padInputCount; ++input) {
        letGo(sources, *pad, input);
    }
    if (pad->controller != nullptr) {
        SDL_GameControllerClose(pad->controller);
    }
    *pad = PadSlot{};
}

void changeFocus(KeySources& sources, bool focused) {
    sources.focused = focused;
    // Regaining focus only allows new presses. An input held through the loss keeps its pressed
    // flag, so it holds no key until it is pressed again.
    if (!focused) {
        letGoOfEverything(sources);
    }
}

} // namespace

int padKeyFor(ActiveLoop loop, int input) {
    // Directions are checked first and map the same in every loop.
    switch (input) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case padStickUp:
        return vkUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case padStickDown:
        return vkDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case padStickLeft:
        return vkLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
    case padStickRight:
        return vkRight;
    default:
        break;
    }
    if (loop == ActiveLoop::menu) {
        const bool choose =
            input == SDL_CONTROLLER_BUTTON_A || input == SDL_CONTROLLER_BUTTON_START;
        return choose ? vkReturn : 0;
    }
    switch (input) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
    case padRightTrigger:
        return vkControl;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return vkShift;
    default:
        return 0;
    }
}

void takeKeyboardKey(KeySources& sources, MessageKind kind, int virtualKey) {
    // Only the low byte indexes the 256-entry array. For example, 0x1A5 is taken as 0xA5.
    const int key = virtualKey & 0xFF;
    if (kind == MessageKind::keyDown) {
        // The keyboard's mark keeps a pad's later release from sending a key-up while the keyboard
        // still holds the key.
        sources.keyboardHeld[key] = 1;
        pushMessage(sources, kind, key);
        return;
    }
    sources.keyboardHeld[key] = 0;
    if (!anyPadHolds(sources, key)) {
        pushMessage(sources, kind, key);
    }
}

void takePadEvent(KeySources& sources, const SDL_Event& event, std::uint32_t now) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        openPad(sources, event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        removePad(sources, event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Button numbers at or above the maximum would land on the stick and trigger inputs, so
        // they are dropped.
        if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
            if (PadSlot* pad = padSlot(sources, event.cbutton.which)) {
                setPressed(sources, *pad, event.cbutton.button, event.cbutton.state == SDL_PRESSED,
                           now);
            }
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        // Axis events from a pad not seen before take a slot too. moveAxis ignores every axis but
        // the left stick's two and the right trigger.
        if (PadSlot* pad = padSlot(sources, event.caxis.which)) {
            moveAxis(sources, *pad, event.caxis.axis, event.caxis.value, now);
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            changeFocus(sources, false);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            changeFocus(sources, true);
        }
        break;
    default:
        break;
    }
}

void changePadLoop(KeySources& sources, ActiveLoop loop) {
    // Keys are let go under the old loop first. An input still pressed needs a new press to hold a
    // key in the new loop.
    letGoOfEverything(sources);
    sources.loop = loop;
}

void repeatHeldDirection(KeySources& sources, std::uint32_t now) {
    // The signed difference compares times across wraparound. For example, now 10 and nextRepeat
    // 4294967290 give 16, so the repeat is due.
    if (sources.repeatKey == 0 || static_cast<std::int32_t>(now - sources.nextRepeat) < 0) {
        return;
    }
    pushMessage(sources, MessageKind::keyDown, sources.repeatKey);
    // From now, not from when it was due: a long frame gives one repeat, not a burst.
    sources.nextRepeat = now + padRepeatInterval;
}

bool takeSourceMessage(KeySources& sources, WindowMessage& message) {
    if (sources.queueLength == 0) {
        return false;
    }
    message = sources.queue[sources.queueStart];
    // The start moves on with wrapping. For example, start 31 of 32 moves to 0.
    sources.queueStart = (sources.queueStart + 1) % static_cast<int>(sources.queue.size());
    sources.queueLength -= 1;
    return true;
}

void startGamepads() {
    // A second start is skipped, so the single quit in stopGamepads shuts the subsystem.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        return;
    }
    // South is the bottom face button on every pad, whatever letter it carries.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // The joystick layer first, so the file's mappings are in place before SDL reports the pads
    // already plugged in. SDL_GAMECONTROLLERCONFIG, read by SDL itself, still takes precedence.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "hemorune: no gamepads: %s\n", SDL_GetError());
        return;
    }
    SDL_GameControllerAddMappingsFromFile("gamecontrollerdb.txt"); // a missing file is no fault
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "hemorune: no gamepads: %s\n", SDL_GetError());
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK); // the game-controller subsystem holds its own reference
}

void stopGamepads(KeySources& sources) {
    letGoOfEverything(sources); // a window opened again later finds no key held by a closed pad
    for (PadSlot& pad : sources.pads) {
        if (pad.controller != nullptr) {
            SDL_GameControllerClose(pad.controller);
        }
        // Slots are reset after closing, so a later start finds every slot free.
        pad = PadSlot{};
    }
    // Quit only when running, since startGamepads may have failed to start the subsystem.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}
