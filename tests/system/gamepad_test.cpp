/*
 * Tests how pad and keyboard input merge into key messages. The helpers build zeroed SDL events,
 * and the fixture feeds each one through takePadEvent, takeKeyboardKey, changePadLoop or
 * repeatHeldDirection on one shared KeySources, then drains every queued message into "+Key" and
 * "-Key" text, so each expectation holds exactly what one input produced. The fixture's now is the
 * time given with pad events, and the repeat test sets it before the presses it measures from. The
 * cases cover the mapping in each loop, axis thresholds with their gap, keys held by several
 * sources, loop changes and focus loss that let go, menu repeat and pad removal.
 */
#include "system/gamepad.h"
#include "system/key_state.h"
#include "system/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two distinct instance ids, so tests can tell one pad's holds from the other's.
constexpr SDL_JoystickID firstPad = 7;
constexpr SDL_JoystickID secondPad = 9;

// SDL_zero clears the whole union first, so every field not set here reads as zero; state follows
// down, as in an event SDL sends.
SDL_Event buttonEvent(SDL_JoystickID pad, int button, bool down) {
    SDL_Event event;
    SDL_zero(event);
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = pad;
    event.cbutton.button = static_cast<Uint8>(button);
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// The cast to Sint16 keeps SDL's axis range; every value the tests pass lies within -32768 to
// 32767.
SDL_Event axisEvent(SDL_JoystickID pad, int axis, int value) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = pad;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = static_cast<Sint16>(value);
    return event;
}

// Only the window event's kind is set; the window id stays zero.
SDL_Event focusEvent(bool gained) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return event;
}

// A removal names only the pad's instance id.
SDL_Event removedEvent(SDL_JoystickID pad) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    event.cdevice.which = pad;
    return event;
}

// Names the keys the expectations mention; any other key prints as its number, so Escape appears
// as 27 below.
std::string keyName(std::uint32_t key) {
    switch (key) {
    case vkUp:
        return "Up";
    case vkDown:
        return "Down";
    case vkLeft:
        return "Left";
    case vkRight:
        return "Right";
    case vkReturn:
        return "Enter";
    case vkControl:
        return "Ctrl";
    case vkShift:
        return "Shift";
    default:
        return std::to_string(key);
    }
}

// Every message waiting, as "+Key" for a key-down and "-Key" for a key-up.
std::string drain(KeySources& sources) {
    std::string out;
    WindowMessage message;
    // Reads until takeSourceMessage reports nothing, so the queue is empty afterward and each
    // step's result holds only what that step produced.
    while (takeSourceMessage(sources, message)) {
        if (!out.empty()) {
            out += ' ';
        }
        // Every kind other than a key-down is written as '-'.
        out += message.kind == MessageKind::keyDown ? '+' : '-';
        out += keyName(message.wParam);
    }
    return out;
}

// One KeySources per test; every helper feeds one input and returns what it queued, already
// drained.
class GamepadTest : public ::testing::Test {
  protected:
    // Pad events carry the fixture's now, which decides when a held direction's repeat falls due.
    std::string take(const SDL_Event& event) {
        takePadEvent(sources, event, now);
        return drain(sources);
    }
    std::string press(int button, SDL_JoystickID pad = firstPad) {
        return take(buttonEvent(pad, button, true));
    }
    std::string release(int button, SDL_JoystickID pad = firstPad) {
        return take(buttonEvent(pad, button, false));
    }
    std::string tilt(int axis, int value, SDL_JoystickID pad = firstPad) {
        return take(axisEvent(pad, axis, value));
    }
    // The keyboard path takes the message kind and key directly, with no time.
    std::string keyboard(MessageKind kind, int key) {
        takeKeyboardKey(sources, kind, key);
        return drain(sources);
    }
    // Returns what the change of loop itself queues, such as key-ups of what the pads held.
    std::string enter(ActiveLoop loop) {
        changePadLoop(sources, loop);
        return drain(sources);
    }
    std::string repeatAt(std::uint32_t time) {
        repeatHeldDirection(sources, time);
        return drain(sources);
    }

    KeySources sources;
    std::uint32_t now = 1000;
};

// What each input stands for in the menus and in play, pressed and let go on its own.
TEST_F(GamepadTest, EachButtonAndDirectionInEachLoop) {
    // inMenus and inPlay give the key an input stands for in each loop; an empty one means the
    // input makes no message there.
    struct Case {
        const char* name;
        SDL_Event down;
        SDL_Event up;
        const char* inMenus;
        const char* inPlay;
    };
    const auto button = [](int b) { return buttonEvent(firstPad, b, true); };
    const auto unbutton = [](int b) { return buttonEvent(firstPad, b, false); };
    const auto axis = [](int a, int v) { return axisEvent(firstPad, a, v); };
    const Case cases[] = {
        {"south", button(SDL_CONTROLLER_BUTTON_A), unbutton(SDL_CONTROLLER_BUTTON_A), "Enter",
         "Ctrl"},
        {"east", button(SDL_CONTROLLER_BUTTON_B), unbutton(SDL_CONTROLLER_BUTTON_B), "", "Shift"},
        {"west", button(SDL_CONTROLLER_BUTTON_X), unbutton(SDL_CONTROLLER_BUTTON_X), "", "Shift"},
        {"north", button(SDL_CONTROLLER_BUTTON_Y), unbutton(SDL_CONTROLLER_BUTTON_Y), "", ""},
        {"back", button(SDL_CONTROLLER_BUTTON_BACK), unbutton(SDL_CONTROLLER_BUTTON_BACK), "", ""},
        {"guide", button(SDL_CONTROLLER_BUTTON_GUIDE), unbutton(SDL_CONTROLLER_BUTTON_GUIDE), "",
         ""},
        {"start", button(SDL_CONTROLLER_BUTTON_START), unbutton(SDL_CONTROLLER_BUTTON_START),
         "Enter", ""},
        {"left stick click", button(SDL_CONTROLLER_BUTTON_LEFTSTICK),
         unbutton(SDL_CONTROLLER_BUTTON_LEFTSTICK), "", ""},
        {"right stick click", button(SDL_CONTROLLER_BUTTON_RIGHTSTICK),
         unbutton(SDL_CONTROLLER_BUTTON_RIGHTSTICK), "", ""},
        {"left shoulder", button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
         unbutton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "", "Shift"},
        {"right shoulder", button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
         unbutton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "", "Ctrl"},
        {"d-pad up", button(SDL_CONTROLLER_BUTTON_DPAD_UP), unbutton(SDL_CONTROLLER_BUTTON_DPAD_UP),
         "Up", "Up"},
        {"d-pad down", button(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
         unbutton(SDL_CONTROLLER_BUTTON_DPAD_DOWN), "Down", "Down"},
        {"d-pad left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
         unbutton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "Left", "Left"},
        {"d-pad right", button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
         unbutton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "Right", "Right"},
        {"misc", button(SDL_CONTROLLER_BUTTON_MISC1), unbutton(SDL_CONTROLLER_BUTTON_MISC1), "",
         ""},
        {"paddle", button(SDL_CONTROLLER_BUTTON_PADDLE1), unbutton(SDL_CONTROLLER_BUTTON_PADDLE1),
         "", ""},
        {"touchpad", button(SDL_CONTROLLER_BUTTON_TOUCHPAD),
         unbutton(SDL_CONTROLLER_BUTTON_TOUCHPAD), "", ""},
        {"left stick left", axis(SDL_CONTROLLER_AXIS_LEFTX, -32768),
         axis(SDL_CONTROLLER_AXIS_LEFTX, 0), "Left", "Left"},
        {"left stick right", axis(SDL_CONTROLLER_AXIS_LEFTX, 32767),
         axis(SDL_CONTROLLER_AXIS_LEFTX, 0), "Right", "Right"},
        {"left stick up", axis(SDL_CONTROLLER_AXIS_LEFTY, -32768),
         axis(SDL_CONTROLLER_AXIS_LEFTY, 0), "Up", "Up"},
        {"left stick down", axis(SDL_CONTROLLER_AXIS_LEFTY, 32767),
         axis(SDL_CONTROLLER_AXIS_LEFTY, 0), "Down", "Down"},
        {"right stick left", axis(SDL_CONTROLLER_AXIS_RIGHTX, -32768),
         axis(SDL_CONTROLLER_AXIS_RIGHTX, 0), "", ""},
        {"right stick down", axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767),
         axis(SDL_CONTROLLER_AXIS_RIGHTY, 0), "", ""},
        {"right trigger", axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767),
         axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), "", "Ctrl"},
        {"left trigger", axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767),
         axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0), "", ""},
    };
    // Sources start fresh for each case and loop, so no hold carries over, and the messages of
    // entering the loop are dropped.
    for (const Case& c : cases) {
        for (const ActiveLoop loop : {ActiveLoop::menu, ActiveLoop::game}) {
            sources = KeySources{};
            enter(loop);
            const std::string key = loop == ActiveLoop::menu ? c.inMenus : c.inPlay;
            const std::string where = loop == ActiveLoop::menu ? " in the menus" : " in play";
            // The press must give exactly one key-down and the release exactly one key-up, or
            // nothing at all.
            EXPECT_EQ(take(c.down), key.empty() ? "" : "+" + key) << c.name << where;
            EXPECT_EQ(take(c.up), key.empty() ? "" : "-" + key) << c.name << where;
        }
    }
}

// Each stick axis and the trigger press past a quarter of the travel (8191.75) and let go back
// inside a fifth (6553.4), in both directions, with no flicker in between.
TEST_F(GamepadTest, StickAndTriggerThresholdsBothWays) {
    struct Step {
        int axis;
        int value;
        const char* messages;
    };
    // Trace of the X axis: 8191 stays below 8191.75, 8192 presses, 6554 is still outside 6553.4 so
    // Right stays down, and 6553 lets go. After a release, 8000 is under the press threshold, so
    // nothing comes until 9000. A jump to -32768 gives the key-up before the key-down.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 8191, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, 8192, "+Right"},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, 6554, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, 8192, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, 6553, "-Right"},
        {SDL_CONTROLLER_AXIS_LEFTX, 8000, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, 9000, "+Right"},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, "-Right +Left"},
        {SDL_CONTROLLER_AXIS_LEFTX, -6554, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, -6553, "-Left"},
        {SDL_CONTROLLER_AXIS_LEFTX, -8191, ""},
        {SDL_CONTROLLER_AXIS_LEFTX, -8192, "+Left"},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, "-Left"},
        {SDL_CONTROLLER_AXIS_LEFTY, -8192, "+Up"},
        {SDL_CONTROLLER_AXIS_LEFTY, -6554, ""},
        {SDL_CONTROLLER_AXIS_LEFTY, 8192, "-Up +Down"},
        {SDL_CONTROLLER_AXIS_LEFTY, 6553, "-Down"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 8191, ""},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 8192, "+Ctrl"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6554, ""},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6553, "-Ctrl"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 7000, ""},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, "+Ctrl"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, "-Ctrl"},
    };
    // Entered in play, because the right trigger stands for Ctrl only there.
    enter(ActiveLoop::game);
    for (const Step& step : steps) {
        EXPECT_EQ(tilt(step.axis, step.value), step.messages)
            << "axis " << step.axis << " to " << step.value;
    }
}

TEST_F(GamepadTest, ADiagonalGivesTwoArrows) {
    enter(ActiveLoop::game);
    // The two axes hold separate keys: Y leaves Right alone, and crossing X from one side to the
    // other gives the release before the press.
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 23000), "+Right");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, -23000), "+Up");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, -23000), "-Right +Left");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, 0), "-Up");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 0), "-Left");
}

// A key comes up only when the last source holding it lets go; every new press is a key-down.
TEST_F(GamepadTest, AKeyStaysDownWhileAnySourceHoldsIt) {
    enter(ActiveLoop::game);
    // The keyboard and a pad, each letting go first.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkControl), "+Ctrl");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    // The keyboard's key-up is swallowed while the pad still holds Ctrl; the pad's release then
    // sends it.
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkControl), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "-Ctrl");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_B), "+Shift");
    // A second source pressing a key already down still sends a key-down.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkShift), "+Shift");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_B), "");
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkShift), "-Shift");
    // Two inputs of one pad mapped to one key.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "+Left");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, -30000), "+Left");
    // Within one pad, the d-pad and the stick count as separate holds of Left.
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 0), "-Left");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000), "+Ctrl");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), "-Ctrl");
    // Two pads.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X, firstPad), "+Shift");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, secondPad), "+Shift");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_X, firstPad), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, secondPad), "-Shift");
    // The keyboard's own auto-repeat passes as it comes, and its key-up when no pad holds.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkLeft), "+Left");
    // A repeated key-down from the keyboard passes on unchanged.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkLeft), "+Left");
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkLeft), "-Left");
    // A key no pad maps passes through under its number.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkEscape), "+27");
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkEscape), "-27");
}

// Firing through the end of a game: the button still held gives the menu no Enter, and keyState
// shows no key down there; the next press is an Enter.
TEST_F(GamepadTest, ChangingTheLoopLetsGoAndWantsANewPress) {
    // windowProc writes the global keyState, so it starts cleared for the checks below.
    keyState.fill(0);
    // The pump: every message to windowProc, as the loops hand them on.
    const auto pump = [this] {
        std::string out;
        WindowMessage message;
        while (takeSourceMessage(sources, message)) {
            windowProc(message);
            out += (out.empty() ? "" : " ") +
                   std::string(message.kind == MessageKind::keyDown ? "+" : "-") +
                   keyName(message.wParam);
        }
        return out;
    };
    changePadLoop(sources, ActiveLoop::game);
    takePadEvent(sources, buttonEvent(firstPad, SDL_CONTROLLER_BUTTON_A, true), now);
    takePadEvent(sources, axisEvent(firstPad, SDL_CONTROLLER_AXIS_LEFTX, 32767), now);
    EXPECT_EQ(pump(), "+Ctrl +Right");
    changePadLoop(sources, ActiveLoop::menu);
    // Going to the menu lets go of both holds, so the game sees them come up.
    EXPECT_EQ(pump(), "-Ctrl -Right");
    EXPECT_EQ(keyState[vkControl], 0);
    EXPECT_EQ(keyState[vkRight], 0);
    // The button held over into the menu is not taken as an Enter.
    EXPECT_EQ(keyState[vkReturn], 0);
    // Still held: nothing, however the stick moves outside a fifth.
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 20000), "");
    EXPECT_EQ(repeatAt(now + 2000), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "");
    // The stick back inside a fifth (5000 is under 6553.4) ends its hold, so the next tilt past a
    // quarter presses Right again.
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 5000), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Enter");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 9000), "+Right");
    // The keyboard's hold is its own: a change of loop leaves it down.
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkRight), "+Right");
    // Back in play the pad's Enter is let go, while Right stays down because only the keyboard
    // holds it.
    EXPECT_EQ(enter(ActiveLoop::game), "-Enter");
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkRight), "-Right");
}

TEST_F(GamepadTest, FocusLossLetsGoAndThePadDoesNothingUntilItReturns) {
    enter(ActiveLoop::game);
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, -32768), "+Up");
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkShift), "+Shift");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_B), "+Shift");
    // Focus loss lets go of the holds only pads had; Shift stays down because the keyboard still
    // holds it.
    EXPECT_EQ(take(focusEvent(false)), "-Ctrl -Up");
    // While focus is away, pad input makes no messages at all.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, 32767), "");
    // Regaining focus presses nothing back.
    EXPECT_EQ(take(focusEvent(true)), "");
    // Held through the focus change: each wants a new press.
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, 0), "");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000), "+Up");
    // Shift goes up only now, with the keyboard's release.
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkShift), "-Shift");
}

TEST_F(GamepadTest, HeldDirectionsRepeatInTheMenusOnly) {
    enter(ActiveLoop::menu);
    now = 1000;
    // Pressed at 1000: the first repeat falls due at 1500, then one every 50 ms.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_DOWN), "+Down");
    EXPECT_EQ(repeatAt(1499), "");
    EXPECT_EQ(repeatAt(1500), "+Down");
    EXPECT_EQ(repeatAt(1549), "");
    EXPECT_EQ(repeatAt(1550), "+Down");
    EXPECT_EQ(repeatAt(1600), "+Down");
    // A long frame gives one repeat, then the interval starts again.
    EXPECT_EQ(repeatAt(1900), "+Down");
    EXPECT_EQ(repeatAt(1949), "");
    now = 1960;
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_DPAD_DOWN), "-Down");
    // After the release nothing repeats.
    EXPECT_EQ(repeatAt(3000), "");
    // The stick repeats too; the newest direction is the one that repeats.
    now = 4000;
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000), "+Up");
    now = 4200;
    // The newer d-pad direction takes over the repeat with its own 500 ms delay from 4200, so 4600
    // is early and 4700 repeats.
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "+Right");
    EXPECT_EQ(repeatAt(4600), "");
    EXPECT_EQ(repeatAt(4700), "+Right");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "-Right");
    // Up is still held, but once the newest direction is let go nothing repeats, even long after
    // Up's own delay.
    EXPECT_EQ(repeatAt(5000), "");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTY, 0), "-Up");
    // A held Enter does not repeat.
    now = 6000;
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Enter");
    EXPECT_EQ(repeatAt(7000), "");
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "-Enter");
    // Nor does anything in play, and a change of loop ends a repeat.
    now = 8000;
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_UP), "+Up");
    // The change of loop lets go of Up, and in play no held direction repeats.
    EXPECT_EQ(enter(ActiveLoop::game), "-Up");
    EXPECT_EQ(repeatAt(9000), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_DPAD_LEFT), "+Left");
    EXPECT_EQ(repeatAt(10000), "");
}

// SDL recentres a pad it removes, but only the backend's own rule covers a removal that comes
// with no release events before it.
TEST_F(GamepadTest, RemovedPadLetsGoOfItsKeys) {
    enter(ActiveLoop::game);
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    EXPECT_EQ(tilt(SDL_CONTROLLER_AXIS_LEFTX, -32768), "+Left");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X), "+Shift");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_X, secondPad), "+Shift");
    EXPECT_EQ(keyboard(MessageKind::keyDown, vkLeft), "+Left");
    // Shift stays down for the second pad, Left for the keyboard.
    EXPECT_EQ(take(removedEvent(firstPad)), "-Ctrl");
    EXPECT_EQ(keyboard(MessageKind::keyUp, vkLeft), "-Left");
    // Plugged in again with its buttons up, it starts afresh.
    EXPECT_EQ(release(SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(press(SDL_CONTROLLER_BUTTON_A), "+Ctrl");
    EXPECT_EQ(take(removedEvent(secondPad)), "-Shift");
    // Removing the pad a second time drops the hold its new press made.
    EXPECT_EQ(take(removedEvent(firstPad)), "-Ctrl");
}

} // namespace
