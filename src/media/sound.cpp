/*
 * Turns WAV files into OpenAL clips and keeps a fixed table of every loaded source with its kind
 * (music or effect), so that volume changes and stopAllSounds reach clips already handed out. Each
 * load runs the same steps in runLoadSteps and judges them by one alGetError at the end; loadSound
 * treats any failure as fatal, while validateSoundFile runs the same steps, deletes what they made
 * and reports the reason. The gain of a new clip comes from gameSettings at load time, and later
 * changes come only through applySoundVolumes. Playing and stopping a single clip happen only
 * while stepsHeard() is true.
 */
#include "media/sound.h"

#include "media/sound_device.h"
#include "system/platform.h"
#include "system/settings.h"
#include "system/startup_timings.h"
#include "system/steady_clock.h"
#include "system/step_output.h"

#include <AL/al.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// Matched exactly, case included, against the part of the name after the last '/'.
constexpr std::string_view musicFiles[] = {"menu2.wav", "ingame2.wav", "ingame5.wav",
                                           "chainsaw.wav"};

// Every source the game has loaded, so that a volume change reaches the sounds already playing.
// The game loads a few dozen clips at start-up and reuses them; the table never grows.
struct LoadedSource {
    ALuint source = 0;
    bool music = false;
};
// A source past the 128th is not recorded, so volume changes and stopAllSounds do not reach it.
constexpr std::size_t maxLoadedSources = 128;
std::array<LoadedSource, maxLoadedSources> loadedSources;
std::size_t loadedSourceCount = 0;
std::uint32_t loadedClipCount = 0; // never reset: it counts for the whole process

// fileRead is the WAV reader's answer; error is the one OpenAL error taken after all the steps.
struct LoadResult {
    SoundClip clip;
    bool fileRead = false;
    ALenum error = AL_NO_ERROR;
};

// Clamps to 0..100, then scales: 150 gives 1.0, 35 gives 0.35, -5 gives 0.
float gainOf(int volume) {
    const int clamped = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    return static_cast<float>(clamped) / 100.0f;
}

float currentGainFor(bool music) {
    return gainOf(music ? gameSettings.musicVolume : gameSettings.effectsVolume);
}

// The load steps in their fixed order, with the one error check after all of them.
LoadResult runLoadSteps(const std::string& fileName, bool looping, float gain) {
    LoadResult result;
    SoundClip& clip = result.clip;
    // The buffer has to exist before the read, since loadWavInto uploads straight into it.
    alGenBuffers(1, &clip.buffer);
    result.fileRead = loadWavInto(clip.buffer, fileName);
    alGenSources(1, &clip.source);
    alSourcei(clip.source, AL_BUFFER, static_cast<ALint>(clip.buffer));
    alSourcef(clip.source, AL_PITCH, 1.0f);
    alSourcef(clip.source, AL_GAIN, gain);
    alSourcefv(clip.source, AL_POSITION, clip.sourcePosition);
    alSourcefv(clip.source, AL_VELOCITY, clip.sourceVelocity);
    alSourcei(clip.source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // The listener is set again on every load, from the clip's default values.
    alListenerfv(AL_POSITION, clip.listenerPosition);
    alListenerfv(AL_VELOCITY, clip.listenerVelocity);
    alListenerfv(AL_ORIENTATION, clip.listenerOrientation);
    // OpenAL keeps the first error until it is read, so a failure in any step above shows up here,
    // as would one left over from before this load.
    result.error = alGetError();
    return result;
}

void rememberSource(ALuint source, bool music) {
    if (loadedSourceCount < loadedSources.size()) {
        loadedSources[loadedSourceCount] = LoadedSource{source, music};
        loadedSourceCount += 1;
    }
}

} // namespace

void initSound() {
    if (!openSoundDevice()) {
        openSilentSoundDevice();
    }
}

void shutDownSound() {
    closeSoundDevice();
    // Forgetting the sources lets later loads reuse the table from its first slot.
    loadedSourceCount = 0;
}

bool isMusicFile(const std::string& fileName) {
    // "sounds/menu2.wav" gives "menu2.wav"; a name without '/' is compared whole.
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view baseName =
        std::string_view(fileName).substr(slash == std::string::npos ? 0 : slash + 1);
    for (std::string_view music : musicFiles) {
        if (baseName == music) {
            return true;
        }
    }
    return false;
}

SoundClip loadSound(const std::string& fileName, bool looping) {
    const bool timed = startupTimingRunning();
    // The clock is read only while start-up timing runs; otherwise loadStart stays 0 and is
    // unused.
    const std::uint64_t loadStart = timed ? steadyMicros() : 0;
    const bool music = isMusicFile(fileName);
    const LoadResult result = runLoadSteps(fileName, looping, currentGainFor(music));
    if (timed) {
        countFileLoad(fileName);
        addLoadWork(LoadWork::soundLoad, steadyMicros() - loadStart);
    }
    // Either a failed read or an OpenAL error from any step counts as a failed load.
    if (!result.fileRead || result.error != AL_NO_ERROR) {
        showMessageBox(fileName.c_str(), "Cannot load this file", BoxIcon::error);
        exitProcess(1);
    }
    // Reached only after a successful load, since a failure has already ended the process.
    rememberSource(result.clip.source, music);
    loadedClipCount += 1;
    return result.clip;
}

std::uint32_t clipsLoaded() {
    return loadedClipCount;
}

void playSound(const SoundClip& clip) {
    if (clip.source != 0 && stepsHeard()) {
        alSourcePlay(clip.source);
    }
}

void stopSound(const SoundClip& clip) {
    // Source 0 is no source: stopping it would leave AL_INVALID_NAME for the next load's check.
    if (clip.source != 0 && stepsHeard()) {
        alSourceStop(clip.source);
    }
}

void stopAllSounds() {
    // Unlike stopSound, this runs whether or not steps are heard.
    for (std::size_t i = 0; i < loadedSourceCount; ++i) {
        alSourceStop(loadedSources[i].source);
    }
}

void applySoundVolumes(int musicVolume, int effectsVolume) {
    for (std::size_t i = 0; i < loadedSourceCount; ++i) {
        const LoadedSource& loaded = loadedSources[i];
        // Takes the volumes passed in rather than gameSettings, so the caller decides which values
        // apply.
        alSourcef(loaded.source, AL_GAIN, gainOf(loaded.music ? musicVolume : effectsVolume));
    }
}

bool validateSoundFile(const std::string& path, std::string& reason) {
    // Clear an error left by an earlier call, so that only this file's load is judged.
    alGetError();
    const LoadResult result = runLoadSteps(path, false, 1.0f);
    alDeleteSources(1, &result.clip.source);
    alDeleteBuffers(1, &result.clip.buffer);
    // Discards any error the deletes left, so the next load's check starts clear.
    alGetError();
    if (!result.fileRead) {
        reason = wavFailure();
        return false;
    }
    if (result.error != AL_NO_ERROR) {
        // Turns the error code into OpenAL's text for it, with "unknown" when no text comes back.
        const ALchar* text = alGetString(result.error);
        reason = std::string("OpenAL error: ") + (text != nullptr ? text : "unknown");
        return false;
    }
    reason.clear();
    return true;
}
