#include "media/sound_device.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/alut.h>

namespace {

// The silent output used when no audio device can be opened: an OpenAL Soft loopback device that
// nothing ever renders, so buffers and sources behave exactly as with a device.
ALCdevice* silentDevice = nullptr;
ALCcontext* silentContext = nullptr;

} // namespace

bool openSoundDevice() {
    return alutInit(nullptr, nullptr) == AL_TRUE;
}

// OpenAL Soft picks its backend once per process, so asking again with another driver would not
// help; a loopback device needs no backend at all.
void openSilentSoundDevice() {
    alutInitWithoutContext(nullptr, nullptr);
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (openLoopback == nullptr) {
        return;
    }
    silentDevice = openLoopback(nullptr);
    if (silentDevice == nullptr) {
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_SHORT_SOFT,
                                 ALC_FREQUENCY,
                                 44100,
                                 0};
    silentContext = alcCreateContext(silentDevice, attributes);
    if (silentContext != nullptr) {
        alcMakeContextCurrent(silentContext);
    }
}

void closeSoundDevice() {
    alutExit();
    if (silentContext != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(silentContext);
        silentContext = nullptr;
    }
    if (silentDevice != nullptr) {
        alcCloseDevice(silentDevice);
        silentDevice = nullptr;
    }
}

// alutLoadWAVFile is the loader the game is built around; freealut marks it deprecated in favour
// of its own buffer-making calls, which would hide the format and size that alBufferData needs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool loadWavInto(ALuint buffer, const std::string& fileName) {
    ALenum format = 0;
    ALvoid* data = nullptr;
    ALsizei size = 0;
    ALsizei frequency = 0;
    ALboolean loop = AL_FALSE;
    alutLoadWAVFile(reinterpret_cast<ALbyte*>(const_cast<char*>(fileName.c_str())), &format, &data,
                    &size, &frequency, &loop);
    // A file that failed leaves data null; the calls below then upload nothing and leave an
    // OpenAL error, as the load's one error check expects.
    alBufferData(buffer, format, data, size, frequency);
    alutUnloadWAV(format, data, size, frequency);
    return data != nullptr;
}
#pragma GCC diagnostic pop

std::string wavFailure() {
    return alutGetErrorString(alutGetError());
}
