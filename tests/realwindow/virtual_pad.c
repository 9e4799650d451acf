/* A gamepad for the real-window tests, loaded into the game with LD_PRELOAD; nothing of it is in
 * the game. It wraps SDL_PollEvent, so it runs on the game's thread inside the game's own SDL:
 * once the game has started SDL's game-controller subsystem, it attaches SDL's virtual joystick as
 * a game controller (SDL then reports it to the game as plugged in) and opens it, and from then on
 * applies the commands a test appends to the file named by HEMORUNE_TEST_PAD, one a line:
 *
 *     button NAME 0|1    a button by SDL's name: a (south), b, x, y, start, dpleft, ...
 *     axis NAME VALUE    an axis by SDL's name: leftx, lefty, righttrigger, ...; VALUE is the
 *                        joystick's, -32768..32767 (a trigger rests at -32768)
 *     unplug             the pad is detached, as if its cable were pulled
 *
 * SDL applies them at its next joystick update, within the same poll. What it does is told on
 * standard error in lines starting "virtual-pad:". */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*PollEvent)(SDL_Event*);

enum PadState { waitingForGame, attached, finished };

static enum PadState padState = waitingForGame;
static SDL_Joystick* pad = NULL;
static FILE* commands = NULL;

static void attachPad(void) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    /* Every button and axis, so the joystick's numbers are the controller's. */
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
    desc.name = "Hemorune test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    pad = index < 0 ? NULL : SDL_JoystickOpen(index);
    if (pad == NULL) {
        fprintf(stderr, "virtual-pad: cannot attach: %s\n", SDL_GetError());
        padState = finished;
        return;
    }
    padState = attached;
    fprintf(stderr, "virtual-pad: attached, instance %d, controller %s\n",
            (int)SDL_JoystickInstanceID(pad), SDL_IsGameController(index) ? "yes" : "no");
}

static void unplugPad(void) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    SDL_JoystickClose(pad);
    pad = NULL;
    padState = finished;
    fprintf(stderr, "virtual-pad: unplugged\n");
}

static void applyCommand(char* line) {
    if (strcmp(line, "unplug") == 0) {
        unplugPad();
        return;
    }
    char* rest = NULL;
    const char* what = strtok_r(line, " ", &rest);
    const char* name = strtok_r(NULL, " ", &rest);
    const char* number = strtok_r(NULL, " ", &rest);
    if (what == NULL || name == NULL || number == NULL) {
        fprintf(stderr, "virtual-pad: cannot read a command\n");
        return;
    }
    const int value = (int)strtol(number, NULL, 10);
    int result = -1;
    if (strcmp(what, "button") == 0) {
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name);
        if (button != SDL_CONTROLLER_BUTTON_INVALID) {
            result = SDL_JoystickSetVirtualButton(pad, button, value != 0 ? 1 : 0);
        }
    } else if (strcmp(what, "axis") == 0) {
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name);
        if (axis != SDL_CONTROLLER_AXIS_INVALID) {
            result = SDL_JoystickSetVirtualAxis(pad, axis, (Sint16)value);
        }
    }
    fprintf(stderr, "virtual-pad: %s %s %d%s\n", what, name, value, result == 0 ? "" : " FAILED");
}

/* Applies every complete line appended since the last poll. */
static void readCommands(void) {
    if (commands == NULL) {
        const char* path = getenv("HEMORUNE_TEST_PAD");
        commands = path != NULL ? fopen(path, "r") : NULL;
        if (commands == NULL) {
            return;
        }
    }
    char line[128];
    for (;;) {
        const long start = ftell(commands);
        clearerr(commands);
        if (fgets(line, sizeof line, commands) == NULL) {
            return;
        }
        if (strchr(line, '\n') == NULL) {
            fseek(commands, start, SEEK_SET); /* half written: taken whole at a later poll */
            return;
        }
        line[strcspn(line, "\n")] = '\0';
        applyCommand(line);
        if (padState != attached) {
            return;
        }
    }
}

int SDL_PollEvent(SDL_Event* event) {
    static PollEvent realPollEvent = NULL;
    if (realPollEvent == NULL) {
        realPollEvent = (PollEvent)dlsym(RTLD_NEXT, "SDL_PollEvent");
    }
    if (padState == waitingForGame && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        attachPad();
    }
    if (padState == attached) {
        readCommands();
    }
    return realPollEvent(event);
}
