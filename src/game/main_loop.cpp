#include "game/main_loop.h"

#include "game/game_frame.h"
#include "game/menu_frame.h"
#include "game/play_preparation.h"
#include "game/replays.h"
#include "media/sound.h"
#include "system/frame_pacing.h"
#include "system/host.h"
#include "system/key_state.h"
#include "system/platform.h"
#include "system/screen_shake.h"
#include "system/startup_timings.h"
#include "system/window.h"

#include <string>

void showFrameRateMeter(LoopState& loop) {
    const std::uint32_t passed = pacingTime() - loop.countStart;
    // No millisecond passed: no rate can be told, so the meter says 0.
    const std::uint32_t rate = passed == 0 ? 0 : (loop.frameCount * 1000u) / passed;
    const std::string text = std::to_string(rate);
    showMessageBox(text.c_str(), "FPS-o-meter", BoxIcon::exclamation);
    keyState[vkF1] = 0;
    loop.frameCount = 0;
    loop.countStart = pacingTime();
}

void countFrame(LoopState& loop) {
    loop.frameCount += 1;
    if (loop.frameCount == 0) {
        loop.countStart = pacingTime();
    }
}

// Made in the menu before play needs it, and again after Apply has changed the window; never
// before the first frame is shown, which ends the start-up.
void preparePlay(GameState& state) {
    LoopState& loop = state.loop;
    if (!loop.firstFrameShown || loop.playPreparedFor == windowGeneration()) {
        return;
    }
    if (loop.playPreparingFor != windowGeneration()) {
        loop.playPreparingFor = windowGeneration();
        loop.playPreparationStep = 0;
    }
    if (!prepareNextForPlay(state)) {
        loop.playPreparedFor = windowGeneration();
    }
}

bool runMenuIteration(GameState& state) {
    LoopState& loop = state.loop;
    for (;;) {
        if (loop.quitRequested) {
            return false;
        }
        WindowMessage message;
        if (!peekWindowMessage(message)) {
            break;
        }
        loop.lastMessage = message;
        if (message.kind == MessageKind::quit) {
            loop.quitRequested = true;
        } else {
            windowProc(message);
        }
    }
    const std::uint32_t frameStart = pacingTime();
    preparePlay(state);
    beginFrame();
    drawMenuFrame(state);
    if (keyState[vkF1] != 0) {
        showFrameRateMeter(loop);
    }
    countFrame(loop);
    swapFrameBuffers();
    if (!loop.firstFrameShown) {
        // After the first frame rather than before it: the start-up is what a player waits for.
        settleHeap();
    }
    loop.firstFrameShown = true;
    if (state.startupTimings != nullptr) {
        writeStartupReport(*state.startupTimings); // only the first frame's call writes
    }
    paceFrame(frameStart);
    return true;
}

bool menuStartsGame(const GameState& state) {
    return state.loop.menuScreen == 0 && state.loop.menuSelection == 0 && keyState[vkReturn] != 0;
}

void startOrResumeGame(GameState& state) {
    keyState[vkReturn] = 0;
    state.loop.leaveGame = 0;
    if (!state.loop.gameInProgress) {
        startNewGame(state);
        state.loop.gameInProgress = true;
        noteGameStarted(state);
    }
    noteGameEntered(state);
    stopMenuMusic(state);
}

bool runGameIteration(GameState& state) {
    LoopState& loop = state.loop;
    WindowMessage message;
    if (peekWindowMessage(message)) {
        // Only an empty queue gets a frame drawn.
        loop.lastMessage = message;
        if (message.kind == MessageKind::quit) {
            loop.leaveGame = 1;
        } else {
            windowProc(message);
        }
        return true;
    }
    const std::uint32_t frameStart = pacingTime();
    beginFrame();
    if (loop.shakeActive) {
        applyScreenShake(loop.shakeAmplitude);
    }
    runGameFrame(state);
    if (keyState[vkEscape] != 0) {
        // The program ends here, with no shut-down step and no high score; the game is kept.
        noteGameEnded(state, GameEnd::escape);
        loop.escaped = true;
        return false;
    }
    if (keyState[vkF1] != 0) {
        showFrameRateMeter(loop);
    }
    swapFrameBuffers();
    countFrame(loop);
    paceFrame(frameStart);
    endGameIfOver(state);
    return true;
}

void leaveGameLoop(GameState& state) {
    noteGameLeft(state);
    stopGameMusic(state);
}

void shutDown() {
    shutDownSound();
    destroyGameWindow();
}

int shutDownStatus(const LoopState& loop) {
    // After Exit the last message taken is the Enter key's, whose code a shell or a launcher
    // would read as a failure.
    if (loop.menuScreen == 5) {
        return 0;
    }
    return static_cast<int>(loop.lastMessage.wParam);
}

int runProgram(GameState& state) {
    startUp(state);
    for (;;) {
        announceLoop(ActiveLoop::menu);
        startMenuMusic(state);
        do {
            if (!runMenuIteration(state)) {
                // A game left in the menu and never resumed ends with the program.
                if (state.loop.gameInProgress) {
                    noteGameEnded(state, GameEnd::unfinished);
                }
                shutDown();
                return shutDownStatus(state.loop);
            }
        } while (!menuStartsGame(state));
        startOrResumeGame(state);
        announceLoop(ActiveLoop::game);
        while (state.loop.leaveGame == 0) {
            if (!runGameIteration(state)) {
                return escapeStatus;
            }
        }
        leaveGameLoop(state);
    }
}
