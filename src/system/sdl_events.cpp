#include "system/sdl_events.h"

#include "system/gamepad.h"
#include "system/key_state.h"

#include <SDL.h>

namespace {

KeySources keySources; // the keyboard and the gamepads, merged into one keyboard
bool quitPosted = false;
std::uint32_t quitCode = 0;

// The virtual-key code of an SDL key, or -1 for keys the game has no code for.
int virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return vkA + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return 0x30 + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return vkF1 + (key - SDLK_F1);
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return 0x61 + (key - SDLK_KP_1);
    }
    switch (key) {
    case SDLK_BACKSPACE:
        return vkBack;
    case SDLK_TAB:
        return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return vkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return vkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return vkControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return vkMenu;
    case SDLK_PAUSE:
        return 0x13;
    case SDLK_CAPSLOCK:
        return 0x14;
    case SDLK_ESCAPE:
        return vkEscape;
    case SDLK_SPACE:
        return vkSpace;
    case SDLK_PAGEUP:
        return 0x21;
    case SDLK_PAGEDOWN:
        return 0x22;
    case SDLK_END:
        return 0x23;
    case SDLK_HOME:
        return 0x24;
    case SDLK_LEFT:
        return vkLeft;
    case SDLK_UP:
        return vkUp;
    case SDLK_RIGHT:
        return vkRight;
    case SDLK_DOWN:
        return vkDown;
    case SDLK_INSERT:
        return 0x2D;
    case SDLK_DELETE:
        return 0x2E;
    case SDLK_KP_0:
        return 0x60;
    case SDLK_KP_MULTIPLY:
        return 0x6A;
    case SDLK_KP_PLUS:
        return 0x6B;
    case SDLK_KP_MINUS:
        return 0x6D;
    case SDLK_KP_PERIOD:
        return 0x6E;
    case SDLK_KP_DIVIDE:
        return 0x6F;
    default:
        return -1;
    }
}

// Keys pressed with Alt held, and F10, are system keys: the game never records them.
bool isSystemKey(const SDL_KeyboardEvent& key, int code) {
    return (key.keysym.mod & KMOD_ALT) != 0 || code == vkMenu || code == 0x79;
}

// A keyboard key or a controller or window event, handed to keySources.
void takeEvent(const SDL_Event& event, std::uint32_t now) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
        takePadEvent(keySources, event, now);
        return;
    }
    const int code = virtualKeyOf(event.key.keysym.sym);
    if (code < 0 || isSystemKey(event.key, code)) {
        return;
    }
    const MessageKind kind = event.type == SDL_KEYDOWN ? MessageKind::keyDown : MessageKind::keyUp;
    takeKeyboardKey(keySources, kind, code);
}

} // namespace

bool takeSdlMessage(WindowMessage& message, std::uint32_t now) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // One event may give several key messages (a pad let go of at once): they all go out
        // before the next event is taken.
        SDL_Event event;
        for (;;) {
            if (takeSourceMessage(keySources, message)) {
                return true;
            }
            if (SDL_PollEvent(&event) == 0) {
                break;
            }
            if (event.type == SDL_QUIT) {
                message = WindowMessage{MessageKind::close, 0};
                return true;
            }
            takeEvent(event, now);
        }
        repeatHeldDirection(keySources, now);
        if (takeSourceMessage(keySources, message)) {
            return true;
        }
    }
    // Like a real message queue, a posted quit comes out once everything else has been handled.
    if (quitPosted) {
        quitPosted = false;
        message = WindowMessage{MessageKind::quit, quitCode};
        return true;
    }
    return false;
}

void postSdlQuit(std::uint32_t code) {
    quitPosted = true;
    quitCode = code;
}

void changeSdlPadLoop(ActiveLoop loop) {
    changePadLoop(keySources, loop);
}

void stopSdlGamepads() {
    stopGamepads(keySources);
}
