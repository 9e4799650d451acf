/*
 * Sits between the program and the platform backend, both to record a run and to replay it.
 * startRecording and startPlayback each reset one file-wide Journal and install a PlatformBackend
 * of function pointers. The recording side forwards each call to the inner backend and codes its
 * answer. The playback side decodes answers from the replay instead. Both sides call the same
 * code* functions with the same models and context, so events must come in the same order for
 * decoding to follow. Playback checks its counts against the recorded ones and marks a desync.
 * After a desync or the end, it winds the program down with quits and a racing clock. Watching
 * adds speed, pausing and skipped frames on top.
 */
#include "system/journal.h"

#include "system/journal_coding.h"
#include "system/key_state.h"
#include "system/step_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

enum class JournalMode { off, recording, playback };

// The recorder keeps a little room below the file limit for the header.
constexpr std::size_t journalCapacity = replayFileLimit - 256;
// Forced answers once a playback is over: the clock runs on by this much a reading, so that any
// wait of the game ends at once.
constexpr std::uint32_t windDownStep = 0x10000;
// While fast-forwarding unseen, the watcher's keys are looked at every this many frames.
constexpr std::uint32_t unseenFramesPerLook = 128;

// startRecording and startPlayback replace this whole, so no models, counts or status carry over
// from a previous run.
struct Journal {
    JournalMode mode = JournalMode::off;
    const PlatformBackend* inner = nullptr;
    ReplayProgram program = ReplayProgram::hemorune;
    ReplayStart start;
    // The inner seed is read once; every later request returns that same value.
    bool seedTaken = false;
    JournalModels models{};
    JournalContext context;
    JournalCounts counts;
    std::uint32_t (*check)() = nullptr;
    // recording
    RangeEncoder encoder;
    // Stays set until the next startRecording: no more events are coded, and takeJournal refuses.
    bool overflowed = false;
    // playback
    const Replay* replay = nullptr;
    RangeDecoder decoder;
    PlaybackStatus status;
    ClockPace pace;
    bool watching = false;
    WatchSettings watch;
    bool paused = false;
    // Whether the frame being stepped is shown; chooseNextFrameOutput sets it before each frame.
    bool shown = true;
};

Journal journal;

std::uint32_t seedFromInner() {
    return journal.inner->seed != nullptr ? journal.inner->seed() : platformDefaultSeed();
}

// ---- recording ----

bool recordingRoom() {
    if (journal.overflowed) {
        return false;
    }
    // Checked before each event is coded, so no limit is passed. The message prints once, because
    // the test on overflowed returns first on every later call.
    if (journal.encoder.full || journal.counts.frames >= replayFrameLimit ||
        journal.counts.peeks >= replayPeekLimit || journal.counts.clockReads >= replayClockLimit ||
        journal.counts.windowChanges >= replayWindowChangeLimit) {
        journal.overflowed = true;
        std::fprintf(stderr, "hemorune: this run is longer than a replay may be; games from now on "
                             "are not kept as replays\n");
        return false;
    }
    return true;
}

// Opening is not journaled: playback answers ok, or opens the watcher's own window.
WindowResult recordOpenWindow(int width, int height, bool fullScreen) {
    return journal.inner->openWindow(width, height, fullScreen);
}

WindowResult recordChangeWindow(int width, int height, bool fullScreen) {
    // The inner call runs whether or not there is room, so a full journal never changes what the
    // run sees.
    const WindowResult result = journal.inner->changeWindow(width, height, fullScreen);
    if (recordingRoom()) {
        JournalWriter writer{journal.encoder};
        auto value = static_cast<std::uint32_t>(result);
        codeWindowResult(writer, journal.models, value);
        journal.counts.windowChanges += 1;
    }
    return result;
}

bool recordPeek(WindowMessage& message) {
    bool has = journal.inner->peekMessage(message);
    if (recordingRoom()) {
        JournalWriter writer{journal.encoder};
        codePeek(writer, journal.models, journal.context, has, message);
        journal.counts.peeks += 1;
    }
    return has;
}

std::uint32_t recordClock() {
    std::uint32_t time = journal.inner->clock();
    if (recordingRoom()) {
        JournalWriter writer{journal.encoder};
        codeClock(writer, journal.models, journal.context, time);
        journal.counts.clockReads += 1;
    }
    return time;
}

std::uint32_t innerClock() {
    return journal.inner->clock();
}

// After an overflow the frame count and the frame-start flags stop moving too; nothing more is
// coded, so they no longer matter.
void recordSwap() {
    journal.inner->swap();
    if (!recordingRoom()) {
        return;
    }
    journal.counts.frames += 1;
    journal.context.firstPeekOfFrame = true;
    journal.context.firstClockOfFrame = true;
    // For example, a checksum is coded after the swaps of frames 60 and 120. playSwap's checkFrame
    // reads them at the same counts.
    if (journal.counts.frames % framesPerCheck == 0) {
        std::uint32_t check = journal.check != nullptr ? journal.check() : 0;
        JournalWriter writer{journal.encoder};
        codeCheck(writer, check);
    }
}

std::uint32_t recordSeed() {
    if (!journal.seedTaken) {
        journal.start.seed = seedFromInner();
        journal.seedTaken = true;
    }
    return journal.start.seed;
}

// Everything else goes to the inner backend untouched.
bool passSwapInterval(int interval) {
    return journal.inner->setSwapInterval(interval);
}
void passCloseWindow(bool restore) {
    journal.inner->closeWindow(restore);
}
void passPostQuit(std::uint32_t code) {
    journal.inner->postQuit(code);
}
void passMessageBox(const char* text, const char* caption, BoxIcon icon) {
    journal.inner->messageBox(text, caption, icon);
}
void passSleep(std::uint32_t milliseconds) {
    journal.inner->sleep(milliseconds);
}
void passExit(int status) {
    journal.inner->exit(status);
}
void passRecordDraw(const DrawRecord& record) {
    if (journal.inner->recordDraw != nullptr) {
        journal.inner->recordDraw(record);
    }
}
void passLoopChanged(ActiveLoop loop) {
    journal.inner->loopChanged(loop);
}
void passConnectDisplay() {
    if (journal.inner->connectDisplay != nullptr) {
        journal.inner->connectDisplay();
    }
}
void passYieldFrame() {
    if (journal.inner->yieldFrame != nullptr) {
        journal.inner->yieldFrame();
    }
}
bool passContextCurrent() {
    // A backend with no contextCurrent counts as always current.
    return journal.inner->contextCurrent == nullptr || journal.inner->contextCurrent();
}

// The draw log is the inner backend's: a test's may be switched on after the journal starts.
void recordingDrawLog(const DrawRecord& record) {
    passRecordDraw(record);
}

PlatformBackend recordingBackend;

// ---- playback ----

bool playbackOver() {
    return journal.status.state != PlaybackState::running;
}

// Only the first desync records badFrame, and a finished playback stays finished.
void markDesync() {
    if (journal.status.state == PlaybackState::running) {
        journal.status.state = PlaybackState::desync;
        journal.status.badFrame = journal.counts.frames;
    }
}

void failWatch();

// After each event read: a journal that needed bytes it does not have was not made by this run.
void afterRead() {
    if (journal.decoder.overrun) {
        markDesync();
    }
    // A watched playback that desyncs ends at once through failWatch. The verifier instead winds
    // down and reports through playbackStatus.
    if (journal.watching && journal.status.state == PlaybackState::desync) {
        failWatch();
    }
}

// The first reading is the clock's start, from nothing; after it the clock must only move on (a
// difference of half the clock's range or more is one that went back).
void noteClockPace(std::uint32_t before, std::uint32_t time) {
    ClockPace& pace = journal.pace;
    // clockReads has already been counted for this reading, so the test skips the first one.
    // Example: before 100 and time 90 give 0xFFFFFFF6, so the clock went back. Before 0xFFFFFFF0
    // and time 0x10 give 0x20, a forward wrap.
    if (journal.counts.clockReads > 1 && time - before >= 0x80000000u) {
        pace.wentBack = true;
    }
    // Readings before the kept game only feed wentBack.
    if (journal.counts.frames < journal.replay->gameStartFrame) {
        return;
    }
    if (pace.readings == 0) {
        pace.firstTime = time;
        pace.firstFrame = journal.counts.frames;
    }
    pace.readings += 1;
    pace.lastTime = time;
    pace.lastFrame = journal.counts.frames;
}

bool playPeek(WindowMessage& message) {
    // Every recorded peek is used already, so one more means the re-run asks for more than the
    // recorded run did.
    if (!playbackOver() && journal.counts.peeks >= journal.replay->counts.peeks) {
        markDesync();
        afterRead();
    }
    if (playbackOver()) {
        // Once over, every peek finds a quit with code 0, so the loops end.
        message = WindowMessage{MessageKind::quit, 0};
        return true;
    }
    bool has = false;
    JournalReader reader{journal.decoder};
    codePeek(reader, journal.models, journal.context, has, message);
    journal.counts.peeks += 1;
    afterRead();
    return has;
}

std::uint32_t playClock() {
    if (!playbackOver() && journal.counts.clockReads >= journal.replay->counts.clockReads) {
        markDesync();
        afterRead();
    }
    if (playbackOver()) {
        journal.context.lastTime += windDownStep;
        return journal.context.lastTime;
    }
    // Taken before codeClock overwrites lastTime with the new reading.
    const std::uint32_t before = journal.context.lastTime;
    std::uint32_t time = 0;
    JournalReader reader{journal.decoder};
    codeClock(reader, journal.models, journal.context, time);
    journal.counts.clockReads += 1;
    afterRead();
    noteClockPace(before, time);
    return time;
}

std::uint32_t playPacingClock() {
    // Watched, pacing follows the real clock; unwatched, it follows the recorded time, so no
    // pacing wait holds up the verifier.
    return journal.watching ? journal.inner->clock() : journal.context.lastTime;
}

WindowResult playChangeWindow(int /*width*/, int /*height*/, bool /*fullScreen*/) {
    if (!playbackOver() && journal.counts.windowChanges >= journal.replay->counts.windowChanges) {
        markDesync();
        afterRead();
    }
    if (playbackOver()) {
        return WindowResult::ok;
    }
    std::uint32_t value = 0;
    JournalReader reader{journal.decoder};
    // The 3-bit tree can yield 0 to 7; any value past activateFailed is reported as windowFailed.
    codeWindowResult(reader, journal.models, value);
    journal.counts.windowChanges += 1;
    afterRead();
    // Watched, the window stays as it is: the change happened on the recording's display.
    return value <= static_cast<std::uint32_t>(WindowResult::activateFailed)
               ? static_cast<WindowResult>(value)
               : WindowResult::windowFailed;
}

std::uint32_t playSeed() {
    return journal.replay->start.seed;
}

// Unwatched, every open succeeds with no window. Watched, it opens a windowed window of the watch
// size, not the size the game asked for.
WindowResult playOpenWindow(int /*width*/, int /*height*/, bool /*fullScreen*/) {
    if (!journal.watching) {
        return WindowResult::ok;
    }
    return journal.inner->openWindow(journal.watch.windowWidth, journal.watch.windowHeight, false);
}

bool playSwapInterval(int interval) {
    return !journal.watching || journal.inner->setSwapInterval(interval);
}

void playCloseWindow(bool restore) {
    if (journal.watching) {
        journal.inner->closeWindow(restore);
    }
}

void playPostQuit(std::uint32_t /*code*/) {
    // The recorded quit is in the journal.
}

// Boxes of the recorded run (the frame-rate meter, a refused display mode) are not shown again;
// those of the watching program's own start-up (a picture that cannot be loaded) are. A re-run
// with nothing shown says nothing.
void playMessageBox(const char* text, const char* caption, BoxIcon icon) {
    if (!journal.watching) {
        return;
    }
    // Frame 0 is the watching program's own start-up, so its boxes are shown; later ones go only
    // to stderr.
    if (journal.counts.frames == 0) {
        journal.inner->messageBox(text, caption, icon);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
}

void endWatch(int status) {
    journal.inner->exit(status);
}

void failWatch() {
    const std::string text = "The replay does not play back: " + desyncText(journal.status) + ".";
    journal.inner->messageBox(text.c_str(), "REPLAY", BoxIcon::stop);
    // Exit status 3 marks a replay that did not play back.
    endWatch(3);
}

void changeSpeed(int step) {
    const int before = journal.watch.speedStep;
    // Clamped to -2 through 4: from 4, a step of +1 stays at 4.
    journal.watch.speedStep = std::max(slowestSpeedStep, std::min(fastestSpeedStep, before + step));
    // Sound plays only at 1x, so leaving step 0 silences it.
    if (before == 0 && journal.watch.speedStep != 0 && journal.watch.silence != nullptr) {
        journal.watch.silence();
    }
}

// The watcher's keys: they act on the playback and never reach the game.
void lookAtWatcher() {
    WindowMessage message;
    // Drains every queued message of the watcher's window each time.
    while (journal.inner->peekMessage(message)) {
        if (message.kind == MessageKind::close || message.kind == MessageKind::quit) {
            endWatch(0);
        }
        if (message.kind != MessageKind::keyDown) {
            continue;
        }
        switch (message.wParam) {
        case vkSpace:
            journal.paused = !journal.paused;
            break;
        case vkRight:
            changeSpeed(1);
            break;
        case vkLeft:
            changeSpeed(-1);
            break;
        case vkEscape:
            endWatch(0);
            break;
        default:
            break;
        }
    }
}

// Which frames are shown: none before the kept game; at a faster speed the last of each group of
// steps; at 1x or slower every one. Sound only at 1x.
void chooseNextFrameOutput() {
    const std::uint32_t next = journal.counts.frames + 1;
    const std::uint32_t keptFrom = journal.replay->gameStartFrame;
    bool shown = next > keptFrom;
    if (shown && journal.watch.speedStep > 0) {
        // Example: keptFrom 1000 and step 2 make groups of 4. Frames 1004 and 1008 are shown; 1001
        // to 1003 are not.
        shown = (next - keptFrom) % (1u << journal.watch.speedStep) == 0;
    }
    journal.shown = shown;
    setStepOutput(shown, shown && journal.watch.speedStep == 0);
}

void playSleep(std::uint32_t milliseconds) {
    // Unshown frames do not sleep, so fast-forwarding runs as fast as the machine allows.
    if (!journal.watching || !journal.shown) {
        return;
    }
    // Slower than 1x: each step stays on the window longer.
    const int step = journal.watch.speedStep;
    // Step -1 adds 16 ms and step -2 adds 16 × 3 = 48 ms.
    const std::uint32_t extra = step < 0 ? 16u * ((1u << -step) - 1u) : 0u;
    journal.inner->sleep(milliseconds + extra);
    lookAtWatcher();
    // While paused, the watcher's keys are polled every 16 ms until Space resumes or Escape ends.
    while (journal.paused) {
        journal.inner->sleep(16);
        lookAtWatcher();
    }
}

void checkFrame() {
    if (playbackOver()) {
        return;
    }
    // More swaps than the recording made.
    if (journal.counts.frames > journal.replay->counts.frames) {
        markDesync();
        afterRead();
        return;
    }
    if (journal.counts.frames % framesPerCheck != 0) {
        return;
    }
    std::uint32_t recorded = 0;
    JournalReader reader{journal.decoder};
    codeCheck(reader, recorded);
    const std::uint32_t now = journal.check != nullptr ? journal.check() : 0;
    // A check read past the journal's end fails even when the values match, for example both 0.
    if (recorded == now && !journal.decoder.overrun) {
        journal.status.lastGoodFrame = journal.counts.frames;
    } else {
        markDesync();
    }
    afterRead();
}

void playSwap() {
    // Counted before checkFrame, as recordSwap counts before coding, so checks fall on the same
    // frames.
    journal.counts.frames += 1;
    journal.context.firstPeekOfFrame = true;
    journal.context.firstClockOfFrame = true;
    checkFrame();
    if (journal.watching) {
        if (journal.shown) {
            if (journal.watch.drawOverlay != nullptr) {
                journal.watch.drawOverlay(journal.watch.speedStep, journal.paused);
            }
            journal.inner->swap();
        } else if (journal.counts.frames % unseenFramesPerLook == 0) {
            // The host gets its turn too: a page must not stall while the run fast-forwards.
            if (journal.inner->yieldFrame != nullptr) {
                journal.inner->yieldFrame();
            }
            lookAtWatcher();
        }
        // Chooses for the next frame, which this swap has just begun.
        chooseNextFrameOutput();
    }
}

void playExit(int status) {
    if (journal.watching) {
        journal.inner->exit(status);
    }
    // The re-run ends by returning from the loops; nothing of it exits the process.
    std::fprintf(stderr, "hemorune: a re-run tried to end the process (status %d)\n", status);
    // When watching, this is reached only if the inner exit returns.
    std::abort();
}

void playRecordDraw(const DrawRecord& record) {
    if (journal.watching && journal.inner->recordDraw != nullptr) {
        journal.inner->recordDraw(record);
    }
}

void playLoopChanged(ActiveLoop /*loop*/) {
    // The watcher's gamepads play no part in the recorded game.
}

void playConnectDisplay() {
    if (journal.watching && journal.inner->connectDisplay != nullptr) {
        journal.inner->connectDisplay();
    }
}

void playYieldFrame() {
    if (journal.watching && journal.inner->yieldFrame != nullptr) {
        journal.inner->yieldFrame();
    }
}

bool playContextCurrent() {
    if (!journal.watching) {
        // Unwatched, no GL context exists, so draws must treat none as current.
        return false;
    }
    return journal.inner->contextCurrent == nullptr || journal.inner->contextCurrent();
}

PlatformBackend playbackBackend;

} // namespace

// Recorder and player must start from identical models, or the decoder's bits drift from the
// encoder's.
void startJournalModels(JournalModels& models) {
    models.hasMessage.fill(bitModelStart);
    for (auto& tree : models.kind) {
        tree.fill(bitModelStart);
    }
    models.sameKey.fill(bitModelStart);
    models.wideCode.fill(bitModelStart);
    for (auto& tree : models.key) {
        tree.fill(bitModelStart);
    }
    models.zeroCode.fill(bitModelStart);
    models.clockSame.fill(bitModelStart);
    for (auto& tree : models.clockLength) {
        tree.fill(bitModelStart);
    }
    for (auto& tree : models.clockLow) {
        tree.fill(bitModelStart);
    }
    models.windowResult.fill(bitModelStart);
}

void startRecording(const PlatformBackend& inner, ReplayProgram program, const ReplayStart& start) {
    journal = Journal{};
    journal.mode = JournalMode::recording;
    journal.inner = &inner;
    journal.program = program;
    journal.start = start;
    startJournalModels(journal.models);
    startRangeEncoder(journal.encoder, journalCapacity);
    // recordDraw stays null when the inner backend has none, so callers that test for it behave as
    // before.
    recordingBackend =
        PlatformBackend{recordOpenWindow, recordChangeWindow,
                        passSwapInterval, passCloseWindow,
                        recordPeek,       passPostQuit,
                        passMessageBox,   recordClock,
                        passSleep,        recordSwap,
                        passExit,         inner.recordDraw != nullptr ? recordingDrawLog : nullptr,
                        passLoopChanged,  passConnectDisplay,
                        passYieldFrame,   passContextCurrent,
                        innerClock,       recordSeed};
    installPlatform(recordingBackend);
}

bool journalRecording() {
    return journal.mode == JournalMode::recording;
}

bool takeJournal(Replay& replay) {
    if (journal.mode != JournalMode::recording || journal.overflowed) {
        return false;
    }
    replay.program = journal.program;
    replay.start = journal.start;
    replay.counts = journal.counts;
    replay.journal = finishedRangeBytes(journal.encoder);
    // A journal over the capacity cannot be kept.
    return replay.journal.size() <= journalCapacity;
}

void setJournalCheck(std::uint32_t (*check)()) {
    journal.check = check;
}

std::uint32_t journalFrames() {
    return journal.counts.frames;
}

std::uint32_t lastJournalTime() {
    return journal.context.lastTime;
}

void startPlayback(const Replay& replay, const PlatformBackend* inner, const WatchSettings* watch) {
    journal = Journal{};
    journal.mode = JournalMode::playback;
    journal.inner = inner;
    journal.program = replay.program;
    journal.start = replay.start;
    journal.replay = &replay;
    // Watching needs both an inner backend and settings; either missing means the unseen verifier.
    journal.watching = inner != nullptr && watch != nullptr;
    if (journal.watching) {
        journal.watch = *watch;
        journal.watch.speedStep =
            std::max(slowestSpeedStep, std::min(fastestSpeedStep, watch->speedStep));
    }
    startJournalModels(journal.models);
    startRangeDecoder(journal.decoder, replay.journal.data(), replay.journal.size());
    playbackBackend = PlatformBackend{
        playOpenWindow,     playChangeWindow, playSwapInterval, playCloseWindow,    playPeek,
        playPostQuit,       playMessageBox,   playClock,        playSleep,          playSwap,
        playExit,           playRecordDraw,   playLoopChanged,  playConnectDisplay, playYieldFrame,
        playContextCurrent, playPacingClock,  playSeed};
    installPlatform(playbackBackend);
    if (journal.watching) {
        chooseNextFrameOutput();
    } else {
        // The verifier shows and plays nothing for the whole run.
        setStepOutput(false, false);
    }
}

bool journalPlayingBack() {
    return journal.mode == JournalMode::playback;
}

const Replay* playbackReplay() {
    return journal.mode == JournalMode::playback ? journal.replay : nullptr;
}

bool watchWindowSize(int& width, int& height) {
    if (!journalWatching()) {
        return false;
    }
    width = journal.watch.windowWidth;
    height = journal.watch.windowHeight;
    return true;
}

bool journalWatching() {
    return journal.mode == JournalMode::playback && journal.watching;
}

void finishPlayback() {
    // Does nothing after a desync or a second call; the first verdict stands.
    if (journal.mode != JournalMode::playback || playbackOver()) {
        return;
    }
    const JournalCounts& recorded = journal.replay->counts;
    const JournalCounts& used = journal.counts;
    // All four counts must match exactly; fewer used events also mean the re-run went another way.
    if (used.frames != recorded.frames || used.peeks != recorded.peeks ||
        used.clockReads != recorded.clockReads || used.windowChanges != recorded.windowChanges) {
        markDesync();
        afterRead();
        return;
    }
    journal.status.state = PlaybackState::finished;
}

const PlaybackStatus& playbackStatus() {
    return journal.status;
}

const ClockPace& playbackClockPace() {
    return journal.pace;
}

std::string desyncText(const PlaybackStatus& status) {
    return "desync between frames " + std::to_string(status.lastGoodFrame) + " and " +
           std::to_string(status.badFrame);
}
