#include "media/sound_device.h"
#include "media/wav_file.h"
#include "system/browser_host.h"

#include <AL/alc.h>

#include <cstdio>
#include <vector>

namespace {

ALCdevice* device = nullptr;
ALCcontext* context = nullptr;
std::string lastFailure;

bool readFile(const std::string& fileName, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

ALenum formatOf(const WavSamples& wav) {
    if (wav.channels == 1) {
        return wav.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    return wav.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

} // namespace

// Emscripten's OpenAL makes a Web Audio context, which the page keeps suspended until the
// player's first key or click.
bool openSoundDevice() {
    device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return false;
    }
    context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        closeSoundDevice();
        return false;
    }
    holdPageAudio();
    return true;
}

// A browser without Web Audio has no silent stand-in: every load then fails its check.
void openSilentSoundDevice() {}

void closeSoundDevice() {
    // Emscripten's OpenAL keeps a looping clip playing after its context is gone.
    silencePageAudio();
    alcMakeContextCurrent(nullptr);
    if (context != nullptr) {
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device != nullptr) {
        alcCloseDevice(device);
        device = nullptr;
    }
}

bool loadWavInto(ALuint buffer, const std::string& fileName) {
    std::vector<unsigned char> bytes;
    WavSamples wav;
    if (!readFile(fileName, bytes)) {
        lastFailure = "cannot read the file";
    } else if (parseWav(bytes, wav, lastFailure)) {
        alBufferData(buffer, formatOf(wav), wav.samples.data(),
                     static_cast<ALsizei>(wav.samples.size()), static_cast<ALsizei>(wav.frequency));
        return true;
    }
    // Nothing to upload: the buffer stays empty and the load's check fails.
    alBufferData(buffer, 0, nullptr, 0, 0);
    return false;
}

std::string wavFailure() {
    return lastFailure;
}
