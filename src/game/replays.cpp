/*
 * Turns the end of a game into either a kept replay or a playback verdict. noteGameStarted,
 * noteGameEntered and noteGameLeft add up, in loop state, the journal frames the game spent in the
 * game loop across all its stays. noteGameEnded then works in one of two ways. When recording, it
 * encodes the journal, checks that the bytes decode and keeps them under a time-stamped name. When
 * playing back, it compares the re-run's figures with the recorded ones, once per playback. Three
 * pieces of file-scope state are shared: checkedState feeds the journal's checksum hook and the
 * overlay, ended holds the verdict, and watchedFileName is what a watching program prints.
 */
#include "game/replays.h"

#include "game/rules_version.h"
#include "media/sound.h"
#include "media/text.h"
#include "system/journal.h"
#include "system/platform.h"
#include "system/replay_store.h"
#include "system/window.h"
#include "world/state_checksum.h"

#include <cstdio>
#include <ctime>

namespace {

// Set by checkStateInJournal. Until then the checksum hook reports 0 and the overlay draws
// nothing.
const GameState* checkedState = nullptr;
// reached makes the verdict a one-time event until forgetPlaybackEnd clears it.
PlaybackEnd ended;
std::string watchedFileName;

std::uint32_t checkState() {
    return checkedState != nullptr ? stateChecksum(*checkedState) : 0;
}

// "20261214-031502-hemorune-1250.hemorune-replay": sorted by time, showing program and score.
std::string replayFileName(std::int64_t date, ReplayProgram program, std::int32_t score) {
    // The date is read as seconds and turned into local time, so the name sorts by the player's
    // clock.
    const auto seconds = static_cast<std::time_t>(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    // The stamp takes 15 characters, which fits the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(stamp) + "-" + programName(program) + "-" + std::to_string(score) +
           replayExtension;
}

// Only what the reader takes: at most 14 printable characters, as the settings screen allows.
std::string namePart(const std::string& name) {
    // Characters outside 0x20 to 0x7E are dropped rather than replaced, so "A\tB" becomes "AB".
    // The limit counts only the characters that are kept.
    std::string part;
    for (const char c : name) {
        if (part.size() < replayNameLimit && c >= 0x20 && c <= 0x7E) {
            part.push_back(c);
        }
    }
    return part;
}

void keepGameReplay(const GameState& state, GameEnd end) {
    Replay replay;
    // Without a journal to take, nothing is kept and nothing is reported.
    if (!takeJournal(replay)) {
        return;
    }
    replay.rulesVersion = rulesVersion;
    replay.end = end;
    replay.playerName = namePart(state.menu.playerName);
    // The time of the end, which also names the file.
    replay.date = static_cast<std::int64_t>(std::time(nullptr));
    replay.gameNumber = state.loop.gameNumber;
    replay.gameStartFrame = state.loop.gameStartFrame;
    replay.result = gameResult(state);
    const std::vector<std::uint8_t> bytes = encodeReplay(replay);
    // Nothing is kept that could not be read back.
    const ReplayRead check = decodeReplay(bytes);
    if (!check.ok) {
        std::fprintf(stderr, "hemorune: the replay of this game cannot be kept: %s\n",
                     check.problem.c_str());
        return;
    }
    // replay.program is as takeJournal left it, since it is not set here.
    keepReplay({replayFileName(replay.date, replay.program, replay.result.score), replay.program,
                replay.result.score, end},
               bytes);
}

bool sameResult(const ReplayResult& a, const ReplayResult& b) {
    // The checksum must match as well as the visible figures.
    return a.score == b.score && a.level == b.level && a.frames == b.frames &&
           a.milliseconds == b.milliseconds && a.check == b.check;
}

// The watching program's end: the verifier's line, and its status.
[[noreturn]] void endWatch(const Replay& replay) {
    // A finished playback whose figures match prints the exact line and exits with 0. Anything
    // else prints the reason, shows it in a box and exits with 3.
    const PlaybackStatus& status = playbackStatus();
    if (status.state == PlaybackState::finished && ended.matches) {
        std::printf("%s: %s\n", watchedFileName.c_str(),
                    exactText(replay.program, ended.result).c_str());
        std::fflush(stdout);
        exitProcess(0);
    }
    PlaybackStatus failed = status;
    // When there was no desync, for example a playback that ran out or ended with other figures,
    // the frame reported is where the journal stood at that moment.
    if (failed.state != PlaybackState::desync) {
        failed.badFrame = journalFrames();
    }
    const std::string words = desyncText(failed);
    std::printf("%s: %s\n", watchedFileName.c_str(), words.c_str());
    std::fflush(stdout);
    const std::string text = "The replay does not play back: " + words + ".";
    showMessageBox(text.c_str(), "REPLAY", BoxIcon::stop);
    exitProcess(3);
}

void endPlayback(const GameState& state, GameEnd end) {
    const Replay* replay = playbackReplay();
    // Only the end of the game numbered as in the replay counts, and only its first end. An
    // earlier game in the same run is ignored.
    if (replay == nullptr || ended.reached || state.loop.gameNumber != replay->gameNumber) {
        return;
    }
    ended.reached = true;
    ended.result = gameResult(state);
    ended.playerName = namePart(state.menu.playerName);
    ended.matches = sameResult(ended.result, replay->result) &&
                    ended.playerName == replay->playerName && end == replay->end;
    finishPlayback();
    if (journalWatching()) {
        endWatch(*replay);
    }
}

// 2 gives "4x", 0 gives "1x" and -1 gives "1/2x".
std::string speedText(int speedStep) {
    if (speedStep >= 0) {
        return std::to_string(1 << speedStep) + "x";
    }
    return "1/" + std::to_string(1 << -speedStep) + "x";
}

} // namespace

void checkStateInJournal(const GameState& state) {
    // Keeps only the address, so the state must outlive the journal's use of the hook.
    checkedState = &state;
    setJournalCheck(checkState);
}

void noteGameStarted(GameState& state) {
    LoopState& loop = state.loop;
    loop.gameNumber += 1;
    loop.gameStartFrame = journalFrames();
    loop.gameStartTime = state.play.levelStartTime;
    loop.gameFrames = 0;
}

void noteGameEntered(GameState& state) {
    state.loop.gameEnteredFrame = journalFrames();
}

void noteGameLeft(GameState& state) {
    // Entered at frame 100 and left at 400 adds 300. Moving the mark to now makes a second call
    // add nothing, so an end that calls this twice does not count frames twice.
    state.loop.gameFrames += journalFrames() - state.loop.gameEnteredFrame;
    state.loop.gameEnteredFrame = journalFrames();
}

void noteGameEnded(GameState& state, GameEnd end) {
    // Ended in the game loop: its frames since the loop took over count too.
    if (end != GameEnd::unfinished) {
        noteGameLeft(state);
    }
    // A run that neither records nor plays back does nothing at a game's end.
    if (journalRecording()) {
        keepGameReplay(state, end);
    } else if (journalPlayingBack()) {
        endPlayback(state, end);
    }
}

ReplayResult gameResult(const GameState& state) {
    ReplayResult result;
    result.score = state.world.player.score;
    result.level = state.world.player.level;
    result.frames = state.loop.gameFrames;
    result.milliseconds = lastJournalTime() - state.loop.gameStartTime;
    result.check = stateChecksum(state);
    return result;
}

const PlaybackEnd& playbackEnd() {
    return ended;
}

// Clears the verdict, so that a later playback can reach its end again.
void forgetPlaybackEnd() {
    ended = PlaybackEnd{};
}

void setWatchedFileName(const std::string& name) {
    watchedFileName = name;
}

void endWatchUnfinished() {
    const Replay* replay = playbackReplay();
    // No replay is loaded: the process ends with status 4 and shows no message.
    if (replay == nullptr) {
        exitProcess(4);
    }
    endWatch(*replay);
}

std::string exactText(ReplayProgram program, const ReplayResult& result) {
    char check[16];
    // The checksum as eight zero-padded hex digits, so 0x1a becomes "0000001a".
    std::snprintf(check, sizeof check, "%08x", result.check);
    return std::string("exact: ") + programName(program) + " score " +
           std::to_string(result.score) + " level " + std::to_string(result.level) + " frames " +
           std::to_string(result.frames) + " time " + gameTimeText(result.milliseconds) +
           " check " + check;
}

// Over a shown frame of a replay being watched: what is shown and how fast.
void drawWatchOverlay(int speedStep, bool paused) {
    const Replay* replay = playbackReplay();
    if (replay == nullptr || checkedState == nullptr) {
        return;
    }
    // Before the first game, gameStartTime has not been set, so the line shows 0 instead.
    const std::uint32_t played = lastJournalTime() - checkedState->loop.gameStartTime;
    const std::string line = std::string("REPLAY  ") + (paused ? "paused" : speedText(speedStep)) +
                             "  " + gameTimeText(checkedState->loop.gameNumber == 0 ? 0 : played);
    placeCamera();
    drawText(line.c_str(), -4.3f, 3.75f, 1.0f, 1.0f, 1.0f, 0);
}

void silenceWatch() {
    stopAllSounds();
}
